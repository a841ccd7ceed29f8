// The unzip engine on real archives made by Info-ZIP, 7-Zip and Python, and
// on hostile ones built here: it counts, steps, tests and extracts; nothing
// is ever written outside the destination; the checks libzip leaves to its
// caller (overlapping entries, declared sizes, CRC at the end, 7-Zip's AES)
// are made.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ziptest;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace UR = zipengine::UnzipResult;

namespace {

// Works on its own copy and keeps the length, so all offsets in an archive stay valid. XOR with a
// mask that is not zero always changes the byte, for example 0x42 to 0x17. The position must lie
// inside the data.
QByteArray FlipByteAt(QByteArray data, qsizetype at)
{
    data[at] = char(data[at] ^ 0x55);
    return data;
}

} // namespace

// Most tests follow one path: an archive is made in a temporary folder by a peer program, a Python
// script, MakeArchive or the zip engine, then RunUnzip sets the properties and runs one action.
// The result code is compared first, then the files on disk through TreeContents, and where the
// wording matters the messages kept by EventLog. Two tests step by setting the Action property
// themselves, because the position in the archive must last from one step to the next. Tests share
// no files; those that change the umask or the current folder restore it before they check.
class TestUnzipEngine : public QObject {
    Q_OBJECT

private slots:
    void reset_values();
    void peer_archives_data();
    void peer_archives();
    void wrong_password_that_passes_the_header_check();
    void steps_through_entries();
    void step_dates_are_the_entries_local_times();
    void folder_names_dropped_or_restored();
    void entries_chosen_by_specification_data();
    void entries_chosen_by_specification();

    void hostile_entries_write_nothing_outside_data();
    void hostile_entries_write_nothing_outside();
    void link_inside_is_restored();
    void existing_link_outside_is_not_written_through();

    void overwrite_question_data();
    void overwrite_question();
    void freshen_and_newer_only();
    void names_placed_in_new_folders_are_still_met();

    void result_codes_data();
    void result_codes();
    void crc_failure_shown_only_at_the_end();
    void failed_extraction_leaves_no_empty_folder_it_made();
    void damaged_seven_zip_aes_entry_fails();
    void overlapping_entries_are_refused();
    void entry_larger_than_declared_is_stopped();
    void cancel_during_large_extract();
    void self_extractor_stub_is_read_data();
    void self_extractor_stub_is_read();
    void test_writes_nothing();
    void extracted_files_get_their_modes();
    void small_entries_read_in_blocks_come_out_whole();
    void damaged_tiny_entries_among_many_are_each_named();
    void zip64_end_records_data();
    void zip64_end_records();
};

// Gives the properties values other than their reset values, calls Reset and expects the table
// again. A value that Reset forgets would therefore show.
void TestUnzipEngine::reset_values()
{
    UnzipEngine engine;
    const QList<QPair<int, QVariant>> rows = {
        {UnzipEngine::ZipFile, QString()}, {UnzipEngine::Entries, QString()}, {UnzipEngine::Reserved3, -1},  {UnzipEngine::Destination, QString()}, {UnzipEngine::Reserved6, true},   {UnzipEngine::Reserved7, true},   {UnzipEngine::Freshen, false},
        {UnzipEngine::NewerOnly, false},     {UnzipEngine::Overwrite, false},    {UnzipEngine::Quiet, false}, {UnzipEngine::TestOnly, false}, {UnzipEngine::DropFolders, true},  {UnzipEngine::Reserved14, true},  {UnzipEngine::DropFoldersToo, true},
        {UnzipEngine::EntryCount, 0},        {UnzipEngine::Reserved17, QString()}, {UnzipEngine::Decrypt, false}, {UnzipEngine::Password, QString()}, {UnzipEngine::Reserved23, 2}, {UnzipEngine::Result, 0},     {UnzipEngine::Reserved35, false},
        {UnzipEngine::Reserved49, 0},        {UnzipEngine::Reserved50, 0},
    };
    for (const auto &[number, value] : rows) {
        // EntryCount and Result are answers of a run, so they are only read here. The others get a
        // value sure to differ: a flag is turned over, a text becomes x, a number goes up by one,
        // such as 2 to 3 or -1 to 0.
        if (number != UnzipEngine::EntryCount && number != UnzipEngine::Result)
            QVERIFY(engine.SetProperty(number, value.typeId() == QMetaType::Bool ? QVariant(!value.toBool())
                                               : value.typeId() == QMetaType::QString ? QVariant(QStringLiteral("x"))
                                                                                       : QVariant(value.toInt() + 1)));
    }
    engine.Reset();
    for (const auto &[number, value] : rows)
        QVERIFY2(engine.Property(number) == value, qPrintable(QString::number(number)));
    // SetProperty answers false for a property that can only be read, and also for number 5.
    QVERIFY(!engine.SetProperty(UnzipEngine::EntryName, QStringLiteral("read only")));
    QVERIFY(!engine.SetProperty(5, true));
}

// The maker picks the branch that builds the archive, and an empty password means no encryption.
// 7zz-aes is matched by its beginning for the program and by its ending for the method.
void TestUnzipEngine::peer_archives_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("password");
    QTest::newRow("Info-ZIP zip -r") << "zip" << QString();
    QTest::newRow("Info-ZIP zip -r -P") << "zip" << "Pass1234";
    QTest::newRow("7-Zip deflate") << "7zz" << QString();
    QTest::newRow("7-Zip ZipCrypto") << "7zz" << "Pass1234";
    QTest::newRow("7-Zip AES-256") << "7zz-aes" << "Pass1234";
    QTest::newRow("Python zipfile") << "python" << QString();
    QTest::newRow("our own zip engine, AES-256") << "engine-aes" << "Pass1234";
}

// Makes the same sample tree into an archive with each program, then counts, tests and extracts it
// with one engine. Encrypted archives are also tried with a wrong password and with none.
void TestUnzipEngine::peer_archives()
{
    QFETCH(QString, maker);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    auto files = MakeSampleTree(source);
    const QString archive = dir.filePath(QStringLiteral("peer.zip"));
    if (maker == QLatin1String("zip")) {
        if (!HaveTool(QStringLiteral("zip")))
            QSKIP("Info-ZIP zip is not installed");
        // Quiet and recursive. zip runs inside the source folder with "." as its item, so the
        // stored names are relative to the tree, as TreeContents reports them.
        QStringList arguments{QStringLiteral("-qr")};
        if (!password.isEmpty())
            arguments << QStringLiteral("-P") << password;
        QCOMPARE(Run(QStringLiteral("zip"), arguments << archive << QStringLiteral("."), source).exitCode, 0);
    } else if (maker.startsWith(QLatin1String("7zz"))) {
        if (!HaveTool(QStringLiteral("7zz")))
            QSKIP("7-Zip (7zz) is not installed");
        QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip")};
        // 7-Zip wants the password joined to -p without a blank, unlike zip above, which takes it
        // as an argument of its own.
        if (!password.isEmpty())
            arguments << QStringLiteral("-p") + password;
        // Without this switch 7-Zip encrypts zip archives in the traditional way, which is what
        // the ZipCrypto row relies on.
        if (maker.endsWith(QLatin1String("aes")))
            arguments << QStringLiteral("-mem=AES256");
        QCOMPARE(Run(QStringLiteral("7zz"), arguments << archive << QStringLiteral("."), source).exitCode, 0);
    } else if (maker == QLatin1String("python")) {
        // os.walk('.') gives paths that begin with "./", and [2:] cuts those two characters off.
        // Only files are written, so this archive has no folder entries.
        const QString script = QStringLiteral("import sys, zipfile, os\n"
                                              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                              "for r, ds, fs in os.walk('.'):\n"
                                              "    for f in fs: z.write(os.path.join(r, f)[2:])\n");
        QCOMPARE(Run(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive}, source).exitCode, 0);
    } else {
        ZipEngine zip;
        // Both StripFolders switches are off, so the stored names keep their folders; otherwise
        // the extracted tree could not match the source.
        QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, source}, {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false}, {ZipEngine::StripFoldersToo, false}, {ZipEngine::NameOptions, 3}, {ZipEngine::UseAes, true}, {ZipEngine::Encrypt, true}, {ZipEngine::Password, password}}, ZipEngine::Add), 0);
    }
    QVERIFY(QFileInfo::exists(archive));

    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
    const int count = engine.Property(UnzipEngine::EntryCount).toInt();
    QVERIFY(count >= files.size());  // peers may add folder entries

    // A test run comes before the extraction, so a reading error shows apart from one in writing
    // files.
    Properties test = TestProperties(archive);
    if (!password.isEmpty())
        test << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(password));
    QCOMPARE(RunUnzip(engine, test, UnzipEngine::Extract), 0);

    const QString out = dir.filePath(QStringLiteral("out"));
    Properties extract = ExtractProperties(archive, out);
    if (!password.isEmpty())
        extract << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(password));
    QCOMPARE(RunUnzip(engine, extract, UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), files);
    // Times come back (DOS times hold even seconds).
    const qint64 was = QFileInfo(source + QStringLiteral("/docs/deeper/report.csv")).lastModified().toSecsSinceEpoch();
    const qint64 now = QFileInfo(out + QStringLiteral("/docs/deeper/report.csv")).lastModified().toSecsSinceEpoch();
    // Two seconds of slack cover archives that hold only the DOS time, which counts in steps of
    // two seconds.
    QVERIFY2(qAbs(now - was) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(now).arg(was)));

    if (!password.isEmpty()) {
        Properties wrong = TestProperties(archive);
        wrong << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(QStringLiteral("Wrong999")));
        QCOMPARE(RunUnzip(engine, wrong, UnzipEngine::Extract), int(UR::BadPassword));
        // The plain test properties carry no password at all; an encrypted entry then ends in the
        // same code as a wrong one.
        QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::BadPassword));
    }
}

