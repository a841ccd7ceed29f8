// The zip engine on real archives: what it writes is read by Info-ZIP,
// Python and 7-Zip; update, freshen and delete change exactly their entries;
// every result code comes from the situation that causes it; a failure or a
// cancel leaves the old archive as it was.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"
#include "NamePatternTable.h"
#include "Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;

namespace {

// Runs ZipEngine on small trees built in temporary folders and checks the result code, the
// archive's names and contents and, after a failure, that the archive's bytes are the same as
// before. An engine is driven by numbered properties: RunZip gets the engine, a list of them and
// an action, and returns the code the tests compare. Slots ending in _data fill the tables that
// their namesakes fetch row by row. Tests that depend on newer or older files shift modification
// times with SetTime instead of waiting. An attached EventLog collects the notices and can cancel
// a run through cancelWhen.
void SetTime(const QString &path, time_t when)
{
    // One value serves as access and modification time, in whole seconds. The classic time stamp
    // of a zip entry counts in steps of two seconds, so the tests move times by ten seconds or
    // more to make a file clearly newer.
    struct utimbuf times {when, when};
    utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data before its
// namesake, so the two names have to be changed together. The class has no data members: a new
// test builds its own folder and engine and depends on no other test.
class TestZipEngine : public QObject {
    Q_OBJECT

private slots:
    void reset_values_data();
    void reset_values();
    void refuses_wrong_types_and_unknown_numbers();
    void name_option_bits_are_read_and_written_back();

    void zipped_tree_is_read_by_peers_data();
    void zipped_tree_is_read_by_peers();
    void level_nine_is_smaller_than_level_five();
    void entry_names_data();
    void entry_names();
    void item_lists_data();
    void item_lists();
    void source_patterns_take_what_the_shared_table_says_data();
    void source_patterns_take_what_the_shared_table_says();

    void empty_folders_are_kept();
    void zipping_into_an_archive_made_with_a_password_data();
    void zipping_into_an_archive_made_with_a_password();
    void every_name_of_a_file_is_zipped();
    void links_kept_as_links_round_trip();
    void update_freshen_add_data();
    void update_freshen_add();
    void delete_removes_only_matching_entries();
    void deleting_the_last_entry_leaves_an_empty_archive();
    void info_zip_archive_is_updated();
    void self_extractor_stub_is_kept();
    void entries_an_update_keeps_are_copied_as_they_were_data();
    void entries_an_update_keeps_are_copied_as_they_were();

    void result_codes_data();
    void result_codes();
    void permission_results();
    void failed_input_is_named_data();
    void failed_input_is_named();
    void update_reads_only_the_files_it_takes();
    void duplicate_names_leave_archive_unchanged();

    void work_file_lies_in_temporary_folder();
    void cancel_during_large_update_leaves_original();
    void cancel_while_copying_kept_entries();
    void move_files_deletes_only_after_success();
    void disk_full_gives_fourteen_and_keeps_original();
    void events_report_progress();
    void handlers_cannot_change_a_running_action();
};

// One row for each property with the value it must have after Reset. Other tests lean on these
// values: both StripFolders and StripFoldersToo start as true, so a test that wants folder names
// in its entries has to switch both off.
void TestZipEngine::reset_values_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QVariant>("value");
    // The type held in each value matters too, because reset_values chooses the changed value by
    // it: a bool is turned over, a string becomes "x" and an int grows by one. A new property has
    // to be listed with the type the engine uses for it.
    const QList<QPair<int, QVariant>> rows = {
        {ZipEngine::ZipFile, QString()}, {ZipEngine::ItemList, QString()}, {ZipEngine::Reserved4, true},     {ZipEngine::Reserved5, true},      {ZipEngine::SubFolders, false},  {ZipEngine::CompressionLevel, 5},         {ZipEngine::ReportFlag, true},
        {ZipEngine::UseTempFolder, false},    {ZipEngine::TempFolder, QString()}, {ZipEngine::RepairFirstPass, false},  {ZipEngine::RepairSecondPass, false},    {ZipEngine::Reserved14, false}, {ZipEngine::MoveFiles, false},    {ZipEngine::Reserved16, false},
        {ZipEngine::StripFolders, true},     {ZipEngine::Reserved23, false},     {ZipEngine::Reserved24, false},  {ZipEngine::Reserved25, QString()}, {ZipEngine::Reserved26, false}, {ZipEngine::Reserved27, QString()}, {ZipEngine::StripFoldersToo, true},
        {ZipEngine::HiddenSystem, false},    {ZipEngine::Reserved30, false},     {ZipEngine::Reserved31, QString()}, {ZipEngine::UseAes, false}, {ZipEngine::Encrypt, false}, {ZipEngine::Password, QString()}, {ZipEngine::Reserved35, false},
        {ZipEngine::Spanning, 0},        {ZipEngine::NameOptions, 2},         {ZipEngine::Result, 0},      {ZipEngine::Reserved51, false},    {ZipEngine::Reserved57, QString()},
    };
    // The number becomes part of the row's name, so a failure tells which property it was.
    for (const auto &[number, value] : rows)
        QTest::addRow("property %d", number) << number << value;
}

// Changes one property, resets the engine and compares with the table. CompressionLevel, for
// example, goes from 5 to 6 and must read 5 again; without the change first, a Reset that did
// nothing would pass.
void TestZipEngine::reset_values()
{
    QFETCH(int, number);
    QFETCH(QVariant, value);
    ZipEngine engine;
    // A changed value goes back to its reset value.
    QVERIFY(engine.SetProperty(number, value.typeId() == QMetaType::Bool ? QVariant(!value.toBool())
                                       : value.typeId() == QMetaType::QString ? QVariant(QStringLiteral("x"))
                                                                               : QVariant(value.toInt() + 1))
            || number == ZipEngine::Result);
    // Result refuses the change above, which is why that check lets its number through. Its row
    // therefore shows only that Result reads 0 after Reset.
    engine.Reset();
    QCOMPARE(engine.Property(number), value);
}

// SetProperty answers false for a number, type or range it does not take. The cases go from an
// unknown number over wrong types to a value out of range, then to the conversions that are
// accepted.
void TestZipEngine::refuses_wrong_types_and_unknown_numbers()
{
    ZipEngine engine;
    QVERIFY(!engine.SetProperty(3, true));                      // not a property of the engine
    QVERIFY(!engine.SetProperty(ZipEngine::ZipFile, 5));         // a string property
    QVERIFY(!engine.SetProperty(ZipEngine::CompressionLevel, QStringLiteral("nine")));
    // An int like a valid level, but more than 16 bits can hold (65535 at most), so the type alone
    // is not enough to be accepted.
    QVERIFY(!engine.SetProperty(ZipEngine::CompressionLevel, 70000));
    QVERIFY(!engine.SetProperty(ZipEngine::SubFolders, QStringLiteral("yes")));
    QVERIFY(!engine.SetProperty(ZipEngine::Result, 0));  // read only
    // A number is taken for a bool property and read back as a real bool, while the string "yes"
    // above is refused.
    QVERIFY(engine.SetProperty(ZipEngine::SubFolders, 1));
    QCOMPARE(engine.Property(ZipEngine::SubFolders), QVariant(true));
    QVERIFY(engine.SetProperty(ZipEngine::Spanning, -32768));
    // The mask makes the check independent of the sign: -32768 is 0xFFFF8000 as a 32-bit int, and
    // its low 16 bits are 0x8000, which is 32768. The value passes whether it is read back as
    // negative or as positive.
    QCOMPARE(engine.Property(ZipEngine::Spanning).toInt() & 0xFFFF, 32768);
    // An unknown action runs nothing and says so.
    QVERIFY(engine.SetProperty(ZipEngine::Action, 7));
    // Writing Action is what starts a run. SetProperty answers true even though the action is
    // unknown, so a caller has to read Result to learn how it went.
    QCOMPARE(engine.Property(ZipEngine::Result).toInt(), int(ZR::InvalidParameters));
}

// Follows a caller that reads the option bits, adds one and writes the sum back. It works only if
// the engine returns all bits as they were written, without dropping or reordering them.
void TestZipEngine::name_option_bits_are_read_and_written_back()
{
    ZipEngine engine;
    // Adding equals setting a bit only while that bit is still clear. Here the value goes from the
    // reset value 2 to 3 and then, with ShortNames, to 35.
    engine.SetProperty(ZipEngine::NameOptions, engine.Property(ZipEngine::NameOptions).toInt() + ZipEngine::RelativeNames);
    engine.SetProperty(ZipEngine::NameOptions, engine.Property(ZipEngine::NameOptions).toInt() + ZipEngine::ShortNames);
    QCOMPARE(engine.Property(ZipEngine::NameOptions).toInt(), 2 + 1 + 32);
}

// The rows cover the two compression levels, plain storing and both kinds of encryption. The AES
// row needs the password column as well, since UseAes only chooses the method.
void TestZipEngine::zipped_tree_is_read_by_peers_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("aes");
    QTest::newRow("level 5") << 5 << QString() << false;
    QTest::newRow("level 9") << 9 << QString() << false;
    QTest::newRow("level 0 stored") << 0 << QString() << false;
    QTest::newRow("PKWARE encryption") << 5 << QStringLiteral("Secret42") << false;
    QTest::newRow("AES-256") << 5 << QStringLiteral("Secret42") << true;
}

