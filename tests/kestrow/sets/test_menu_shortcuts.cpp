/*
 * Runs the bracketed menu commands, such as [CreateGroup(...)] and [AddItem(...)], through
 * MenuShortcuts and reads the files they leave behind. A group becomes a directory file and a menu
 * merge file, an item a desktop entry that the merge file lists by name. The group has to be
 * created before items are added to it. Everything is written below a temporary data and config
 * folder that is emptied after each test, so the user's own menu is not touched.
 */
#include "kestrow/sets/MenuShortcuts.h"
#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

namespace {} // namespace

class TestMenuShortcuts : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Stand for the user's data and config folders. Neither exists at first, so the commands have
    // to create them.
    MenuFolders folders() const { return {dir_.filePath("data"), dir_.filePath("config")}; }

    void validate(const QString &path)
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // QSKIP returns only from this helper, but it marks the running test as skipped.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        QProcess check;
        check.start(validator, {path});
        QVERIFY(check.waitForFinished(10000));
        const QString output = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
        // The output is searched for "error" besides checking the exit code, and it is printed
        // when the check fails.
        QVERIFY2(check.exitCode() == 0 && !output.contains("error", Qt::CaseInsensitive), qPrintable(output));
    }

private slots:
    void init() { QVERIFY(dir_.isValid()); }
    // dir_ lives as long as the test object, so it is shared by all tests. Items left behind would
    // upset the file counts and the check that no applications folder exists.
    void cleanup()
    {
        QDir(dir_.filePath("data")).removeRecursively();
        QDir(dir_.filePath("config")).removeRecursively();
    }

    void exec_lines_quote_as_desktop_entries_require_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/kestrow/kestrow /SMYSET /A" << "/opt/kestrow/kestrow /SMYSET /A";
        QTest::newRow("folder with a blank") << "\"/home/ann/my apps/kestrow\" /SMYSET"
                                             << "\"/home/ann/my apps/kestrow\" /SMYSET";
        // The percent sign is doubled, as a single one starts a field code. The dollar gets two
        // backslashes in the file: one escapes it inside the quotes, the other escapes that
        // backslash in the entry's string value.
        QTest::newRow("percent and dollar in the name") << "/k/kestrow /SA%B$"
                                                        << "/k/kestrow \"/SA%%B\\\\$\"";
        // An apostrophe is a reserved character, so the argument is quoted, but inside double
        // quotes it needs no escape.
        QTest::newRow("quote sign in the name") << "/k/kestrow /SIT'S" << "/k/kestrow \"/SIT'S\"";
        // A comma is not reserved, so the quotes of the command line are not carried over.
        QTest::newRow("comma in the folder") << "\"/k,j/kestrow\" /SX" << "/k,j/kestrow /SX";
    }
    void exec_lines_quote_as_desktop_entries_require()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, exec);
        // Splitting first removes the command line's own quotes; the Exec line then gets quotes
        // only where its own rules ask for them.
        QCOMPARE(DesktopExecLine(SplitWindowsCommandLine(commandLine)), exec);
    }

    void add_item_writes_a_menu_folder_with_a_valid_entry()
    {
        MenuShortcuts menu(folders());
        QVERIFY(menu.Execute("[CreateGroup(Back-up Sets)]"));
        // Deleting an item that does not exist succeeds, so a caller can always send DeleteItem
        // ahead of AddItem.
        QVERIFY(menu.Execute("[DeleteItem(Myset)]"));
        // The comma separates the command line from the title, which is also the name ItemFile
        // looks up.
        QVERIFY(menu.Execute("[AddItem(\"/home/ann/my apps/kestrow\" /SMY%SET /A,Myset)]"));
        const QString item = menu.ItemFile("Myset");
        QVERIFY(!item.isEmpty());
        QVERIFY(item.startsWith(dir_.filePath("data/applications/")));
        const QString entry = testsupport::ReadTextFile(item);
        QVERIFY2(entry.contains("\nExec=\"/home/ann/my apps/kestrow\" /SMY%%SET /A\n"), qPrintable(entry));
        QVERIFY(entry.contains("\nName=Myset\n"));
        QCOMPARE(QFileInfo(menu.DirectoryFile()).absolutePath(), dir_.filePath("data/desktop-directories"));
        QVERIFY(testsupport::ReadTextFile(menu.DirectoryFile()).contains("Name=Back-up Sets\n"));
        QCOMPARE(QFileInfo(menu.MergeFile()).absolutePath(), dir_.filePath("config/menus/applications-merged"));
        const QString merge = testsupport::ReadTextFile(menu.MergeFile());
        // The merge file refers to the directory file and the item by bare file name, so these
        // names must match the files on disc exactly.
        QVERIFY(merge.contains("<Directory>" + QFileInfo(menu.DirectoryFile()).fileName() + "</Directory>"));
        QVERIFY(merge.contains("<Filename>" + QFileInfo(item).fileName() + "</Filename>"));
        validate(item);
        validate(menu.DirectoryFile());
    }

    void the_same_title_again_replaces_the_older_item()
    {
        MenuShortcuts menu(folders());
        QVERIFY(menu.Execute("[CreateGroup(Back-up Sets)]"));
        QVERIFY(menu.Execute("[AddItem(/k/kestrow /SFIRST,Nightly)]"));
        QVERIFY(menu.Execute("[AddItem(/k/kestrow /SOTHER,Weekly)]"));
        QVERIFY(menu.Execute("[DeleteItem(Nightly)]"));
        QVERIFY(menu.ItemFile("Nightly").isEmpty());
        QVERIFY(menu.Execute("[AddItem(/k/kestrow /SSECOND /A,Nightly)]"));
        const QStringList items = QDir(dir_.filePath("data/applications")).entryList(QDir::Files);
        // Nightly was removed and added again while Weekly stayed, so two files remain; a third
        // would be the leftover of the first Nightly.
        QCOMPARE(items.size(), 2);
        QVERIFY(testsupport::ReadTextFile(menu.ItemFile("Nightly")).contains("\nExec=/k/kestrow /SSECOND /A\n"));
        QVERIFY(testsupport::ReadTextFile(menu.ItemFile("Weekly")).contains("/SOTHER"));
        const QString merge = testsupport::ReadTextFile(menu.MergeFile());
        // The merge file must lose the deleted item as well, or it would list an entry twice or
        // one that is gone.
        QCOMPARE(merge.count("<Filename>"), 2);
    }

    void items_need_a_group_and_unknown_commands_fail()
    {
        MenuShortcuts menu(folders());
        // No CreateGroup came first, so there is no group to hold the item. The command fails
        // before it creates a folder, as the last check shows.
        QVERIFY(!menu.Execute("[AddItem(/k/kestrow /SX,X)]"));
        QVERIFY(!menu.Execute("[ShowGroup(Back-up Sets,1)]"));
        QVERIFY(!QDir(dir_.filePath("data/applications")).exists());
    }
};

QTEST_MAIN(TestMenuShortcuts)
#include "test_menu_shortcuts.moc"