// Traditional encryption checks a password against one byte of the entry's
// header: about one wrong password in 256 gets through and decrypts to
// garbage. Python's zipfile finds such a password for the archive.
void TestUnzipEngine::wrong_password_that_passes_the_header_check()
{
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is not installed");
    QTemporaryDir dir;
    // 10 characters repeated 2000 times make 20,000 bytes, enough data for a wrong key to show in
    // what comes out.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/letter.txt")), QByteArray("Dear Ann, ").repeated(2000)));
    const QString archive = dir.filePath(QStringLiteral("locked.zip"));
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("right"), archive,
                                         QStringLiteral("letter.txt")},
                 dir.filePath(QStringLiteral("src")))
                 .exitCode,
             0);
    // Tries wrong0, wrong1 and so on. Opening the entry checks only the header byte and raises
    // RuntimeError when it does not match; closing it without a read avoids the CRC check, so the
    // first password printed is one that passes the header alone.
    const RunResult found = Python(QStringLiteral("import sys, zipfile\n"
                                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                                  "for i in range(100000):\n"
                                                  "    p = 'wrong%d' % i\n"
                                                  "    try:\n"
                                                  "        z.open('letter.txt', pwd=p.encode()).close()\n"
                                                  "    except RuntimeError:\n"
                                                  "        continue\n"
                                                  "    print(p)\n"
                                                  "    break\n"),
                                   {archive});
    const QString password = QString::fromUtf8(found.output).trimmed();
    // If no password was found the output is empty and the test stops here, instead of trying an
    // empty password.
    QVERIFY2(password.startsWith(QStringLiteral("wrong")), found.output.constData());

    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    Properties extract = ExtractProperties(archive, out);
    extract << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(password));
    // The garbage is noticed only while the data is read, yet the answer must be the one for a bad
    // password, as the user would expect.
    QCOMPARE(RunUnzip(engine, extract, UnzipEngine::Extract), int(UR::BadPassword));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());  // no garbage left
    Properties test = TestProperties(archive);
    test << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(password));
    QCOMPARE(RunUnzip(engine, test, UnzipEngine::Extract), int(UR::BadPassword));
}

// Walks an archive entry by entry and compares the properties that describe the current one, then
// takes one step too many.
void TestUnzipEngine::steps_through_entries()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/plain.txt")), QByteArray(1000, 'p')));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/locked.txt")), "read only"));
    // Without write permission the file is stored with the DOS read-only bit, so 0x20 becomes 0x21
    // in the table below.
    chmod(QFile::encodeName(dir.filePath(QStringLiteral("src/locked.txt"))).constData(), 0444);
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/empty.txt")), QByteArray()));
    const QString archive = dir.filePath(QStringLiteral("s.zip"));
    ZipEngine zip;
    // One run per file fixes the order of the entries, and lets only the last one be encrypted.
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/plain.txt"))}}, ZipEngine::Add), 0);
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/locked.txt"))}}, ZipEngine::Add), 0);
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/empty.txt"))}, {ZipEngine::Encrypt, true}, {ZipEngine::Password, QStringLiteral("PW")}}, ZipEngine::Add), 0);

    UnzipEngine engine;
    engine.Reset();
    // The properties are set by hand and stay as they are through all steps, since each step goes
    // on from where the last one ended.
    engine.SetProperty(UnzipEngine::Quiet, true);
    engine.SetProperty(UnzipEngine::ZipFile, archive);
    engine.SetProperty(UnzipEngine::Entries, QStringLiteral("*.*"));
    struct Expected {
        const char *name;
        qint64 size;
        int attributes;
    };
    // The sizes are those written above: 1000 letters, the 9 characters of "read only", and
    // nothing. The encrypted entry adds its flag to the archive bit.
    const Expected rows[] = {{"plain.txt", 1000, 0x20}, {"locked.txt", 9, 0x21}, {"empty.txt", 0, 0x20 | UnzipEngine::EncryptedBit}};
    const QString today = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yy"));
    for (const Expected &row : rows) {
        // Setting Action runs it at once: each assignment moves one entry on and fills the Entry
        // properties.
        QVERIFY(engine.SetProperty(UnzipEngine::Action, UnzipEngine::NextEntry));
        QCOMPARE(engine.Property(UnzipEngine::Result).toInt(), 0);
        QCOMPARE(engine.Property(UnzipEngine::EntryName).toString(), QString::fromLatin1(row.name));
        QCOMPARE(engine.Property(UnzipEngine::EntrySize).toLongLong(), row.size);
        QCOMPARE(engine.Property(UnzipEngine::EntryAttributes).toInt(), row.attributes);
        // The text is "MM/dd/yy HH:mm"; its first 8 characters are the date, and the time of day
        // is left out because it cannot be foreseen.
        QCOMPARE(engine.Property(UnzipEngine::EntryDateTime).toString().left(8), today);
        // The listing's encryption test: any bit of the mask 0x1F40.
        QCOMPARE(bool(engine.Property(UnzipEngine::EntryAttributes).toInt() & 0x1F40),
                 bool(row.attributes & UnzipEngine::EncryptedBit));
    }
    // A second engine starts at the first entry again while the other keeps its position at the
    // third. It reads the packed size of plain.txt: 1000 equal letters deflate to far less than
    // 100 bytes.
    const qint64 compressed = [&] {
        UnzipEngine again;
        again.SetProperty(UnzipEngine::ZipFile, archive);
        again.SetProperty(UnzipEngine::Action, UnzipEngine::NextEntry);
        return again.Property(UnzipEngine::EntryCompressedSize).toLongLong();
    }();
    QVERIFY(compressed > 0 && compressed < 100);
    // The assignment itself is accepted; that there is no fourth entry is told by Result alone.
    QVERIFY(engine.SetProperty(UnzipEngine::Action, UnzipEngine::NextEntry));
    QCOMPARE(engine.Property(UnzipEngine::Result).toInt(), int(UR::IndexOutOfBounds));
}