// Zips a sample tree, has other programs test and unpack it, and compares every path and its bytes
// with what was put in. The readers share no code with the engine, so a mistake made alike in
// writing and reading cannot hide.
void TestZipEngine::zipped_tree_is_read_by_peers()
{
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(bool, aes);
    if (!HaveTool(QStringLiteral("unzip")) || !HaveTool(QStringLiteral("7zz")))
        QSKIP("Info-ZIP unzip and 7-Zip (7zz) are needed as independent readers");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    // The returned map of relative paths and contents is what the unpacked trees are compared with
    // later.
    const auto files = MakeSampleTree(source);
    const QString archive = dir.filePath(QStringLiteral("out.zip"));
    ZipEngine engine;
    // Names are stored relative to the source folder with folder parts kept, so that the unpacked
    // tree has the same paths as the map. With the reset values the folder parts would be stripped
    // and no path below a sub-folder could match.
    Properties properties{{ZipEngine::ZipFile, archive},
                          {ZipEngine::ItemList, source + QStringLiteral("/*.*")},
                          {ZipEngine::SubFolders, true},
                          {ZipEngine::StripFolders, false},
                          {ZipEngine::StripFoldersToo, false},
                          {ZipEngine::NameOptions, 2 + ZipEngine::RelativeNames},
                          {ZipEngine::CompressionLevel, level}};
    // Encrypt and Password go together: one switches encryption on, the other supplies the key.
    // The result_codes row "no-password" covers Encrypt alone.
    if (!password.isEmpty())
        properties << qMakePair(int(ZipEngine::Encrypt), QVariant(true)) << qMakePair(int(ZipEngine::Password), QVariant(password));
    if (aes)
        properties << qMakePair(int(ZipEngine::UseAes), QVariant(true));
    QCOMPARE(RunZip(engine, properties, ZipEngine::Add), 0);

    // 7-Zip wants the password joined to its switch, while unzip below takes it as an argument of
    // its own; hence two lists. Without a password the list stays empty and adds no argument.
    const QStringList pw = password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-p") + password};
    // A test pass checks the stored checksums first, so a damaged entry is reported with 7-Zip's
    // own words before any trees are compared.
    const RunResult sevenTest = Run(QStringLiteral("7zz"), QStringList{QStringLiteral("t")} + pw + QStringList{archive});
    QVERIFY2(sevenTest.exitCode == 0, sevenTest.output.constData());
    if (!aes) {  // Info-ZIP and Python do not read AES entries
        const QStringList upw = password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-P"), password};
        const RunResult test = Run(QStringLiteral("unzip"), QStringList{QStringLiteral("-t")} + upw + QStringList{archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());
        const QString out = dir.filePath(QStringLiteral("infozip"));
        const RunResult extract = Run(QStringLiteral("unzip"), QStringList{QStringLiteral("-q")} + upw
                                                                   + QStringList{archive, QStringLiteral("-d"), out});
        QVERIFY2(extract.exitCode == 0, extract.output.constData());
        QCOMPARE(TreeContents(out), files);
        // A second reader for the same archive: Python finds entries through the central
        // directory, and its map has to match the source as well.
        QCOMPARE(PythonRead(archive, password), files);
    } else {
        const QString out = dir.filePath(QStringLiteral("sevenzip"));
        // The switch -y answers 7-Zip's questions with yes, so that the run cannot stop and wait
        // for input. The target folder is joined to -o without a blank.
        const RunResult extract = Run(QStringLiteral("7zz"), QStringList{QStringLiteral("x"), QStringLiteral("-y")} + pw
                                                                 + QStringList{QStringLiteral("-o") + out, archive});
        QVERIFY2(extract.exitCode == 0, extract.output.constData());
        QCOMPARE(TreeContents(out), files);
    }
}

// Zips the same text at both levels and compares the archive sizes. The text is computed, not
// random, so the comparison has the same input in every run.
void TestZipEngine::level_nine_is_smaller_than_level_five()
{
    QTemporaryDir dir;
    QByteArray text;
    // About 900 KB in 20000 lines. The phrase repeats, but the leading number does so only after
    // 10007 lines and the last one after 97: for i = 1 the line starts with 7919, for i = 2 with
    // 15838 - 10007 = 5831. That leaves the higher level matches worth searching for.
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i * 7919 % 10007) + " words that repeat with some variation " + QByteArray::number(i % 97) + "\n";
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/big.txt")), text));
    ZipEngine engine;
    qint64 sizes[2] = {};
    // The first pass uses level 5 and the second level 9, each with an archive of its own, so
    // sizes[0] and sizes[1] stand for these levels in the check below.
    for (int k = 0; k < 2; ++k) {
        const QString archive = dir.filePath(QStringLiteral("l%1.zip").arg(k));
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/big.txt"))}, {ZipEngine::CompressionLevel, k == 0 ? 5 : 9}}, ZipEngine::Add), 0);
        sizes[k] = QFileInfo(archive).size();
    }
    QVERIFY2(sizes[1] < sizes[0], qPrintable(QStringLiteral("%1 vs %2").arg(sizes[1]).arg(sizes[0])));
}

// Each row pairs the strip switch with a value of the name options. The value 2 is what Reset
// leaves, 3 adds RelativeNames and 35 adds ShortNames on top of that.
void TestZipEngine::entry_names_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<int>("nameOptions");
    QTest::addColumn<QStringList>("expected");  // "ROOT" stands for the source folder without its leading "/"
    QTest::newRow("folder names stripped")
        << true << 2 << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    QTest::newRow("relative to the source folder")
        << false << 3 << QStringList{QStringLiteral("a.txt"), QStringLiteral("Sub Folder/b.txt")};
    QTest::newRow("full path")
        << false << 2 << QStringList{QStringLiteral("ROOT/a.txt"), QStringLiteral("ROOT/Sub Folder/b.txt")};
    // Short names are upper case with at most eight characters before the dot: "Sub Folder" loses
    // its blank, keeps six letters and gets "~1", while a.txt already fits and only changes case.
    QTest::newRow("short names, relative")
        << false << 35 << QStringList{QStringLiteral("A.TXT"), QStringLiteral("SUBFOL~1/B.TXT")};
}

// Zips the same two files under each row's options and compares the names alone; the contents play
// no part here.
void TestZipEngine::entry_names()
{
    QFETCH(bool, strip);
    QFETCH(int, nameOptions);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/Sub Folder/b.txt"), "b"));
    const QString archive = dir.filePath(QStringLiteral("names.zip"));
    ZipEngine engine;
    // The item is the folder itself, not a pattern. SubFolders has to be on for "Sub Folder/b.txt"
    // to be reached at all.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, strip}, {ZipEngine::StripFoldersToo, strip}, {ZipEngine::NameOptions, nameOptions}}, ZipEngine::Add), 0);
    // A full path is stored without its leading slash, so a source of /tmp/x/src turns
    // "ROOT/a.txt" into "tmp/x/src/a.txt". Rows without the word ROOT pass through unchanged.
    for (QString &name : expected)
        name.replace(QStringLiteral("ROOT"), QDir::cleanPath(source).mid(1));
    // The sort goes by character code, which puts capitals first: "Sub Folder/b.txt" comes before
    // "a.txt" although the row lists them the other way round.
    expected.sort();
    QCOMPARE(PythonNames(archive), expected);
}

// Each row gives an item list as a user would write it and the names it must select from the seven
// files item_lists creates. Items are separated by blanks, and hidden files are left out unless
// the row asks for them.
void TestZipEngine::item_lists_data()
{
    QTest::addColumn<QString>("items");  // "S/" stands for the source folder
    QTest::addColumn<bool>("subFolders");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("wildcard extension") << "S/*.txt" << false << false << QStringList{"a.txt", "b.txt"};
    // One character before the dot: a.txt, b.txt and c.log fit, while noext does not.
    QTest::newRow("wildcard name and ?") << "S/?.*" << false << false << QStringList{"a.txt", "b.txt", "c.log"};
    QTest::newRow("wildcard in sub-folders")
        << "S/*.txt" << true << false << QStringList{"a.txt", "b.txt", "deep/d.txt", "deep/with blank.txt"};
    QTest::newRow("single path") << "S/c.log" << false << false << QStringList{"c.log"};
    // A folder named without a pattern stands for the files directly in it, including noext, which
    // has no dot. The files in deep stay out because SubFolders is off.
    QTest::newRow("folder") << "S" << false << false << QStringList{"a.txt", "b.txt", "c.log", "noext"};
    // The quotes keep the blank inside the name. Without them the text would break into two items,
    // neither of which exists.
    QTest::newRow("quoted selection string")
        << "\"S/deep/with blank.txt\" S/a.txt" << false << false << QStringList{"a.txt", "deep/with blank.txt"};
    QTest::newRow("selection with a folder's *.*")
        << "S/deep/*.* S/b.txt" << false << false << QStringList{"b.txt", "deep/d.txt", "deep/with blank.txt"};
    // The pattern *.* also takes names without a dot, as noext shows; .hidden comes in only
    // through the HiddenSystem property.
    QTest::newRow("hidden included") << "S/*.*" << false << true << QStringList{".hidden", "a.txt", "b.txt", "c.log", "noext"};
    QTest::newRow("case ignored in wildcards") << "S/*.LOG" << false << false << QStringList{"c.log"};
    // The single name and the pattern both lead to the same a.txt. That counts as one input,
    // unlike two different files with the same entry name, which stop the action in
    // duplicate_names_leave_archive_unchanged.
    QTest::newRow("a file named twice is zipped once") << "S/a.txt S/*.txt" << false << false << QStringList{"a.txt", "b.txt"};
}

