// The follow-ups of an operation through the real main window: mailing a new
// zip file, extracting into a temporary folder (opened, scanned), and the
// work-file recovery after a failed zip.
#include "OperationFixture.h"
#include "FixtureFiles.h"

#include "kestrow/operations/AfterOperations.h"
#include "kestrow/app/SharedHelpers.h"
#include "zipengine/ResultCodes.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace kestrow;
using platform::MessageAnswer;

namespace {
// Drives whole operations and checks what they leave behind. Most tests build an OperationFixture,
// open the window, set its controls and click cmdDoZip; the answers and launcher results must be
// set before the click, because the questions come up while it is being handled. Afterwards the
// tests compare the recorded messages, started programs and opened folders with the status line
// and the files on disc. Two of the recovery tests skip the click and call RecoverTempFiles
// directly with a disc-full result, after putting work files into the fixture's temporary folder.
const QString Complete = "Operation complete - no errors";
const QString Cancelled = "Operation Cancelled";
const QString Sending = "Sending file to your mail application";

// Lists hidden files too, so a leftover dot file cannot go unnoticed. The order is by name with
// capitals before small letters, which puts "_zBUSY12" before "_zebra.txt"; expected lists must
// follow it. A folder that does not exist gives an empty list, just like an empty one.
QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

// Qt Test runs each private slot as a test, feeding a slot X from the rows of X_data. Each test or
// row builds its own fixture, and a failed QCOMPARE or QVERIFY returns from the slot at once, so
// any clean-up has to sit in a destructor or guard.
class TestAfterOperations : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so without the tools every
    // one of them is reported as skipped and none as failed.
    void init()
    {
        if (!OperationFixture::haveTools())
            QSKIP("python3 and Info-ZIP unzip are needed to make and check the archives");
    }

    // ---- mailing ----

    void mail_zip_data()
    {
        QTest::addColumn<QString>("zipName");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("answer");  // the helper's exit status
        QTest::newRow("started") << "Backup" << true << 0;
        QTest::newRow("name with a blank stays one argument") << "My backup" << true << 0;
        // The exit status has no bearing here, since a helper that never started cannot return
        // one.
        QTest::newRow("helper cannot start") << "Backup" << false << 0;
        // xdg-email's "no method available": the hand-off failed.
        QTest::newRow("helper reports that no mail route took the file") << "Backup" << true << 3;
    }
    // Mailing comes after the zip, so the archive must be whole in every row, whatever becomes of
    // the helper. The two kinds of failure, no start and a non-zero exit status, must look the
    // same to the user.
    void mail_zip()
    {
        QFETCH(QString, zipName);
        QFETCH(bool, starts);
        QFETCH(int, answer);
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText(zipName);
        w.MailZip->setEnabled(true);
        w.MailZip->setChecked(true);
        // These two set separate stages: whether the helper starts at all, and the status it ends
        // with once started.
        f.services.launcher.succeed = starts;
        f.services.launcher.handOverStatus = answer;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        const QString zipPath = f.target(zipName + ".zip");
        QCOMPARE(OperationFixture::pythonRead(zipPath), (QStringList{"OK", "a.txt"}));
        // The launcher records an attempt even when it is told to refuse it, so the count is one
        // in the row that cannot start as well.
        QCOMPARE(f.services.launcher.started.size(), 1);
        QCOMPARE(f.services.launcher.started[0].program, QDir(App().ProgramFolder).filePath(MailHelperName()));
        // The path must arrive as one list element; split at the blank, "My backup.zip" would
        // reach the helper as two arguments.
        QCOMPARE(f.services.launcher.started[0].arguments, QStringList{zipPath});
        // Both conditions are needed: with status 3 the helper did start, yet the row belongs to
        // the failure branch.
        if (starts && answer == 0) {
            QVERIFY(f.services.messages.asked.isEmpty());
            QCOMPARE(f.status2(), Sending);
            QVERIFY(w.MailZip->isChecked());
        } else {
            QCOMPARE(f.services.messages.texts(), QStringList{"Cannot start SENDARC.EXE"});
            QCOMPARE(f.services.messages.asked[0].title, QString("Kestrow"));
            QCOMPARE(f.services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
            // The zip itself succeeded, so the status shows its result and not the sending text.
            // The box is cleared on failure but stays checked after a successful hand-over.
            QCOMPARE(f.status2(), Complete);
            QVERIFY(!w.MailZip->isChecked());
        }
    }

    // Mailing must depend on the zip's result: with no archive written, the helper must not even
    // be attempted.
    void failed_zip_is_not_mailed()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("x");
        QVERIFY(QDir().mkpath(f.target("x.zip")));  // a folder where the archive should go
        w.MailZip->setEnabled(true);
        w.MailZip->setChecked(true);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QVERIFY(f.services.launcher.started.isEmpty());
        QCOMPARE(f.status2(), QString("Could not create output file"));
    }