// DOS times are local fields, shown as they stand (seconds dropped); an
// Info-ZIP time stamp is UTC, shown in local time.
void TestUnzipEngine::step_dates_are_the_entries_local_times()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("dates.zip"));
    const qint64 utc = 1720000000;  // 2024-07-03 09:46:40 UTC
    // The dates include the first and the last year a DOS date can hold, 1980 and 2107. The last
    // entry also gets an extended time stamp: id 0x5455, length 5, one flag byte saying that a
    // modification time follows, and the time in 4 bytes.
    const RunResult made = Python(QStringLiteral(R"(import sys, struct, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i, when in enumerate([(1980, 1, 1, 0, 0, 0), (1999, 12, 31, 23, 59, 58), (2024, 7, 15, 9, 5, 30),
                              (2107, 12, 31, 23, 58, 0)]):
        z.writestr(zipfile.ZipInfo('d%d.txt' % i, when), b'x')
    info = zipfile.ZipInfo('utc.txt', (2001, 2, 3, 4, 5, 6))
    info.extra = struct.pack('<HHBi', 0x5455, 5, 1, int(sys.argv[2]))
    z.writestr(info, b'y')
)"),
                                  {archive, QString::number(utc)});
    QCOMPARE(made.exitCode, 0);
    UnzipEngine engine;
    engine.Reset();
    engine.SetProperty(UnzipEngine::ZipFile, archive);
    // Years have two digits, so 2107 shows as 07, and 23:59:58 becomes 23:59 without rounding. The
    // last entry must show its UTC stamp and not the DOS date of 2001 beside it.
    const QStringList expected{"01/01/80 00:00", "12/31/99 23:59", "07/15/24 09:05", "12/31/07 23:58",
                               QDateTime::fromSecsSinceEpoch(utc).toString(QStringLiteral("MM/dd/yy HH:mm"))};
    for (const QString &text : expected) {
        QVERIFY(engine.SetProperty(UnzipEngine::Action, UnzipEngine::NextEntry));
        QCOMPARE(engine.Property(UnzipEngine::Result).toInt(), 0);
        QCOMPARE(engine.Property(UnzipEngine::EntryDateTime).toString(), text);
    }
}

void TestUnzipEngine::folder_names_dropped_or_restored()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("f.zip"));
    // MakeArchive takes name, data and mode for each entry and gives back an error text, so an
    // empty string means success. A name that ends in a slash makes a folder entry.
    QCOMPARE(MakeArchive(archive, {{"top.txt", "t", 0}, {"sub/inner.txt", "i", 0}, {"sub/deep/", "", 0}}), QString());
    UnzipEngine engine;
    const QString restored = dir.filePath(QStringLiteral("restored"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, restored), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(restored).keys(), (QStringList{"sub/inner.txt", "top.txt"}));
    // TreeContents lists only files, so the empty folder has to be looked for separately.
    QVERIFY(QFileInfo(restored + QStringLiteral("/sub/deep")).isDir());
    const QString flat = dir.filePath(QStringLiteral("flat"));
    // These rows leave DropFolders and DropFoldersToo at their reset value, which is true;
    // inner.txt therefore lands directly in the destination. The run before had restored the
    // folders, so that setting must not carry over.
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}, {UnzipEngine::Entries, QStringLiteral("*.*")}, {UnzipEngine::Destination, flat}}, UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(flat).keys(), (QStringList{"inner.txt", "top.txt"}));
}

void TestUnzipEngine::entries_chosen_by_specification_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << "*.*" << QStringList{"a.txt", "b.log", "docs/c.txt", "docs/name with blank.txt"};
    QTest::newRow("one name") << "docs/c.txt" << QStringList{"docs/c.txt"};
    // The star also matches across slashes: *.txt finds files in docs as well as at the top.
    QTest::newRow("wildcard over folders") << "*.txt" << QStringList{"a.txt", "docs/c.txt", "docs/name with blank.txt"};
    // Blanks separate the names and quotes hold together a name that contains blanks. The expected
    // list is sorted because it is compared with map keys, not with the order of the selection.
    QTest::newRow("selection string") << "\"docs/name with blank.txt\" b.log" << QStringList{"b.log", "docs/name with blank.txt"};
}

void TestUnzipEngine::entries_chosen_by_specification()
{
    QFETCH(QString, entries);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("c.zip"));
    QCOMPARE(MakeArchive(archive, {{"a.txt", "a", 0}, {"b.log", "b", 0}, {"docs/c.txt", "c", 0}, {"docs/name with blank.txt", "n", 0}}),
             QString());
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    Properties properties = ExtractProperties(archive, out);
    // Relies on ExtractProperties putting the Entries row second; a change of order there would
    // alter another property here.
    properties[1].second = entries;  // the Entries row
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out).keys(), expected);
}

// Names that try to leave the destination by dots, by an absolute path, by a drive or by
// backslashes, and links that point out of it. OUTSIDE is replaced by the real folder at run time,
// since the temporary path is not known here.
void TestUnzipEngine::hostile_entries_write_nothing_outside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("mode");
    QTest::newRow("dot-dot") << "../evil.txt" << QByteArray("x") << 0;
    QTest::newRow("dot-dot deeper") << "ok/../../evil.txt" << QByteArray("x") << 0;
    QTest::newRow("absolute") << "OUTSIDE/evil.txt" << QByteArray("x") << 0;
    QTest::newRow("backslash dot-dot") << "..\\evil.txt" << QByteArray("x") << 0;
    QTest::newRow("drive path") << "C:/evil.txt" << QByteArray("x") << 0;
    QTest::newRow("drive with backslash") << "C:\\evil.txt" << QByteArray("x") << 0;
    QTest::newRow("backslash absolute") << "\\evil.txt" << QByteArray("x") << 0;
    // The mode is octal: 0120000 marks a symbolic link and 0777 its permissions. The data of such
    // an entry is the path the link points to.
    QTest::newRow("link to outside") << "escape" << QByteArray("../") << 0120777;
    QTest::newRow("link absolute") << "escape" << QByteArray("OUTSIDE") << 0120777;
}

// Puts one bad entry between two good ones: the good ones must be extracted, the bad one refused
// with a message, and the run must still end in an error code.
void TestUnzipEngine::hostile_entries_write_nothing_outside()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    name.replace(QStringLiteral("OUTSIDE"), outside);
    data.replace("OUTSIDE", QFile::encodeName(outside));
    // The destination lies inside the watched folder, so a name with one "../" too many would drop
    // its file in outside, where the listing below would show it.
    const QString destination = dir.filePath(QStringLiteral("outside/dest"));
    const QString archive = dir.filePath(QStringLiteral("hostile.zip"));
    QList<std::tuple<QString, QByteArray, int>> entries{{"good1.txt", "good", 0}, {name, data, mode}};
    if (mode)  // a later entry written through the link
        entries.append({name + QStringLiteral("/evil.txt"), "x", 0});
    entries.append({"sub/good2.txt", "good too", 0});
    QCOMPARE(MakeArchive(archive, entries), QString());

    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    // One refused entry is enough for this code, although the rest of the archive is extracted.
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, destination), UnzipEngine::Extract), int(UR::OutputFileError));
    // The good entries are there, nothing else anywhere. With the link
    // refused, the later entry lands in an ordinary folder inside.
    QMap<QString, QByteArray> expected{{"good1.txt", "good"}, {"sub/good2.txt", "good too"}};
    if (mode)
        expected.insert(QStringLiteral("escape/evil.txt"), "x");
    QCOMPARE(TreeContents(destination), expected);
    QVERIFY(!QFileInfo(destination + QStringLiteral("/escape")).isSymLink());
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("dest")});
    // Looks one level higher as well, and below at the root of the file system for the names that
    // begin with a backslash or a slash.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("evil*")}), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/evil.txt")));
    const QStringList refusals = log.itemTexts.filter(QStringLiteral("Refused "));
    // The message must begin with the name as stored in the archive, so the user can see which
    // entry it was. On a failure all messages are printed.
    QVERIFY2(!refusals.isEmpty() && refusals.first().startsWith(QStringLiteral("Refused ") + name), qPrintable(log.itemTexts.join(u'|')));
}

