#pragma once
// The desktop's counterpart of Program Manager's group and item commands, as
// the Set Wizard sends them: "[CreateGroup(name)]" makes (or opens) an XDG
// menu folder, "[DeleteItem(title)]" removes the folder's item of that title,
// "[AddItem(command line,title)]" adds a desktop entry that runs the command
// line. A folder is a ".directory" file in $XDG_DATA_HOME/desktop-directories
// and a merge file in $XDG_CONFIG_HOME/menus/applications-merged that lists
// its items; an item is a ".desktop" file in $XDG_DATA_HOME/applications.
#include <QString>
#include <QStringList>

namespace kestrow {

struct MenuFolders {
    QString dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
    static MenuFolders FromEnvironment();
};

class MenuShortcuts {
public:
    explicit MenuShortcuts(MenuFolders folders = MenuFolders::FromEnvironment());

    // Runs one command; false when it is not understood or a file cannot be
    // written. Items need a group opened by CreateGroup first.
    bool Execute(const QString &command);

    // The files of the open group and of an item title (for tests and tools).
    QString DirectoryFile() const;
    QString MergeFile() const;
    QString ItemFile(const QString &title) const;  // the existing item's file, else empty

private:
    bool CreateGroup(const QString &name);
    bool DeleteItem(const QString &title);
    bool AddItem(const QString &commandLine, const QString &title);
    bool WriteMergeFile() const;
    QString ApplicationsFolder() const;
    QStringList GroupItems() const;  // file names of the group's items

    MenuFolders folders_;
    QString group_;      // the open group's name
    QString groupSlug_;  // its part of the file names
};

// The words of a Windows command line: blanks separate them, double quotes
// group (and are removed).
QStringList SplitWindowsCommandLine(const QString &line);
// An Exec value of a desktop entry for these words: each word that holds a
// reserved character is enclosed in double quotes (", `, $ and \ escaped),
// and then the value is escaped as a desktop-entry string (\ doubled, % as %%).
QString DesktopExecLine(const QStringList &words);
// A value of a desktop entry's string key: \ doubled, line breaks as \n.
QString DesktopStringValue(const QString &text);

} // namespace kestrow
