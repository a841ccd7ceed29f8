// The driver's small routines: quoting, splitting a specification, file lookup.
#include "kestrow/operations/OperationHelpers.h"
#include "platform/Recorders.h"

#include "FixtureFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

// Checks the helpers directly, without a main window. Three of the four are table-driven: Qt Test
// runs the slot ending in _data first, then calls the slot of the same name once per row, where
// QFETCH reads the columns by name. The launcher test goes through recorded services, and the file
// lookup uses a temporary folder.
class TestOperationHelpers : public QObject {
    Q_OBJECT
private slots:
    void quote_if_needed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/data/*.*" << "/data/*.*";
        QTest::newRow("blank") << "/my data/*.*" << "\"/my data/*.*\"";
        QTest::newRow("comma") << "a,b.txt" << "\"a,b.txt\"";
        // Only the first character is looked at: a text that starts with a quote comes back
        // unchanged, even with a blank after the closing one.
        QTest::newRow("already quoted, whatever follows") << "\"a b\" c" << "\"a b\" c";
        // The blank causes the quoting, and the inner quotes are not escaped.
        QTest::newRow("quote inside is not a start") << "a \"b\"" << "\"a \"b\"\"";
        QTest::newRow("empty") << "" << "";
    }
    void quote_if_needed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QuoteIfNeeded(text), expected);
    }

    void split_file_spec_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("useCurrent");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // Without a name after the last slash, the name becomes *.* so that the whole folder is
        // meant.
        QTest::newRow("folder only gets all files") << "/data/" << false << true << "*.*" << "/data/";
        QTest::newRow("file in a folder") << "/data/sub/report.doc" << false << true << "report.doc" << "/data/sub/";
        // With useCurrent false a bare name gets "/" as its folder; the next row shows the current
        // folder used instead.
        QTest::newRow("name alone, no current folder") << "REPORT.DOC" << false << true << "REPORT.DOC" << "/";
        QTest::newRow("name alone, current folder")
            << "REPORT.DOC" << true << true << "REPORT.DOC" << QDir::currentPath() + "/";
        QTest::newRow("root") << "/" << false << true << "*.*" << "/";
        QTest::newRow("colon is part of a name here") << "/data/a:b.txt" << false << true << "a:b.txt" << "/data/";
        QTest::newRow("empty is an error") << "" << false << false << "" << "";
    }
    void split_file_spec()
    {
        QFETCH(QString, path);
        QFETCH(bool, useCurrent);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        // A leftover value, so the empty row proves that the folder is cleared even when the
        // result is false.
        QString gotFolder = "stale";
        QCOMPARE(SplitFileSpec(path, gotFolder, useCurrent), ok);
        // SplitFileSpec changes its first argument: the full path goes in and only the name is
        // left, as "/data/sub/report.doc" becomes "report.doc".
        QCOMPARE(path, name);
        QCOMPARE(gotFolder, folder);
    }

    void shell_this_app_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("program and switches")
            << "/opt/scan/clamscan -r /tmp/x" << true << true << "/opt/scan/clamscan" << QStringList{"-r", "/tmp/x"};
        QTest::newRow("quoted folder with blanks")
            << "xdg-open \"/tmp/My Files\"" << true << true << "xdg-open" << QStringList{"/tmp/My Files"};
        // No shell interprets the line: it is split at blanks only, so the semicolon stays inside
        // the argument "a;rm".
        QTest::newRow("shell characters stay words")
            << "scan a;rm -rf b" << true << true << "scan" << QStringList{"a;rm", "-rf", "b"};
        // The attempt is still recorded with its program; only the return value tells of the
        // failure.
        QTest::newRow("start failed") << "missing" << false << false << "missing" << QStringList{};
        // The launcher is set to succeed here, so the false result comes from the empty command
        // line itself.
        QTest::newRow("empty") << "" << true << false << "" << QStringList{};
    }
    void shell_this_app()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, succeed);
        QFETCH(bool, started);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        platform::RecordedServices services;
        services.launcher.succeed = succeed;
        QCOMPARE(ShellThisApp(commandLine, 1), started);
        // Nothing was launched for an empty line, so there is no started[0] to compare.
        if (commandLine.isEmpty()) {
            QVERIFY(services.launcher.started.isEmpty());
            return;
        }
        QCOMPARE(services.launcher.started.size(), 1);
        QCOMPARE(services.launcher.started[0].program, program);
        QCOMPARE(services.launcher.started[0].arguments, arguments);
    }

    void file_exists()
    {
        QTemporaryDir dir;
        // The file has no content, so existence does not depend on size.
        QVERIFY(testsupport::WriteFile(dir.filePath("a.zip"), {}));
        QDir(dir.path()).mkdir("folder.zip");
        QVERIFY(FileExists(dir.filePath("a.zip")));
        // A folder does not count as a file, even with a zip file's name.
        QVERIFY(!FileExists(dir.filePath("folder.zip")));
        QVERIFY(!FileExists(dir.filePath("missing.zip")));
        QVERIFY(!FileExists(QString()));
    }
};

QTEST_MAIN(TestOperationHelpers)
#include "test_operation_helpers.moc"
