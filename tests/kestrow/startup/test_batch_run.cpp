// kestrow --batch: the real executable run as a timer or cron runs it, with
// no display, from a program folder of its own that holds the sets.
#include "FixtureFiles.h"
#include "PythonZip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// dir_ serves all the tests of one run, so files and sets stay there from one test to the next.
// That is why the tests use set and folder names of their own, such as src and check-src.
class TestBatchRun : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString programFolder() const { return dir_.filePath("program"); }

    // exitCode stays -1 for a run that crashed or was killed, which keeps it apart from the
    // program's own codes 0, 1 and 2.
    struct Run {
        bool ended = false;
        int exitCode = -1;
        QString errors;
    };

    // Check ended before the other members: the wait also fails when the program could not be
    // started, and the exit code then says nothing.
    Run kestrow(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");  // --batch needs no display of its own choosing
        process.setProcessEnvironment(environment);
        process.start(programFolder() + "/kestrow", arguments);
        Run run;
        // A run that waited for an answer would never finish, so the limit of 30 seconds turns
        // that into a failure.
        run.ended = process.waitForFinished(30000);
        if (!run.ended) {
            process.kill();
            // Waits for the killed process to go, so the QProcess is not destroyed while it still
            // runs.
            process.waitForFinished(5000);
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // The fallback text makes a missing file fail a comparison in a readable way and keeps it
    // apart from an empty one.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // The sets lie beside the copied executable, where the program looks for them. A failed
    // QVERIFY leaves only this helper.
    void writeSet(const QString &name, const QByteArray &text) const
    {
        QVERIFY(testsupport::WriteFile(programFolder() + "/" + name, text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir().mkpath(programFolder()));
        // A copy in its own folder keeps the sets written here away from the built program.
        QVERIFY(QFile::copy(KESTROW_PROGRAM_DIR "/kestrow", programFolder() + "/kestrow"));
    }

    void a_missing_set_is_reported_and_fails()
    {
        const Run run = kestrow({"--batch", "/S", "MISSING", "/A"});
        QVERIFY2(run.ended, "the unattended run waited for an answer");
        QCOMPARE(run.exitCode, 1);
        // With nobody to answer, the message box is printed to the error stream as its title, a
        // colon and its text.
        QVERIFY2(run.errors.contains("Kes Trow: Cannot Find Options Set\nAuto-Run Cancelled\n"), qPrintable(run.errors));
    }

    void batch_without_an_auto_run_is_refused()
    {
        // No NIGHTLY set has been written at this point, yet the code is 2 and not 1: the missing
        // /A is refused before the set is looked for.
        const Run run = kestrow({"--batch", "/S", "NIGHTLY"});
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.errors.contains("kestrow --batch /S<set> /A"));
    }

    void a_set_zips_and_a_replace_question_keeps_the_file()
    {
        const QString source = dir_.filePath("src");
        const QString target = dir_.filePath("out");
        QVERIFY(testsupport::WriteFile(source + "/a.txt", "alpha"));
        QVERIFY(testsupport::WriteFile(source + "/b.txt", "beta"));
        QVERIFY(QDir().mkpath(target));
        writeSet("NIGHTLY.SET", "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nTargetPath=" + target.toUtf8()
                                    + "\r\nSourceSpec=*.txt\r\nTargetFile=nightly\r\n");
        // Both switches come in one argument here and as separate ones further down; either form
        // works, and the lower-case name finds NIGHTLY.SET.
        Run run = kestrow({"--batch", "/Snightly/A"});
        QVERIFY2(run.ended, "the unattended run waited for an answer");
        QCOMPARE(run.exitCode, 0);
        const QStringList zips = QDir(target).entryList({"*.zip"}, QDir::Files);
        // Has to come before zips.first(), which must not be called on an empty list; a failed
        // QCOMPARE leaves the test.
        QCOMPARE(zips.size(), 1);
        // Another zip reader checks the archive, so the result does not rest on the program
        // reading its own output.
        const testsupport::PythonZipReading reading = testsupport::ReadWithPython(target + "/" + zips.first());
        QVERIFY2(reading.ok, qPrintable(reading.failure));
        QCOMPARE(reading.names, QStringList({"a.txt", "b.txt"}));

        // Unzipping over a changed a.txt: nobody answers the replace question,
        // so a.txt stays as it is and b.txt is written.
        const QString restored = dir_.filePath("restored");
        QVERIFY(testsupport::WriteFile(restored + "/a.txt", "mine"));
        // Older than the entry: the check before writing has nothing to say
        // (a newer file is listed and skipped unasked, see below).
        QVERIFY(SetModified(restored + "/a.txt", QDateTime::currentDateTime().addDays(-1)));
        // The source is now the folder with the zip and the source spec names the zip file, which
        // makes this set an unzip.
        writeSet("RESTORE.SET", "KestrowVer=32.00\r\nSourcePath=" + target.toUtf8() + "\r\nTargetPath="
                                    + restored.toUtf8() + "\r\nSourceSpec=" + zips.first().toUtf8() + "\r\n");
        run = kestrow({"--batch", "/S", "restore", "/A"});
        QVERIFY2(run.ended, "the unattended run waited for an answer");
        QVERIFY2(run.errors.contains("Confirm File Replace: Replace existing file\n" + restored + "/a.txt ?\n  (answered No)"),
                 qPrintable(run.errors));
        // Keeping a file after the automatic No does not count as a failure.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(contents(restored + "/a.txt"), QByteArray("mine"));
        QCOMPARE(contents(restored + "/b.txt"), QByteArray("beta"));
    }

    // The check before writing finds a newer file in the way: the list is
    // printed, Skip is taken, the newer file stays and the rest is written.
    void the_check_before_writing_prints_its_list_and_skips()
    {
        const QString source = dir_.filePath("check-src");
        const QString target = dir_.filePath("check-out");
        QVERIFY(testsupport::WriteFile(source + "/a.txt", "alpha"));
        QVERIFY(testsupport::WriteFile(source + "/b.txt", "beta"));
        QVERIFY(QDir().mkpath(target));
        writeSet("CHECKZIP.SET", "KestrowVer=32.00\r\nSourcePath=" + source.toUtf8() + "\r\nTargetPath=" + target.toUtf8()
                                     + "\r\nSourceSpec=*.txt\r\nTargetFile=check\r\n");
        Run run = kestrow({"--batch", "/Scheckzip/A"});
        QVERIFY2(run.ended, "the unattended run waited for an answer");
        QCOMPARE(run.exitCode, 0);
        const QStringList zips = QDir(target).entryList({"*.zip"}, QDir::Files);
        QCOMPARE(zips.size(), 1);
        const QString restored = dir_.filePath("check-restored");
        QVERIFY(testsupport::WriteFile(restored + "/a.txt", "newer"));
        // One day newer than the entry, where the test above used one day older. That alone
        // decides whether the check before writing reports the file or the replace question comes
        // up.
        QVERIFY(SetModified(restored + "/a.txt", QDateTime::currentDateTime().addDays(1)));
        writeSet("CHECKRESTORE.SET", "KestrowVer=32.00\r\nSourcePath=" + target.toUtf8() + "\r\nTargetPath="
                                         + restored.toUtf8() + "\r\nSourceSpec=" + zips.first().toUtf8() + "\r\n");
        run = kestrow({"--batch", "/S", "checkrestore", "/A"});
        QVERIFY2(run.ended, "the unattended run waited for an answer");
        QVERIFY2(run.errors.contains("Check before writing: 1 problem(s) found\n  a.txt: a newer file of that name exists\n"
                                     "  Skip taken: the files listed are left out\n"),
                 qPrintable(run.errors));
        // A skipped file is left out before writing, so no replace question follows for it.
        QVERIFY2(!run.errors.contains("Confirm File Replace"), qPrintable(run.errors));
        QCOMPARE(contents(restored + "/a.txt"), QByteArray("newer"));
        QCOMPARE(contents(restored + "/b.txt"), QByteArray("beta"));
    }

private:
    // setFileTime() needs an open file. ReadWrite leaves the contents alone, while WriteOnly by
    // itself would empty the file whose text the tests compare later.
    static bool SetModified(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
    }
};

// Creates an application object without a GUI, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestBatchRun)
#include "test_batch_run.moc"