// Creates the files, puts the real source folder into the row's items and compares the names in
// the archive with the row.
void TestZipEngine::item_lists()
{
    QFETCH(QString, items);
    QFETCH(bool, subFolders);
    QFETCH(bool, hidden);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    for (const char *name : {"a.txt", "b.txt", "c.log", "noext", ".hidden", "deep/d.txt", "deep/with blank.txt"})
        QVERIFY(WriteFile(source + u'/' + QLatin1String(name), name));
    // Only "S/" is replaced here. The row that names the folder alone has no slash and is
    // therefore handled by the comparison that follows.
    items.replace(QStringLiteral("S/"), source + u'/');
    if (items == QLatin1String("S"))
        items = source;
    const QString archive = dir.filePath(QStringLiteral("items.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, items}, {ZipEngine::SubFolders, subFolders}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::HiddenSystem, hidden}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    QStringList names = PythonNames(archive);
    // Names relative to the folder of each item: make them relative to S.
    for (QString &name : names)
        if (items.contains(QStringLiteral("/deep/")) && !name.contains(u'/') && name != QLatin1String("a.txt")
            && name != QLatin1String("b.txt"))
            name.prepend(QStringLiteral("deep/"));
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

// Both actions must lead to the same archive: Add replaces a.txt in any case, and Update does so
// because the test makes the file newer than its entry.
void TestZipEngine::zipping_into_an_archive_made_with_a_password_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("add") << int(ZipEngine::Add);
    QTest::newRow("update") << int(ZipEngine::Update);
}

// As Info-ZIP does: new and replaced entries are written without a password,
// the entries left alone keep theirs.
void TestZipEngine::zipping_into_an_archive_made_with_a_password()
{
    QFETCH(int, action);
    if (!HaveTool(QStringLiteral("zip")) || !HaveTool(QStringLiteral("python3")))
        QSKIP("Info-ZIP zip and Python are needed to make and read the archive");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "first a\n"));
    QVERIFY(WriteFile(source + QStringLiteral("/kept.txt"), "kept\n"));
    const QString archive = dir.filePath(QStringLiteral("enc.zip"));
    // The tool runs inside the source folder, so the entries are called a.txt and kept.txt without
    // a folder, the same names the engine forms when it strips folders.
    const RunResult made = Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("secret"),
                                                       archive, QStringLiteral("a.txt"), QStringLiteral("kept.txt")},
                               source);
    QVERIFY2(made.exitCode == 0, made.output.constData());
    // With the file gone the pattern below cannot find it, so its encrypted entry is one the
    // action has to leave alone.
    QVERIFY(QFile::remove(source + QStringLiteral("/kept.txt")));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "second a\n"));
    // Set ahead of the clock: the archive was made only a moment ago, and without the shift Update
    // could take the file for no newer than its entry and skip it.
    SetTime(source + QStringLiteral("/a.txt"), time(nullptr) + 10);
    QVERIFY(WriteFile(source + QStringLiteral("/b.txt"), "b\n"));

    ZipEngine engine;
    // No password is given to the engine. It must carry kept.txt over still encrypted, which is
    // possible only by copying the entry without opening it.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.*")},
                             {ZipEngine::StripFolders, true}, {ZipEngine::StripFoldersToo, true}},
                    action),
             0);
    const QMap<QString, QByteArray> expected{{QStringLiteral("a.txt"), "second a\n"},
                                             {QStringLiteral("b.txt"), "b\n"},
                                             {QStringLiteral("kept.txt"), "kept\n"}};
    // The password is needed for kept.txt alone; zipfile does not use it for entries that are not
    // encrypted, so one call reads all three.
    QCOMPARE(PythonRead(archive, QStringLiteral("secret")), expected);
    // Bit 0 of an entry's flags says that it is encrypted. The contents alone would not show
    // whether a.txt had been written with a password or without.
    const RunResult flags = Python(QStringLiteral("import sys,zipfile\n"
                                                  "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                  "    print(i.filename, i.flag_bits & 1)\n"),
                                   {archive});
    // The order is checked along with the flags: a replaced entry keeps its place in the directory
    // and a new one is added at the end.
    QCOMPARE(flags.output, QByteArray("a.txt 0\nkept.txt 1\nb.txt 0\n"));
}

// The window's listing runs the same table (test_file_matching): what it lists
// for a pattern is what the engine zips.
void TestZipEngine::source_patterns_take_what_the_shared_table_says_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("takes");
    // The patterns and the names they take come from the shared table, so a row added there is
    // tested here without any change to this function.
    for (const testsupport::NamePatternRow &row : testsupport::NamePatternRows())
        QTest::newRow(row.label) << row.pattern << row.takes;
}

void TestZipEngine::source_patterns_take_what_the_shared_table_says()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, takes);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    // The folder holds exactly the names the table was written for. A name missing here would make
    // rows fail that are right.
    for (const QString &name : testsupport::NamePatternFolderNames())
        QVERIFY(WriteFile(source + u'/' + name, name.toUtf8()));
    const QString archive = dir.filePath(QStringLiteral("table.zip"));
    ZipEngine engine;
    // The code is kept in a variable because the expected one depends on the row: a pattern that
    // takes something must give 0, one that takes nothing NothingToDo.
    const int result = RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + u'/' + pattern}, {ZipEngine::SubFolders, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add);
    // With nothing taken there is no archive to read, so the row ends here.
    if (takes.isEmpty()) {
        QCOMPARE(result, int(ZR::NothingToDo));
        return;
    }
    QCOMPARE(result, 0);
    QStringList names = PythonNames(archive);
    names.sort();
    // The row's own list is not sorted here, so the table has to give the names in sorted order.
    QCOMPARE(names, takes);
}

// Looks at folder entries in three steps: they are written for empty folders, an update does not
// repeat them, and a narrower pattern brings none.
void TestZipEngine::empty_folders_are_kept()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a"));
    // mkpath creates both levels. Only the inner folder is empty; "empty" contains it and needs no
    // entry of its own.
    QDir().mkpath(source + QStringLiteral("/empty/inner"));
    QDir().mkpath(source + QStringLiteral("/full"));
    QVERIFY(WriteFile(source + QStringLiteral("/full/b.txt"), "b"));
    const QString archive = dir.filePath(QStringLiteral("folders.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    // The closing slash marks a folder entry. The folder "full" has none, because the path of
    // b.txt already implies it.
    QCOMPARE(PythonNames(archive), (QStringList{"a.txt", "empty/inner/", "full/b.txt"}));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out}).exitCode, 0);
    QVERIFY(QFileInfo(out + QStringLiteral("/empty/inner")).isDir());
    // An update adds nothing new: the folder entry is not added twice.
    const QByteArray before = ReadFile(archive);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Update), 0);
    // Comparing every byte also rules out a rewrite with the same contents. The update above
    // returned 0, not NothingToDo, although there was nothing newer to take.
    QCOMPARE(ReadFile(archive), before);
    // With a specification other than all files, or names stripped, no folder entries.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, dir.filePath(QStringLiteral("txt.zip"))}, {ZipEngine::ItemList, source + QStringLiteral("/*.txt")}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    // The pattern still goes into sub-folders and finds full/b.txt, but the empty folder leaves no
    // trace.
    QCOMPARE(PythonNames(dir.filePath(QStringLiteral("txt.zip"))), (QStringList{"a.txt", "full/b.txt"}));
}

// Hard links and links to files are zipped each under its own name, also when
// another name of the same file came first; a link to a folder is not
// followed, and a link that leads nowhere is named in a notice.
void TestZipEngine::every_name_of_a_file_is_zipped()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/hard1.txt"), "shared"));
    QVERIFY(WriteFile(source + QStringLiteral("/sub/real.txt"), "real"));
    // The C calls below need file names as bytes in the local encoding, not as a QString.
    const auto native = [&](const char *relative) { return QFile::encodeName(source + u'/' + QLatin1String(relative)); };
    // Two names for one file on disk, in different folders. An engine that remembered files by
    // identity instead of by path would drop the second one.
    QCOMPARE(link(native("hard1.txt").constData(), native("sub/hard2.txt").constData()), 0);
    QCOMPARE(symlink("sub/real.txt", native("alink.txt").constData()), 0);  // met before the file it names
    QCOMPARE(symlink("missing.txt", native("gone.txt").constData()), 0);
    // The link points to the folder it lies in, so following it would find sub/loop/loop and so
    // on, one level deeper each time.
    QCOMPARE(symlink(".", native("sub/loop").constData()), 0);
    const QString archive = dir.filePath(QStringLiteral("links.zip"));
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    // The entry alink.txt holds the data of the file it leads to, not the path; that is the
    // difference from a run with StoreLinks. The entries for both hard links carry the full data.
    QCOMPARE(PythonRead(archive), (QMap<QString, QByteArray>{{"alink.txt", "real"},
                                                             {"hard1.txt", "shared"},
                                                             {"sub/hard2.txt", "shared"},
                                                             {"sub/real.txt", "real"}}));
    if (HaveTool(QStringLiteral("unzip"))) {
        const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        QVERIFY2(test.exitCode == 0, test.output.constData());
    }
    // The whole filtered list is compared, so exactly one notice may speak of a dead link, and it
    // has to give the full path.
    QCOMPARE(log.itemTexts.filter(QStringLiteral("link points nowhere")),
             QStringList{QStringLiteral("Skipped ") + source + QStringLiteral("/gone.txt: link points nowhere")});
    // The link to a folder that is not followed is named too.
    QCOMPARE(log.itemTexts.filter(QStringLiteral("link to a folder")),
             QStringList{QStringLiteral("Skipped ") + source + QStringLiteral("/sub/loop: link to a folder, not followed")});
    // Skipped links are no failure: the run returned 0, and FailedInput stays empty because no
    // input stopped the action.
    QCOMPARE(engine.FailedInput(), QString());
}

