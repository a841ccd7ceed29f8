/*
 * Pins down the text format of Kestrow's set files and the table of limited size they are read
 * into. Most tests write exact bytes to a temporary folder, read them into an OptionTable and look
 * at its options, or save the table and compare the bytes on disk. The later ones turn to what
 * surrounds the table: the name a set gets from its file, the program state after a failed read,
 * and the list of known keys.
 */
#include "kestrow/app/KeyTable.h"
#include "kestrow/app/OptionTable.h"
#include "kestrow/app/SetFiles.h"
#include "kestrow/app/ProgramState.h"

#include "FixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using kestrow::OptionTable;

namespace {
// Returns the path so that a call can stand directly as the argument of ReadSetFile; the path is
// empty when the file could not be written.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return testsupport::WriteFile(path, bytes) ? path : QString();
}

// The version line counts as one of the entries: Lines(61) gives KestrowVer and Key1 to Key60.
QByteArray Lines(int count)
{
    QByteArray text = "KestrowVer=32.00\r\n";
    for (int i = 1; i < count; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    return text;
}
} // namespace

class TestOptionTable : public QObject {
    Q_OBJECT
private slots:
    // A save writes the slots in their order, so the unknown FavouriteColour stays third and the
    // new ZipTop goes to the end. The blanks around the equals sign are lost on reading, which is
    // why SaveSettings comes back without them.
    void unknown_key_keeps_its_place_through_a_save()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "KESTROW.INI",
                                       "KestrowVer=32.00\r\nSaveSettings = 1\r\nFavouriteColour=blue\r\n");
        OptionTable table;
        QVERIFY(table.ReadSetFile(path, "KESTROW.INI"));
        QCOMPARE(table.usedCount(), 3);
        QCOMPARE(table.GetOption("SaveSettings").value(), QString("1"));
        QVERIFY(table.PutOption("SaveSettings", "0"));
        QVERIFY(table.PutOption("ZipTop", "1470"));
        QVERIFY(table.WriteSetFile(path));
        QCOMPARE(testsupport::ReadFile(path),
                 QByteArray("KestrowVer=32.00\r\nSaveSettings=0\r\nFavouriteColour=blue\r\nZipTop=1470\r\n"));

        OptionTable again;
        QVERIFY(again.ReadSetFile(path, "KESTROW.INI"));
        // Runs over all slots, the empty ones included, so an entry that moved or was added would
        // show as well.
        for (int i = 0; i < OptionTable::SlotCount; ++i) {
            QCOMPARE(again.slot(i).key, table.slot(i).key);
            QCOMPARE(again.slot(i).value, table.slot(i).value);
        }
    }

    void reading_rule_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // of `key`; ignored when unreadable
        QTest::newRow("blanks around equals and value") << QByteArray("KestrowVer =  32.00  \r\n") << true
                                                        << "KestrowVer" << "32.00";
        QTest::newRow("leading blanks skipped") << QByteArray("   KestrowVer=32.00\r\n") << true << "KestrowVer"
                                                << "32.00";
        // Only the first equals sign divides key and value; later ones belong to the value.
        QTest::newRow("value keeps later equals") << QByteArray("VirusScanSwitches=/P=1 /Q=2\r\n") << true
                                                  << "VirusScanSwitches" << "/P=1 /Q=2";
        // The quotes enclose the whole entry, key included, and are not part of it. Inside them a
        // comma is an ordinary character.
        QTest::newRow("quoted field ends at quote") << QByteArray("\"SourcePath=c:\\a, b\"\r\n") << true
                                                    << "SourcePath" << "c:\\a, b";
        // Without quotes the comma ends the entry: SourcePath gets /home/ann/a, and the rest, b,
        // has no equals sign. One such field makes the whole file unreadable, including the valid
        // line before it.
        QTest::newRow("comma in value starts a field without equals")
            << QByteArray("KestrowVer=32.00\r\nSourcePath=/home/ann/a,b\r\n") << false << "" << "";
        QTest::newRow("comma starts a new entry") << QByteArray("KestrowVer=32.00,SaveSettings=0\r\n") << true
                                                  << "SaveSettings" << "0";
        // An empty line still yields one field, and that field has no equals sign.
        QTest::newRow("empty line is unreadable") << QByteArray("KestrowVer=32.00\r\n\r\nA=1\r\n") << false << ""
                                                  << "";
        QTest::newRow("field without equals") << QByteArray("KestrowVer=32.00\r\nnonsense\r\n") << false << ""
                                              << "";
        QTest::newRow("last line without line end") << QByteArray("KestrowVer=32.00\r\nA=1") << true << "A"
                                                    << "1";
        QTest::newRow("bare LF line ends") << QByteArray("KestrowVer=32.00\nA=2\n") << true << "A" << "2";
        // 61 entries fill the table exactly. One more makes the next row's file unreadable as a
        // whole, rather than dropping the last entry.
        QTest::newRow("61 entries read") << Lines(61) << true << "Key60" << "60";
        QTest::newRow("62 entries unreadable") << Lines(62) << false << "" << "";
        QTest::newRow("empty file unreadable") << QByteArray() << false << "" << "";
        // With its key this line is a little over 60,000 bytes and stays below 64 KB (65,536); the
        // 70,000 of the next row exceed it.
        QTest::newRow("long value read") << "SourcePath=" + QByteArray(60000, 'p') + "\r\n" << true << "SourcePath"
                                         << QString(60000, u'p');
        QTest::newRow("line past 64 KB unreadable") << "SourcePath=" + QByteArray(70000, 'p') + "\r\nA=1\r\n" << false
                                                    << "" << "";
        // Twenty lines of about 60,000 bytes make some 1.2 million, past 1 MB (1,048,576), while
        // every line stays within its own bound. So it is the size of the file that is refused
        // here.
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "Key" + QByteArray::number(i) + '=' + QByteArray(60000, 'v') + "\r\n";
        QTest::newRow("file past 1 MB unreadable") << lines << false << "" << "";
    }
    void reading_rule()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        OptionTable table;
        QCOMPARE(table.ReadSetFile(WriteFile(dir, "KESTROW.INI", content), "KESTROW.INI"), readable);
        if (readable) {
            QCOMPARE(table.GetOption(key).value_or("<missing>"), value);
        } else {
            // A failed read must leave nothing behind from the lines before the fault, and its
            // reason is Unreadable, since the file does exist.
            QCOMPARE(table.usedCount(), 0);
            QCOMPARE(table.lastReadFailure(), OptionTable::ReadFailure::Unreadable);
        }
    }

    // Keys are matched by exact case, in contrast to the names of set files, which are found in
    // any case.
    void keys_compare_with_case()
    {
        QTemporaryDir dir;
        OptionTable table;
        QVERIFY(table.ReadSetFile(WriteFile(dir, "A.SET", "kestrowver=32.00\r\n"), "A.SET"));
        QVERIFY(!table.GetOption("KestrowVer").has_value());
        QCOMPARE(table.GetOption("kestrowver").value(), QString("32.00"));
    }

    void duplicate_key_first_read_and_updated_second_kept()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "A.SET", "KestrowVer=32.00\r\nMaxCompress=1\r\nMaxCompress=0\r\n");
        OptionTable table;
        QVERIFY(table.ReadSetFile(path, "A.SET"));
        QCOMPARE(table.GetOption("MaxCompress").value(), QString("1"));
        table.PutOption("MaxCompress", "0");
        QVERIFY(table.WriteSetFile(path));
        QCOMPARE(testsupport::ReadFile(path), QByteArray("KestrowVer=32.00\r\nMaxCompress=0\r\nMaxCompress=0\r\n"));
        table.PutOption("MaxCompress", "1");
        QVERIFY(table.WriteSetFile(path));
        QCOMPARE(testsupport::ReadFile(path), QByteArray("KestrowVer=32.00\r\nMaxCompress=1\r\nMaxCompress=0\r\n"));
    }

    void a_value_with_a_comma_reads_back_whole()
    {
        // Written back, the comma split the line and the set no longer read.
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "A.SET", QByteArray("\"Comment=one, two\"\r\nLevel=9\r\n"));
        OptionTable table;
        QVERIFY(table.ReadSetFile(path, "A.SET"));
        QCOMPARE(table.GetOption("Comment").value(), QString("one, two"));
        // Saving puts the quotes back around the entry that holds a comma and leaves Level=9
        // without them.
        QVERIFY(table.WriteSetFile(path));
        QCOMPARE(testsupport::ReadFile(path), QByteArray("\"Comment=one, two\"\r\nLevel=9\r\n"));
        OptionTable again;
        QVERIFY(again.ReadSetFile(path, "A.SET"));
        QCOMPARE(again.usedCount(), 2);
        QCOMPARE(again.GetOption("Comment").value(), QString("one, two"));
        QCOMPARE(again.GetOption("Level").value(), QString("9"));
    }

    // K0 to K60 take all 61 slots. A new key is then refused and leaves no trace, while an update
    // needs no free slot and still succeeds.
    void full_table_drops_new_keys()
    {
        OptionTable table;
        for (int i = 0; i < OptionTable::SlotCount; ++i)
            QVERIFY(table.PutOption(QStringLiteral("K%1").arg(i), "v"));
        QVERIFY(!table.PutOption("OneMore", "v"));
        QVERIFY(table.PutOption("K7", "changed"));  // an existing key is still updated
        QCOMPARE(table.GetOption("K7").value(), QString("changed"));
        QVERIFY(!table.GetOption("OneMore").has_value());
    }

    void missing_file_or_other_name()
    {
        QTemporaryDir dir;
        OptionTable table;
        // An entry from before the read: it has to be gone afterwards, even though there was no
        // file to replace it with.
        table.PutOption("Left", "over");
        QVERIFY(!table.ReadSetFile(dir.filePath("KESTROW.INI"), "KESTROW.INI"));
        QCOMPARE(table.usedCount(), 0);
        QCOMPARE(table.lastReadFailure(), OptionTable::ReadFailure::Missing);
        // Case of the name on disk does not matter; hidden files are found.
        WriteFile(dir, "kestrow.ini", "KestrowVer=32.00\r\n");
        QVERIFY(table.ReadSetFile(dir.filePath("KESTROW.INI"), "KESTROW.INI"));
        WriteFile(dir, ".hidden.set", "KestrowVer=32.00\r\n");
        QVERIFY(table.ReadSetFile(dir.filePath(".HIDDEN.SET"), ".hidden.SET"));
    }

    void writing_keeps_the_existing_name_and_never_leaves_half_a_file()
    {
        QTemporaryDir dir;
        const QString existing = WriteFile(dir, "Kestrow.ini", "KestrowVer=32.00\r\n");
        OptionTable table;
        table.PutOption("KestrowVer", "32.00");
        table.PutOption("SaveSettings", "1");
        // The folder holds Kestrow.ini and the save asks for KESTROW.INI. The existing file is
        // replaced under its own name, so no second file appears that differs only in case.
        QVERIFY(table.WriteSetFile(dir.filePath("KESTROW.INI")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Kestrow.ini"});
        QCOMPARE(testsupport::ReadFile(existing), QByteArray("KestrowVer=32.00\r\nSaveSettings=1\r\n"));

        // A folder that cannot be written: the write fails and the old file stays whole.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        table.PutOption("SaveSettings", "0");
        // The outcome is kept in a variable so that the permissions are restored before any check
        // can leave the function; otherwise the temporary folder could not be cleaned up.
        const bool wrote = table.WriteSetFile(existing);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (wrote)
            QSKIP("running with rights that ignore folder permissions (root)");
        QCOMPARE(testsupport::ReadFile(existing), QByteArray("KestrowVer=32.00\r\nSaveSettings=1\r\n"));
        // Hidden files are listed too, so a partly written work file left beside the set would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kestrow.ini"});
    }

    // A save does not create missing folders, unlike WriteAccessFile, which creates its folder.
    void write_to_missing_folder_fails()
    {
        QTemporaryDir dir;
        OptionTable table;
        table.PutOption("KestrowVer", "32.00");
        QVERIFY(!table.WriteSetFile(dir.filePath("no/such/KESTROW.INI")));
    }

    void pound_sign_survives_round_trip()
    {
        QTemporaryDir dir;
        // A set written by the Windows program: Windows-1252 bytes.
        const QString path = WriteFile(dir, "COSTS.SET", "KestrowVer=32.00\r\nSourceSpec=\xa3report*.doc\r\n");
        OptionTable table;
        QVERIFY(table.ReadSetFile(path, "COSTS.SET"));
        QCOMPARE(table.GetOption("SourceSpec").value(), QString::fromUtf8("£report*.doc"));
        QVERIFY(table.WriteSetFile(path));
        // Only the text is compared after the save, not the bytes, so the test does not prescribe
        // the encoding of the written file.
        OptionTable again;
        QVERIFY(again.ReadSetFile(path, "COSTS.SET"));
        QCOMPARE(again.GetOption("SourceSpec").value(), QString::fromUtf8("£report*.doc"));
        // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this
        // tells the two apart, which the pound sign cannot: it is 0xA3 in both.
        QCOMPARE(kestrow::DecodeSetText("\x80"), QString(QChar(0x20AC)));
    }

    void set_name_of_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("setName");
        // The default set has no name of its own, so its file gives an empty text. Other names
        // lose .SET and are upper-cased.
        QTest::newRow("default set") << "KESTROW.INI" << "";
        QTest::newRow("named set upper-cased") << "myset.SET" << "MYSET";
        QTest::newRow("back-up") << "BACK_UP.SET" << "BACK_UP";
        // The extension has to be upper-case; otherwise the file does not count as a named set.
        QTest::newRow("lower-case extension") << "myset.set" << "";
        QTest::newRow("one letter") << "A.SET" << "A";
        QTest::newRow(".SET alone") << ".SET" << "";
        // Letters beside a character outside ASCII are still raised, and the pound sign itself
        // stays.
        QTest::newRow("pound sign") << QString::fromUtf8("£costs.SET") << QString::fromUtf8("£COSTS");
    }
    void set_name_of()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, setName);
        QCOMPARE(kestrow::SetNameOf(fileName), setName);
    }

    void unreadable_set_makes_default_set_current()
    {
        QTemporaryDir dir;
        kestrow::ProgramState state;
        state.SetFolder = dir.path() + "/";
        state.SetFileName = "MINE.SET";
        state.SelListName = "MINE.LST";
        // The two full paths are derived from the folder and the file names, so they have to be
        // computed again after a name is assigned and before they are used.
        state.RecomputePaths();
        WriteFile(dir, "MINE.SET", "KestrowVer=32.00\r\nSourcePath=/a,b\r\n");
        // The comma leaves a field without an equals sign, so the file exists but cannot be read.
        // The state then falls back to the default set as a whole: set name, selection list and
        // both paths change together.
        QVERIFY(!kestrow::ReadSetFile(state, state.SetFilePath, state.SetFileName));
        QCOMPARE(state.SetFileName, QString("KESTROW.INI"));
        QCOMPARE(state.SelListName, QString("~SELECT.LST"));
        QCOMPARE(state.SetFilePath, dir.path() + "/KESTROW.INI");
        QCOMPARE(state.SelListPath, dir.path() + "/~SELECT.LST");

        // A missing named set stays current.
        state.SetFileName = "GONE.SET";
        state.RecomputePaths();
        // Only an unreadable file causes the fallback. Here no file exists, so the read fails as
        // well but the name is kept.
        QVERIFY(!kestrow::ReadSetFile(state, state.SetFilePath, state.SetFileName));
        QCOMPARE(state.SetFileName, QString("GONE.SET"));
    }

    void key_table_names_every_key_once()
    {
        QSet<QString> seen;
        for (const auto &key : kestrow::OptionKeys()) {
            QVERIFY2(!seen.contains(key.key), key.key);
            seen.insert(key.key);
        }
        // Strictly fewer known keys than slots, so a table holding each of them once still has
        // room for an unknown key.
        QVERIFY(seen.size() < OptionTable::SlotCount);
        QCOMPARE(QString(kestrow::OptionKeys().front().key), QString("KestrowVer"));
        // The key in the file and the control it belongs to can have different names; an unknown
        // key gives a null pointer, which callers have to check for.
        QCOMPARE(QString(kestrow::FindOptionKey("Sys/Hidden")->control), QString("SysFiles"));
        QVERIFY(kestrow::FindOptionKey("NoSuchKey") == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestOptionTable)
#include "test_option_table.moc"
