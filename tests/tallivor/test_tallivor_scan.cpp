// The walk of a count over real folder trees made by the test.
#include "tallivor/FolderScan.h"
#include "FixtureFiles.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tallivor;

namespace {

// Runs ScanFolder over real temporary folders and checks the ExtensionTable it fills, the
// ScanOutcome it returns and the hooks it calls on the way. initTestCase builds one shared tree
// before the tests start, and they only read it, so its file sizes are the source of the expected
// counts. Tests that remove entries, change permissions or need thousands of files make a
// temporary folder of their own. A scan gets a fresh table, because rows from an earlier walk
// would spoil the figures. TallyOf is the shortcut from an extension to its files and bytes.
struct Tally {
    qint64 files = 0;
    qint64 bytes = 0;
};

// Looks up the row of the extension and reads one file class from it; without a class it reads the
// figures for all files.
Tally TallyOf(const ExtensionTable &table, const QString &extension, int fileClass = AllFiles)
{
    const int row = table.findRow(extension);
    // Row 0 holds the grand totals and is also findRow's answer for an unknown extension. Without
    // this check an absent extension would report the totals instead of zero.
    if (row == 0)
        return {};
    return {table.value(row, fileClass, Files), table.value(row, fileClass, Bytes)};
}

} // namespace

class TestTallivorScan : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString root;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The tree lies one level below the temporary folder, so other names beside it, such as
        // the missing folder of a later test, stay out of the counts.
        root = dir.path() + "/tree";
        QVERIFY(testsupport::WriteFileOfSize(root + "/a.txt", 10));
        QVERIFY(testsupport::WriteFileOfSize(root + "/B.TXT", 20));
        QVERIFY(testsupport::WriteFileOfSize(root + "/README", 5));
        QVERIFY(testsupport::WriteFileOfSize(root + "/.bashrc", 7));
        QVERIFY(testsupport::WriteFileOfSize(root + "/sub/c.tar.gz", 30));
        QVERIFY(testsupport::WriteFileOfSize(root + "/sub/deeper/d.txt", 40));
        QVERIFY(testsupport::WriteFileOfSize(root + "/sub/locked.ro", 3));
        // Permissions come after writing, since the finished file has no write bit for its owner.
        QVERIFY(QFile::setPermissions(root + "/sub/locked.ro", QFile::ReadOwner | QFile::ReadGroup));
        // Links are never followed: one to a folder would count sub twice,
        // one back up would loop for ever.
        QVERIFY(QFile::link(root + "/sub", root + "/again"));
        QVERIFY(QFile::link(root, root + "/sub/up"));
        // Were this link counted, txt would show four files instead of three.
        QVERIFY(QFile::link(root + "/a.txt", root + "/alias.txt"));
        // A pipe is neither a folder nor a regular file, so its extension must not get a row.
        QCOMPARE(mkfifo(QFile::encodeName(root + "/pipe.fifo").constData(), 0600), 0);
    }

    void counts_files_below_the_folder()
    {
        ExtensionTable table;
        const ScanOutcome outcome = ScanFolder(table, root, true);
        QCOMPARE(outcome.end, ScanEnd::Completed);
        QCOMPARE(outcome.skippedFolders, 0);
        // Row 0 is read only after this call, which forms it from the rows of the extensions.
        table.formGrandTotals();
        QCOMPARE(table.value(0, AllFiles, Files), 7);
        // 10 + 20 + 5 + 7 + 30 + 40 + 3 = 115 bytes in seven files.
        QCOMPARE(table.value(0, AllFiles, Bytes), 115);
        QCOMPARE(TallyOf(table, "txt").files, 3);
        // a.txt, B.TXT and d.txt give 10 + 20 + 40 = 70, so upper and lower case share a row.
        QCOMPARE(TallyOf(table, "txt").bytes, 70);
        // Only the part after the last dot counts: c.tar.gz belongs to gz.
        QCOMPARE(TallyOf(table, "gz").bytes, 30);
        QCOMPARE(TallyOf(table, NoExtension).bytes, 5);
        // The five rows are txt, gz, ro, bashrc and the one for files without an extension.
        QCOMPARE(table.usedRows(), 5);
        QCOMPARE(table.findRow("fifo"), 0);
    }

    void attribute_classes_come_from_the_files()
    {
        ExtensionTable table;
        ScanFolder(table, root, true);
        // A name with a leading dot is hidden; a file its owner may not write is read-only.
        QCOMPARE(TallyOf(table, "bashrc", SysHiddenFiles).files, 1);
        QCOMPARE(TallyOf(table, "bashrc", NormalFiles).files, 0);
        QCOMPARE(TallyOf(table, "ro", ReadOnlyFiles).bytes, 3);
        QCOMPARE(TallyOf(table, "ro", NormalFiles).files, 0);
        QCOMPARE(TallyOf(table, "txt", NormalFiles).files, 3);
        // No DOS bits on this file system: nothing is archived.
        QCOMPARE(TallyOf(table, "txt", ArchiveFiles).files, 0);
    }

    void without_sub_folders_only_the_folder_counts()
    {
        ExtensionTable table;
        QStringList entered;
        ScanHooks hooks;
        hooks.folderEntered = [&entered](const QString &folder) { entered.append(folder); };
        QCOMPARE(ScanFolder(table, root, false, hooks).end, ScanEnd::Completed);
        // The hook gets the path with a closing slash, although root was passed without one.
        QCOMPARE(entered, QStringList{root + "/"});
        // a.txt and B.TXT remain; d.txt lies two levels down.
        QCOMPARE(TallyOf(table, "txt").files, 2);
        QCOMPARE(table.findRow("gz"), 0);
    }

    void every_folder_is_entered_once_with_its_path()
    {
        ExtensionTable table;
        QStringList entered;
        QList<int> rows;
        ScanHooks hooks;
        hooks.folderEntered = [&entered](const QString &folder) { entered.append(folder); };
        hooks.rowStored = [&rows](int row) { rows.append(row); };
        ScanFolder(table, root, true, hooks);
        // The order in which a file system lists folders is not fixed, so the paths are sorted
        // before comparing. The rows below are not sorted: they must arrive ascending, once per
        // extension and not once per file.
        entered.sort();
        QCOMPARE(entered, QStringList({root + "/", root + "/sub/", root + "/sub/deeper/"}));
        QCOMPARE(rows, QList<int>({1, 2, 3, 4, 5}));
    }

    void a_stop_noticed_on_entering_adds_nothing()
    {
        ExtensionTable table;
        std::atomic<bool> counting {true};
        ScanHooks hooks;
        hooks.counting = &counting;
        // The flag falls while the start folder is being entered. The empty table shows that the
        // walk looks at it again before it adds a file.
        hooks.folderEntered = [&counting](const QString &) { counting = false; };
        QCOMPARE(ScanFolder(table, root, true, hooks).end, ScanEnd::Stopped);
        QCOMPARE(table.usedRows(), 0);
    }

    void entries_that_vanish_during_the_walk_are_left_out()
    {
        QTemporaryDir busy;
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(testsupport::WriteFileOfSize(busy.path() + QStringLiteral("/sub%1/kept.dat").arg(i), 10));
            QVERIFY(testsupport::WriteFileOfSize(busy.path() + QStringLiteral("/file%1.txt").arg(i), 1));
        }
        // Entering the first sub-folder removes everything else of the start
        // folder, whose listing has already been read.
        ExtensionTable table;
        ScanHooks hooks;
        QString first;
        hooks.folderEntered = [&](const QString &folder) {
            // Only the first sub-folder triggers the removal. The start folder is let through, and
            // a filled first makes later calls return at once.
            if (!first.isEmpty() || folder == busy.path() + "/")
                return;
            first = folder;
            for (const QFileInfo &entry : QDir(busy.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                // The folder just entered stays, so its kept.dat can still be counted.
                if (entry.filePath() + "/" == folder)
                    continue;
                if (entry.isDir())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        };
        const ScanOutcome outcome = ScanFolder(table, busy.path() + "/", true, hooks);
        QCOMPARE(outcome.end, ScanEnd::Completed);
        // A folder that has vanished is not a skipped one; that figure is for folders that exist
        // but cannot be read.
        QCOMPARE(outcome.skippedFolders, 0);
        QVERIFY(!first.isEmpty());
        // Of the five kept.dat files only the one in the surviving sub-folder is left to count.
        QCOMPARE(TallyOf(table, "dat").files, qint64(1));
        // How many text files were counted before the removal depends on the order of the walk, so
        // only the upper limit is certain.
        QVERIFY(TallyOf(table, "txt").files <= 5);
    }

    void a_missing_folder_is_a_read_error()
    {
        ExtensionTable table;
        // A start folder that cannot be read ends the walk with an error, whereas an unreadable
        // sub-folder is skipped.
        QCOMPARE(ScanFolder(table, dir.path() + "/no such folder", true).end, ScanEnd::ReadError);
    }

    void a_full_table_ends_the_walk()
    {
        QTemporaryDir many;
        // The names f.x0 to f.x2499 have 2500 different extensions, more than the table has rows
        // for.
        for (int i = 0; i < 2500; ++i)
            QVERIFY(testsupport::WriteFileOfSize(many.path() + QStringLiteral("/f.x%1").arg(i), 0));
        ExtensionTable table;
        QCOMPARE(ScanFolder(table, many.path(), true).end, ScanEnd::TableFull);
        QCOMPARE(table.usedRows(), 1999);
    }

    void unreadable_folders_are_skipped_and_counted()
    {
        // Root reads every folder, so the walk runs as an ordinary user in a child process.
        QTemporaryDir base;
        const QString tree = base.path() + "/perm";
        QVERIFY(testsupport::WriteFileOfSize(tree + "/open.txt", 11));
        QVERIFY(testsupport::WriteFileOfSize(tree + "/closed/secret.txt", 100));
        QVERIFY(testsupport::WriteFileOfSize(tree + "/listonly/seen.txt", 100));
        QVERIFY(testsupport::WriteFileOfSize(tree + "/open/inner.dat", 4));
        // QTemporaryDir creates its folder for the owner alone; the other user could not even
        // reach the tree without this.
        QCOMPARE(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(tree).constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(tree + "/open").constData(), 0755), 0);
        QCOMPARE(chmod(QFile::encodeName(tree + "/closed").constData(), 0000), 0);
        // With read but no search permission the names can be listed, but the files behind them
        // cannot be examined. Such a folder counts as skipped too.
        QCOMPARE(chmod(QFile::encodeName(tree + "/listonly").constData(), 0444), 0);
        // Registered before the first check that can return early. Declared after base, it runs
        // before base is removed, and an ordinary user could not empty the closed folders
        // otherwise.
        const auto restore = qScopeGuard([&] {
            chmod(QFile::encodeName(tree + "/closed").constData(), 0755);
            chmod(QFile::encodeName(tree + "/listonly").constData(), 0755);
        });

        QByteArray result;
        QString why;
        const bool ran = testsupport::RunUnprivileged(
            [&tree] {
                ExtensionTable table;
                const ScanOutcome outcome = ScanFolder(table, tree, true);
                table.formGrandTotals();
                // The table lives in the child process, so the figures travel back as text: the
                // end, the skipped folders, the files and the bytes.
                return QByteArray::number(int(outcome.end)) + ' ' + QByteArray::number(outcome.skippedFolders) + ' '
                     + QByteArray::number(table.value(0, AllFiles, Files)) + ' '
                     + QByteArray::number(table.value(0, AllFiles, Bytes));
            },
            &result, &why);
        QVERIFY2(ran, qPrintable(why));
        const QList<QByteArray> parts = result.split(' ');
        // Checked before the parts are indexed, as a failed comparison leaves the test.
        QCOMPARE(parts.size(), 4);
        const long long figures[4] = {parts[0].toLongLong(), parts[1].toLongLong(), parts[2].toLongLong(),
                                      parts[3].toLongLong()};
        QCOMPARE(ScanEnd(figures[0]), ScanEnd::Completed);
        QCOMPARE(figures[1], 2LL);
        QCOMPARE(figures[2], 2LL);
        // open.txt and inner.dat: 11 + 4 = 15 bytes.
        QCOMPARE(figures[3], 15LL);
    }

    void the_finished_text_tells_of_skipped_folders()
    {
        QCOMPARE(FinishedText(0), QStringLiteral("- Finished -"));
        QCOMPARE(FinishedText(1), QStringLiteral("- Finished -  (1 folder skipped: no permission to read it)"));
        QCOMPARE(FinishedText(2), QStringLiteral("- Finished -  (2 folders skipped: no permission to read them)"));
    }
};

QTEST_GUILESS_MAIN(TestTallivorScan)
#include "test_tallivor_scan.moc"