// The counterpart of the refused links: a relative target that stays inside the destination is
// restored as a real link.
void TestUnzipEngine::link_inside_is_restored()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("link.zip"));
    QCOMPARE(MakeArchive(archive, {{"data/target.txt", "target", 0}, {"data/alias", "target.txt", 0120777}}), QString());
    UnzipEngine engine;
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    const QFileInfo alias(out + QStringLiteral("/data/alias"));
    QVERIFY(alias.isSymLink());
    // Reading through the link gives the content of target.txt, so the link also resolves at its
    // new place.
    QCOMPARE(ReadFile(alias.filePath()), QByteArray("target"));
}

// Here the archive has no links; they are in the destination already. A folder link must not be
// followed, while a link in the place of a file gives way to the new file.
void TestUnzipEngine::existing_link_outside_is_not_written_through()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QString destination = dir.filePath(QStringLiteral("dest"));
    QDir().mkpath(outside);
    QDir().mkpath(destination);
    QVERIFY(WriteFile(outside + QStringLiteral("/victim.txt"), "keep me"));
    // Links already in the destination: a folder link and a file link, both out.
    QVERIFY(QFile::link(outside, destination + QStringLiteral("/escape")));
    // If this link were opened for writing, the text "keep me" outside would be lost; hence the
    // check of outside after the run.
    QVERIFY(QFile::link(outside + QStringLiteral("/victim.txt"), destination + QStringLiteral("/victim.txt")));
    const QString archive = dir.filePath(QStringLiteral("through.zip"));
    QCOMPARE(MakeArchive(archive, {{"escape/evil.txt", "x", 0}, {"victim.txt", "replaced", 0}, {"good.txt", "good", 0}}), QString());
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    Properties properties = ExtractProperties(archive, destination);
    // Overwrite is on, so permission to replace is given, and only the rule about leaving the
    // destination can hold an entry back.
    properties << qMakePair(UnzipEngine::Overwrite, QVariant(true)) << qMakePair(UnzipEngine::Quiet, QVariant(true));
    // The error comes from escape/evil.txt alone; the other two entries go through, as the checks
    // below show.
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), int(UR::OutputFileError));
    QCOMPARE(TreeContents(outside), (QMap<QString, QByteArray>{{"victim.txt", "keep me"}}));
    // The file link is replaced by the entry, never written through.
    QVERIFY(!QFileInfo(destination + QStringLiteral("/victim.txt")).isSymLink());
    QCOMPARE(ReadFile(destination + QStringLiteral("/victim.txt")), QByteArray("replaced"));
    QCOMPARE(ReadFile(destination + QStringLiteral("/good.txt")), QByteArray("good"));
    QVERIFY(log.itemTexts.contains(QStringLiteral("Refused escape/evil.txt: folder leads outside the destination")));
}

// Both files exist before each run, so each row tells which questions are put, in which order, and
// which of the two texts a file holds afterwards.
void TestUnzipEngine::overwrite_question_data()
{
    QTest::addColumn<bool>("answerer");  // a handler connected to the question
    QTest::addColumn<QList<zipengine::OverwriteAnswer>>("answers");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QStringList>("asked");  // the files asked about, in order
    QTest::addColumn<QByteArray>("first");   // a.txt afterwards
    QTest::addColumn<QByteArray>("second");  // b.txt afterwards
    QTest::addColumn<int>("result");
    using A = zipengine::OverwriteAnswer;
    const QStringList both{"a.txt", "b.txt"}, first{"a.txt"}, none;
    QTest::newRow("yes, no") << true << QList<A>{A::Yes, A::No} << false << false << both << QByteArray("new a") << QByteArray("old b") << 0;
    QTest::newRow("no, yes") << true << QList<A>{A::No, A::Yes} << false << false << both << QByteArray("old a") << QByteArray("new b") << 0;
    // After this answer the second file is replaced without a question, so only a.txt is in the
    // asked list.
    QTest::newRow("yes to all") << true << QList<A>{A::YesToAll} << false << false << first << QByteArray("new a") << QByteArray("new b") << 0;
    // Cancel ends the whole action: a.txt stays, b.txt is not even asked about, and the code is
    // Cancelled, whereas a No is no error.
    QTest::newRow("cancel") << true << QList<A>{A::Cancel} << false << false << first << QByteArray("old a") << QByteArray("old b") << int(UR::Cancelled);
    // With Quiet on and Overwrite off the handler is connected but not called; existing files are
    // skipped and the result is still 0.
    QTest::newRow("quiet skips") << true << QList<A>{} << false << true << none << QByteArray("old a") << QByteArray("old b") << 0;
    QTest::newRow("overwrite without asking") << true << QList<A>{} << true << true << none << QByteArray("new a") << QByteArray("new b") << 0;
    // Nobody to ask: the existing files are kept, and that is no failure.
    QTest::newRow("no answerer keeps the files") << false << QList<A>{} << false << false << none << QByteArray("old a") << QByteArray("old b") << 0;
}

void TestUnzipEngine::overwrite_question()
{
    QFETCH(bool, answerer);
    QFETCH(QList<zipengine::OverwriteAnswer>, answers);
    QFETCH(bool, overwrite);
    QFETCH(bool, quiet);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("o.zip"));
    QCOMPARE(MakeArchive(archive, {{"a.txt", "new a", 0}, {"b.txt", "new b", 0}}), QString());
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(WriteFile(out + QStringLiteral("/a.txt"), "old a"));
    QVERIFY(WriteFile(out + QStringLiteral("/b.txt"), "old b"));
    UnzipEngine engine;
    QStringList questions;
    // Left unconnected for the row without an answerer, so that the engine's signal reaches
    // nobody.
    if (answerer)
        QObject::connect(&engine, &UnzipEngine::OverwriteQuestion, &engine,
                         [&](const QString &path, zipengine::OverwriteAnswer &answer) {
                             // The path is recorded before the answer is taken, so a question
                             // beyond the script is also seen by the comparison below.
                             questions << path;
                             // More questions than scripted answers end the action.
                             answer = answers.isEmpty() ? zipengine::OverwriteAnswer::Cancel : answers.takeFirst();
                         });
    Properties properties = ExtractProperties(archive, out);
    properties << qMakePair(UnzipEngine::Overwrite, QVariant(overwrite)) << qMakePair(UnzipEngine::Quiet, QVariant(quiet));
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), result);
    QStringList expected;
    // The engine asks with full paths whose links are resolved, so the short names of the row are
    // put behind the canonical path of the destination. That path is only available because the
    // folder exists.
    for (const QString &name : std::as_const(asked))
        expected << QFileInfo(out).canonicalFilePath() + u'/' + name;
    QCOMPARE(questions, expected);
    QCOMPARE(ReadFile(out + QStringLiteral("/a.txt")), first);
    QCOMPARE(ReadFile(out + QStringLiteral("/b.txt")), second);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "b.txt"}));  // no half files
}

