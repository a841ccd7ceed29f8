/*
 * Turns item text into names and decides which names a pattern or an explicit choice takes.
 * Splitting and pattern matching keep no state. A ChosenEntries object fills its set at
 * construction and afterwards only looks names up in it.
 */
#include "zipengine/SelectionString.h"

#include "platform/NamePattern.h"

#include <QFile>
#include <QFileInfo>

namespace zipengine {

QStringList SplitSelection(const QString &items)
{
    const QString trimmed = items.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Must come before the splitting: an existing `my file.txt` stays whole, otherwise it gives
    // `my` and `file.txt`.
    if (!trimmed.startsWith(u'"') && QFileInfo::exists(trimmed))
        return {trimmed};
    QStringList names;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : trimmed) {
        if (c == u'"') {
            // Quotes only switch the mode, even inside a name: `a"b c"d` gives `ab cd`, and an
            // unclosed quote runs to the end.
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any || !current.isEmpty())
                names << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        names << current;
    // A bare pair of quotes adds an empty name, dropped here.
    names.removeAll(QString());
    return names;
}

bool HasWildcards(const QString &pattern)
{
    return pattern.contains(u'*') || pattern.contains(u'?');
}

bool WildcardMatch(const QString &pattern, const QString &name)
{
    // Named locals keep the bytes alive while the matcher reads them through pointers.
    const QByteArray p = pattern.toUtf8(), n = QFile::encodeName(name);
    return platform::MatchesNamePattern({p.constData(), size_t(p.size())}, {n.constData(), size_t(n.size())});
}

ChosenEntries::ChosenEntries(const QList<QByteArray> &names) : given_(!names.isEmpty())
{
    // An empty name is a name too: it takes the entries stored without one.
    for (const QByteArray &name : names) {
        names_.insert(name);
        anyFolder_ = anyFolder_ || name.endsWith('/');
    }
}

bool ChosenEntries::Takes(const QByteArray &name) const
{
    if (names_.contains(name))
        return true;
    // With `a/b/` chosen, `a/b/c.txt` is tried as `a/`, then `a/b/`, and taken; without a chosen
    // folder that loop could find nothing.
    if (!anyFolder_)
        return false;
    // Inside a chosen folder: one of the name's folders, up to and with its "/".
    for (qsizetype slash = name.indexOf('/'); slash >= 0 && slash + 1 < name.size(); slash = name.indexOf('/', slash + 1))
        if (names_.contains(name.left(slash + 1)))
            return true;
    return false;
}

} // namespace zipengine