// Kept as links (property 41, as zip -y), a link to a file, a link to a
// folder and a link that leads nowhere are each an entry with the Unix mode
// of a link and the path it holds as data, as Info-ZIP writes them: Info-ZIP,
// 7-Zip and our own unzip engine bring them back as links. An update keeps
// them, and a link named as an item is kept as a link too.
void TestZipEngine::links_kept_as_links_round_trip()
{
    // Starts with one archive holding three kinds of links and checks it through Python, Info-ZIP,
    // 7-Zip and UnzipEngine. Later parts reset the same engine and cover an update, links named as
    // items, encryption and moving.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/sub/real.txt"), "real data"));
    const auto native = [&](const char *relative) { return QFile::encodeName(source + u'/' + QLatin1String(relative)); };
    // A relative link is resolved from the folder it lies in, so these targets still work after
    // the whole tree is unpacked elsewhere.
    QCOMPARE(symlink("sub/real.txt", native("filelink").constData()), 0);
    QCOMPARE(symlink("sub", native("folderlink").constData()), 0);
    QCOMPARE(symlink("missing.txt", native("dangling").constData()), 0);
    const QString archive = dir.filePath(QStringLiteral("links.zip"));
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}, {ZipEngine::StoreLinks, true}}, ZipEngine::Add), 0);
    // With StoreLinks on, the dangling link and the link to a folder are no longer passed over, so
    // there is nothing to report as skipped.
    QCOMPARE(log.itemTexts.filter(QStringLiteral("Skipped")), QStringList());

    // What Python's zipfile sees: the link entries' data is their target, their mode a link's.
    const RunResult listing = Python(QStringLiteral(
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    m = i.external_attr >> 16\n"
        "    print(i.filename, oct(m) if m >> 12 == 0o12 else 'file', i.compress_type, zipfile.ZipFile(sys.argv[1]).read(i).decode())\n"),
        {archive});
    QCOMPARE(listing.exitCode, 0);
    // The upper 16 bits of the external attributes hold the Unix mode; shifted right by 12, octal
    // 12 means a link. The mode 0o120777 is that type with all permissions. Method 0 means stored,
    // which also applies to real.txt, whose nine bytes deflate could not make smaller.
    QCOMPARE(QString::fromUtf8(listing.output).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"dangling 0o120777 0 missing.txt", "filelink 0o120777 0 sub/real.txt",
                          "folderlink 0o120777 0 sub", "sub/real.txt file 0 real data"}));

    // Shared by the three readers. Each has to restore the links as links, with the right targets,
    // and the two that lead somewhere must be readable through.
    const auto checkLinks = [&](const QString &out, const char *tool) {
        const QString where = QLatin1String(tool) + QStringLiteral(": ");
        for (const auto &[name, target] : {std::pair{"filelink", "sub/real.txt"}, std::pair{"folderlink", "sub"},
                                          std::pair{"dangling", "missing.txt"}}) {
            const QFileInfo link(out + u'/' + QLatin1String(name));
            // Asks about the link itself, so it also holds for the dangling one, whose target does
            // not exist.
            QVERIFY2(link.isSymLink(), qPrintable(where + name));
            // Qt returns the target as an absolute path although the link holds a relative one.
            // That is why the folder unpacked to is put in front of the expected target.
            QCOMPARE(QFile::symLinkTarget(link.filePath()), out + u'/' + QLatin1String(target));
        }
        // Reading through the links shows that they lead to the file unpacked beside them. The
        // dangling link is left out since it has nothing to read.
        QCOMPARE(ReadFile(out + QStringLiteral("/filelink")), QByteArray("real data"));
        QCOMPARE(ReadFile(out + QStringLiteral("/folderlink/real.txt")), QByteArray("real data"));
    };
    if (HaveTool(QStringLiteral("unzip"))) {
        const QString out = dir.filePath(QStringLiteral("byunzip"));
        const RunResult unzip = Run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out});
        QVERIFY2(unzip.exitCode == 0, unzip.output.constData());
        checkLinks(out, "unzip");
    }
    if (HaveTool(QStringLiteral("7zz"))) {
        const QString out = dir.filePath(QStringLiteral("by7zz"));
        // The switch -snl tells 7-Zip to treat symbolic links as links.
        const RunResult seven = Run(QStringLiteral("7zz"), {QStringLiteral("x"), QStringLiteral("-snl"), QStringLiteral("-o") + out, archive});
        QVERIFY2(seven.exitCode == 0, seven.output.constData());
        checkLinks(out, "7zz");
    }
    {
        UnzipEngine unzip;
        const QString out = dir.filePath(QStringLiteral("byengine"));
        // Both DropFolders properties are off so that real.txt lands in sub. Without that folder
        // the links would be restored but lead nowhere, and reading through them in checkLinks
        // would fail.
        QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                                  {UnzipEngine::Destination, out}, {UnzipEngine::DropFolders, false},
                                  {UnzipEngine::DropFoldersToo, false}}, UnzipEngine::Extract), 0);
        checkLinks(out, "engine");
    }

    // An update finds the links up to date and leaves the archive as it was.
    const QByteArray before = ReadFile(archive);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}, {ZipEngine::StoreLinks, true}}, ZipEngine::Update), 0);
    // Had the update compared the links by the files they lead to, or written them again, the
    // bytes would differ.
    QCOMPARE(ReadFile(archive), before);

    // A link named as an item, also one that leads nowhere, is a link entry.
    const QString named = dir.filePath(QStringLiteral("named.zip"));
    engine.Reset();
    // The paths are handed over one by one as bytes, which needs neither quoting nor a pattern.
    // This part sets its properties by hand instead of using RunZip, and Action comes last because
    // setting it starts the run.
    engine.SetItemPaths({native("dangling"), native("filelink")});
    QVERIFY(engine.SetProperty(ZipEngine::ZipFile, named));
    QVERIFY(engine.SetProperty(ZipEngine::StoreLinks, true));
    QVERIFY(engine.SetProperty(ZipEngine::Action, ZipEngine::Add));
    QCOMPARE(engine.Property(ZipEngine::Result).toInt(), 0);
    const RunResult modes = Python(QStringLiteral(
        "import sys, zipfile\n"
        "print(sorted((i.filename, oct(i.external_attr >> 16)) for i in zipfile.ZipFile(sys.argv[1]).infolist()))\n"),
        {named});
    // The folder names are stripped as after any Reset, so the entries are the bare link names.
    // Sorting in the script makes the check independent of the order in the archive.
    QCOMPARE(modes.output.trimmed(), QByteArray("[('dangling', '0o120777'), ('filelink', '0o120777')]"));

    // Encrypted, a link entry comes back with the password.
    const QString locked = dir.filePath(QStringLiteral("locked.zip"));
    // Clears the archive path and the item paths of the run before, so that only the properties
    // set below are in force.
    engine.Reset();
    engine.SetItemPaths({native("filelink")});
    QVERIFY(engine.SetProperty(ZipEngine::ZipFile, locked));
    QVERIFY(engine.SetProperty(ZipEngine::StoreLinks, true));
    QVERIFY(engine.SetProperty(ZipEngine::Encrypt, true));
    QVERIFY(engine.SetProperty(ZipEngine::Password, QStringLiteral("pw7")));
    QVERIFY(engine.SetProperty(ZipEngine::Action, ZipEngine::Add));
    QCOMPARE(engine.Property(ZipEngine::Result).toInt(), 0);
    {
        UnzipEngine unzip;
        const QString out = dir.filePath(QStringLiteral("unlocked"));
        QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, locked}, {UnzipEngine::Entries, QStringLiteral("*.*")},
                                  {UnzipEngine::Destination, out}, {UnzipEngine::DropFolders, false},
                                  {UnzipEngine::DropFoldersToo, false}, {UnzipEngine::Decrypt, true}, {UnzipEngine::Password, QStringLiteral("pw7")}},
                           UnzipEngine::Extract), 0);
        // This archive holds only the link, so its target does not exist in the new folder. The
        // check therefore reads where the link points and does not open it.
        QCOMPARE(QFileInfo(out + QStringLiteral("/filelink")).symLinkTarget(), out + QStringLiteral("/sub/real.txt"));
    }
    if (HaveTool(QStringLiteral("unzip"))) {
        const QString out = dir.filePath(QStringLiteral("unlockedbyunzip"));
        // A second reader for the encrypted link: the path is the entry's data, so a wrong
        // decryption would show as a wrong target.
        const RunResult unzip = Run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pw7"), locked, QStringLiteral("-d"), out});
        QVERIFY2(unzip.exitCode == 0, unzip.output.constData());
        QCOMPARE(QFileInfo(out + QStringLiteral("/filelink")).symLinkTarget(), out + QStringLiteral("/sub/real.txt"));
    }

    // A move removes the link itself, never the file it leads to.
    engine.Reset();
    engine.SetItemPaths({native("filelink")});
    QVERIFY(engine.SetProperty(ZipEngine::ZipFile, dir.filePath(QStringLiteral("moved.zip"))));
    QVERIFY(engine.SetProperty(ZipEngine::StoreLinks, true));
    QVERIFY(engine.SetProperty(ZipEngine::MoveFiles, true));
    QVERIFY(engine.SetProperty(ZipEngine::Action, ZipEngine::Add));
    QCOMPARE(engine.Property(ZipEngine::Result).toInt(), 0);
    // An exists check would follow the link and so speak about the target; isSymLink looks at the
    // name itself.
    QVERIFY(!QFileInfo(source + QStringLiteral("/filelink")).isSymLink());
    // The file behind the link has to survive the move with its contents unchanged.
    QCOMPARE(ReadFile(source + QStringLiteral("/sub/real.txt")), QByteArray("real data"));
}

// The three actions run on the same starting point and differ in two questions: whether a file
// without an entry is added, and whether a file no newer than its entry is taken.
void TestZipEngine::update_freshen_add_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QByteArray>("expectedOld");    // data of old.txt afterwards
    QTest::addColumn<QByteArray>("expectedSame");   // data of same.txt afterwards
    QTest::newRow("update: newer replaced, new added, others kept")
        << int(ZipEngine::Update) << QStringList{"new.txt", "old.txt", "same.txt"} << QByteArray("old, changed")
        << QByteArray("same");
    // The new.txt in the source folder has no entry to freshen, so it stays out of the archive.
    QTest::newRow("freshen: only existing newer entries")
        << int(ZipEngine::Freshen) << QStringList{"old.txt", "same.txt"} << QByteArray("old, changed") << QByteArray("same");
    // Add does not look at times: same.txt is replaced by the file although both carry the same
    // time.
    QTest::newRow("add: everything replaced and added")
        << int(ZipEngine::Add) << QStringList{"new.txt", "old.txt", "same.txt"} << QByteArray("old, changed")
        << QByteArray("same, touched only in the archive");
}

