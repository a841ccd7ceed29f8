/*
 * Turns bracketed group and item commands into files of the desktop menu. Execute picks the
 * command and hands its argument to CreateGroup, DeleteItem or AddItem; CreateGroup has to come
 * first, because it sets the group name and slug from which the others build their file names. No
 * item list is kept in memory: GroupItems reads the applications folder, ItemFile searches those
 * files by title, and WriteMergeFile rebuilds the menu from them. The free functions at the end
 * split a command line and escape its words for the Exec line.
 */
#include "kestrow/sets/MenuShortcuts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrow {

namespace {

// Prefix of the file names built here. GroupItems finds items by it, so a changed value would
// leave files written earlier unlisted.
const QString Vendor = QStringLiteral("kestrow");

// A file-name part made of lower-case letters, digits and dashes.
QString Slug(const QString &text)
{
    // A run of other characters gives one dash, and dashes at the ends are cut: "(Zip & Go)"
    // becomes "-zip-go-" and then "zip-go". Accented letters count as other characters.
    QString slug;
    for (const QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            slug += c;
        else if (!slug.endsWith(u'-'))
            slug += u'-';
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    // A name with no usable character would leave an empty part in the file name, so "item" stands
    // in.
    return slug.isEmpty() ? QStringLiteral("item") : slug;
}

bool WriteText(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old file as it was. commit also reports an earlier write error, which is
    // why the result of write is not tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

// The Name value of a desktop entry file (its first Name= line of [Desktop Entry]).
QString EntryName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Name="))) {
            QString value = line.mid(5);
            // Doubled backslashes are parked as \x01 first, so that the second one is not read
            // together with a following n as a line break: C:\\new comes back as C:\new.
            value.replace(QLatin1String("\\\\"), QLatin1String("\x01"));
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            value.replace(u'\x01', u'\\');
            return value;
        }
    }
    return QString();
}

QString XmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// The argument between "[Command(" and the last ")]".
bool CommandArgument(const QString &command, const QString &verb, QString &argument)
{
    // The head ends in "(" and the tail is ")]", so the two cannot overlap and the length below is
    // never negative. "[CreateGroup(Tools)]" has 20 characters: 20 - 13 - 2 leaves the 5 of
    // "Tools".
    const QString head = u'[' + verb + u'(';
    if (!command.startsWith(head, Qt::CaseInsensitive) || !command.endsWith(QLatin1String(")]")))
        return false;
    argument = command.mid(head.size(), command.size() - head.size() - 2);
    return true;
}

} // namespace

MenuFolders MenuFolders::FromEnvironment()
{
    const QString home = QDir::homePath();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is treated like an unset variable; otherwise the files would land below the
    // current directory.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = home + QStringLiteral("/.local/share");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = home + QStringLiteral("/.config");
    return {data, config};
}

MenuShortcuts::MenuShortcuts(MenuFolders folders) : folders_(std::move(folders)) {}

bool MenuShortcuts::Execute(const QString &command)
{
    const QString text = command.trimmed();
    QString argument;
    if (CommandArgument(text, QStringLiteral("CreateGroup"), argument))
        return CreateGroup(argument.section(u',', 0, 0).trimmed());
    if (CommandArgument(text, QStringLiteral("DeleteItem"), argument))
        return DeleteItem(argument);
    if (CommandArgument(text, QStringLiteral("AddItem"), argument)) {
        // The command line ends at the first comma outside double quotes.
        bool quoted = false;
        // In "a,b.exe" x,Title the first comma is inside quotes and is skipped; the second one
        // splits. All text after it is the title, further commas included.
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] == u'"')
                quoted = !quoted;
            else if (argument[i] == u',' && !quoted)
                return AddItem(argument.left(i), argument.mid(i + 1));
        }
        // With no such comma the title is empty, and AddItem takes the name from the program.
        return AddItem(argument, QString());
    }
    return false;
}

QString MenuShortcuts::ApplicationsFolder() const { return folders_.dataHome + QStringLiteral("/applications"); }

QString MenuShortcuts::DirectoryFile() const
{
    return folders_.dataHome + QStringLiteral("/desktop-directories/") + Vendor + u'-' + groupSlug_ +
           QStringLiteral(".directory");
}

QString MenuShortcuts::MergeFile() const
{
    return folders_.configHome + QStringLiteral("/menus/applications-merged/") + Vendor + u'-' + groupSlug_ +
           QStringLiteral(".menu");
}

QStringList MenuShortcuts::GroupItems() const
{
    QDir dir(ApplicationsFolder());
    // An item belongs to the group by its file name alone, so items from earlier runs are found
    // too.
    return dir.entryList({Vendor + u'-' + groupSlug_ + QStringLiteral("-*.desktop")}, QDir::Files, QDir::Name);
}

QString MenuShortcuts::ItemFile(const QString &title) const
{
    if (group_.isEmpty())
        return QString();
    // Titles are compared exactly, case included, with the Name read back from each file; the
    // first match in file-name order is returned.
    for (const QString &name : GroupItems()) {
        const QString path = ApplicationsFolder() + u'/' + name;
        if (EntryName(path) == title)
            return path;
    }
    return QString();
}

