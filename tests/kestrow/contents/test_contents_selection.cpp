// The selection list of the contents window's entries: how the engines match
// the names chosen, and the list file and selection string they are written to.
#include "kestrow/app/ProgramState.h"
#include "kestrow/contents/ContentsSelection.h"
#include "platform/Recorders.h"
#include "zipengine/SelectionString.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

// Covers both ends of a selection: ChosenEntries decides whether a name is taken,
// WriteEntrySelection writes the chosen items out. The App() state outlives a single call, so
// SelectionString is given a known value before a test relies on its change.
class TestContentsSelection : public QObject {
    Q_OBJECT
private slots:
    // The engines take a chosen entry by its name exactly: never ignoring
    // case, never reading its "*" or "?" as wildcards.
    void chosen_names_take_exactly_themselves_data()
    {
        QTest::addColumn<QList<QByteArray>>("chosen");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("taken");
        const QList<QByteArray> notes{"notes.txt"};
        QTest::newRow("the name itself") << notes << QByteArray("notes.txt") << true;
        QTest::newRow("the name in another case") << notes << QByteArray("Notes.txt") << false;
        QTest::newRow("a star is no wildcard") << QList<QByteArray>{"a*.txt"} << QByteArray("ab.txt") << false;
        QTest::newRow("a question mark is no wildcard") << QList<QByteArray>{"what?.txt"} << QByteArray("whatx.txt")
                                                        << false;
        // The slash at the end is what makes a folder: "docs/" takes docs/a/b.txt at any depth,
        // but not docs2/a.txt, which has no slash after docs.
        QTest::newRow("a chosen folder takes what it holds") << QList<QByteArray>{"docs/"} << QByteArray("docs/a/b.txt")
                                                             << true;
        QTest::newRow("only its own") << QList<QByteArray>{"docs/"} << QByteArray("Docs/a.txt") << false;
        QTest::newRow("a name that begins like the folder") << QList<QByteArray>{"docs/"} << QByteArray("docs2/a.txt")
                                                            << false;
        // Choosing an entry stored without a name takes that entry only,
        // never every entry as no choice at all would.
        QTest::newRow("an empty name") << QList<QByteArray>{""} << QByteArray("a.txt") << false;
        QTest::newRow("an empty name takes itself") << QList<QByteArray>{""} << QByteArray("") << true;
        // 0xE9 begins a three-byte UTF-8 sequence and nothing follows it here, so the name has no
        // valid decoded form; it must match as bytes.
        QTest::newRow("bytes that are no UTF-8") << QList<QByteArray>{"caf\xe9"} << QByteArray("caf\xe9") << true;
    }
    void chosen_names_take_exactly_themselves()
    {
        QFETCH(QList<QByteArray>, chosen);
        QFETCH(QByteArray, name);
        QFETCH(bool, taken);
        const zipengine::ChosenEntries entries(chosen);
        QVERIFY(!entries.IsEmpty());  // a choice, never "no choice: the patterns"
        QCOMPARE(entries.Takes(name), taken);
    }

    void the_list_file_and_the_selection_string()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        const QString path = dir.filePath("~EXTRACT.LST");
        App().SelectionString = "old";
        // The padding is dropped in both places. The file gets one name a line with CR LF and no
        // quotes, while the string parts names by blanks and so quotes the one that holds a blank.
        QCOMPARE(WriteEntrySelection({"   read me.txt", "  docs/*.*"}, path, "~EXTRACT.LST"), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("read me.txt\r\ndocs/*.*\r\n"));
        QCOMPARE(App().SelectionString, QString("\"read me.txt\" docs/*.*"));
        QVERIFY(services.messages.asked.isEmpty());
    }

    void no_items_write_nothing_and_keep_the_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("~EXTRACT.LST");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("kept\r\n") == 6);
        // Closed first, since QFile may still hold the six bytes in its buffer.
        old.close();
        App().SelectionString = "old";
        // With nothing chosen the result is 0 and the string is emptied, but the list file stays
        // as it was.
        QCOMPARE(WriteEntrySelection({}, path, "~EXTRACT.LST"), 0);
        QVERIFY(App().SelectionString.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("kept\r\n"));
    }

    void a_selection_string_past_5100_characters_fails()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        const QString path = dir.filePath("~EXTRACT.LST");
        QStringList items;
        for (int i = 0; i < 600; ++i)
            items << QString("   entry%1.txt").arg(i, 3, 10, QChar('0'));  // 12 characters and a blank each
        // One item more would make 393 * 13 - 1 = 5108, past the limit.
        QCOMPARE(WriteEntrySelection(items.mid(0, 392), path, "~EXTRACT.LST"), 392);  // 392 * 13 - 1 = 5095
        // 600 items make 7799 characters. The failure returns -1, apart from the 0 of no items,
        // gives one message, empties the string and removes the file that the call before had
        // written.
        QCOMPARE(WriteEntrySelection(items, path, "~EXTRACT.LST"), -1);
        QCOMPARE(services.messages.texts(), QStringList{"Too many files in selection"});
        QVERIFY(App().SelectionString.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestContentsSelection)
#include "test_contents_selection.moc"