// Builds an archive in which old.txt is older than its file and same.txt is as old as its file but
// has other contents, then runs the row's action on the folder.
void TestZipEngine::update_freshen_add()
{
    QFETCH(int, action);
    QFETCH(QStringList, expectedNames);
    QFETCH(QByteArray, expectedOld);
    QFETCH(QByteArray, expectedSame);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString archive = dir.filePath(QStringLiteral("u.zip"));
    // An hour ago leaves room to make old.txt ten minutes newer later and still stay in the past.
    const time_t then = time(nullptr) - 3600;
    QVERIFY(WriteFile(source + QStringLiteral("/old.txt"), "old"));
    QVERIFY(WriteFile(source + QStringLiteral("/same.txt"), "same, touched only in the archive"));
    SetTime(source + QStringLiteral("/old.txt"), then);
    SetTime(source + QStringLiteral("/same.txt"), then);
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.*")}}, ZipEngine::Add), 0);
    // The archive's copy of same.txt differs from the file but is as new.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("alt/same.txt")), "same"));
    SetTime(dir.filePath(QStringLiteral("alt/same.txt")), then);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("alt/same.txt"))}}, ZipEngine::Add), 0);
    QVERIFY(WriteFile(source + QStringLiteral("/old.txt"), "old, changed"));
    // Ten minutes newer than the entry, which makes this the one existing entry that Update and
    // Freshen have to replace.
    SetTime(source + QStringLiteral("/old.txt"), then + 600);
    QVERIFY(WriteFile(source + QStringLiteral("/new.txt"), "new"));

    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.*")}}, action), 0);
    const auto read = PythonRead(archive);
    QStringList names = read.keys();
    // The keys of a QMap come out in ascending order, so the rows have to list the expected names
    // sorted.
    QCOMPARE(names, expectedNames);
    QCOMPARE(read.value(QStringLiteral("old.txt")), expectedOld);
    QCOMPARE(read.value(QStringLiteral("same.txt")), action == ZipEngine::Add ? expectedSame : QByteArray("same"));
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
}

// Deletes by a name and a pattern, then lists everything that must still be there, so that an
// entry removed by mistake shows as well as one left behind.
void TestZipEngine::delete_removes_only_matching_entries()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    MakeSampleTree(source);
    const QString archive = dir.filePath(QStringLiteral("d.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    // For Delete the item list is matched against the entries, not against files on disk. It
    // follows the same writing rules: quotes around a name with a blank, blanks between items.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, QStringLiteral("\"docs/name with blank.txt\" *.bin")}}, ZipEngine::Delete), 0);
    // The name with letters outside ASCII has to survive the rewrite too; fromUtf8 makes sure the
    // expected text is decoded as UTF-8.
    QStringList expected{QStringLiteral("docs/deeper/report.csv"), QString::fromUtf8("docs/Grüße.txt"),
                         QStringLiteral("empty.dat"), QStringLiteral("readme.txt")};
    expected.sort();
    QCOMPARE(PythonNames(archive), expected);
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    // Nothing that matches: nothing to do, archive as it was.
    const QByteArray before = ReadFile(archive);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, QStringLiteral("nothing.here")}}, ZipEngine::Delete), int(ZR::NothingToDo));
    // A delete that matches nothing reports NothingToDo and must not even rewrite the archive with
    // the same entries.
    QCOMPARE(ReadFile(archive), before);
}

// Takes an archive from one entry to none and back to one, using the same path throughout.
void TestZipEngine::deleting_the_last_entry_leaves_an_empty_archive()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("one.txt")), "only entry"));
    const QString archive = dir.filePath(QStringLiteral("e.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("one.txt"))}}, ZipEngine::Add), 0);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, QStringLiteral("*.*")}}, ZipEngine::Delete), 0);
    QVERIFY(QFileInfo::exists(archive));  // libzip alone would remove the file
    // An archive without entries consists only of the end record, which is 22 bytes long when it
    // has no comment.
    QCOMPARE(QFileInfo(archive).size(), qint64(22));
    QCOMPARE(PythonNames(archive), QStringList());
    // An empty archive can be added to again.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("one.txt"))}}, ZipEngine::Update), 0);
    // Update accepts the empty archive and adds to it. Delete and Freshen answer MissingZip for
    // one, as the rows "delete-empty" and "freshen-zero-bytes" in result_codes_data show.
    QCOMPARE(PythonNames(archive), QStringList{QStringLiteral("one.txt")});
}

// Lets Info-ZIP make the archive, changes it with the engine in two updates and has Info-ZIP
// unpack the result. The map of files is kept in step with each change, so the last comparison
// covers old, new and replaced entries.
void TestZipEngine::info_zip_archive_is_updated()
{
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is needed to make the archive");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    auto files = MakeSampleTree(source);
    const QString archive = dir.filePath(QStringLiteral("iz.zip"));
    // Run inside the source folder on ".", so the names are relative to it and fit the map from
    // MakeSampleTree.
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), archive, QStringLiteral(".")}, source).exitCode, 0);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("extra/added.txt")), "added by the engine"));
    ZipEngine engine;
    // No entry has this name yet, so Update adds it. The folder extra is stripped, which is why
    // the map gets plain added.txt.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("extra/added.txt"))}}, ZipEngine::Update), 0);
    files.insert(QStringLiteral("added.txt"), "added by the engine");
    // An entry Info-ZIP wrote (with its own time stamp) replaced by a newer file.
    const QString readme = source + QStringLiteral("/readme.txt");
    // Gives the file a time two hours back and has Info-ZIP store it again, so that the entry
    // carries that old time in the form Info-ZIP writes.
    SetTime(readme, time(nullptr) - 7200);
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("readme.txt")}, source).exitCode, 0);
    QVERIFY(WriteFile(readme, "readme, rewritten"));
    const time_t rewritten = time(nullptr) - 60;
    // One minute ago is newer than the entry by almost two hours, so the update has to take the
    // file, and the exact second is known for the check at the end.
    SetTime(readme, rewritten);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, readme}}, ZipEngine::Update), 0);
    files.insert(QStringLiteral("readme.txt"), "readme, rewritten");
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    // Info-ZIP keeps the UTF-8 name in its own extra field, which Python
    // does not read: Info-ZIP's unzip is the reader here.
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), out}).exitCode, 0);
    QCOMPARE(TreeContents(out), files);
    // Compared to the second. The classic stamp keeps only even seconds, so this also depends on
    // the finer time stamp belonging to the new file and not being left over from the entry it
    // replaced.
    QCOMPARE(QFileInfo(out + QStringLiteral("/readme.txt")).lastModified().toSecsSinceEpoch(), qint64(rewritten));
}

// Puts a script in front of a finished archive, updates it and expects the script's bytes still at
// the start and both entries readable behind it.
void TestZipEngine::self_extractor_stub_is_kept()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("a.txt")), "first"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("b.txt")), "second"));
    const QString plain = dir.filePath(QStringLiteral("plain.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, plain}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("a.txt"))}}, ZipEngine::Add), 0);
    // A stub put in front without adjusting the offsets, as a plain copy does.
    const QByteArray stub = QByteArray("#!/bin/sh\necho self-extractor\nexit 0\n") + QByteArray(4000, 'x');
    const QString sfx = dir.filePath(QStringLiteral("sfx.zip"));
    QVERIFY(WriteFile(sfx, stub + ReadFile(plain)));
    // Every offset in the archive is now too small by the length of the stub, so the engine has to
    // find the real start of the archive before it can read or copy an entry.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, sfx}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("b.txt"))}}, ZipEngine::Update), 0);
    QVERIFY(ReadFile(sfx).startsWith(stub));
    // The text is checked instead of the exit code, because bytes in front of the archive make
    // unzip end with a warning even when all entries are good.
    const RunResult test = Run(QStringLiteral("unzip"), {QStringLiteral("-t"), sfx});
    QVERIFY2(test.output.contains("a.txt") && test.output.contains("b.txt") && test.output.contains("No errors"),
             test.output.constData());
}

void TestZipEngine::entries_an_update_keeps_are_copied_as_they_were_data()
{
    QTest::addColumn<int>("stubBytes");
    QTest::newRow("plain archive") << 0;
    // Larger than 64 KB and odd, so the entries behind the stub lie at offsets shifted by an odd
    // number.
    QTest::newRow("self-extractor stub in front") << 70001;
}

// An update copies the entries it keeps from the old archive (small ones in
// large reads, large ones and the unchanged start by the kernel):
// entries of every size, across those reads' edges and behind a stub, come
// out with the same compressed data, CRC and contents; only the newer file
// is replaced.
void TestZipEngine::entries_an_update_keeps_are_copied_as_they_were()
{
    QFETCH(int, stubBytes);
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is needed to make the archive");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QMap<QString, QByteArray> files;
    // The sizes vary on purpose. File 0 is 300000 bytes of noise, file 1 is 9973 bytes of noise
    // and 1000 times "b", and each number divisible by 7 gets 300000 bytes more. The noise hardly
    // compresses, so the entries stay large in the archive too.
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("d%1/f%2.bin").arg(i % 4).arg(i);
        const QByteArray data = Noise(qsizetype(i) * 9973 + (i % 7 == 0 ? 300000 : 0), quint32(i))
                                + QByteArray(i * 1000, char('a' + i % 26));
        QVERIFY(WriteFile(source + u'/' + name, data));
        files.insert(name, data);
    }
    const QString made = dir.filePath(QStringLiteral("made.zip"));
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), made, QStringLiteral(".")}, source).exitCode, 0);
    const QString archive = dir.filePath(QStringLiteral("u.zip"));
    const QByteArray stub(stubBytes, 's');
    QVERIFY(WriteFile(archive, stub + ReadFile(made)));
    // Number 21 lies in d1 because 21 % 4 is 1. It is also one of the nine files with extra noise,
    // so eight large entries remain to be kept.
    const QString changed = QStringLiteral("d1/f21.bin");
    files[changed] = "rewritten after the archive was made";
    QVERIFY(WriteFile(source + u'/' + changed, files[changed]));
    // The entry was made moments ago; a minute ahead of the clock leaves no doubt that the file is
    // newer.
    SetTime(source + u'/' + changed, time(nullptr) + 60);
    // Name, compressed size, CRC and the raw compressed bytes of each entry.
    const QString rawOf = QStringLiteral(
        "import sys, zipfile, struct, hashlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
        "    h = d.find(b'PK\\x03\\x04', i.header_offset)\n"
        "    at = h + 30 + struct.unpack('<H', d[h + 26:h + 28])[0] + struct.unpack('<H', d[h + 28:h + 30])[0]\n"
        "    print(i.filename, i.compress_size, i.CRC, hashlib.sha256(d[at:at + i.compress_size]).hexdigest())\n");
    // The script goes to each local header and skips its 30 fixed bytes plus the name and extra
    // field, whose lengths stand at offsets 26 and 28. The hash is taken over the compressed bytes
    // as stored, so an entry unpacked and packed again could not pass for a copied one.
    const QStringList before = QString::fromUtf8(Python(rawOf, {archive}).output).split(u'\n', Qt::SkipEmptyParts);
    // Guards the comparison: had the script failed, both lists would be empty and equal. There are
    // at least the 60 files, and zip may list the folders as well.
    QVERIFY(before.size() >= 60);
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Update), 0);
    // The large entries kept (300 KB and more each) went from file to file
    // in the kernel, not through the engine's buffers.
    QVERIFY2(engine.KernelCopiedBytes() >= 3 * 300000, qPrintable(QString::number(engine.KernelCopiedBytes())));
    QVERIFY(ReadFile(archive).startsWith(stub));
    const QStringList after = QString::fromUtf8(Python(rawOf, {archive}).output).split(u'\n', Qt::SkipEmptyParts);
    // The update adds no entry, so line k stands for the same entry in both lists, which the
    // script sorts by name.
    QCOMPARE(after.size(), before.size());
    int kept = 0;
    for (int k = 0; k < before.size(); ++k) {
        // The blank after the name keeps the test from matching a longer name that starts the same
        // way.
        if (before[k].startsWith(changed + u' ')) {
            QVERIFY(after[k] != before[k]);
            continue;
        }
        QCOMPARE(after[k], before[k]);
        ++kept;
    }
    // Only the changed entry may have been passed over in the loop.
    QCOMPARE(kept, before.size() - 1);
    // Info-ZIP warns (exit 1) about the bytes of a stub, as it does for the old archive.
    const RunResult tested = Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    QVERIFY2(tested.exitCode == (stubBytes > 0 ? 1 : 0) && tested.output.contains("No errors detected"),
             tested.output.constData());
    QMap<QString, QByteArray> read = PythonRead(archive);
    // Info-ZIP also writes entries for the folders, with names ending in a slash. The map of files
    // has none, so they are taken out before the comparison.
    read.removeIf([](const auto &entry) { return entry.key().endsWith(u'/'); });
    QCOMPARE(read, files);
}

