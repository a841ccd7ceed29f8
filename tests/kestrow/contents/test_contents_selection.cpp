// The selection list of the contents window's entries: which chosen items
// can be handed to the engines as names, and the list file and selection
// string they are written to.
#include "kestrow/app/ProgramState.h"
#include "kestrow/contents/ContentsSelection.h"
#include "kestrow/contents/EntryListModel.h"
#include "platform/Recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class TestContentsSelection : public QObject {
    Q_OBJECT
private slots:
    void a_chosen_item_must_take_only_itself_data()
    {
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("refused");
        const QStringList plain{"   a.txt", "   b.txt", "  docs\\*.*", "  docs\\a.txt"};
        QTest::newRow("plain names") << plain << QStringList{"   a.txt", "  docs\\a.txt"} << "";
        QTest::newRow("a folder takes its entries") << plain << QStringList{"  docs\\*.*"} << "";
        QTest::newRow("two entries differing only in case")
            << QStringList{"   a.txt", "   a.txt", "   b.txt"} << QStringList{"   b.txt", "   a.txt"} << "a.txt";
        QTest::newRow("a question mark that matches another entry")
            << QStringList{"   what?.txt", "   whatx.txt"} << QStringList{"   what?.txt"} << "what?.txt";
        QTest::newRow("a star that matches only itself")
            << QStringList{"   a*.txt", "   b.txt"} << QStringList{"   a*.txt"} << "";
        QTest::newRow("a star in a folder name reaching another folder")
            << QStringList{"  a*\\*.*", "  a*\\x.txt", "  ab\\y.txt"} << QStringList{"  a*\\*.*"} << "a*\\*.*";
        QTest::newRow("a double quote") << QStringList{"   say \"hi\".txt"} << QStringList{"   say \"hi\".txt"}
                                        << "say \"hi\".txt";
    }
    void a_chosen_item_must_take_only_itself()
    {
        QFETCH(QStringList, all);
        QFETCH(QStringList, chosen);
        QFETCH(QString, refused);
        SortEntryItems(all);
        QCOMPARE(FindAmbiguousItem(all, chosen), refused);
    }

    void the_list_file_and_the_selection_string()
    {
        QTemporaryDir dir;
        platform::RecordedServices services;
        const QString path = dir.filePath("~EXTRACT.LST");
        App().SelectionString = "old";
        QCOMPARE(WriteEntrySelection({"   read me.txt", "  docs\\*.*"}, path, "~EXTRACT.LST"), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("read me.txt\r\ndocs\\*.*\r\n"));
        QCOMPARE(App().SelectionString, QString("\"read me.txt\" docs\\*.*"));
        QVERIFY(services.messages.asked.isEmpty());
    }

    void no_items_write_nothing_and_keep_the_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("~EXTRACT.LST");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("kept\r\n") == 6);
        old.close();
        App().SelectionString = "old";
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
        QCOMPARE(WriteEntrySelection(items.mid(0, 392), path, "~EXTRACT.LST"), 392);  // 392 * 13 - 1 = 5095
        QCOMPARE(WriteEntrySelection(items, path, "~EXTRACT.LST"), -1);
        QCOMPARE(services.messages.texts(), QStringList{"Too many files in selection"});
        QVERIFY(App().SelectionString.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestContentsSelection)
#include "test_contents_selection.moc"