    // ---- temporary extraction folder ----

    void temp_extract_data()
    {
        QTest::addColumn<bool>("exists");        // the folder is there before
        QTest::addColumn<QString>("answer");     // to "already exists", when asked
        QTest::addColumn<QString>("scanner");    // VirusScanPath; empty: VirusScan unchecked
        QTest::addColumn<bool>("starts");        // outside programs start
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("extracted");
        const QString exists = "The temporary folder you have chosen for the\r\nunzipped files already exists.  Continue ?";
        const QString scanError = "Error starting your Virus Scanner application\r\n\r\n"
                                  "Open the 'About' tab and click Options. In the Virus Scan\r\n"
                                  "page check that you have set the path to your virus\r\n"
                                  "scanning application correctly.";
        // An empty answer marks rows where no question is expected. The messages column holds the
        // complete list, so an unexpected question fails the row even though the fixture would
        // answer it.
        QTest::newRow("new folder made and opened") << false << "" << "" << true << QStringList{} << true;
        QTest::newRow("existing folder, Yes") << true << "Yes" << "" << true << QStringList{exists} << true;
        QTest::newRow("existing folder, No cancels") << true << "No" << "" << true << QStringList{exists} << false;
        QTest::newRow("scanner started") << false << "" << "/opt/scan/bin/clamscan" << true << QStringList{} << true;
        // The files are already extracted when the scanner fails to start, so this row expects an
        // error message together with a successful extraction.
        QTest::newRow("scanner cannot start") << false << "" << "/opt/scan/bin/clamscan" << false << QStringList{scanError}
                                              << true;
    }
    // Follows one extraction from the proposed folder name to the outside programs. Answering No
    // must stop it before anything is written; otherwise the folder is opened, and the scanner is
    // started only if its box is checked.
    void temp_extract()
    {
        QFETCH(bool, exists);
        QFETCH(QString, answer);
        QFETCH(QString, scanner);
        QFETCH(bool, starts);
        QFETCH(QStringList, messages);
        QFETCH(bool, extracted);
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha", "sub/c.txt=gamma"}));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        App().VirusScanPath = scanner;
        // The double blank and the quotes test the splitting: the result must be two arguments,
        // "--recursive" and "--log=/tmp/scan log.txt", with no empty one between them and the
        // quotes gone.
        App().VirusScanSwitches = "--recursive  --log=\"/tmp/scan log.txt\"";
        // Checking the box enables the name field and fills in a proposal, so the source name has
        // to be set first: "backup.zip" gives "~Backup".
        w.CreateTF->setChecked(true);
        QVERIFY(w.CTFName->isEnabled());
        const QString folder = f.drive + "/~Backup";
        QCOMPARE(w.CTFName->text(), folder);  // proposed from the zip name on the target place
        w.VirusScan->setChecked(!scanner.isEmpty());
        if (exists)
            QVERIFY(QDir().mkpath(folder));
        // Any answer other than "No" becomes Yes, including the empty one of rows that should ask
        // nothing.
        f.services.messages.fallback = answer == "No" ? MessageAnswer::No : MessageAnswer::Yes;
        f.services.launcher.succeed = starts;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        QCOMPARE(f.services.messages.texts(), messages);
        if (exists)
            QCOMPARE(f.services.messages.asked[0].title, QString("Create Temporary Folder"));
        QVERIFY(!QFileInfo::exists(f.target("a.txt")));  // never into the target folder
        // After No the folder that was there stays empty, and neither the file manager nor the
        // scanner may be called.
        if (!extracted) {
            QCOMPARE(f.status2(), Cancelled);
            QVERIFY(f.services.launcher.openedFolders.isEmpty());
            QVERIFY(f.services.launcher.started.isEmpty());
            QVERIFY(Names(folder).isEmpty());
            return;
        }
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(testsupport::ReadFile(folder + "/a.txt"), QByteArray("alpha"));
        // The folder is opened in the scanner rows too; scanning comes in addition to opening it.
        QCOMPARE(f.services.launcher.openedFolders, QStringList{folder});
        if (scanner.isEmpty()) {
            QVERIFY(f.services.launcher.started.isEmpty());
        } else {
            QCOMPARE(f.services.launcher.started.size(), 1);
            QCOMPARE(f.services.launcher.started[0].program, scanner);
            // The folder to scan goes first, ahead of the user's switches.
            QCOMPARE(f.services.launcher.started[0].arguments,
                     (QStringList{folder, "--recursive", "--log=/tmp/scan log.txt"}));
        }
    }