// The first column is a keyword that result_codes turns into files and properties. A new row needs
// a branch there, or it runs as a plain Add of a.txt.
void TestZipEngine::result_codes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing matched") << "nothing" << int(ZR::NothingToDo);
    QTest::newRow("freshen a missing zip") << "freshen-missing" << int(ZR::MissingZip);
    QTest::newRow("delete from a missing zip") << "delete-missing" << int(ZR::MissingZip);
    QTest::newRow("delete from an empty zip") << "delete-empty" << int(ZR::MissingZip);
    QTest::newRow("freshen an empty file") << "freshen-zero-bytes" << int(ZR::MissingZip);
    QTest::newRow("target folder missing") << "no-folder" << int(ZR::CannotCreateOutput);
    QTest::newRow("duplicate names") << "duplicates" << int(ZR::InvalidParameters);
    QTest::newRow("named input missing") << "missing-input" << int(ZR::FileNotFound);
    QTest::newRow("damaged archive") << "damaged" << int(ZR::InvalidStructure);
    QTest::newRow("truncated archive") << "truncated" << int(ZR::UnexpectedEnd);
    QTest::newRow("cancelled") << "cancel" << int(ZR::Cancelled);
    QTest::newRow("spanning bits without spanning on") << "spanning" << int(ZR::InvalidMultiVolume);
    QTest::newRow("temporary folder missing") << "no-temp" << int(ZR::TempFileFailure);
    QTest::newRow("repair of a missing zip") << "repair" << int(ZR::MissingZip);
    QTest::newRow("encryption without a password") << "no-password" << int(ZR::InvalidParameters);
}