// In folders that the extraction makes itself, names are not looked up on
// disk; a second entry of a name placed there, or a file entry named like a
// folder made there, still meets what is there.
void TestUnzipEngine::names_placed_in_new_folders_are_still_met()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("dup.zip"));
    // The order matters: the file d/a.txt and the folder d/sub are made first, and only then come
    // the second d/a.txt and a file entry called d/sub, which both find their place taken.
    QCOMPARE(MakeArchive(archive, {{"d/a.txt", "first", 0}, {"d/sub/x.txt", "x", 0}, {"d/a.txt", "second", 0}, {"d/sub", "file", 0}}),
             QString());
    const QString out = dir.filePath(QStringLiteral("new/out"));  // missing: every folder is made by the extraction
    UnzipEngine engine;
    QStringList questions, notices;
    QObject::connect(&engine, &UnzipEngine::OverwriteQuestion, &engine,
                     [&](const QString &path, zipengine::OverwriteAnswer &answer) {
                         questions << path;
                         answer = zipengine::OverwriteAnswer::No;
                     });
    // Drops the texts that begin with I, such as the "Inflating" progress lines, and keeps the
    // notices.
    QObject::connect(&engine, &UnzipEngine::ItemStatus, &engine, [&](const QString &text, int) {
        if (!text.startsWith(u'I'))
            notices << text;
    });
    Properties properties = ExtractProperties(archive, out);
    properties << qMakePair(UnzipEngine::Overwrite, QVariant(false)) << qMakePair(UnzipEngine::Quiet, QVariant(false));
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), int(UR::OutputFileError));
    // Just one question: the doubled file is asked about, while a folder in the place of a file is
    // refused without asking. The canonical path is taken after the run because the folder does
    // not exist before it.
    QCOMPARE(questions, QStringList{QFileInfo(out).canonicalFilePath() + QStringLiteral("/d/a.txt")});
    // The answer was No, so the first of the two entries stays.
    QCOMPARE(ReadFile(out + QStringLiteral("/d/a.txt")), QByteArray("first"));
    QVERIFY2(notices.contains(QStringLiteral("Cannot replace folder d/sub")), qPrintable(notices.join(u'|')));
    QVERIFY(QFileInfo(out + QStringLiteral("/d/sub")).isDir());
    QCOMPARE(ReadFile(out + QStringLiteral("/d/sub/x.txt")), QByteArray("x"));
}

// The same three entries are extracted twice into folders prepared alike: one file older than its
// entry, one newer, and one missing.
void TestUnzipEngine::freshen_and_newer_only()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("n.zip"));
    QCOMPARE(MakeArchive(archive, {{"old.txt", "from zip", 0}, {"newer.txt", "from zip", 0}, {"absent.txt", "from zip", 0}}), QString());
    // Writes both files anew for each destination and then sets back only old.txt; newer.txt keeps
    // the present time.
    auto prepare = [&](const QString &out) {
        QVERIFY(WriteFile(out + QStringLiteral("/old.txt"), "on disk"));
        QVERIFY(WriteFile(out + QStringLiteral("/newer.txt"), "on disk"));
        const QByteArray old = QFile::encodeName(out + QStringLiteral("/old.txt"));
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001: older than the entries
        // Sets access and modification time together. The path is absolute, so the folder argument
        // has no effect.
        utimensat(AT_FDCWD, old.constData(), times, 0);
    };
    UnzipEngine engine;
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    prepare(fresh);
    Properties properties = ExtractProperties(archive, fresh);
    properties << qMakePair(UnzipEngine::Freshen, QVariant(true)) << qMakePair(UnzipEngine::Overwrite, QVariant(true)) << qMakePair(UnzipEngine::Quiet, QVariant(true));
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), 0);
    // Freshen goes by presence: both existing files are replaced, even the newer one, and
    // absent.txt is not made.
    QCOMPARE(TreeContents(fresh), (QMap<QString, QByteArray>{{"old.txt", "from zip"}, {"newer.txt", "from zip"}}));

    const QString newer = dir.filePath(QStringLiteral("newer"));
    prepare(newer);
    properties = ExtractProperties(archive, newer);
    properties << qMakePair(UnzipEngine::NewerOnly, QVariant(true)) << qMakePair(UnzipEngine::Overwrite, QVariant(true)) << qMakePair(UnzipEngine::Quiet, QVariant(true));
    QCOMPARE(RunUnzip(engine, properties, UnzipEngine::Extract), 0);
    // NewerOnly goes by time: the older file is replaced, the newer one kept, and a missing file
    // is made since there is nothing to compare with.
    QCOMPARE(TreeContents(newer),
             (QMap<QString, QByteArray>{{"old.txt", "from zip"}, {"newer.txt", "on disk"}, {"absent.txt", "from zip"}}));
}

// The actions are given by number; by the row names 1 is a count, 8 an extraction or test, 2 a
// step, and 5 is not known to the engine.
void TestUnzipEngine::result_codes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing zip, count") << "missing" << 1 << int(UR::FileNotFound);
    QTest::newRow("not a zip, count") << "garbage" << 1 << int(UR::InvalidStructure);
    // The first 80 bytes still begin like a zip file but have lost the directory and the end
    // record, so this is told apart from a file that was no zip at all.
    QTest::newRow("truncated, count") << "truncated" << 1 << int(UR::UnexpectedEnd);
    QTest::newRow("truncated, test") << "truncated" << 8 << int(UR::UnexpectedEnd);
    QTest::newRow("nothing to extract") << "no-match" << 8 << int(UR::NothingToExtract);
    QTest::newRow("missing password") << "encrypted" << 8 << int(UR::BadPassword);
    QTest::newRow("destination is a file") << "dest-file" << 8 << int(UR::OutputFileError);
    QTest::newRow("unknown action") << "ok" << 5 << int(UR::SyntaxError);
    // This archive is a bare end record: the 4 bytes of its signature and 18 zero bytes, 22 in
    // all. It is valid and counts 0 entries, yet extracting from it is an error.
    QTest::newRow("empty archive counts 0") << "empty" << 1 << 0;
    QTest::newRow("empty archive, extract") << "empty" << 8 << int(UR::NothingToExtract);
    QTest::newRow("zip path is a folder") << "folder" << 1 << int(UR::OpenError);
    // The script changes the method field in both headers: it is at offset 8 of the local header
    // and at offset 10 of the central one. The field held 0 for stored, so setting its low byte
    // gives 97.
    QTest::newRow("unknown compression method") << "method" << 8 << int(UR::UnknownMethod);
    QTest::newRow("step to the first entry") << "ok" << 2 << 0;
}

// Starts from a good archive with two entries, except where the file should be missing, and then
// spoils the archive, the selection or the destination as the row says.
void TestUnzipEngine::result_codes()
{
    QFETCH(QString, situation);
    QFETCH(int, action);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("r.zip"));
    const QString out = dir.filePath(QStringLiteral("out"));
    Properties properties = ExtractProperties(archive, out);
    if (situation != QLatin1String("missing")) {
        QCOMPARE(MakeArchive(archive, {{"a.txt", QByteArray(5000, 'a'), 0}, {"b.txt", "b", 0}}), QString());
    }
    if (situation == QLatin1String("garbage"))
        QVERIFY(WriteFile(archive, "this is not a zip file at all, but long enough to look for an end record"));
    else if (situation == QLatin1String("truncated"))
        QVERIFY(WriteFile(archive, ReadFile(archive).left(80)));
    else if (situation == QLatin1String("no-match"))
        properties[1].second = QStringLiteral("*.none");
    else if (situation == QLatin1String("encrypted")) {
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("s.txt")), "secret"));
        ZipEngine zip;
        // The archive made above has to go first, or the encrypted entry would be added beside two
        // readable ones.
        QFile::remove(archive);
        QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("s.txt"))}, {ZipEngine::Encrypt, true}, {ZipEngine::Password, QStringLiteral("PW")}}, ZipEngine::Add), 0);
    } else if (situation == QLatin1String("dest-file"))
        QVERIFY(WriteFile(out, "a file where the folder should be"));
    else if (situation == QLatin1String("empty"))
        QVERIFY(WriteFile(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    else if (situation == QLatin1String("folder")) {
        // A folder cannot be made under a name that a file still has.
        QFile::remove(archive);
        QDir().mkpath(archive);
    } else if (situation == QLatin1String("method")) {
        // Method 97 in both headers of a stored entry.
        QCOMPARE(Python(QStringLiteral("import sys, zipfile\n"
                                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                       "z.writestr('m.txt', b'data')\n"
                                       "z.close()\n"
                                       "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                                       "d[8] = 97\n"
                                       "c = d.find(b'PK\\x01\\x02'); d[c + 10] = 97\n"
                                       "open(sys.argv[1], 'wb').write(d)\n"),
                        {archive})
                     .exitCode,
                 0);
    }
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, properties, action), expected);
    // Each code expected here must also have a text of its own; "< none >" is what the table gives
    // for a code it does not know.
    QVERIFY(zipengine::GetResultText(zipengine::ResultTable::Unzip, expected) != QLatin1String("< none >"));
}