bool MenuShortcuts::CreateGroup(const QString &name)
{
    if (name.isEmpty())
        return false;
    // Both members must be set before DirectoryFile and MergeFile are called. They stay set when
    // writing fails, so the group counts as open even then.
    group_ = name;
    groupSlug_ = Slug(name);
    const QString directory = QStringLiteral("[Desktop Entry]\nType=Directory\nName=") + DesktopStringValue(name) +
                              QStringLiteral("\nIcon=folder\n");
    return WriteText(DirectoryFile(), directory) && WriteMergeFile();
}

bool MenuShortcuts::DeleteItem(const QString &title)
{
    if (group_.isEmpty())
        return false;
    bool removed = true;
    // Several files may carry the same title, so the search is repeated until none is left. A
    // title that is not there is no error.
    for (QString path = ItemFile(title); !path.isEmpty(); path = ItemFile(title)) {
        if (!QFile::remove(path)) {
            removed = false;
            // Without this exit ItemFile would return the same undeletable file forever.
            break;
        }
    }
    // The menu is rewritten before the flag is looked at, so it matches the remaining files even
    // after a failed removal.
    return WriteMergeFile() && removed;
}

bool MenuShortcuts::AddItem(const QString &commandLine, const QString &title)
{
    const QStringList words = SplitWindowsCommandLine(commandLine);
    if (group_.isEmpty() || words.isEmpty())
        return false;
    const QString name = title.isEmpty() ? QFileInfo(words.front()).fileName() : title;
    // Progman keeps an older item of the same title beside a new one; the
    // menu would show both, so the older one goes.
    const QString existing = ItemFile(name);
    if (!existing.isEmpty() && !QFile::remove(existing))
        return false;
    // Different titles can share a slug ("A+B" and "A B" both give "a-b"); eight hex digits of the
    // title's hash keep their files apart. The same title in the same group gives the same file
    // name again.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    const QString file = ApplicationsFolder() + u'/' + Vendor + u'-' + groupSlug_ + u'-' + Slug(name) + u'-' +
                         QString::fromLatin1(hash) + QStringLiteral(".desktop");
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + DesktopStringValue(name) +
                    QStringLiteral("\nComment=") + DesktopStringValue(group_) +
                    QStringLiteral("\nExec=") + DesktopExecLine(words) +
                    QStringLiteral("\nIcon=package-x-generic\nTerminal=false\nCategories=Utility;Archiving;\n");
    // The item file has to exist before the merge file is written, because that one lists what is
    // in the folder.
    return WriteText(file, entry) && WriteMergeFile();
}

bool MenuShortcuts::WriteMergeFile() const
{
    // The outer menu bears the name Applications so that the inner one, the group, is merged into
    // the desktop's main menu.
    QString menu = QStringLiteral(
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>");
    menu += XmlEscaped(Vendor + u'-' + groupSlug_);
    // Only the bare file name goes here; the desktop looks it up in its desktop-directories
    // folders.
    menu += QStringLiteral("</Name>\n    <Directory>") + XmlEscaped(QFileInfo(DirectoryFile()).fileName()) +
            QStringLiteral("</Directory>\n    <Include>\n");
    for (const QString &item : GroupItems())
        menu += QStringLiteral("      <Filename>") + XmlEscaped(item) + QStringLiteral("</Filename>\n");
    menu += QStringLiteral("    </Include>\n  </Menu>\n</Menu>\n");
    return WriteText(MergeFile(), menu);
}

QStringList SplitWindowsCommandLine(const QString &line)
{
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : line) {
        // A quote also starts a word, so "" yields an empty argument instead of vanishing, and a"b
        // c"d yields the single word ab cd. Backslashes are plain characters here and do not
        // escape a quote.
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it; an unclosed quote simply runs to the end of the line.
    if (inWord)
        words.append(word);
    return words;
}

QString DesktopExecLine(const QStringList &words)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList quotedWords;
    for (const QString &word : words) {
        // An empty word needs quotes too, or it would disappear when the words are joined.
        bool needsQuotes = word.isEmpty();
        for (const QChar c : word)
            needsQuotes = needsQuotes || reserved.contains(c);
        if (!needsQuotes) {
            quotedWords.append(word);
            continue;
        }
        QString quoted = QStringLiteral("\"");
        for (const QChar c : word) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
        quotedWords.append(quoted);
    }
    QString exec = quotedWords.join(u' ');
    // Percent signs start field codes in an Exec value, so 50% is written as 50%%.
    exec.replace(u'%', QLatin1String("%%"));
    // The second level of escaping comes on top of the quoting: a backslash in a quoted word is
    // doubled above and doubled again here, so "C:\My Dir" is stored with four backslashes.
    return DesktopStringValue(exec);
}

QString DesktopStringValue(const QString &text)
{
    QString value = text;
    // Backslashes go first; done later, this would double the ones that the next replacements
    // insert.
    value.replace(u'\\', QLatin1String("\\\\"));
    value.replace(u'\n', QLatin1String("\\n"));
    value.replace(u'\r', QLatin1String("\\r"));
    value.replace(u'\t', QLatin1String("\\t"));
    return value;
}

} // namespace kestrow