// Starts from a plain Add that would succeed and lets each situation change just what it needs, so
// the expected code can only come from that change.
void TestZipEngine::result_codes()
{
    QFETCH(QString, situation);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/sub/a.txt"), "another a"));
    QString archive = dir.filePath(QStringLiteral("r.zip"));
    // The branches below replace the archive path at index 0 and the item list at index 1, so
    // these two have to stay first and in this order.
    Properties properties{{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.*")}};
    int action = ZipEngine::Add;
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    if (situation == QLatin1String("nothing")) {
        properties[1].second = source + QStringLiteral("/*.none");
    } else if (situation == QLatin1String("freshen-missing")) {
        action = ZipEngine::Freshen;
    } else if (situation == QLatin1String("delete-missing")) {
        action = ZipEngine::Delete;
    } else if (situation == QLatin1String("delete-empty")) {
        action = ZipEngine::Delete;
        // The end record's signature and 18 zero bytes make the 22 bytes of a valid archive with
        // no entries.
        QVERIFY(WriteFile(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    } else if (situation == QLatin1String("freshen-zero-bytes")) {
        action = ZipEngine::Freshen;
        QVERIFY(WriteFile(archive, QByteArray()));
    } else if (situation == QLatin1String("no-folder")) {
        properties[0].second = dir.filePath(QStringLiteral("no/such/folder/r.zip"));
    } else if (situation == QLatin1String("duplicates")) {
        properties << qMakePair(ZipEngine::SubFolders, QVariant(true));  // sub-folders, names stripped: a.txt twice
    } else if (situation == QLatin1String("missing-input")) {
        properties[1].second = source + QStringLiteral("/a.txt ") + source + QStringLiteral("/gone.txt");
    } else if (situation == QLatin1String("damaged")) {
        // A local header's signature at the start, filler, and an end record with every field byte
        // set to 7. Its directory offset reads as 0x07070707, about 118 million, in a file of 226
        // bytes, so no directory can be where the record says.
        QVERIFY(WriteFile(archive, QByteArray("PK\x03\x04", 4) + QByteArray(200, 'z') + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\x07')));
    } else if (situation == QLatin1String("truncated")) {
        // Makes a good archive first and then cuts it to 60 bytes. What is left still begins like
        // an archive, but the end record is gone.
        QCOMPARE(RunZip(engine, properties, ZipEngine::Add), 0);
        QVERIFY(WriteFile(archive, ReadFile(archive).left(60)));
    } else if (situation == QLatin1String("cancel")) {
        // Answers yes to the first event that asks, so the run ends before it can finish the
        // archive.
        log.cancelWhen = [](const QString &, int) { return true; };
    } else if (situation == QLatin1String("spanning")) {
        properties << qMakePair(ZipEngine::Spanning, QVariant(1792));
    } else if (situation == QLatin1String("no-temp")) {
        properties << qMakePair(ZipEngine::UseTempFolder, QVariant(true)) << qMakePair(ZipEngine::TempFolder, QVariant(dir.filePath(QStringLiteral("no-such-temp"))));
    } else if (situation == QLatin1String("no-password")) {
        properties << qMakePair(ZipEngine::Encrypt, QVariant(true));
    } else if (situation == QLatin1String("repair")) {
        // The action stays Add: it is the property that asks for a repair, and there is no archive
        // to repair.
        properties << qMakePair(ZipEngine::RepairFirstPass, QVariant(true));
    }
    // Read only after the branches have run, because several of them write the archive themselves;
    // their file counts as the old one.
    const QByteArray before = ReadFile(archive);
    QCOMPARE(RunZip(engine, properties, action), expected);
    // Every code in the table also needs a text that can be shown to the user.
    QCOMPARE(zipengine::GetResultText(zipengine::ResultTable::Zip, expected).isEmpty(), false);
    // Whatever failed, the archive is as it was and no work file is left.
    QCOMPARE(ReadFile(archive), before);
    // Work files have names starting with _z, so an empty list means that the failed run cleaned
    // up after itself.
    QCOMPARE(FilesIn(dir.path(), QStringLiteral("_z*")), QStringList());
}

// A user without the right to read an input file or to write the target
// folder; as root the engine runs in a child that has become nobody.
void TestZipEngine::permission_results()
{
    QTemporaryDir dir;
    // QTemporaryDir creates its folder for the owner alone. Another user could not even enter it,
    // and each case would fail for the wrong reason.
    QVERIFY(testsupport::OpenToEveryone(dir.path()));
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/locked.txt"), "secret"));
    QVERIFY(testsupport::OpenToEveryone(source));
    // Mode 0000 stops an ordinary user but not root, which is why the engine has to run without
    // root's rights for this test.
    QVERIFY(chmod(QFile::encodeName(source + QStringLiteral("/locked.txt")).constData(), 0000) == 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(readOnly));
    QVERIFY(chmod(QFile::encodeName(out).constData(), 0777) == 0);
    // The folder can be entered and listed but not written, so the run gets as far as creating its
    // output.
    QVERIFY(chmod(QFile::encodeName(readOnly).constData(), 0555) == 0);

    QByteArray results;
    QString why;
    const bool ran = testsupport::RunUnprivileged(
        [&] {
            ZipEngine engine;
            const int unreadable = RunZip(engine, {{ZipEngine::ZipFile, out + QStringLiteral("/r.zip")}, {ZipEngine::ItemList, source + QStringLiteral("/locked.txt")}}, ZipEngine::Add);
            const int notWritable = RunZip(engine, {{ZipEngine::ZipFile, readOnly + QStringLiteral("/r.zip")}, {ZipEngine::ItemList, source + QStringLiteral("/a.txt")}}, ZipEngine::Add);
            // Both codes travel back as text: a child process has its own copy of the variables,
            // and a value assigned there would not reach this function.
            return QByteArray::number(unreadable) + ',' + QByteArray::number(notWritable);
        },
        &results, &why);
    // Gives the owner write access again before any check can end the function, so that the
    // temporary folder can be removed.
    chmod(QFile::encodeName(readOnly).constData(), 0755);
    if (!ran)
        QSKIP(qPrintable(why));
    // An unreadable input shares its code with a missing one, and an output folder without write
    // access has the code for output that cannot be created.
    QCOMPARE(results, QByteArray::number(int(ZR::FileNotFound)) + ',' + QByteArray::number(int(ZR::CannotCreateOutput)));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The input that stops an action is named in a notice and by FailedInput, and
// nothing is written. Run as nobody where the suite runs as root.
void TestZipEngine::failed_input_is_named_data()
{
    QTest::addColumn<QString>("items");  // "S/" stands for the source folder
    QTest::addColumn<bool>("subFolders");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("failed");
    // The last column is used twice: as the path FailedInput must return and, after the notice
    // text, as the end of the message.
    QTest::newRow("unreadable file in the folder") << "S/top" << false << "Cannot read " << "S/top/locked.txt";
    QTest::newRow("unreadable file named") << "S/top/locked.txt" << false << "Cannot read " << "S/top/locked.txt";
    // No data to deflate: the file is opened as the entry is written.
    QTest::newRow("unreadable empty file") << "S/empty" << false << "Cannot read " << "S/empty/locked.txt";
    // SubFolders is on in this row because the closed folder is met only when the run goes below
    // deep. The folder itself is then the failed input, not the file inside it.
    QTest::newRow("sub-folder that cannot be listed") << "S/deep" << true << "Cannot read " << "S/deep/closed";
    QTest::newRow("named file missing") << "S/deep/a.txt S/deep/gone.txt" << false << "Cannot find " << "S/deep/gone.txt";
}

void TestZipEngine::failed_input_is_named()
{
    QFETCH(QString, items);
    QFETCH(bool, subFolders);
    QFETCH(QString, notice);
    QFETCH(QString, failed);
    QTemporaryDir dir;
    QVERIFY(testsupport::OpenToEveryone(dir.path()));
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/top/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/top/locked.txt"), "secret"));
    QVERIFY(WriteFile(source + QStringLiteral("/deep/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/deep/closed/b.txt"), "b"));
    QVERIFY(WriteFile(source + QStringLiteral("/empty/a.txt"), "a"));
    QVERIFY(WriteFile(source + QStringLiteral("/empty/locked.txt"), ""));
    // The empty string stands for the source folder itself. Every level down to the files has to
    // be open to the other user; deep/closed is left out because it is about to be shut.
    for (const char *folder : {"", "/top", "/deep", "/empty"})
        QVERIFY(testsupport::OpenToEveryone(source + QLatin1String(folder)));
    QVERIFY(chmod(QFile::encodeName(source + QStringLiteral("/top/locked.txt")).constData(), 0000) == 0);
    QVERIFY(chmod(QFile::encodeName(source + QStringLiteral("/empty/locked.txt")).constData(), 0000) == 0);
    // Closed only after b.txt was written into it; in the other order a user without root's rights
    // could not create the file.
    QVERIFY(chmod(QFile::encodeName(source + QStringLiteral("/deep/closed")).constData(), 0000) == 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(chmod(QFile::encodeName(out).constData(), 0777) == 0);
    // The same replacement goes into the items and the expected path, so both name the real
    // folder.
    items.replace(QStringLiteral("S/"), source + u'/');
    failed.replace(QStringLiteral("S/"), source + u'/');

    QByteArray results;
    QString why;
    const bool ran = testsupport::RunUnprivileged(
        [&] {
            ZipEngine engine;
            EventLog log;
            log.Attach(engine);
            const int code = RunZip(engine, {{ZipEngine::ZipFile, out + QStringLiteral("/r.zip")}, {ZipEngine::ItemList, items}, {ZipEngine::SubFolders, subFolders}}, ZipEngine::Add);
            // Keeps only the notices of a failure; the log also holds texts of ordinary progress.
            const QStringList notices = log.itemTexts.filter(QRegularExpression(QStringLiteral("^Cannot ")));
            // One line each for the code, the failed input and every notice, as plain text that
            // can be handed back from the child.
            return (QStringList{QString::number(code), engine.FailedInput()} + notices).join(u'\n').toUtf8();
        },
        &results, &why);
    // Opened again before a skip or a failed check can leave the function, since a folder that
    // cannot be listed could not be emptied either.
    chmod(QFile::encodeName(source + QStringLiteral("/deep/closed")).constData(), 0755);
    if (!ran)
        QSKIP(qPrintable(why));
    // Comparing the complete list also means that there may be just one notice, even where a
    // readable file stands beside the locked one.
    QCOMPARE(QString::fromUtf8(results).split(u'\n'),
             (QStringList{QString::number(int(ZR::FileNotFound)), failed, notice + failed}));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// An update reads only the files it takes: an unreadable file that is up to
// date in the archive stops nothing; once it is newer it stops the update,
// named, and the archive stays as it was. Run as nobody where the suite runs
// as root.
void TestZipEngine::update_reads_only_the_files_it_takes()
{
    QTemporaryDir dir;
    QVERIFY(testsupport::OpenToEveryone(dir.path()));
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString locked = source + QStringLiteral("/locked.txt");
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(locked, "secret"));
    QVERIFY(testsupport::OpenToEveryone(source));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // The work file is made beside the archive, so the other user needs to write in the folder as
    // well as replace the archive there.
    QVERIFY(chmod(QFile::encodeName(out).constData(), 0777) == 0);
    const QString archive = out + QStringLiteral("/u.zip");
    {
        ZipEngine engine;
        // The archive is made while locked.txt can still be read, and so has an entry for it that
        // is up to date.
        QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}}, ZipEngine::Add), 0);
    }
    // Changing the mode leaves the modification time alone, so the file still counts as no newer
    // than its entry.
    QVERIFY(chmod(QFile::encodeName(locked).constData(), 0000) == 0);
    QVERIFY(WriteFile(source + QStringLiteral("/a.txt"), "a changed"));
    SetTime(source + QStringLiteral("/a.txt"), time(nullptr) + 10);

    // Runs the same update twice, before and after locked.txt becomes newer, and returns the code,
    // failed input and notices as lines of text.
    const auto update = [&] {
        QByteArray results;
        QString why;
        const bool ran = testsupport::RunUnprivileged(
            [&] {
                ZipEngine engine;
                EventLog log;
                log.Attach(engine);
                const int code = RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}}, ZipEngine::Update);
                const QStringList notices = log.itemTexts.filter(QRegularExpression(QStringLiteral("^Cannot ")));
                return (QStringList{QString::number(code), engine.FailedInput()} + notices).join(u'\n').toUtf8();
            },
            &results, &why);
        // QSKIP ends only the function it stands in, so the reason is passed out as text and the
        // caller does the skipping.
        return ran ? QString::fromUtf8(results) : QStringLiteral("not run: ") + why;
    };
    const QString first = update();
    if (first.startsWith(QStringLiteral("not run: ")))
        QSKIP(qPrintable(first));
    // The code 0, then an empty line for FailedInput and no notice after it. The unreadable file
    // was neither opened nor reported.
    QCOMPARE(first, QStringLiteral("0\n"));
    QCOMPARE(PythonRead(archive), (QMap<QString, QByteArray>{{"a.txt", "a changed"}, {"locked.txt", "secret"}}));
    const QByteArray before = ReadFile(archive);
    // Now the locked file is newer than its entry and has to be read. The other file is made newer
    // too, so the update has something it could have written before it stops.
    SetTime(locked, time(nullptr) + 20);
    SetTime(source + QStringLiteral("/a.txt"), time(nullptr) + 20);
    QCOMPARE(update().split(u'\n'),
             (QStringList{QString::number(int(ZR::FileNotFound)), locked, QStringLiteral("Cannot read ") + locked}));
    QCOMPARE(ReadFile(archive), before);
    // The old archive must be the only file in the folder, with no work file beside it.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("u.zip")});
}

// Two different files end up with one entry name once their folders are stripped. The engine has
// to refuse the whole action instead of choosing one of them.
void TestZipEngine::duplicate_names_leave_archive_unchanged()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/x.txt")), "x"));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/one/x.txt")), "x1"));
    const QString archive = dir.filePath(QStringLiteral("dup.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/x.txt"))}}, ZipEngine::Add), 0);
    const QByteArray before = ReadFile(archive);
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src"))}, {ZipEngine::SubFolders, true}}, ZipEngine::Add), int(ZR::InvalidParameters));
    QCOMPARE(ReadFile(archive), before);
    // The notice gives the name as it would stand in the archive, so the user can see which one
    // clashed.
    QVERIFY(log.itemTexts.contains(QStringLiteral("Duplicate name x.txt")));
    // With folder names stored the same files zip fine.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src"))}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}}, ZipEngine::Add), 0);
    // Add also replaced the x.txt made at the start, so the archive has two entries and not three.
    QCOMPARE(PythonNames(archive), (QStringList{QStringLiteral("one/x.txt"), QStringLiteral("x.txt")}));
}

void TestZipEngine::work_file_lies_in_temporary_folder()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    // Three megabytes that hardly compress keep the run busy long enough to send events while its
    // work file exists.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/data.bin")), Noise(3 << 20, 3)));
    const QString archive = dir.filePath(QStringLiteral("w.zip"));
    ZipEngine engine;
    EventLog log;
    QStringList seenInTemp, seenBesideTarget;
    // Used to look, not to cancel: the handler is called in the middle of the run, notes which
    // work files lie in either folder, and returns false so that the run goes on.
    log.cancelWhen = [&](const QString &, int) {
        seenInTemp << FilesIn(temp, QStringLiteral("_z*"));
        seenBesideTarget << FilesIn(dir.path(), QStringLiteral("_z*"));
        return false;
    };
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/data.bin"))}, {ZipEngine::UseTempFolder, true}, {ZipEngine::TempFolder, temp}}, ZipEngine::Add), 0);
    QVERIFY(!seenInTemp.isEmpty());
    QVERIFY(seenInTemp.first().startsWith(QStringLiteral("_z")));
    QVERIFY(seenBesideTarget.isEmpty());
    // The temporary folder has to be empty again after a success, because the finished archive has
    // gone to its target.
    QCOMPARE(FilesIn(temp, QStringLiteral("*")), QStringList());
    QCOMPARE(PythonRead(archive).value(QStringLiteral("data.bin")).size(), 3 << 20);
    // Without the temporary folder the work file lies beside the target.
    seenInTemp.clear();
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/data.bin"))}}, ZipEngine::Add), 0);
    QVERIFY(!seenBesideTarget.isEmpty());
    // The folder was given only to the first run. This check also needs the second run not to
    // inherit that setting from it.
    QVERIFY(seenInTemp.isEmpty());
}