void TestUnzipEngine::crc_failure_shown_only_at_the_end()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("crc.zip"));
    // Stored entries, so a changed byte inflates fine and only the CRC tells.
    QCOMPARE(Python(QStringLiteral("import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                   "z.writestr('bad.txt', b'B' * 3000)\n"
                                   "z.writestr('good.txt', b'G' * 100)\n"),
                    {archive})
                 .exitCode,
             0);
    const QByteArray data = ReadFile(archive);
    // The search finds the start of the 3000 letters and not the header, so byte 50 from there is
    // surely inside the data of bad.txt. Name, sizes and stored CRC stay as they were.
    QVERIFY(WriteFile(archive, FlipByteAt(data, data.indexOf(QByteArray(100, 'B')) + 50)));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::CrcFailure));
    // The notice names the entry, because the result code alone does not say which one failed.
    QVERIFY(log.itemTexts.contains(QStringLiteral("bad.txt: Failed CRC check")));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::CrcFailure));
    // The damaged entry leaves no file; the good one is extracted.
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"good.txt", QByteArray(100, 'G')}}));
}

namespace {

// Every folder and file below a folder, relative and sorted.
QStringList PathsBelow(const QString &folder)
{
    // Unlike TreeContents this also shows empty folders, which the next test is about.
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(folder).relativeFilePath(it.next());
    // The iterator gives no fixed order, so the list is sorted before it is compared.
    paths.sort();
    return paths;
}

} // namespace

// The folders made for entries that failed are removed again when they stay
// empty, the destination too when it was made; folders that were there, hold
// an extracted file, or are entries of the archive stay.
void TestUnzipEngine::failed_extraction_leaves_no_empty_folder_it_made()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("damaged.zip"));
    // Four cases in one archive: a good file, a folder entry, a bad file below a folder that will
    // exist beforehand, and a bad file below folders that have to be made.
    QCOMPARE(Python(QStringLiteral("import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                   "z.writestr('good/a.txt', b'G' * 100)\n"
                                   "z.writestr('keep/', b'')\n"
                                   "z.writestr('pre/x/b.txt', b'B' * 3000)\n"
                                   "z.writestr('bad/deep/c.txt', b'C' * 3000)\n"),
                    {archive})
                 .exitCode,
             0);
    // Two entries are damaged in turn. Flipping keeps the length, so the second search still finds
    // its data and the directory still fits.
    QByteArray data = ReadFile(archive);
    data = FlipByteAt(data, data.indexOf(QByteArray(100, 'B')) + 50);
    QVERIFY(WriteFile(archive, FlipByteAt(data, data.indexOf(QByteArray(100, 'C')) + 50)));
    UnzipEngine engine;

    const QString out = dir.filePath(QStringLiteral("out"));
    // Only pre exists before the run; pre/x is made for b.txt and has to go when that entry fails.
    QVERIFY(QDir().mkpath(out + QStringLiteral("/pre")));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::CrcFailure));
    // Neither bad nor pre/x is in the list, while keep stays although it is empty, since it is an
    // entry itself.
    QCOMPARE(PathsBelow(out), (QStringList{QStringLiteral("good"), QStringLiteral("good/a.txt"), QStringLiteral("keep"),
                                           QStringLiteral("pre")}));

    // Nothing extracted: the destination made for it goes as well.
    const QString fresh = dir.filePath(QStringLiteral("new/out"));
    Properties onlyBad = ExtractProperties(archive, fresh);
    // Selects only a damaged entry, so the run makes folders and then has nothing to put in them.
    onlyBad[1].second = QStringLiteral("bad/deep/c.txt");
    QCOMPARE(RunUnzip(engine, onlyBad, UnzipEngine::Extract), int(UR::CrcFailure));
    // Checks the parent called new and not just new/out: the whole chain made for this destination
    // is removed.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
    // A successful extraction keeps what it made.
    Properties onlyGood = ExtractProperties(archive, fresh);
    onlyGood[1].second = QStringLiteral("good/a.txt");
    // The same destination again, now with a good entry, shows that the earlier removal does not
    // stand in the way of a later run.
    QCOMPARE(RunUnzip(engine, onlyGood, UnzipEngine::Extract), 0);
    QCOMPARE(PathsBelow(fresh), (QStringList{QStringLiteral("good"), QStringLiteral("good/a.txt")}));
}

void TestUnzipEngine::damaged_seven_zip_aes_entry_fails()
{
    if (!HaveTool(QStringLiteral("7zz")))
        QSKIP("7-Zip (7zz) is needed for its AES archives");
    QTemporaryDir dir;
    // Noise does not shrink, so the data of a.bin takes up about the first 50,000 bytes of the
    // archive, and the byte changed at 25,000 lies well inside it.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/a.bin")), Noise(50000, 3)));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/b.txt")), "second entry"));
    const QString archive = dir.filePath(QStringLiteral("aes.zip"));
    QCOMPARE(Run(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"),
                                         QStringLiteral("-pPass1234"), archive, QStringLiteral("a.bin"), QStringLiteral("b.txt")},
                 dir.filePath(QStringLiteral("src")))
                 .exitCode,
             0);
    WriteFile(archive, FlipByteAt(ReadFile(archive), 25000));  // inside a.bin's data
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    Properties test = TestProperties(archive);
    test << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(QStringLiteral("Pass1234")));
    // The password is right here, so the failure must not be reported as a bad password.
    QCOMPARE(RunUnzip(engine, test, UnzipEngine::Extract), int(UR::CrcFailure));
    // The code and its text stay those of a CRC failure; the notice says what failed.
    QVERIFY2(log.itemTexts.contains(QStringLiteral("a.bin: Failed CRC check (authentication code does not match)")),
             qPrintable(log.itemTexts.join(u'|')));
    // The list holds the damaged entry and nothing else; b.txt, which comes after it, was read
    // without an error.
    QCOMPARE(engine.FailedEntries(), QStringList{QStringLiteral("a.bin: Failed CRC check (authentication code does not match)")});
    const QString out = dir.filePath(QStringLiteral("out"));
    Properties extract = ExtractProperties(archive, out);
    extract << qMakePair(UnzipEngine::Decrypt, QVariant(true)) << qMakePair(UnzipEngine::Password, QVariant(QStringLiteral("Pass1234")));
    QCOMPARE(RunUnzip(engine, extract, UnzipEngine::Extract), int(UR::CrcFailure));
    // The entry fails only when all of it has been read, yet no part of a.bin may be left behind.
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"b.txt", "second entry"}}));
}

void TestUnzipEngine::overlapping_entries_are_refused()
{
    QTemporaryDir dir;
    // The script doubles the directory, renames the copy to b.txt and writes the new count and
    // size into the end record. Both names have 5 letters, so the length fields still fit.
    const QString archive = dir.filePath(QStringLiteral("bomb.zip"));
    // Two central entries that point at the same local data.
    QCOMPARE(Python(QStringLiteral(
                        "import sys, zipfile, struct, io\n"
                        "b = io.BytesIO()\n"
                        "with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('a.txt', b'A' * 1000000)\n"
                        "d = b.getvalue()\n"
                        "e = d.rfind(b'PK\\x05\\x06')\n"
                        "size, off = struct.unpack('<II', d[e+12:e+20])\n"
                        "cd = d[off:off+size]\n"
                        "cd = cd + cd.replace(b'a.txt', b'b.txt')\n"
                        "open(sys.argv[1], 'wb').write(d[:off] + cd + d[e:e+8] + struct.pack('<HHII', 2, 2, len(cd), off) + d[e+20:])\n"),
                    {archive})
                 .exitCode,
             0);
    UnzipEngine engine;
    // A plain count already refuses the archive, so the check is made on the directory and does
    // not wait for data to be read.
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), int(UR::InvalidStructure));
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    // Not even a.txt is written, though it would be readable by itself.
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{}));
}