    // The leading "~/" is normally expanded by a shell, so the program has to do it itself.
    // "~/Received" must become a folder under HOME, unlike the proposed "~Backup", where the tilde
    // is simply part of the name.
    void a_temporary_folder_typed_from_home_is_made_there()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        const QString home = f.root + "/home";
        QVERIFY(QDir().mkpath(home));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        // The guard puts HOME back even when a check below fails and leaves the function early;
        // otherwise later tests would run with this test's home folder.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        w.CreateTF->setChecked(true);
        // The name is typed after the box is checked, because checking fills in the proposal.
        w.CTFName->setText("~/Received");
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{});
        QCOMPARE(f.status2(), Complete);
        QCOMPARE(testsupport::ReadFile(home + "/Received/a.txt"), QByteArray("alpha"));
        QCOMPARE(f.services.launcher.openedFolders, QStringList{home + "/Received"});
    }

    void refused_folder_names_data()
    {
        QTest::addColumn<QString>("name");  // below the test's root; "" for a relative name
        // From "/drv/sub" the two steps up lead to the test's root, so accepting this name would
        // create "escape" there.
        QTest::newRow("climbs out with ..") << "/drv/sub/../../escape";
        QTest::newRow("relative name") << "";
        QTest::newRow("parent missing") << "/drv/no-such/~Backup";
        QTest::newRow("a file of that name") << "/drv/src/backup.zip";
    }
    // Each bad name must end the operation before any folder is made, with the same message in
    // every case. It must not fall back to extracting into the target folder either.
    void refused_folder_names()
    {
        QFETCH(QString, name);
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        // Makes the path of the ".." row resolvable, so that row is refused for climbing and not
        // merely for a missing parent.
        QVERIFY(QDir().mkpath(f.drive + "/sub"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        w.CreateTF->setChecked(true);
        const QString folder = name.isEmpty() ? QString("~Backup") : f.root + name;
        w.CTFName->setText(folder);
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // The message repeats the name exactly as typed, with its ".." parts or without a path, so
        // the user recognises it.
        QCOMPARE(f.services.messages.texts(),
                 QStringList{"Cannot create the temporary folder " + folder + "\r\nfor the unzipped files. Operation cancelled."});
        QCOMPARE(f.status2(), Cancelled);
        QVERIFY(f.services.launcher.openedFolders.isEmpty());
        // One check for each place a wrongly accepted name could have written to: the climbed-to
        // folder, the missing parent and the ordinary target.
        QVERIFY(!QFileInfo::exists(f.root + "/escape"));
        QVERIFY(!QFileInfo::exists(f.drive + "/no-such"));
        QVERIFY(!QFileInfo::exists(f.target("a.txt")));
    }

    void failed_extraction_opens_nothing()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        // The entry's data damaged after the headers: the archive reads, the extraction fails.
        QByteArray bytes = testsupport::ReadFile(f.drive + "/src/backup.zip");
        // The first "a.txt" in the file is the name in the entry's local header; adding its 5
        // characters reaches the byte behind it. The copy of the name in the central directory
        // lies later and stays intact.
        const qsizetype at = bytes.indexOf("a.txt") + 5;
        // XOR with a non-zero value changes the byte whatever it was, while writing a fixed value
        // might happen to leave it as it was.
        bytes[at] = char(bytes[at] ^ 0x55);
        QVERIFY(testsupport::WriteFile(f.drive + "/src/backup.zip", bytes));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        // A scanner is set and its box checked so that both follow-ups, opening and scanning,
        // would happen if the failure were ignored.
        App().VirusScanPath = "/opt/scan/bin/clamscan";
        w.CreateTF->setChecked(true);
        w.VirusScan->setChecked(true);
        f.services.messages.fallback = MessageAnswer::OK;
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Zip file structure invalid"));
        // The folder made for the extraction goes again, empty as it is.
        QCOMPARE(w.CTFName->text(), f.drive + "/~Backup");
        QVERIFY(!QFileInfo::exists(w.CTFName->text()));
        // Rules out the wrong reason for the missing folder: without this, a refusal to create it
        // would also pass the check above.
        QVERIFY(f.services.messages.texts().filter("Cannot create the temporary folder").isEmpty());
        QVERIFY(f.services.launcher.openedFolders.isEmpty());
        QVERIFY(f.services.launcher.started.isEmpty());
    }

    // The counterpart of the test before: the folder is just as empty after the failure, but the
    // operation did not make it. Removal therefore has to depend on who created the folder, not on
    // whether it is empty.
    void failed_extraction_keeps_a_temporary_folder_that_was_there()
    {
        OperationFixture f;
        QVERIFY(OperationFixture::pythonWrite(f.drive + "/src/backup.zip", {"a.txt=alpha"}));
        QByteArray bytes = testsupport::ReadFile(f.drive + "/src/backup.zip");
        const qsizetype at = bytes.indexOf("a.txt") + 5;
        bytes[at] = char(bytes[at] ^ 0x55);
        QVERIFY(testsupport::WriteFile(f.drive + "/src/backup.zip", bytes));
        QVERIFY(QDir().mkpath(f.drive + "/~Backup"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("backup.zip");
        w.CreateTF->setChecked(true);
        QCOMPARE(w.CTFName->text(), f.drive + "/~Backup");
        // This answer is queued for the "already exists" question, the first one the operation
        // asks.
        f.services.messages.answers << MessageAnswer::Yes;  // use the folder that exists
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.status2(), QString("Zip file structure invalid"));
        QVERIFY(QFileInfo(f.drive + "/~Backup").isDir());
    }

    // ---- work-file recovery ----

    void disc_full_single_work_file_data()
    {
        QTest::addColumn<QStringList>("present");  // zip files already in the temporary folder
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<bool>("remove");           // the answer
        QTest::newRow("free name, kept") << QStringList{} << "Backup.zip" << false;
        QTest::newRow("Backup.zip taken, kept") << QStringList{"Backup.zip"} << "Backup 001.zip" << false;
        // The number is the first free one: with "Backup.zip" and "Backup 001.zip" taken, the file
        // becomes "Backup 002.zip".
        QTest::newRow("two taken, removed") << QStringList{"Backup.zip", "Backup 001.zip"} << "Backup 002.zip" << true;
    }
    // With exactly one work file the recovery knows which file it is, so it renames it after the
    // zip and asks about it by name. Yes deletes it; No keeps it and opens the folder for the user
    // to copy it from.
    void disc_full_single_work_file()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, keptName);
        QFETCH(bool, remove);
        OperationFixture f;
        // The window is not used here, but opening it points the program at the test's own
        // temporary folder, where the recovery looks.
        f.openWithDriver();
        const QString temp = f.tempFolder();
        // The engine's complete work file, as it keeps it after a full disc.
        QVERIFY(OperationFixture::pythonWrite(temp + "_zA1b2C3", {"a.txt=alpha", "b.txt=beta"}));
        // Kept to prove later that the renamed file has the same bytes, not just a readable
        // archive.
        const QByteArray work = testsupport::ReadFile(temp + "_zA1b2C3");
        for (const QString &name : present)
            QVERIFY(testsupport::WriteFile(temp + name, "older"));
        f.services.messages.fallback = remove ? MessageAnswer::Yes : MessageAnswer::No;

        RecoverTempFiles(zipengine::ZipResult::DiskFull, "Backup");

        QCOMPARE(f.services.messages.asked.size(), 1);
        const platform::MessageRequest &q = f.services.messages.asked[0];
        QCOMPARE(q.title, QString("Error writing zip file"));
        QCOMPARE(q.icon, platform::MessageIcon::Question);
        QCOMPARE(q.buttons, platform::MessageButtons::YesNo);
        QCOMPARE(q.defaultButton, 1);
        // The question already gives the new name, so the text matches what the user will find in
        // the folder after answering No.
        QCOMPARE(q.text, "Although an error occurred writing the new zip file, the temporary \r\n"
                         "file still exists in your " + temp + " folder.\r\n"
                         "Select 'No' if you want to keep the file and copy it to another\r\n"
                         "disk. Otherwise select 'Yes' and Kestrow will remove it for you.\r\n"
                         "\r\n"
                         "Remove the temporary file  " + keptName + " ?");
        for (const QString &name : present)
            QCOMPARE(testsupport::ReadFile(temp + name), QByteArray("older"));  // never overwritten
        // The work name is gone after either answer: deleted with Yes, renamed with No.
        QVERIFY(!QFileInfo::exists(temp + "_zA1b2C3"));
        if (remove) {
            QVERIFY(!QFileInfo::exists(temp + keptName));
            QVERIFY(f.services.launcher.openedFolders.isEmpty());
        } else {
            QCOMPARE(testsupport::ReadFile(temp + keptName), work);
            QCOMPARE(OperationFixture::pythonRead(temp + keptName), (QStringList{"OK", "a.txt", "b.txt"}));
            QCOMPARE(f.services.launcher.openedFolders, QStringList{temp});
        }
    }

    void disc_full_several_or_none_data()
    {
        QTest::addColumn<QStringList>("work");
        QTest::addColumn<bool>("remove");
        QTest::newRow("two, removed") << QStringList{"_zAAAAAA", "_zBBBBBB"} << true;
        QTest::newRow("two, kept") << QStringList{"_zAAAAAA", "_zBBBBBB"} << false;
        QTest::newRow("none") << QStringList{} << true;
    }
    // With two work files, or none, no single file can be named, so the question is general and
    // nothing is renamed. It is asked even when there is nothing to remove.
    void disc_full_several_or_none()
    {
        QFETCH(QStringList, work);
        QFETCH(bool, remove);
        OperationFixture f;
        f.openWithDriver();
        const QString temp = f.tempFolder();
        for (const QString &name : work)
            QVERIFY(testsupport::WriteFile(temp + name, "work"));
        // Shares the "_z" start but has eight characters after it where work files have six, so a
        // clean-up that matched only the prefix would delete a user's file.
        QVERIFY(testsupport::WriteFile(temp + "_zebra.txt", "not ours"));
        f.services.messages.fallback = remove ? MessageAnswer::Yes : MessageAnswer::No;

        RecoverTempFiles(zipengine::ZipResult::DiskFull, "Backup");

        QCOMPARE(f.services.messages.asked.size(), 1);
        QCOMPARE(f.services.messages.asked[0].title, QString("Error writing zip file"));
        QCOMPARE(f.services.messages.asked[0].defaultButton, 1);
        QCOMPARE(f.services.messages.asked[0].text,
                 QString("If you have updated an existing zip file, the new file may\r\n"
                         "still exist in your temporary directory even though an\r\n"
                         "error occurred. These temporary files have a name of the\r\n"
                         " form '_z------',  and you can re-name this file back to the\r\n"
                         " original name if it contains data that you wish to save.\r\n"
                         "If not select 'Yes' and Kestrow will delete any that exist.\r\n"
                         "\r\n"
                         "Do you want to remove any temporary files ?"));
        // The << binds tighter than the ?:, so "_zebra.txt" is added to the kept work files only;
        // the first list already contains it.
        const QStringList left = remove ? QStringList{"_zebra.txt"} : QStringList{work} << "_zebra.txt";
        QCOMPARE(Names(temp), left);
        // The folder is opened only when the files stay, since after a removal there is nothing in
        // it to rescue.
        QCOMPARE(f.services.launcher.openedFolders, remove ? QStringList{} : QStringList{temp});
        if (remove)
            QCOMPARE(f.status2(), QString("Removing temporary file"));
    }

    // A real full disc: KESTROW_FULL_DISC_FOLDER names a folder on a small
    // file system (for example a 64 KB tmpfs) that the new zip file cannot fit on.
    void disc_full_through_the_driver_keeps_the_new_zip()
    {
        const QString small = qEnvironmentVariable("KESTROW_FULL_DISC_FOLDER");
        if (small.isEmpty() || !QFileInfo(small).isDir())
            QSKIP("set KESTROW_FULL_DISC_FOLDER to a folder on a small file system to run this");
        // A folder with a unique name inside the given one, removed with its contents when the
        // test ends. The user's other files there are not touched.
        QTemporaryDir fullDir(small + "/kestrow-XXXXXX");
        QVERIFY(fullDir.isValid());
        const QString full = fullDir.path();
        OperationFixture f;
        QByteArray data(1 << 20, Qt::Uninitialized);  // random: does not compress
        // The fixed seed gives the same bytes on each run. 1048576 bytes are 262144 values of four
        // bytes, so the buffer is filled exactly.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QVERIFY(testsupport::WriteFile(f.drive + "/src/big.bin", data));
        QDir target(f.drive + "/target");
        // The target folder has to go before the link can take its name. From then on the archive
        // is written to the small disc, while the temporary folder stays on the roomy one and can
        // hold the complete work file.
        QVERIFY(target.removeRecursively());
        QVERIFY(QFile::link(full, f.drive + "/target"));
        frmKestrow &w = f.openWithDriver();
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("big");
        f.services.messages.answers = {MessageAnswer::No};
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);

        const QStringList texts = f.services.messages.texts();
        // The order matters: the question about the work file comes first, then the error message
        // for the failed operation.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[0].endsWith("Remove the temporary file  big.zip ?"), qPrintable(texts[0]));
        QCOMPARE(texts[1], QString("Cannot write file, disc full ?"));
        QCOMPARE(f.services.launcher.openedFolders, QStringList{f.tempFolder()});
        QCOMPARE(OperationFixture::pythonRead(f.tempFolder() + "big.zip"), (QStringList{"OK", "big.bin"}));
        QVERIFY(OperationFixture::infoZipTests(f.tempFolder() + "big.zip"));
        QVERIFY(!QFileInfo::exists(full + "/big.zip"));
        // No partial copy may stay behind on the full disc, under the archive's name or any other.
        QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // For failures other than a full disc the work files hold nothing worth offering, so they are
    // deleted without a question. Only the operation's own error appears.
    void other_failure_removes_work_files_unasked()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        const QString temp = f.tempFolder();
        QVERIFY(testsupport::WriteFile(temp + "_zSTALE1", "left by an earlier run"));
        QVERIFY(testsupport::WriteFile(temp + "_zebra.txt", "not ours"));
        // A work file that another running zip engine holds locked is its own.
        QVERIFY(testsupport::WriteFile(temp + "_zBUSY12", "being written"));
        // A flock lock belongs to the open file description, so it holds even against another open
        // in the same process. That lets the test play the other engine without starting one.
        const int busy = open(QFile::encodeName(temp + "_zBUSY12").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(busy >= 0 && flock(busy, LOCK_EX | LOCK_NB) == 0);
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("x");
        QVERIFY(QDir().mkpath(f.target("x.zip")));  // a folder where the archive should go
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        // Closing releases the lock, so it must wait until the operation is over. It stands before
        // the checks so that a failed one does not leave the descriptor open.
        close(busy);
        QCOMPARE(f.services.messages.texts(), QStringList{"Could not create output file"});
        // The unlocked "_zSTALE1" is gone although an earlier run left it; the locked file and the
        // one with a longer name remain.
        QCOMPARE(Names(temp), (QStringList{"_zBUSY12", "_zebra.txt"}));
        QVERIFY(f.services.launcher.openedFolders.isEmpty());
    }

    // With DisableTempDrive set the temporary folder plays no part, so the clean-up must leave it
    // alone. The failure is the same as in the test before; the difference is that the unlocked
    // stale file survives.
    void work_file_beside_target_needs_no_recovery()
    {
        OperationFixture f;
        f.touch("src/a.txt");
        frmKestrow &w = f.openWithDriver();
        // Set after the window is opened and before the click, so that it holds for this
        // operation.
        App().DisableTempDrive = 1;
        QVERIFY(testsupport::WriteFile(f.tempFolder() + "_zSTALE1", "someone's"));
        w.SourceSpec->setEditText("*.*");
        w.ZipFile->setText("x");
        QVERIFY(QDir().mkpath(f.target("x.zip")));
        QTest::mouseClick(w.cmdDoZip, Qt::LeftButton);
        QCOMPARE(f.services.messages.texts(), QStringList{"Could not create output file"});
        QCOMPARE(Names(f.tempFolder()), QStringList{"_zSTALE1"});
    }
};

QTEST_MAIN(TestAfterOperations)
#include "test_after_operations.moc"
