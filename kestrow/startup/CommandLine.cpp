#include "kestrow/startup/CommandLine.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/sets/SetNames.h"
#include "platform/MessageService.h"

#include <QFileInfo>

namespace kestrow {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The first place where `word` ("/s" or "/a") begins a word of `text`, from `from` on.
qsizetype FindSwitch(const QString &text, QLatin1String word, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(word, from); at >= 0; at = text.indexOf(word, at + 1))
        if (at == 0 || IsBlank(text[at - 1]))
            return at;
    return -1;
}

// Set names given here may be longer than the Sets window makes them.
bool OfSetNameCharacters(const QString &name)
{
    for (const QChar c : name)
        if (!SetNameCharacters.contains(c.toUpper()))
            return false;
    return !name.isEmpty();
}

// Where the set name after the switch at `at` ends (a blank, "/" or the end).
qsizetype SetNameEnd(const QString &text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != u'/')
        ++i;
    return i;
}

// "/s" at `at` is the set switch when it stands alone (a blank, the end or
// "/" follows) or when what is glued to it can be a set name: set-name
// characters ending at a blank, the end or "/a" (auto-run right after the
// name). "/srv/missing.zip" is a path: "rv" runs into a folder separator.
bool IsSetSwitch(const QString &text, qsizetype at)
{
    const qsizetype start = at + 2;
    if (start == text.size() || IsBlank(text[start]) || text[start] == u'/')
        return true;
    const qsizetype end = SetNameEnd(text, start);
    if (!OfSetNameCharacters(text.mid(start, end - start)))
        return false;
    if (end == text.size() || IsBlank(text[end]))
        return true;
    return text.mid(end, 2) == QLatin1String("/a") && (end + 2 == text.size() || IsBlank(text[end + 2]));
}

bool ParameterError(ProgramState &state)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kes Trow"),
                          QStringLiteral("Parameter Error"));
    state.CommandSource.clear();
    state.AutoRun = false;
    return false;
}

} // namespace

bool ParseCommandLine(ProgramState &state, const QStringList &arguments)
{
    const QString line = arguments.join(u' ').trimmed();
    if (line.isEmpty())
        return false;
    state.CommandSource = line;
    if (QFileInfo::exists(line))
        return true;

    // Switches are read without regard to case; the source keeps its own.
    QString lower = line.toLower();
    if (lower.size() != line.size())
        lower = line;  // letters whose lower case changes length: read as typed
    qsizetype setSwitch = FindSwitch(lower, QLatin1String("/s"));
    while (setSwitch >= 0 && !IsSetSwitch(lower, setSwitch))
        setSwitch = FindSwitch(lower, QLatin1String("/s"), setSwitch + 1);
    qsizetype autoSwitch = FindSwitch(lower, QLatin1String("/a"));

    if (setSwitch < 0) {
        if (autoSwitch >= 0)
            state.CommandSource = line.left(autoSwitch).trimmed();
        state.AutoRun = false;
        return true;
    }

    const QString rest = lower.mid(setSwitch + 2).trimmed();
    if (rest.isEmpty() || rest.startsWith(u'/'))
        return ParameterError(state);
    qsizetype end = rest.size();
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (IsBlank(rest[i]) || rest[i] == u'/') {
            end = i;
            break;
        }
    }
    const QString name = rest.left(end).trimmed();
    // Only set-name characters: the name becomes a file name in the set folder.
    if (!OfSetNameCharacters(name))
        return ParameterError(state);
    // "/A" may follow the name without a blank.
    if (autoSwitch < 0 && rest.mid(end).startsWith(QLatin1String("/a")))
        autoSwitch = end;
    state.AutoRun = autoSwitch >= 0;
    state.SetFileName = name + QStringLiteral(".SET");
    state.SelListName = name + QStringLiteral(".LST");
    state.RecomputePaths();
    state.CommandSource.clear();
    return true;
}

} // namespace kestrow
