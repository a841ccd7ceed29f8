// The list file's fields and the selection string, without windows.
#include "kestrow/selection/SelectionList.h"

#include "FixtureFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

// Two text forms are checked. The list file holds one entry per line, ended by CR LF, and quotes
// an entry only if it holds a comma, a quote or a line end, or has a blank or tab at either end.
// The selection string puts the entries on one line with blanks between them, so there a blank
// inside an entry is enough to need quotes.
class TestSelectionList : public QObject {
    Q_OBJECT
private slots:
    void fields_split_at_commas_and_line_ends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("lines") << "/a/x.txt\r\n/b/y.txt\r\n" << QStringList{"/a/x.txt", "/b/y.txt"};
        // A comma outside quotes ends a field just as a line end does, so a path with a comma has
        // to be quoted to stay whole.
        QTest::newRow("a comma gives two") << "/a/x,y.txt\r\n" << QStringList{"/a/x", "y.txt"};
        QTest::newRow("quoted keeps its comma") << "\"/a/x,y.txt\"\r\n/b\r\n" << QStringList{"/a/x,y.txt", "/b"};
        // Blanks at both ends are dropped and the one inside the name stays, so an unquoted line
        // may hold a name with blanks.
        QTest::newRow("leading blanks skipped") << "   /a/my file.txt  \n" << QStringList{"/a/my file.txt"};
        QTest::newRow("case kept") << "/Home/Ann/Report.DOC\n" << QStringList{"/Home/Ann/Report.DOC"};
        QTest::newRow("empty lines give nothing") << "\r\n\r\n/a\r\n\r\n" << QStringList{"/a"};
        QTest::newRow("no line end at the end") << "/a\r\n/b" << QStringList{"/a", "/b"};
    }
    void fields_split_at_commas_and_line_ends()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        // The limit of 1000 is far above the number of fields in any row, so it plays no part
        // here.
        QCOMPARE(ParseSelectionFields(text, 1000), fields);
    }

    void reading_stops_after_the_field_limit()
    {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QString("/f/%1.txt\r\n").arg(i);
        // Of the 300 fields, numbers 0 to 250 are kept, 251 in all. The other 49 are dropped, and
        // the returned list gives no sign of it.
        const QStringList fields = ParseSelectionFields(text, ListFileFieldLimit);
        QCOMPARE(fields.size(), 251);
        QCOMPARE(fields.last(), QString("/f/250.txt"));
    }

    void selection_string_quotes_entries_with_blanks()
    {
        QString selection;
        QVERIFY(JoinSelection({" /a/x.txt ", "/b/my file.txt", "/c/*.*"}, selection));
        // The blanks around the first entry are trimmed, the second is quoted for its inner blank,
        // and the wildcards pass through unchanged.
        QCOMPARE(selection, QString("/a/x.txt \"/b/my file.txt\" /c/*.*"));
    }

    void a_selection_over_5100_characters_fails_and_removes_the_old_list()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QVERIFY(testsupport::WriteFile(folder + "~select.lst", "/old\r\n"));
        QStringList entries;
        // An entry is 92 characters long for i below 10 and 93 from there on: 920 + 4650 = 5570,
        // or 5629 with the 59 blanks between them, which is above 5100.
        for (int i = 0; i < 60; ++i)
            entries << "/" + QString(90, QChar(u'a' + i % 26)) + QString::number(i);
        // Starts with text in it, so the check below proves that a failed write clears the string.
        QString selection = "stale";
        QCOMPARE(WriteSelectionFile(folder, "~SELECT.LST", entries, selection), ListWrite::TooLong);
        QVERIFY(selection.isEmpty());
        // The old list must go as well: left in place, it would pass for the selection that was
        // just refused.
        QVERIFY(!QFile::exists(folder + "~select.lst"));
    }

    void writing_replaces_the_file_found_in_another_case()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QVERIFY(testsupport::WriteFile(folder + "~select.lst", "/old\r\n"));
        QString selection;
        // The name is asked for in upper case while the file on disc is in lower case. The
        // existing file is reused; a second one beside it would leave two lists that differ only
        // in case.
        QCOMPARE(WriteSelectionFile(folder, "~SELECT.LST", QStringList{"/a/x.txt", "/b/My File.txt"}, selection),
                 ListWrite::Written);
        QFile file(folder + "~select.lst");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The blank in "My File.txt" needs no quotes in the file, though it does in the selection
        // string checked below.
        QCOMPARE(file.readAll(), QByteArray("/a/x.txt\r\n/b/My File.txt\r\n"));
        QVERIFY(!QFile::exists(folder + "~SELECT.LST"));
        QCOMPARE(selection, QString("/a/x.txt \"/b/My File.txt\""));
    }

    void an_entry_with_a_comma_reads_back_whole()
    {
        // Written back without quotes, the entry came back as two.
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QVERIFY(testsupport::WriteFile(folder + "~SELECT.LST", QByteArray("\"/a/x, y.txt\"\r\n/b\r\n")));
        QStringList entries;
        // Reading takes the quotes off, so the entry in memory is the bare path; writing has to
        // put them back by itself.
        QCOMPARE(ReadSelectionFile(folder, "~SELECT.LST", ListFileFieldLimit, entries), ListRead::Read);
        QCOMPARE(entries, QStringList({"/a/x, y.txt", "/b"}));
        QString selection;
        QCOMPARE(WriteSelectionFile(folder, "~SELECT.LST", entries, selection), ListWrite::Written);
        QFile file(folder + "~SELECT.LST");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\"/a/x, y.txt\"\r\n/b\r\n"));
        QStringList again;
        QCOMPARE(ReadSelectionFile(folder, "~SELECT.LST", ListFileFieldLimit, again), ListRead::Read);
        QCOMPARE(again, entries);
    }

    void every_byte_of_an_entry_reads_back_data()
    {
        // Each entry as written, then as the file holds it.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("/a/x.txt") << QByteArray("/a/x.txt");
        // A quote inside an entry is doubled and the whole entry quoted, so the reader can tell it
        // from the closing quote.
        QTest::newRow("quote") << QByteArray("/a/quo\"te.txt") << QByteArray("\"/a/quo\"\"te.txt\"");
        QTest::newRow("comma and quote") << QByteArray("/a/x,\"y\".txt") << QByteArray("\"/a/x,\"\"y\"\".txt\"");
        // Inside quotes a line end belongs to the entry and is kept as it is, CR and LF alike.
        QTest::newRow("line end") << QByteArray("/a/two\nlines\r.txt") << QByteArray("\"/a/two\nlines\r.txt\"");
        // Without the quotes the reader would drop the blank at the end, and the path would name
        // another file.
        QTest::newRow("blank at the end") << QByteArray("/a/trail.txt ") << QByteArray("\"/a/trail.txt \"");
        QTest::newRow("blank in front") << QByteArray(" /a/x.txt") << QByteArray("\" /a/x.txt\"");
        QTest::newRow("tab at the end") << QByteArray("/a/x\t") << QByteArray("\"/a/x\t\"");
        // The byte E9 alone is not valid UTF-8. It survives because the entries are passed as
        // bytes; a round trip through QString would replace it.
        QTest::newRow("not UTF-8") << QByteArray("/a/caf\xe9.txt") << QByteArray("/a/caf\xe9.txt");
        QTest::newRow("control character") << QByteArray("/a/c\x01.txt") << QByteArray("/a/c\x01.txt");
    }
    void every_byte_of_an_entry_reads_back()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        QString selection;
        // The second entry shows that the reader finds the end of the first one, above all where
        // that holds line ends or quotes.
        const QList<QByteArray> entries{entry, "/b/next.txt"};
        QCOMPARE(WriteSelectionFile(folder, "~SELECT.LST", entries, selection), ListWrite::Written);
        QFile file(folder + "~SELECT.LST");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), line + "\r\n/b/next.txt\r\n");
        QList<QByteArray> again;
        QCOMPARE(ReadSelectionFile(folder, "~SELECT.LST", ListFileFieldLimit, again), ListRead::Read);
        QCOMPARE(again, entries);
    }

    void a_list_that_cannot_be_written_fails()
    {
        QString selection;
        // The folder does not exist and is not created. The result is Failed, unlike TooLong, but
        // the selection string is empty in both cases.
        QCOMPARE(WriteSelectionFile("/nonexistent-folder-of-kestrow/", "~SELECT.LST", QStringList{"/a"}, selection),
                 ListWrite::Failed);
        QVERIFY(selection.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSelectionList)
#include "test_selection_list.moc"
