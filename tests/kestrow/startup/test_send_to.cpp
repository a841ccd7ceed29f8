/*
 * Checks the desktop entry that offers Kestrow for zip files: where it lies, what it says and when
 * it is written. SetSendTo creates the entry if there is none and the program exists in the given
 * folder, while UpdateSendTo brings Kestrow's own entry in line with a moved folder. The tests
 * share one entry path, so it is removed before each of them. Small shell scripts take the place
 * of the program, and the folder is passed with a slash at its end.
 */
#include "kestrow/startup/SendTo.h"

#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

namespace {
// Puts an executable named kestrow into the folder, without which SetSendTo adds no entry. A
// failing QVERIFY leaves just this helper: the test is marked as failed, but its caller goes on.
void MakeProgram(const QString &folder)
{
    QFile program(folder + "/kestrow");
    QVERIFY(testsupport::WriteFile(program.fileName(), "#!/bin/sh\n"));
    program.setPermissions(program.permissions() | QFile::ExeOwner);
}} // namespace

class TestSendTo : public QObject {
    Q_OBJECT
private slots:
    // SetSendTo leaves an existing entry as it is, so one left by an earlier test would hide what
    // the next one writes.
    void init() { QFile::remove(SendToEntryPath()); }

    void entry_runs_this_program_with_the_chosen_file()
    {
        QTemporaryDir dir;
        // Blank, dollar sign and double quotes are the characters that make quoting the Exec line
        // necessary.
        const QString folder = dir.filePath("Kestrow Pro $HOME \"x\"");
        MakeProgram(folder);
        QVERIFY(SendToEntryPath().startsWith(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)));
        SetSendTo(folder + "/");
        const QString entry = testsupport::ReadTextFile(SendToEntryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nName=Kestrow Pro\n"));
        // Quoted for the Exec line: \ before " and $, then each \ doubled.
        QString expected = folder + "/kestrow";
        // After C++ unescaping, each quote becomes \\" and each dollar sign \\$, so $HOME is
        // expected as \\$HOME. Neither replacement adds a character the other looks for, so their
        // order is free.
        expected.replace("\"", "\\\\\"").replace("$", "\\\\$");
        QVERIFY2(entry.contains("\nExec=\"" + expected + "\" %f\n"), qPrintable(entry));
        QVERIFY(entry.contains("MimeType=application/zip;"));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // The skip comes after the checks on the text, which have run by then even where the
        // validator is absent.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        QProcess validate;
        // With both channels merged, the validator's complaints appear in the failure message
        // whichever channel it uses.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {SendToEntryPath()});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    void existing_entry_is_left_alone_and_a_missing_program_adds_none()
    {
        QTemporaryDir dir;
        SetSendTo(dir.path() + "/");  // no kestrow there
        QVERIFY(!QFile::exists(SendToEntryPath()));

        QVERIFY(testsupport::WriteFile(SendToEntryPath(), "[Desktop Entry]\nName=Mine\n"));
        // Now the program exists, so an unchanged entry can no longer be put down to a missing
        // program.
        MakeProgram(dir.path());
        SetSendTo(dir.path() + "/");
        QCOMPARE(testsupport::ReadTextFile(SendToEntryPath()), QString("[Desktop Entry]\nName=Mine\n"));
        UpdateSendTo(dir.path() + "/");
        QCOMPARE(testsupport::ReadTextFile(SendToEntryPath()), QString("[Desktop Entry]\nName=Mine\n"));
    }

    void entry_claims_zip_files_only_and_follows_a_moved_folder()
    {
        QTemporaryDir dir;
        const QString applications = QFileInfo(SendToEntryPath()).path();
        QVERIFY(QDir().mkpath(applications));
        // The entry of earlier versions claimed folders and every file.
        const QString old = applications + "/kestrow-pro.desktop";
        QVERIFY(testsupport::WriteFile(old, "[Desktop Entry]\nType=Application\nName=Kestrow Pro\n"
                                            "Exec=\"/old/kestrow\" %f\nMimeType=inode/directory;\n"));
        MakeProgram(dir.filePath("first"));
        MakeProgram(dir.filePath("moved"));
        SetSendTo(dir.filePath("first") + "/");
        QVERIFY(!QFile::exists(old));
        QString entry = testsupport::ReadTextFile(SendToEntryPath());
        QVERIFY2(entry.contains("\nMimeType=application/zip;application/x-zip;application/x-zip-compressed;\n"),
                 qPrintable(entry));
        QVERIFY(!entry.contains("inode/directory") && !entry.contains("octet-stream"));
        // TryExec holds the plain path without quotes, unlike the Exec line.
        QVERIFY(entry.contains("\nTryExec=" + dir.filePath("first") + "/kestrow\n"));
        QVERIFY(entry.contains("\nStartupWMClass=Kestrow\n"));

        // A later start from another folder rewrites Kestrow's own entry.
        UpdateSendTo(dir.filePath("moved") + "/");
        entry = testsupport::ReadTextFile(SendToEntryPath());
        QVERIFY2(entry.contains("\nExec=\"" + dir.filePath("moved") + "/kestrow\" %f\n"), qPrintable(entry));
        // Covers the whole text, so a TryExec line still pointing to the first folder would fail
        // here too.
        QVERIFY(!entry.contains(dir.filePath("first")));

        // The refreshed desktop database offers Kestrow for zip files, never for folders.
        if (QStandardPaths::findExecutable("update-desktop-database").isEmpty())
            QSKIP("update-desktop-database (desktop-file-utils) is not installed");
        // The test never runs update-desktop-database itself, so a matching cache shows that
        // writing the entry also refreshed it.
        const QString cache = testsupport::ReadTextFile(applications + "/mimeinfo.cache");
        QVERIFY2(cache.contains("\napplication/zip=org.fernhollow.Kestrow.desktop;"), qPrintable(cache));
        QVERIFY(!cache.contains("inode/directory"));
    }
};

QTEST_GUILESS_MAIN(TestSendTo)
#include "test_send_to.moc"