// Cancels an update in the middle of one large file, to show that the engine asks while it
// compresses and not only between files.
void TestZipEngine::cancel_during_large_update_leaves_original()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/small.txt")), "small"));
    const QString archive = dir.filePath(QStringLiteral("c.zip"));
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/small.txt"))}}, ZipEngine::Add), 0);
    const QByteArray before = ReadFile(archive);
    // 64 MB that compress: the cancel comes while one large file is deflated.
    QByteArray big;
    big.reserve(64 << 20);
    // Noise written as hex digits shrinks to about half, so there is real work for deflate. A
    // block has 8192 characters, and 8192 of them make exactly 64 MB.
    const QByteArray block = Noise(4096, 11).toHex();
    while (big.size() < (64 << 20))
        big += block;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/big.dat")), big));
    // Gives the memory back before the run; the file on disk is all that is needed from here on.
    big.clear();
    EventLog log;
    int lastItemPercent = 0;
    // Remembers the last percentage reported for big.dat and asks for the cancel from 20 on.
    // Events with other texts are let through.
    log.cancelWhen = [&](const QString &text, int percent) {
        if (text.startsWith(QStringLiteral("Including big.dat")))
            lastItemPercent = percent;
        return text.startsWith(QStringLiteral("Including big.dat")) && percent >= 20;
    };
    log.Attach(engine);
    // The existing small.txt is no newer than its entry, so big.dat is the only file the update
    // has to take.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/*.*"))}}, ZipEngine::Update), int(ZR::Cancelled));
    // Seen within the file; how far the deflate threads got before the next
    // event reached the window depends on how busy the machine is.
    QVERIFY2(lastItemPercent < 90, qPrintable(QString::number(lastItemPercent)));
    QCOMPARE(ReadFile(archive), before);
    QCOMPARE(FilesIn(dir.path(), QStringLiteral("_z*")), QStringList());
}

void TestZipEngine::cancel_while_copying_kept_entries()
{
    QTemporaryDir dir;
    // A large stored entry that stays: libzip copies it into the new archive.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/big.bin")), Noise(48 << 20, 21)));
    const QString archive = dir.filePath(QStringLiteral("keep.zip"));
    ZipEngine engine;
    // Stored at level 0, the entry is as large as its 48 MB of data, so carrying it over takes
    // long enough for several events.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/big.bin"))}, {ZipEngine::CompressionLevel, 0}}, ZipEngine::Add), 0);
    const QByteArray before = ReadFile(archive);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("more/small.txt")), "small"));
    EventLog log;
    int progressEvents = 0;
    // Counts only events whose text starts with "Writing", because the second half is not
    // evaluated for others, and cancels at the fourth. By then the new archive is partly written.
    log.cancelWhen = [&](const QString &text, int) { return text.startsWith(QStringLiteral("Writing")) && ++progressEvents > 3; };
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("more/small.txt"))}}, ZipEngine::Update), int(ZR::Cancelled));
    QCOMPARE(ReadFile(archive), before);
    QCOMPARE(FilesIn(dir.path(), QStringLiteral("_z*")), QStringList());
}

// Runs the same move twice, first cancelled and then to the end, and looks at the source files
// after each.
void TestZipEngine::move_files_deletes_only_after_success()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    QVERIFY(WriteFile(source + QStringLiteral("/m1.txt"), "move me"));
    QVERIFY(WriteFile(source + QStringLiteral("/m2.txt"), "and me"));
    const QString archive = dir.filePath(QStringLiteral("m.zip"));
    ZipEngine engine;
    EventLog log;
    // Cancelling at m2.txt shows whether m1.txt would be deleted as soon as it had been zipped
    // instead of after the whole archive is done.
    log.cancelWhen = [](const QString &text, int) { return text.startsWith(QStringLiteral("Including m2")); };
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.txt")}, {ZipEngine::MoveFiles, true}}, ZipEngine::Add), int(ZR::Cancelled));
    QVERIFY(QFileInfo::exists(source + QStringLiteral("/m1.txt")));
    QVERIFY(QFileInfo::exists(source + QStringLiteral("/m2.txt")));
    // The log stays attached; without a condition it no longer cancels, and the second run can
    // finish.
    log.cancelWhen = nullptr;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source + QStringLiteral("/*.txt")}, {ZipEngine::MoveFiles, true}}, ZipEngine::Add), 0);
    QVERIFY(!QFileInfo::exists(source + QStringLiteral("/m1.txt")));
    QVERIFY(!QFileInfo::exists(source + QStringLiteral("/m2.txt")));
    // The source is gone by now, so the archive has to hold the only copy.
    QCOMPARE(PythonRead(archive).value(QStringLiteral("m2.txt")), QByteArray("and me"));
}

// Fills a tiny file system in two ways: with the work file beside the archive, and with a work
// file finished elsewhere that no longer fits when it is copied over.
void TestZipEngine::disk_full_gives_fourteen_and_keeps_original()
{
    if (geteuid() != 0)
        QSKIP("a small file system for the disk-full case needs root to mount");
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    if (mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("mounting a small tmpfs is not allowed here");
    // Takes the file system away on every way out, including a failed check that returns early.
    // Declared after dir, it is destroyed first, so the mount is gone before the folder is
    // deleted; MNT_DETACH works even while something in it is still in use.
    struct Unmount {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(small)};
    QVERIFY(WriteFile(small + QStringLiteral("/a.txt"), "a"));
    const QString archive = small + QStringLiteral("/full.zip");
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, small + QStringLiteral("/a.txt")}}, ZipEngine::Add), 0);
    const QByteArray before = ReadFile(archive);
    // 400 KB that hardly compress cannot fit into 256 KB. The file lies outside the small file
    // system, so that reading it is no problem.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("big.bin")), Noise(400 << 10, 5)));
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("big.bin"))}}, ZipEngine::Add), int(ZR::DiskFull));
    QCOMPARE(ReadFile(archive), before);
    // The work file was incomplete and of use to nobody, so it is removed, unlike in the second
    // half of the test.
    QCOMPARE(FilesIn(small, QStringLiteral("_z*")), QStringList());

    // Work file complete in the temporary folder, the copy to the full disk
    // fails: the work file stays for the recovery.
    const QString temp = dir.filePath(QStringLiteral("temp"));
    QDir().mkpath(temp);
    // The temporary folder lies on the larger file system, so the archive is finished there and
    // only the last step, copying it to the full disk, fails.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("big.bin"))}, {ZipEngine::UseTempFolder, true}, {ZipEngine::TempFolder, temp}}, ZipEngine::Add),
             int(ZR::DiskFull));
    QCOMPARE(ReadFile(archive), before);
    const QStringList kept = FilesIn(temp, QStringLiteral("_z*"));
    QCOMPARE(kept.size(), 1);
    // The path has to be available from the engine, so that a caller can tell the user where the
    // finished work is.
    QCOMPARE(engine.KeptWorkFile(), QDir(temp).filePath(kept.first()));
    // The kept file is a complete archive with the old entry and the new one, not just the part
    // that was added.
    QCOMPARE(PythonRead(QDir(temp).filePath(kept.first())).keys(), (QStringList{"a.txt", "big.bin"}));
    // The copy that broke off must leave nothing on the full disk.
    QCOMPARE(FilesIn(small, QStringLiteral("_z*")), QStringList());
}

// Checks the texts a window would show and that the total progress runs to 100 without going back.
void TestZipEngine::events_report_progress()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/one.bin")), Noise(2 << 20, 1)));
    // A megabyte of one letter compresses to almost nothing, while the noise hardly shrinks. The
    // percentages therefore have to stay in order for two very different kinds of data.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/two.txt")), QByteArray(1 << 20, 'x')));
    const QString archive = dir.filePath(QStringLiteral("ev.zip"));
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src"))}}, ZipEngine::Add), 0);
    QVERIFY(log.itemTexts.contains(QStringLiteral("Including one.bin")));
    QVERIFY(log.itemTexts.contains(QStringLiteral("Including two.txt")));
    QVERIFY(log.progressTexts.contains(QStringLiteral("Writing ev.zip")));
    QVERIFY(log.itemTexts.contains(QStringLiteral("Initialising File List")));
    QCOMPARE(log.progressPercents.last(), 100);
    // Equal neighbours are allowed: the same percentage may be reported more than once, but a
    // smaller one may not follow a larger.
    QVERIFY(std::is_sorted(log.progressPercents.cbegin(), log.progressPercents.cend()));
}

// Tries to change the archive path, start another action and reset the engine from inside a
// progress event, then checks that the running action finished with its own settings.
void TestZipEngine::handlers_cannot_change_a_running_action()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/a.txt")), "a"));
    const QString archive = dir.filePath(QStringLiteral("busy.zip"));
    ZipEngine engine;
    bool refused = true;
    connect(&engine, &zipengine::EngineEvents::Progress, this, [&](const QString &, int) {
        // Stays true only as long as every attempt is refused. The first one that is taken turns
        // it to false for good, as later events then skip their attempts.
        refused = refused && !engine.SetProperty(ZipEngine::ZipFile, dir.filePath(QStringLiteral("other.zip")))
                  && !engine.SetProperty(ZipEngine::Action, 4);
        // Reset returns no answer, so its effect is judged by the outcome: had it cleared the
        // properties, the run could not have produced busy.zip with its entry.
        engine.Reset();
    });
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/a.txt"))}}, ZipEngine::Add), 0);
    QVERIFY(refused);
    QCOMPARE(PythonNames(archive), QStringList{QStringLiteral("a.txt")});
    // The refused path must not have led to a second archive either.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("other.zip"))));
}

// Supplies a main function with a core application only, so the tests run without a display. The
// moc output has to be included below because the class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestZipEngine)
#include "test_zipengine_zip.moc"
