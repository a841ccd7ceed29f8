/*
 * Checks how a path given to a program is divided into a folder and a name, and how a folder's
 * trailing separator is added or removed. The two table-driven slots take their rows from the
 * _data function of the same name, while a path that cannot be split has a slot of its own.
 */
#include "common/CommandPath.h"

#include <QDir>
#include <QTest>

class TestCommandPath : public QObject {
    Q_OBJECT
private slots:
    void splits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // The folder part keeps its separator. With nothing after it, the name becomes *.*, which
        // stands for the files of the folder.
        QTest::newRow("folder with separator names its files") << "/home/ann/" << "/home/ann/" << "*.*";
        QTest::newRow("file in folder") << "/home/ann/notes.txt" << "/home/ann/" << "notes.txt";
        QTest::newRow("root") << "/" << "/" << "*.*";
        QTest::newRow("blanks kept") << "/my docs/a b.txt" << "/my docs/" << "a b.txt";
        QTest::newRow("relative folder") << "docs/" << "docs/" << "*.*";
        QTest::newRow("relative file") << "docs/a.txt" << "docs/" << "a.txt";
#ifndef Q_OS_WIN
        // On Windows a colon follows a drive letter, so this row is built on other systems only.
        QTest::newRow("colon is an ordinary letter here") << "/tmp/a:b/c:d" << "/tmp/a:b/" << "c:d";
#endif
        QTest::newRow("only the last separator splits") << "/a/b/c/" << "/a/b/c/" << "*.*";
        // currentPath() comes without a separator at its end, so the expected folder adds one.
        QTest::newRow("bare name uses current folder")
            << "notes.txt" << QDir::currentPath() + "/" << "notes.txt";
    }
    void splits()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const auto split = common::SplitCommandPath(path);
        QVERIFY(split.ok);
        QCOMPARE(split.folder, folder);
        QCOMPARE(split.name, name);
    }
    void trailing_separators_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("without");
        QTest::newRow("plain") << "/home/ann" << "/home/ann/" << "/home/ann";
        QTest::newRow("one at the end") << "/home/ann/" << "/home/ann/" << "/home/ann";
        QTest::newRow("several at the end") << "/home/ann//" << "/home/ann//" << "/home/ann";
        // Without its separator the root would become an empty text, so it stays as it is both
        // ways.
        QTest::newRow("root keeps its own") << "/" << "/" << "/";
    }
    void trailing_separators()
    {
        QFETCH(QString, folder);
        QFETCH(QString, with);
        QFETCH(QString, without);
        QCOMPARE(common::WithTrailingSeparator(folder), with);
        QCOMPARE(common::WithoutTrailingSeparator(folder), without);
    }

    void failure_gives_empty_parts()
    {
        // A null path is the failing input: ok is false and neither part holds a leftover.
        const auto split = common::SplitCommandPath(QString());
        QVERIFY(!split.ok);
        QVERIFY(split.folder.isEmpty());
        QVERIFY(split.name.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandPath)
#include "test_commandpath.moc"
