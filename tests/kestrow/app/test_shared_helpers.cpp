/*
 * Checks the helpers that choose temporary, list and configuration folders, delete files and
 * decide whether mail can be sent. The cases work on real files, mostly inside a QTemporaryDir
 * that vanishes with the case, so none needs another to have run before it. Environment variables
 * are shared by the whole process: a case that changes them stores the helper's answer, puts the
 * old values back and only then compares, because a failing QCOMPARE returns from the function at
 * once and would leave the changes to later cases.
 */
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "platform/InstalledLayout.h"

#include "FixtureFiles.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

using namespace kestrow;

// Qt Test runs the private slots as cases. A slot ending in _data is not a case itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestSharedHelpers : public QObject {
    Q_OBJECT
private slots:
    void temporary_folder_is_proposed_where_the_user_may_write()
    {
        QTemporaryDir dir;
        QCOMPARE(TemporaryFolderRoot(dir.path()), dir.path());
        QCOMPARE(TemporaryFolderRoot(dir.filePath("missing")), QDir::tempPath());
        // A place whose root the user may not write, such as "/" for a user.
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkdir(locked));
        // QTemporaryDir creates its folder for the owner alone. Unless it is opened, another user
        // could not even reach "locked", and the answer would not depend on that folder's own
        // rights.
        QVERIFY(testsupport::OpenToEveryone(dir.path()));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        QByteArray proposed;
        QString why;
        // Root passes permission checks, so a direct call in a root run would find the folder
        // writable. The answer comes back as UTF-8 bytes in `proposed`.
        QVERIFY2(testsupport::RunUnprivileged([&] { return TemporaryFolderRoot(locked).toUtf8(); }, &proposed, &why),
                 qPrintable(why));
        QCOMPARE(QString::fromUtf8(proposed), QDir::tempPath());
    }

    void folder_exists()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("plain");
        QDir(dir.path()).mkdir(".hidden");
        QVERIFY(testsupport::WriteFile(dir.filePath("file.txt"), "data"));
        QVERIFY(FolderExists(dir.filePath("plain")));
        // Hidden folders count as absent, although they are on the disk.
        QVERIFY(!FolderExists(dir.filePath(".hidden")));
        QVERIFY(!FolderExists(dir.filePath("file.txt")));
        QVERIFY(!FolderExists(dir.filePath("missing")));
        // A folder without write rights is still a folder here.
        QFile::setPermissions(dir.filePath("plain"), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(FolderExists(dir.filePath("plain")));
        QFile::setPermissions(dir.filePath("plain"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void delete_if_present()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("~select.lst"), "data"));
        // On Unix, deleting needs write rights on the folder, not on the file, so a read-only file
        // must still go.
        QFile::setPermissions(dir.filePath("~select.lst"), QFile::ReadOwner);
        // The path differs in case from the name on disk. On a case-sensitive file system the
        // helper therefore has to look the file up without regard to case.
        QVERIFY(DeleteIfPresent(dir.filePath("~SELECT.LST"), "~SELECT.LST"));
        QVERIFY(!QFile::exists(dir.filePath("~select.lst")));

        QVERIFY(testsupport::WriteFile(dir.filePath(".~EXTRACT.LST"), "data"));
        // Here the path matches the disk exactly and only the expected name differs in case.
        QVERIFY(DeleteIfPresent(dir.filePath(".~EXTRACT.LST"), ".~extract.lst"));
        QVERIFY(!QFile::exists(dir.filePath(".~EXTRACT.LST")));

        // Another name than the expected one is left alone.
        QVERIFY(testsupport::WriteFile(dir.filePath("KEEP.SET"), "data"));
        // True does not mean that something was deleted: a name mismatch returns it too, and so
        // does a missing file below.
        QVERIFY(DeleteIfPresent(dir.filePath("KEEP.SET"), "OTHER.SET"));
        QVERIFY(QFile::exists(dir.filePath("KEEP.SET")));

        QVERIFY(DeleteIfPresent(dir.filePath("NONE.LST"), "NONE.LST"));
    }

    void delete_if_present_reports_failure()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("locked");
        QVERIFY(testsupport::WriteFile(dir.filePath("locked/A.LST"), "data"));
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const bool deleted = DeleteIfPresent(dir.filePath("locked/A.LST"), "A.LST");
        // Rights are restored before the skip or a failing check can leave the function, since
        // QTemporaryDir could not remove A.LST from a folder without write rights.
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (deleted)
            QSKIP("running with rights that ignore folder permissions (root)");
        QVERIFY(QFile::exists(dir.filePath("locked/A.LST")));
    }

    // The result tells whether a usable folder was found, yet TempFolder is filled either way:
    // "/no/such/tmp" gives false but is kept as "/no/such/tmp/". The first three rows need /tmp
    // and /var/tmp to exist.
    void find_temp_folder_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("tempVariable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("found");
        QTest::newRow("system temporary folder") << "/tmp" << "" << "/tmp/" << true;
        QTest::newRow("separator not doubled") << "/tmp/" << "" << "/tmp/" << true;
        QTest::newRow("TEMP when the system knows none") << "" << "/var/tmp" << "/var/tmp/" << true;
        QTest::newRow("program folder when neither") << "" << "" << "/opt/kestrow/" << false;
        QTest::newRow("missing folder kept") << "/no/such/tmp" << "" << "/no/such/tmp/" << false;
    }
    void find_temp_folder()
    {
        QFETCH(QString, system);
        QFETCH(QString, tempVariable);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        // A null array means TEMP was not set, an empty one that it was set to nothing; isNull()
        // below keeps the two apart when restoring.
        const QByteArray saved = qgetenv("TEMP");
        if (tempVariable.isEmpty())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", tempVariable.toLocal8Bit());
        ProgramState state;
        state.ProgramFolder = "/opt/kestrow/";
        const bool result = FindTempFolder(state, system);
        if (saved.isNull())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", saved);
        QCOMPARE(state.TempFolder, expected);
        QCOMPARE(result, found);
    }

    void mail_available()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        // The route check is passed in as a callable, so the outcome does not depend on the
        // desktop running the test. Both the sendarc file and a route are needed.
        auto route = [] { return true; };
        auto noRoute = [] { return false; };
        QVERIFY(!MailAvailable(folder, route));
        QVERIFY(testsupport::WriteFile(dir.filePath("sendarc"), "data"));
        QVERIFY(MailAvailable(folder, route));
        QVERIFY(!MailAvailable(folder, noRoute));
    }

    void installed_copy_finds_its_helper_and_keeps_user_files_out_of_its_prefix()
    {
        QTemporaryDir prefix;
        QVERIFY(QDir().mkpath(prefix.filePath("bin")));
        QVERIFY(QDir().mkpath(prefix.filePath("share/kestrow/help/kestrow")));
        QVERIFY(testsupport::WriteFile(prefix.filePath("libexec/kestrow/sendarc"), "helper"));
        const QString bin = prefix.filePath("bin") + "/";
        QVERIFY(platform::IsInstalledProgramFolder(bin));
        QCOMPARE(MailHelperPath(bin), prefix.filePath("libexec/kestrow/sendarc"));
        // The prefix is writable here, as /usr is for root: still the config folder.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/";
        QCOMPARE(platform::UserFilesFolder(bin), config);
        // Lists go to the user's documents folder when there is one, else
        // to the configuration folder: never into the prefix.
        QCOMPARE(platform::DefaultListFolder(bin), config);
        const QByteArray home = qgetenv("HOME");
        const QByteArray userDirs = qgetenv("XDG_CONFIG_HOME");
        // Both variables move together: QStandardPaths reads user-dirs.dirs from the configuration
        // folder, so with HOME alone changed the real user's entry could still name the documents
        // folder.
        qputenv("HOME", QFile::encodeName(prefix.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(prefix.filePath("home/.config")));
        QVERIFY(QDir().mkpath(prefix.filePath("home/Documents")));
        const QString listFolder = platform::DefaultListFolder(bin);
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", userDirs);
        QCOMPARE(listFolder, prefix.filePath("home/Documents") + "/");

        // A portable folder (help pages beside the program) keeps its files itself.
        QVERIFY(QDir().mkpath(prefix.filePath("bin/help/kestrow")));
        // The pages under share and the helper under libexec are still there, so help pages beside
        // the program outweigh them.
        QVERIFY(!platform::IsInstalledProgramFolder(bin));
        QCOMPARE(platform::UserFilesFolder(bin), bin);
        QCOMPARE(platform::DefaultListFolder(bin), bin);
        QVERIFY(MailHelperPath(bin).isEmpty());
    }

    void mail_route_needs_a_mailto_handler_when_no_portal_answers_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("available");
        QTest::newRow("mail program set") << "thunderbird.desktop" << true;
        QTest::newRow("none set, xdg-email would fail") << "" << false;
    }
    void mail_route_needs_a_mailto_handler_when_no_portal_answers()
    {
        QFETCH(QString, handler);
        QFETCH(bool, available);
        QTemporaryDir dir;
        const QString fake = dir.filePath("xdg-mime");
        // The script prints the handler only for this exact query; with other arguments it prints
        // nothing and exits with a failure status. An empty handler yields just a line break.
        QVERIFY(testsupport::WriteFile(
            fake, QString("#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/mailto\" ] && echo '%1'\n")
                      .arg(handler)
                      .toUtf8()));
        QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // The script's folder comes first, so it is found before an installed xdg-mime, while the
        // system tools stay reachable.
        qputenv("PATH", (dir.path() + ":/usr/bin:/bin").toUtf8());
        // Nothing listens at this socket path, so no portal can answer and the decision falls to
        // the mailto handler.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.filePath("no-bus")).toUtf8());
        const bool result = MailRouteAvailable();
        qputenv("PATH", path);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QCOMPARE(result, available);
    }

    void remove_setup_folder()
    {
        QTemporaryDir root;
        QDir(root.path()).mkdir("VN_SETUP");
        // An empty folder stays.
        RemoveSetupFolderAt(root.path());
        QVERIFY(QDir(root.filePath("VN_SETUP")).exists());
        QVERIFY(testsupport::WriteFile(root.filePath("VN_SETUP/SETUP.EXE"), "data"));
        QVERIFY(testsupport::WriteFile(root.filePath("VN_SETUP/README.TXT"), "data"));
        RemoveSetupFolderAt(root.path());
        QVERIFY(!QDir(root.filePath("VN_SETUP")).exists());

        // A folder that still holds hidden files stays, its plain files gone.
        QDir(root.path()).mkdir("VN_SETUP");
        QVERIFY(testsupport::WriteFile(root.filePath("VN_SETUP/SETUP.EXE"), "data"));
        QVERIFY(testsupport::WriteFile(root.filePath("VN_SETUP/.keep"), "data"));
        RemoveSetupFolderAt(root.path());
        // Only plain files are deleted, so .keep leaves the folder non-empty and it survives,
        // unlike the one above that lost both its files and then went itself.
        QVERIFY(QFile::exists(root.filePath("VN_SETUP/.keep")));
        QVERIFY(!QFile::exists(root.filePath("VN_SETUP/SETUP.EXE")));
    }
};

// Starts a QCoreApplication, so no display is needed. The moc include has to follow the class,
// because the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestSharedHelpers)
#include "test_shared_helpers.moc"