// Since the CRC is right for the full data, only a limit on the bytes coming out can stop this
// entry. An ordinary entry follows it, to show that the run goes on.
void TestUnzipEngine::entry_larger_than_declared_is_stopped()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("lie.zip"));
    // Declares 100 bytes, inflates to a million; the CRC is that of the million.
    QCOMPARE(Python(QStringLiteral(
                        "import sys, zlib, struct\n"
                        "data = b'B' * 1000000\n"
                        "c = zlib.compressobj(9, zlib.DEFLATED, -15); comp = c.compress(data) + c.flush()\n"
                        "crc = zlib.crc32(data); n = b'big.txt'\n"
                        "lh = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(comp), 100, len(n), 0) + n\n"
                        "ch = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(comp), 100, len(n), 0, 0, 0, 0, 0, 0) + n\n"
                        "body = lh + comp\n"
                        "good = b'fine'\n"
                        "lh2 = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x21, zlib.crc32(good), 4, 4, 6, 0) + b'ok.txt' + good\n"
                        "ch2 = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x21, zlib.crc32(good), 4, 4, 6, 0, 0, 0, 0, 0, len(body)) + b'ok.txt'\n"
                        "cd = ch + ch2\n"
                        "eo = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body) + len(lh2), 0)\n"
                        "open(sys.argv[1], 'wb').write(body + lh2 + cd + eo)\n"),
                    {archive})
                 .exitCode,
             0);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::InvalidStructure));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::InvalidStructure));
    // Nothing remains of big.txt, not even its first 100 bytes, and the entry after it is
    // complete.
    QCOMPARE(TreeContents(out), (QMap<QString, QByteArray>{{"ok.txt", "fine"}}));
}

// Needs an entry large enough to report its progress several times, so that the cancel comes in
// the middle of it.
void TestUnzipEngine::cancel_during_large_extract()
{
    QTemporaryDir dir;
    QByteArray big;
    const QByteArray block = Noise(4096, 9).toHex();
    // 4096 bytes of noise are 8192 characters in hex, so 6144 blocks make exactly 48 MB.
    while (big.size() < (48 << 20))
        big += block;
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("src/big.dat")), big));
    // Frees the 48 MB before the engines start; the content is not needed again.
    big.clear();
    const QString archive = dir.filePath(QStringLiteral("big.zip"));
    ZipEngine zip;
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("src/big.dat"))}, {ZipEngine::CompressionLevel, 1}}, ZipEngine::Add), 0);
    UnzipEngine engine;
    EventLog log;
    int seen = 0;
    // Asked at each progress event: it notes the percentage for this entry and asks for the cancel
    // from 10 percent on.
    log.cancelWhen = [&](const QString &text, int percent) {
        if (text.startsWith(QStringLiteral("Inflating big.dat")))
            seen = percent;
        return text.startsWith(QStringLiteral("Inflating big.dat")) && percent >= 10;
    };
    log.Attach(engine);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::Cancelled));
    // The cancel lands while the entry is still being inflated. How far the
    // worker got before the next event reached the window depends on how busy
    // the machine is, so the bound leaves room for a loaded machine.
    QVERIFY2(seen < 90, qPrintable(QString::number(seen)));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());  // no half file left
}

// The offsets in a zip directory count from the start of the file. With a stub in front they are
// too small by its length unless a tool corrects them, and both forms must be readable.
void TestUnzipEngine::self_extractor_stub_is_read_data()
{
    QTest::addColumn<bool>("adjusted");
    QTest::newRow("offsets not adjusted (plain copy)") << false;
    QTest::newRow("offsets adjusted (zip -A)") << true;
}

// Puts a stub before an ordinary archive and expects a count, a test and an extraction to work as
// if it were not there.
void TestUnzipEngine::self_extractor_stub_is_read()
{
    QFETCH(bool, adjusted);
    if (!HaveTool(QStringLiteral("zip")) || !HaveTool(QStringLiteral("unzip")))
        QSKIP("Info-ZIP zip and unzip are needed");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const auto files = MakeSampleTree(source);
    const QString plain = dir.filePath(QStringLiteral("plain.zip"));
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), plain, QStringLiteral(".")}, source).exitCode, 0);
    const QString sfx = dir.filePath(QStringLiteral("setup.zip"));
    // The stub is 23 characters of text and 6000 bytes of noise, so without adjusting each offset
    // is 6023 too small.
    QVERIFY(WriteFile(sfx, QByteArray("MZ self-extractor stub ") + Noise(6000, 4) + ReadFile(plain)));
    // zip -A rewrites the offsets in place, so the same file then has values that count the stub.
    if (adjusted)
        QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qA"), sfx}).exitCode, 0);
    // Info-ZIP reads both (it warns about the extra bytes before the archive).
    QVERIFY(Run(QStringLiteral("unzip"), {QStringLiteral("-t"), sfx}).output.contains("No errors detected"));
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, sfx}}, UnzipEngine::Count), 0);
    QCOMPARE(engine.Property(UnzipEngine::EntryCount).toInt(), int(files.size()) + 2);  // zip -r adds the two folders
    QCOMPARE(RunUnzip(engine, TestProperties(sfx), UnzipEngine::Extract), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(sfx, out), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), files);
}

// Extracts twice, first into an empty place and then over the files just made, because the two
// ways of writing could differ in the modes they leave.
void TestUnzipEngine::extracted_files_get_their_modes()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("modes.zip"));
    // Small files are made at once, large ones (past what is held in memory)
    // and replaced ones under a temporary name: all get the same modes.
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is not installed");
    const QByteArray large = Noise(600 << 10, 5);
    // Octal modes chosen to differ in write, group and execute bits; the read-only file must also
    // be replaced in the second run.
    const QMap<QString, int> expected{{"rw.txt", 0644},       {"group.sh", 0775},  {"private.txt", 0600},
                                      {"readonly.txt", 0444}, {"large.bin", 0775}, {"empty.txt", 0664}};
    const QString tree = dir.filePath(QStringLiteral("tree"));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = tree + u'/' + it.key();
        // The small files hold their own names, so mixed-up contents would be noticed.
        QVERIFY(WriteFile(path, it.key() == QLatin1String("large.bin") ? large
                                : it.key() == QLatin1String("empty.txt") ? QByteArray() : it.key().toUtf8()));
        // Set after writing, because a new file gets a mode cut down by the umask, while chmod
        // sets exactly what it is given.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(it.value())), 0);
    }
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), archive, QStringLiteral(".")}, tree).exitCode, 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    // Gives the mode bits found on disk for each expected name, without the file type, and -1 for
    // a missing file, so that one comparison of the maps covers everything.
    const auto modesFound = [&] {
        QMap<QString, int> found;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            struct stat st {};
            found[it.key()] = stat(QFile::encodeName(out + u'/' + it.key()).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        }
        return found;
    };
    UnzipEngine engine;
    Properties replace = ExtractProperties(archive, out);
    replace << qMakePair(int(UnzipEngine::Overwrite), QVariant(true));
    // Under this umask a new file of mode 0775 would end up as 0755 and 0664 as 0644. The expected
    // group write bits can thus only come from the engine setting the modes itself.
    const mode_t saved = umask(022);
    // Results are stored and compared only after the umask is back: a failing check returns at
    // once and would leave the changed umask to the tests that follow.
    const int first = RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract);
    const QMap<QString, int> made = modesFound();
    const int again = RunUnzip(engine, replace, UnzipEngine::Extract);  // every file replaced
    umask(saved);
    QCOMPARE(first, 0);
    QCOMPARE(made, expected);
    QCOMPARE(again, 0);
    QCOMPARE(modesFound(), expected);
    QCOMPARE(ReadFile(out + QStringLiteral("/large.bin")), large);
    // The count includes hidden files, so a temporary file left beside the replaced ones would
    // make it too high.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), expected.size());  // no temporary file left
}

