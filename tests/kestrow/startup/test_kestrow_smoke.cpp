// Starts the real kestrow executable from a copy of the program folder.
#include "FixtureFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Copies a folder tree and stops at the first failure. QFile::copy creates no folders and does not
// overwrite, so the target should be new, and a folder has to be met before the files in it. It
// carries the permissions over, which keeps the programs executable. Hidden entries are not listed
// by these filters.
bool CopyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The rest of the path keeps its leading slash: from /a/prog, /a/prog/lib/x gives /lib/x.
        // This needs both folder names without a slash at the end.
        const QString copy = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(copy))
                return false;
        } else if (!QFile::copy(path, copy)) {
            return false;
        }
    }
    return true;
}
} // namespace

// Runs the built programs as separate processes and judges them from outside, by exit code, output
// and the files they leave. KESTROW_PROGRAM_DIR names the folder they are started or copied from.
class TestKestrowSmoke : public QObject {
    Q_OBJECT
private slots:
    void starts_from_a_copied_program_folder()
    {
        QTemporaryDir dir;
        // The blank in the name makes sure that start-up copes with a program path that has one.
        const QString folder = dir.filePath("Kestrow Pro");
        QVERIFY(CopyFolder(KESTROW_PROGRAM_DIR, folder));
        QVERIFY(QFile::exists(folder + "/kestrow"));
        QVERIFY(QFile::exists(folder + "/sendarc"));

        QProcess kestrow;
        // Whatever kestrow prints goes straight to the test's own output, so a failed start
        // explains itself in the log.
        kestrow.setProcessChannelMode(QProcess::ForwardedChannels);
        kestrow.start(folder + "/kestrow", {});
        QVERIFY2(kestrow.waitForStarted(10000), qPrintable(kestrow.errorString()));
        // Still running after start-up: the splash has gone and the main window waits.
        QVERIFY2(!kestrow.waitForFinished(2500), "kestrow ended during start-up");
        // Asks the process to end (SIGTERM on Unix) and requires just that it does so within ten
        // seconds; its exit code is not judged.
        kestrow.terminate();
        QVERIFY(kestrow.waitForFinished(10000));
        // Start-up writes nothing into the program folder.
        QVERIFY(!QFile::exists(folder + "/KESTROW.INI"));
    }

    void mail_helper_checks_its_arguments()
    {
        QProcess sendarc;
        sendarc.start(QString(KESTROW_PROGRAM_DIR) + "/sendarc", {});
        QVERIFY(sendarc.waitForFinished(10000));
        // Two different failures: 2 when no file is given at all, 1 when the given file does not
        // exist.
        QCOMPARE(sendarc.exitCode(), 2);
        sendarc.start(QString(KESTROW_PROGRAM_DIR) + "/sendarc", {"/no/such/file.zip"});
        QVERIFY(sendarc.waitForFinished(10000));
        QCOMPARE(sendarc.exitCode(), 1);
    }

    // No desktop portal (no session bus) and a stand-in xdg-email that
    // records its arguments and answers with a given status: sendarc waits
    // for it and passes the status on (3 is xdg-email's "no method available").
    void mail_helper_returns_the_mail_program_status_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("mail program took the file") << 0;
        QTest::newRow("no method available") << 3;
    }
    void mail_helper_returns_the_mail_program_status()
    {
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString zip = dir.filePath("my backup.zip");
        QVERIFY(testsupport::WriteFile(zip, "PK"));
        const QString fake = dir.filePath("xdg-email");
        // The script writes each argument on its own line to the file "args" and exits with the
        // row's status. %1 and %2 are filled in by arg(), while %s is no place marker for it and
        // reaches the shell's printf unchanged.
        QVERIFY(testsupport::WriteFile(fake, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1\"\nexit %2\n")
                                                 .arg(dir.filePath("args"))
                                                 .arg(status)
                                                 .toUtf8()));
        // The shell script can be run as a command only with the execute permission set.
        QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test folder comes first, so this xdg-email is found before an installed one. The
        // system folders stay for what else needs them.
        env.insert("PATH", dir.path() + ":/usr/bin:/bin");
        // The address names a socket that does not exist, so connecting to the session bus fails
        // and the mail goes by way of xdg-email.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
        QProcess sendarc;
        sendarc.setProcessEnvironment(env);
        sendarc.start(QString(KESTROW_PROGRAM_DIR) + "/sendarc", {zip});
        QVERIFY(sendarc.waitForFinished(20000));
        QCOMPARE(sendarc.exitCode(), status);
        QFile args(dir.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The subject is the bare file name and the attachment the full path. One argument per
        // line shows that the blank in "my backup.zip" did not split it.
        QCOMPARE(QString::fromUtf8(args.readAll()), "--subject\nmy backup.zip\n--attach\n" + zip + "\n");
    }

    void programs_print_help_and_version_without_a_display_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("usage");
        QTest::newRow("kestrow") << "kestrow" << "Usage: kestrow [FILE-OR-FOLDER]\n";
        QTest::newRow("tallivor") << "tallivor" << "Usage: tallivor [FOLDER] [/KEYS]\n";
        QTest::newRow("vnstampo") << "vnstampo" << "Usage: vnstampo [FOLDER] [/KEYS]\n";
    }
    void programs_print_help_and_version_without_a_display()
    {
        QFETCH(QString, program);
        QFETCH(QString, usage);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the xcb platform and no DISPLAY, creating a GUI application would abort the
        // process. Exit code 0 therefore shows that both options are answered before that point.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString(KESTROW_PROGRAM_DIR) + "/" + program, {"--version"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), program + " " + KESTROW_VERSION + "\n");
        process.start(QString(KESTROW_PROGRAM_DIR) + "/" + program, {"--help"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        // Only the beginning is compared, so the rest of the help text can change without touching
        // this test.
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).startsWith(usage));
    }
};

QTEST_GUILESS_MAIN(TestKestrowSmoke)
#include "test_kestrow_smoke.moc"
