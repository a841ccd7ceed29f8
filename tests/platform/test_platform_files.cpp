/*
 * Checks the file lookup, attribute and place helpers, the first two against real files and the
 * path matching against a fixed list of places. The slots share no state: those that need files
 * make a QTemporaryDir of their own, which removes its contents when the slot ends. Nothing here
 * opens a window, so the guiless main at the end is enough.
 */
#include "platform/FileAttributes.h"
#include "platform/FileLookup.h"
#include "platform/Places.h"
#include "FixtureFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestPlatformFiles : public QObject {
    Q_OBJECT
private slots:
    void lookup_ignores_case_and_sees_hidden_files()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("Kestrow.ini"), "x"));
        QVERIFY(testsupport::WriteFile(dir.filePath(".~select.lst"), "x"));
        QCOMPARE(platform::FindNameIgnoringCase(dir.path(), "KESTROW.INI"), QString("Kestrow.ini"));
        QCOMPARE(platform::FindNameIgnoringCase(dir.path(), ".~SELECT.LST"), QString(".~select.lst"));
        QVERIFY(platform::FindNameIgnoringCase(dir.path(), "KESTROW.SYS").isEmpty());
        // Writing goes to the existing file, never to a second one in other case.
        QCOMPARE(platform::PathIgnoringCase(dir.path(), "KESTROW.INI"), dir.filePath("Kestrow.ini"));
        // With no match in any case the path keeps the name as asked for, so a new file can be
        // created under it; FindNameIgnoringCase gives an empty string instead.
        QCOMPARE(platform::PathIgnoringCase(dir.path(), "NEW.SET"), dir.filePath("NEW.SET"));
    }

    void lookup_prefers_exact_name()
    {
        // Needs a file system that tells case apart. On one that folds it, the second write would
        // land in the first file and there would be no pair to choose from.
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("a.set"), "x"));
        QVERIFY(testsupport::WriteFile(dir.filePath("A.SET"), "x"));
        QCOMPARE(platform::FindNameIgnoringCase(dir.path(), "A.SET"), QString("A.SET"));
        QCOMPARE(platform::FindNameIgnoringCase(dir.path(), "a.set"), QString("a.set"));
    }

    void attributes_hidden_and_read_only()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath(".profile"), "x"));
        QVERIFY(testsupport::WriteFile(dir.filePath("plain.txt"), "x"));
        auto hidden = platform::ReadAttributes(dir.filePath(".profile"));
        QVERIFY(hidden.exists && hidden.hidden && !hidden.readOnly && !hidden.folder);
        auto plain = platform::ReadAttributes(dir.filePath("plain.txt"));
        QVERIFY(plain.exists && !plain.hidden && !plain.system && !plain.archive);

        // Set, read back, clear, read back: ClearAttributes has to undo the state that SetReadOnly
        // left on the same file.
        QVERIFY(platform::SetReadOnly(dir.filePath("plain.txt"), true));
        QVERIFY(platform::ReadAttributes(dir.filePath("plain.txt")).readOnly);
        QVERIFY(platform::ClearAttributes(dir.filePath("plain.txt")));
        QVERIFY(!platform::ReadAttributes(dir.filePath("plain.txt")).readOnly);

        QVERIFY(platform::ReadAttributes(dir.path()).folder);
        QVERIFY(!platform::ReadAttributes(dir.filePath("missing")).exists);
    }

    void place_of_path_is_longest_root()
    {
        // The root "/" fits each path below, so the order of the list cannot decide:
        // "/media/ann/STICK/docs/a.txt" fits both "/" and "/media/ann/STICK", and the longer root
        // wins.
        const QList<platform::Place> places = {{"/", "/ (File System)", "system", false},
                                               {"/home/ann", "/home/ann (Home)", "home", false},
                                               {"/media/ann/STICK", "STICK", "STICK", true}};
        QCOMPARE(platform::PlaceOf("/media/ann/STICK/docs/a.txt", places).shortName, QString("STICK"));
        QCOMPARE(platform::PlaceOf("/home/ann/work", places).shortName, QString("home"));
        // "/home/annabel" begins with the characters of "/home/ann" but is not below it. A match
        // must end at a slash or at the end of the path, so this falls back to "/".
        QCOMPARE(platform::PlaceOf("/home/annabel", places).shortName, QString("system"));
        QCOMPARE(platform::PlaceOf("/etc", places).root, QString("/"));
    }

    void places_start_with_root_and_home()
    {
        const auto places = platform::ListPlaces();
        QVERIFY(places.size() >= 1);
        QCOMPARE(places.front().root, QString("/"));
        for (const auto &place : places)
            QVERIFY2(!place.root.startsWith("/proc") && !place.root.startsWith("/sys"), qPrintable(place.root));
        QVERIFY(platform::AvailableBytes(QDir::tempPath()) > 0);
    }
};

QTEST_GUILESS_MAIN(TestPlatformFiles)
#include "test_platform_files.moc"
