/*
 * Feeds argument lists to ParseCommandLine and checks what it leaves in a ProgramState: the chosen
 * set file, the auto-run flag, the source path and the return value. A table drives most cases;
 * each row also says whether a parameter error is expected, which the recording services catch as
 * a message. One further test creates a folder on disk, because an existing path has to win over
 * switch letters found inside it. The set folder must be assigned and the paths recomputed before
 * parsing, since the expected set path is built from it.
 */
#include "kestrow/startup/CommandLine.h"
#include "kestrow/app/ProgramState.h"
#include "platform/Recorders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        // KESTROW.INI in the setFile column means that no set was chosen; a chosen set shows as
        // its lower-case name with .SET added.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("setFile");
        QTest::addColumn<bool>("autoRun");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << QStringList{} << false << "KESTROW.INI" << false << "" << false;
        // Blanks around an argument do not count: " Backup " ends up as backup.SET, and "  /A  "
        // still switches auto-run on.
        QTest::newRow("set then auto-run, extra blanks")
            << QStringList{"  /S", " Backup ", "  /A  "} << true << "backup.SET" << true << "" << false;
        QTest::newRow("auto-run then set") << QStringList{"/A", "/S", "Backup"} << true << "backup.SET" << true
                                           << "" << false;
        // One argument can carry both switches. The set name ends at the next slash, so /SBackup/A
        // gives backup.SET plus auto-run.
        QTest::newRow("auto-run glued to name") << QStringList{"/SBackup/A"} << true << "backup.SET" << true << ""
                                                << false;
        QTest::newRow("words after the name ignored") << QStringList{"/S", "weekly", "more", "words"} << true
                                                      << "weekly.SET" << false << "" << false;
        QTest::newRow("set without name") << QStringList{"/S"} << false << "KESTROW.INI" << false << "" << true;
        // The slash right after /S leaves the name empty, which is an error, and the /A behind it
        // is then not applied either.
        QTest::newRow("set followed by slash") << QStringList{"/S/A"} << false << "KESTROW.INI" << false << ""
                                               << true;
        QTest::newRow("single source keeps its case")
            << QStringList{"/home/Ann/Letter.doc"} << true << "KESTROW.INI" << false << "/home/Ann/Letter.doc"
            << false;
        // Order matters here: /A is honoured before or after a set, but behind a source path it is
        // dropped and the path alone is kept.
        QTest::newRow("source then auto-run: no auto-run")
            << QStringList{"/home/ann/letter.doc", "/A"} << true << "KESTROW.INI" << false
            << "/home/ann/letter.doc" << false;
        QTest::newRow("auto-run alone") << QStringList{"/A"} << true << "KESTROW.INI" << false << "" << false;
        QTest::newRow("slash-s inside a path is no switch")
            << QStringList{"/home/ann/src/app.cpp"} << true << "KESTROW.INI" << false << "/home/ann/src/app.cpp"
            << false;
        // Without regard to case this begins like /S with a glued name, as /Sweekly does below.
        // The whole text must still come through as the source, even though the name speaks of a
        // missing file.
        QTest::newRow("a path that starts with /s is no switch")
            << QStringList{"/srv/missing.zip"} << true << "KESTROW.INI" << false << "/srv/missing.zip" << false;
        QTest::newRow("a path that starts with /s, then auto-run")
            << QStringList{"/srv/missing.zip", "/A"} << true << "KESTROW.INI" << false << "/srv/missing.zip"
            << false;
        QTest::newRow("a set name glued to /S ends at a blank") << QStringList{"/Sweekly", "more"} << true
                                                              << "weekly.SET" << false << "" << false;
        // The set name becomes part of a path below the set folder, so a name with dots and a
        // slash is refused and the set file stays KESTROW.INI.
        QTest::newRow("a set name outside the set characters")
            << QStringList{"/S", "../evil"} << false << "KESTROW.INI" << false << "" << true;
    }
    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, result);
        QFETCH(QString, setFile);
        QFETCH(bool, autoRun);
        QFETCH(QString, source);
        QFETCH(bool, error);
        platform::RecordedServices services;
        ProgramState state;
        // SetFilePath is derived from SetFolder, so the recompute has to follow the assignment for
        // the path check at the end to hold.
        state.SetFolder = "/opt/kestrow/";
        state.RecomputePaths();
        QCOMPARE(ParseCommandLine(state, arguments), result);
        QCOMPARE(state.SetFileName, setFile);
        QCOMPARE(state.AutoRun, autoRun);
        QCOMPARE(state.CommandSource, source);
        // Error rows need exactly one message and the others none, so both a silent failure and a
        // needless warning fail the test.
        if (error) {
            QCOMPARE(services.messages.asked.size(), 1);
            QCOMPARE(services.messages.asked[0].text, QString("Parameter Error"));
            QCOMPARE(services.messages.asked[0].title, QString("Kes Trow"));
            QCOMPARE(services.messages.asked[0].icon, platform::MessageIcon::Exclamation);
        } else {
            QVERIFY(services.messages.asked.isEmpty());
        }
        // Checked just for rows that chose a set. The selection list shares the base name:
        // backup.SET goes with backup.LST, and its path is /opt/kestrow/backup.SET.
        if (setFile.endsWith(".SET")) {
            QCOMPARE(state.SelListName, QString(setFile).replace(".SET", ".LST"));
            QCOMPARE(state.SetFilePath, "/opt/kestrow/" + setFile);
        }
    }

    void existing_path_with_blanks_and_switch_letters_is_the_source()
    {
        QTemporaryDir dir;
        // The path holds " /S" and " /A", which would read as switches if the text were split
        // before looking at the disk. It is three nested folders, hence mkpath.
        const QString folder = dir.filePath("My /Sales /Archive");
        QVERIFY(QDir().mkpath(folder));
        platform::RecordedServices services;
        ProgramState state;
        QVERIFY(ParseCommandLine(state, {folder}));
        QCOMPARE(state.CommandSource, folder);
        QCOMPARE(state.SetFileName, QString("KESTROW.INI"));
        QVERIFY(!state.AutoRun);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