void TestUnzipEngine::small_entries_read_in_blocks_come_out_whole()
{
    // Entries of up to 64 KB are read from blocks of 256 KB that hold the
    // entries after them: sizes around both limits, stored and deflated,
    // must come out as Python reads them, and a test must pass.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("blocks.zip"));
    // The seed makes the same archive on each run. Every third entry is text and the rest noise,
    // and stored and deflated alternate, so all four pairs occur. Text is rounded down to whole
    // words of 5 bytes: the first entry, of size 1, becomes empty, and 65537 becomes 65535.
    const RunResult made = Python(QStringLiteral("import sys, zipfile, random\n"
                                                 "r = random.Random(5)\n"
                                                 "sizes = [1, 65535, 65536, 65537, 262143, 262144] + [r.randint(0, 70000) for _ in range(150)]\n"
                                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                 "    for i, n in enumerate(sizes):\n"
                                                 "        data = bytes(r.getrandbits(8) for _ in range(n)) if i % 3 else b'text ' * (n // 5)\n"
                                                 "        z.writestr('e%03d.bin' % i, data, zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED)\n"),
                                  {archive});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    // Python's reading is the reference, so the sizes and bytes need not be worked out a second
    // time here.
    const QMap<QString, QByteArray> expected = PythonRead(archive);
    // 6 fixed sizes and 150 random ones; this makes sure that no entry was lost before the engine
    // is judged.
    QCOMPARE(expected.size(), 156);
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), expected);
}

// Thousands of tiny deflated entries (each inflated whole from the block
// that holds it), a few of them damaged in each way a small entry can be:
// every damaged one is named with its reason, in entry order, by a test and
// by an extraction, and every other entry is read.
void TestUnzipEngine::damaged_tiny_entries_among_many_are_each_named()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("tiny.zip"));
    // Writes the headers by hand because zipfile would not produce wrong ones. Each folder takes
    // 500 entries, so number 2300 is in d4. The offset in the directory is the length of the body
    // before the entry is added, which is why the directory line comes first.
    const RunResult made = Python(QStringLiteral(R"(import sys, zlib, struct
def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
body, cd, n = b'', b'', 3000
for i in range(n):
    name = b'd%d/e%04d.txt' % (i // 500, i)
    data = b'tiny entry %d\n' % i
    comp, size, crc = deflate(data), len(data), zlib.crc32(data)
    if i == 100: crc ^= 1                      # CRC that does not match
    if i == 1200: size -= 1                    # inflates past its declared size
    if i == 1700: size += 1                    # inflates to less than declared
    if i == 2300: comp = comp[:-3]             # stream cut before its end
    if i == 2900: comp = b'\xff' * len(comp)   # no deflate data at all
    if i == 2950: size = 0                     # declared empty, holds data
    cd += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc, len(comp), size, len(name), 0, 0, 0, 0, 0, len(body)) + name
    body += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(comp), size, len(name), 0) + name + comp
eo = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, n, n, len(cd), len(body), 0)
open(sys.argv[1], 'wb').write(body + cd + eo)
)"),
                                  {archive});
    QVERIFY2(made.exitCode == 0, made.output.constData());
    // Only entry 100 has sound data and a wrong CRC. In the other five the stream and the declared
    // size do not agree, which is an error of structure.
    const QStringList damaged = {
        QStringLiteral("d0/e0100.txt: Failed CRC check"),
        QStringLiteral("d2/e1200.txt: Zip file structure invalid"),
        QStringLiteral("d3/e1700.txt: Zip file structure invalid"),
        QStringLiteral("d4/e2300.txt: Zip file structure invalid"),
        QStringLiteral("d5/e2900.txt: Zip file structure invalid"),
        QStringLiteral("d5/e2950.txt: Zip file structure invalid"),
    };
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    // The code of the whole run is that of entry 100, the first to fail, although the later
    // failures are of the other kind.
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), int(UR::CrcFailure));
    // Compares the full list, so an entry missing from it, one too many or a wrong order would all
    // fail.
    QCOMPARE(engine.FailedEntries(), damaged);
    for (const QString &named : damaged)
        QVERIFY2(log.itemTexts.contains(named), qPrintable(named));
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), int(UR::CrcFailure));
    // The same six again and not twelve: the list starts anew with each run.
    QCOMPARE(engine.FailedEntries(), damaged);
    const QMap<QString, QByteArray> files = TreeContents(out);
    // 3000 entries less 6 damaged leave 2994 files; the first and the last are then read to see
    // that neighbours were not mixed up.
    QCOMPARE(files.size(), 3000 - damaged.size());
    QCOMPARE(files.value(QStringLiteral("d0/e0000.txt")), QByteArray("tiny entry 0\n"));
    QCOMPARE(files.value(QStringLiteral("d5/e2999.txt")), QByteArray("tiny entry 2999\n"));
    QVERIFY(!files.contains(QStringLiteral("d2/e1200.txt")));
}

// Runs in an empty current folder, so that a file written under its bare entry name would land
// there and be seen.
void TestUnzipEngine::test_writes_nothing()
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("t.zip"));
    QCOMPARE(MakeArchive(archive, {{"a.txt", "a", 0}, {"sub/b.txt", "b", 0}}), QString());
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work);
    UnzipEngine engine;
    const int result = RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract);
    // The old folder is set back before the first check, as a failed check returns at once and the
    // temporary folder could then vanish under the process.
    QDir::setCurrent(previous);
    QCOMPARE(result, 0);
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // Looks beside the archive too: only the two items made by the test may be there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"t.zip", "work"}));
}

// Fields filled with ones in the end record say that the value is in the ZIP64 record. Some
// writers put the plain value there all the same, and a reader must accept both.
void TestUnzipEngine::zip64_end_records_data()
{
    QTest::addColumn<bool>("plainValues");
    QTest::newRow("end record values all ones (zip -fz)") << false;
    QTest::newRow("end record values plain, as libzip writes") << true;
}

// Uses a small tree with forced ZIP64 records, so no huge file is needed, and ends by letting the
// zip engine change the archive.
void TestUnzipEngine::zip64_end_records()
{
    QFETCH(bool, plainValues);
    if (!HaveTool(QStringLiteral("zip")))
        QSKIP("Info-ZIP zip is needed for a ZIP64 archive");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const auto files = MakeSampleTree(source);
    const QString archive = dir.filePath(QStringLiteral("z64.zip"));
    QCOMPARE(Run(QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("-fz"), archive, QStringLiteral(".")}, source).exitCode, 0);
    // The script finds both end records from the back, takes the 8-byte directory offset at
    // position 48 of the ZIP64 one, and writes it as 4 bytes at position 16 of the ordinary one.
    // The archive is small, so the value fits.
    if (plainValues) {
        // Put the real directory offset into the end record too.
        QCOMPARE(Python(QStringLiteral("import sys, struct\n"
                                       "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                                       "e = d.rfind(b'PK\\x05\\x06'); z = d.rfind(b'PK\\x06\\x06')\n"
                                       "off, = struct.unpack('<Q', d[z+48:z+56])\n"
                                       "d[e+16:e+20] = struct.pack('<I', off)\n"
                                       "open(sys.argv[1], 'wb').write(d)\n"),
                        {archive})
                     .exitCode,
                 0);
    }
    UnzipEngine engine;
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, archive}}, UnzipEngine::Count), 0);
    QCOMPARE(RunUnzip(engine, TestProperties(archive), UnzipEngine::Extract), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    QCOMPARE(RunUnzip(engine, ExtractProperties(archive, out), UnzipEngine::Extract), 0);
    QCOMPARE(TreeContents(out), files);
    // The zip engine updates it as well.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("new.txt")), "new"));
    ZipEngine zip;
    // The update has to read the ZIP64 records and write an archive that stays consistent, which
    // the following test by Info-ZIP confirms.
    QCOMPARE(RunZip(zip, {{ZipEngine::ZipFile, archive}, {ZipEngine::ItemList, dir.filePath(QStringLiteral("new.txt"))}}, ZipEngine::Update), 0);
    QCOMPARE(Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
}

// Like the other engine tests this needs only a QCoreApplication, and the .moc file has to be
// included after the class.
QTEST_GUILESS_MAIN(TestUnzipEngine)
#include "test_zipengine_unzip.moc"
