// The check before writing: over the plan of a zip or an extraction, the
// problems are asked about once; Skip leaves the items out and names them,
// Rename writes them under safe names, Cancel writes nothing, and a plan
// without problems asks nothing. The target's file system is described
// through the test seam (a vfat stick, a nearly full disk); one case uses a
// real small tmpfs where the test runs in a mount namespace that has one.
#include "EngineRunner.h"
#include "ZipTestSupport.h"

#include "zipengine/ResultCodes.h"
#include "zipengine/TargetNames.h"
#include "Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ziptest;
using zipengine::PlanCourse;
using zipengine::PlanProblem;
using zipengine::TargetFileSystem;
using zipengine::UnzipEngine;
using zipengine::ZipEngine;
namespace ZR = zipengine::ZipResult;
namespace UR = zipengine::UnzipResult;

namespace {

// Folders below `stick` are a vfat stick with `freeBytes` free; the rest as statfs says.
struct VfatStick {
    // Installs a describer for the whole process, so one stick should be alive at a time. The
    // default of 1 << 40 bytes is large enough that no test using it gets a free-space problem;
    // the tests about space pass 300 or 10 instead. Both arguments are captured by value because
    // the describer outlives this constructor call.
    explicit VfatStick(const QString &stick, qint64 freeBytes = 1LL << 40)
    {
        zipengine::SetTargetDescriber([stick, freeBytes](const QString &folder) {
            // The engines may pass a relative path or one with redundant parts; absolutePath gives
            // an absolute path without "." or "..", which can be compared with the stick's path as
            // text.
            const QString real = QDir(folder).absolutePath();
            TargetFileSystem fs;
            // Folders outside the stick keep the struct's default values apart from the device
            // number. The numbers 1 and 2 make the two places count as different file systems.
            fs.device = 1;
            // The added slash keeps a sibling out: with the stick at /tmp/stick, /tmp/stick/a
            // matches and /tmp/stick2 does not.
            if (real == stick || real.startsWith(stick + u'/')) {
                fs.dosNames = fs.caseInsensitive = true;
                fs.freeBytes = freeBytes;
                fs.device = 2;
            }
            return fs;
        });
    }
    // An empty describer takes the seam out again, also when a failed check returns early from the
    // test, so the next test does not inherit this stick.
    ~VfatStick() { zipengine::SetTargetDescriber({}); }
};

// Answers the question with `course`, keeping what was asked.
struct Answer {
    // A test that sets no course answers Skip. Tests that expect no question often set Cancel, so
    // that an unexpected question also changes the result code.
    PlanCourse course = PlanCourse::Skip;
    int asked = 0;
    QStringList texts;
    QList<int> kinds;
    // Works for both engines, since each has a PlanQuestion signal with the same arguments. The
    // lambda writes into this object, so it must stay alive and in place while the engine runs.
    // The engine is also the context object, so the connection ends with it.
    template <typename Engine>
    void Attach(Engine &engine)
    {
        QObject::connect(&engine, &Engine::PlanQuestion, &engine,
                         [this](const QList<PlanProblem> &problems, PlanCourse &answer) {
                             // Counts questions, not problems: one question that carries four
                             // problems gives asked 1 and four texts.
                             ++asked;
                             for (const PlanProblem &p : problems) {
                                 texts << p.text;
                                 kinds << p.kind;
                             }
                             // The choice goes back through the signal's reference argument, so
                             // this has to run directly, before the engine's emit returns.
                             answer = course;
                         });
    }
};

// src/ holds a name vfat refuses, two names that differ only in case, a
// sound file and a kept link that leads out of the tree.
void MakeZipFixture(const QString &src)
{
    // Five items, of which ok.txt alone has no problem on a vfat target. The tests below count on
    // these names and contents: the twins hold different text so that a mix-up of their data
    // shows.
    WriteFile(src + "/a:b.txt", "colon");
    WriteFile(src + "/READ.ME", "upper");
    WriteFile(src + "/Read.me", "mixed");
    WriteFile(src + "/ok.txt", "ok");
    // An absolute target lies outside the zipped folder wherever the temporary folder is. The link
    // can be made whether or not its target exists.
    QVERIFY(QFile::link("/etc/hostname", src + "/out"));
}

Properties ZipProperties(const QString &zip, const QString &src)
{
    // StoreLinks is on so that the link is kept as a link and can be judged by where it points.
    // CheckFirst has to stay the last pair, because check_off_asks_nothing drops it with
    // removeLast.
    return {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, src}, {ZipEngine::StoreLinks, true},
            {ZipEngine::CheckFirst, true}};
}

// Used where the walk of the folder, not the test, decides the order of the problems.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each test makes its own temporary folder and engines, so they do not depend on their order. What
// they share is the target describer, which VfatStick sets and clears.
class TestPreflight : public QObject {
    Q_OBJECT

private slots:
    void zip_plan_lists_every_problem();
    void zip_skip_leaves_the_items_out_and_names_them();
    void zip_rename_stores_safe_names();
    void zip_cancel_keeps_the_old_archive_byte_for_byte();
    void sound_plan_asks_nothing();
    void sound_update_replaces_only_the_newer_files();
    void check_off_asks_nothing();
    void add_over_a_newer_entry_is_listed();
    void spanned_write_checks_the_medium();
    void unreadable_file_is_listed_and_left_out();
    void extraction_lists_every_problem();
    // QTest pairs this slot with the one of the same name without _data and runs that one once for
    // each row.
    void extraction_skip_rename_cancel_data();
    void extraction_skip_rename_cancel();
    void real_small_tmpfs_is_too_small();
};

void TestPreflight::zip_plan_lists_every_problem()
{
    QTemporaryDir dir;
    MakeZipFixture(dir.filePath("src"));
    // The stick covers the whole temporary folder, sources included, and 300 bytes are too few for
    // the archive of five items, so the space problem joins the name and link problems.
    const VfatStick stick(dir.path(), 300);
    ZipEngine engine;
    Answer answer;
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    QCOMPARE(RunZip(engine, ZipProperties(dir.filePath("stick.zip"), dir.filePath("src")), ZipEngine::Add),
             int(ZR::Cancelled));
    QCOMPARE(answer.asked, 1);
    // One line for the space, one for the colon, one for the link and one for the case twins: a
    // pair of clashing names is a single problem, reported on the later name.
    QCOMPARE(answer.texts.size(), 4);
    QVERIFY2(answer.texts[0].startsWith("Not enough free space on " + dir.path() + ": stick.zip needs up to "),
             qPrintable(answer.texts[0]));
    QVERIFY(answer.texts[0].endsWith(", 300 bytes are free"));
    // The space line comes first and is checked above, as the size it needs is not fixed here. The
    // other three are sorted on both sides, so their order in the question does not matter.
    QCOMPARE(Sorted(answer.texts.mid(1)),
             Sorted({"a:b.txt: a character the target cannot hold (: * ? \" < > | \\)",
                     "out: link points outside the zipped folder (/etc/hostname), not restored by a safe unzip",
                     // The walk's order decides which of the two comes first.
                     answer.texts.join('\n').contains("Read.me: same name as READ.ME")
                         ? "Read.me: same name as READ.ME on a target that ignores case"
                         : "READ.ME: same name as Read.me on a target that ignores case"}));
    QVERIFY(!QFileInfo::exists(dir.filePath("stick.zip")));
    // Cancel must also leave no working file behind, so the folder is searched for names starting
    // with _z, hidden ones included.
    QVERIFY(QDir(dir.path()).entryList({"_z*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestPreflight::zip_skip_leaves_the_items_out_and_names_them()
{
    QTemporaryDir dir;
    MakeZipFixture(dir.filePath("src"));
    const VfatStick stick(dir.path());
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    Answer answer;
    answer.Attach(engine);
    const QString zip = dir.filePath("stick.zip");
    // Not "no errors": files the user chose did not reach the zip file.
    QCOMPARE(RunZip(engine, ZipProperties(zip, dir.filePath("src")), ZipEngine::Add), int(ZR::CouldNotComplete));
    QCOMPARE(answer.asked, 1);
    const QStringList names = PythonNames(zip);
    // Of five items the colon name, the link and the later twin are left out, which leaves ok.txt
    // and the twin met first.
    QCOMPARE(names.size(), 2);
    QVERIFY(names.contains("ok.txt"));
    // On two bools != means exactly one of them: losing both twins or keeping both fails here.
    QVERIFY(names.contains("Read.me") != names.contains("READ.ME"));
    // The files kept hold their own data: leaving items out must not shift
    // the data deflated ahead onto other entries.
    const QMap<QString, QByteArray> read = PythonRead(zip);
    QCOMPARE(read.value("ok.txt"), QByteArray("ok"));
    // The data must belong to the twin that was kept: "mixed" for Read.me, "upper" for READ.ME. A
    // swap between the two would pass a check of the names alone.
    QCOMPARE(read.contains("Read.me") ? read.value("Read.me") : read.value("READ.ME"),
             QByteArray(read.contains("Read.me") ? "mixed" : "upper"));
    const QString colon = "Skipped " + dir.filePath("src/a:b.txt") + ": left out by the check before writing";
    QVERIFY(log.itemTexts.contains(colon));
    QVERIFY(log.itemTexts.contains("Skipped " + dir.filePath("src/out") + ": left out by the check before writing"));
    // Compared up to the source folder, so the check holds whichever of the left-out items the
    // engine names first.
    QVERIFY(engine.FailedInput().startsWith("Skipped " + dir.filePath("src/")));
    QCOMPARE(zipengine::GetResultText(zipengine::ResultTable::Zip, ZR::CouldNotComplete), QString("Could not complete operation"));
}

void TestPreflight::zip_rename_stores_safe_names()
{
    QTemporaryDir dir;
    MakeZipFixture(dir.filePath("src"));
    // Without the link, each remaining problem can be solved by a new name, so nothing is left out
    // and the run can end with Ok.
    QVERIFY(QFile::remove(dir.filePath("src/out")));
    const VfatStick stick(dir.path());
    ZipEngine engine;
    EventLog log;
    log.Attach(engine);
    Answer answer;
    answer.course = PlanCourse::Rename;
    answer.Attach(engine);
    const QString zip = dir.filePath("stick.zip");
    QCOMPARE(RunZip(engine, ZipProperties(zip, dir.filePath("src")), ZipEngine::Add), int(ZR::Ok));
    const QMap<QString, QByteArray> read = PythonRead(zip);
    QCOMPARE(read.value("a_b.txt"), QByteArray("colon"));
    QCOMPARE(read.value("ok.txt"), QByteArray("ok"));
    // All four files arrive: the renamed colon file, ok.txt and both twins, none of them
    // overwriting another.
    QCOMPARE(read.size(), 4);
    // One of the two case twins keeps its name, the other gets " (2)".
    const bool upperFirst = read.contains("READ.ME");
    // The number goes before the extension. If READ.ME was met first it keeps its name and Read.me
    // is stored as "Read (2).me" holding "mixed"; otherwise READ.ME becomes "READ (2).ME" holding
    // "upper".
    QCOMPARE(read.value(upperFirst ? "Read (2).me" : "READ (2).ME"), QByteArray(upperFirst ? "mixed" : "upper"));
    QVERIFY(log.itemTexts.contains("Renamed a:b.txt as a_b.txt"));
    QCOMPARE(Run("unzip", {"-tq", zip}).exitCode, 0);
}

void TestPreflight::zip_cancel_keeps_the_old_archive_byte_for_byte()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("stick.zip");
    WriteFile(dir.filePath("first/one.txt"), "one");
    ZipEngine engine;
    // The first archive is written without the check and before the stick exists, so there is a
    // valid file whose bytes can be compared after the cancelled update.
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("first")}}, ZipEngine::Add),
             int(ZR::Ok));
    const QByteArray before = ReadFile(zip);
    MakeZipFixture(dir.filePath("src"));
    const VfatStick stick(dir.path());
    Answer answer;
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    QCOMPARE(RunZip(engine, ZipProperties(zip, dir.filePath("src")), ZipEngine::Update), int(ZR::Cancelled));
    // Shows that the run was cancelled through the question, not before it was reached.
    QCOMPARE(answer.asked, 1);
    QCOMPARE(ReadFile(zip), before);
    QVERIFY(QDir(dir.path()).entryList({"_z*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// With the check on and nothing found, the update stages what the check
// looked at: each newer file replaces its own entry, the others stay.
void TestPreflight::sound_update_replaces_only_the_newer_files()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("kept.zip");
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        WriteFile(dir.filePath(QString("src/") + name), QByteArray("old ") + name);
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/*.*")}}, ZipEngine::Add),
             int(ZR::Ok));
    // An hour ahead is well past the two-second steps of DOS times in a zip file, so the changed
    // files count as newer even though the test runs within moments.
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    for (const char *name : {"b.txt", "d.txt", "e.txt"}) {
        WriteFile(dir.filePath(QString("src/") + name), QByteArray("new ") + name);
        QFile file(dir.filePath(QString("src/") + name));
        // The time is set after the content is written, since writing would set it back to now.
        // setFileTime needs the file to be open.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(later, QFileDevice::FileModificationTime));
    }
    Answer answer;
    // Cancel serves as a trap: any question would end the run as Cancelled instead of Ok and leave
    // the archive unchanged.
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/*.*")},
                             {ZipEngine::CheckFirst, true}},
                    ZipEngine::Update),
             int(ZR::Ok));
    QCOMPARE(answer.asked, 0);
    // -Z1 prints one name per line in archive order: b.txt and d.txt keep their places when
    // replaced, and the new e.txt comes last. A second entry of the same name would show as an
    // extra line.
    QCOMPARE(Run("unzip", {"-Z1", zip}).output, QByteArray("a.txt\nb.txt\nc.txt\nd.txt\ne.txt\n"));
    // -p prints an entry's bare data. The files on disk hold "old" for a and c and "new" for b, d
    // and e, so an entry that got another file's data fails here.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        QCOMPARE(Run("unzip", {"-p", zip, name}).output, ReadFile(dir.filePath(QString("src/") + name)));
    QCOMPARE(Run("unzip", {"-tqq", zip}).exitCode, 0);
}

void TestPreflight::sound_plan_asks_nothing()
{
    QTemporaryDir dir;
    MakeSampleTree(dir.filePath("src"));
    ZipEngine engine;
    Answer answer;
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    const QString zip = dir.filePath("plain.zip");
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/*.*")},
                             {ZipEngine::SubFolders, true}, {ZipEngine::StripFolders, false},
                             {ZipEngine::NameOptions, ZipEngine::RelativeNames}, {ZipEngine::CheckFirst, true}},
                    ZipEngine::Add),
             int(ZR::Ok));
    QCOMPARE(answer.asked, 0);
    UnzipEngine unzip;
    // The same Answer now listens to the second engine as well. Its count runs on, so the 0
    // checked below covers both the zip and the extraction.
    answer.Attach(unzip);
    QCOMPARE(RunUnzip(unzip, {{UnzipEngine::ZipFile, zip}, {UnzipEngine::Destination, dir.filePath("out")},
                              {UnzipEngine::DropFolders, false}, {UnzipEngine::DropFoldersToo, false},
                              {UnzipEngine::CheckFirst, true}},
                      UnzipEngine::Extract),
             int(UR::Ok));
    QCOMPARE(answer.asked, 0);
    QCOMPARE(TreeContents(dir.filePath("out")), TreeContents(dir.filePath("src")));
}

// Property 43 off (its reset value): the same plan is written as before, unasked.
void TestPreflight::check_off_asks_nothing()
{
    QTemporaryDir dir;
    MakeZipFixture(dir.filePath("src"));
    const VfatStick stick(dir.path());
    ZipEngine engine;
    Answer answer;
    answer.Attach(engine);
    Properties properties = ZipProperties(dir.filePath("stick.zip"), dir.filePath("src"));
    // Drops the CheckFirst pair, which ZipProperties puts last. The stick stays in place, so the
    // same problems exist and are not looked for.
    properties.removeLast();
    QCOMPARE(RunZip(engine, properties, ZipEngine::Add), int(ZR::Ok));
    QCOMPARE(answer.asked, 0);
    // All five items are stored, the colon name, both twins and the link included. Answer would
    // have chosen Skip, so a question asked after all would leave fewer names.
    QCOMPARE(PythonNames(dir.filePath("stick.zip")).size(), 5);
}

void TestPreflight::add_over_a_newer_entry_is_listed()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("b.zip");
    WriteFile(dir.filePath("src/note.txt"), "new in the zip");
    ZipEngine engine;
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/note.txt")}}, ZipEngine::Add),
             int(ZR::Ok));
    // The file on disk goes back a day: adding it would replace the newer entry.
    WriteFile(dir.filePath("src/note.txt"), "old on disk");
    // 86400 seconds are one day. The time has to be set after WriteFile, which gives the file the
    // current time, newer than or equal to that of the entry.
    const struct utimbuf dayAgo{time(nullptr) - 86400, time(nullptr) - 86400};
    QCOMPARE(utime(QFile::encodeName(dir.filePath("src/note.txt")).constData(), &dayAgo), 0);
    Answer answer;
    // Rename is the course that shows both versions afterwards: the entry keeps its name and data,
    // and the file from disk is added beside it with " (2)" before the extension.
    answer.course = PlanCourse::Rename;
    answer.Attach(engine);
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src/note.txt")},
                             {ZipEngine::CheckFirst, true}},
                    ZipEngine::Add),
             int(ZR::Ok));
    QCOMPARE(answer.texts, QStringList{"note.txt: replaces a newer entry of the zip file"});
    const QMap<QString, QByteArray> read = PythonRead(zip);
    QCOMPARE(read.value("note.txt"), QByteArray("new in the zip"));
    QCOMPARE(read.value("note (2).txt"), QByteArray("old on disk"));
}

// A spanned set is built in a work folder elsewhere: the names are checked
// for the medium it goes to. Cancel writes no part; Rename stores the safe name.
void TestPreflight::spanned_write_checks_the_medium()
{
    QTemporaryDir dir;
    const QString medium = dir.filePath("stick");
    QVERIFY(QDir().mkpath(medium));
    // More than one 64 KiB part can hold: 100000 bytes of data that hardly shrinks against 65536
    // for each part gives two files, the .z01 and the .zip.
    WriteFile(dir.filePath("src/a:b.txt"), Noise(100000, 3));
    WriteFile(dir.filePath("src/ok.txt"), "ok");
    // Only the medium is a stick; the sources and the rest of the temporary folder are not. The
    // colon problem can therefore come up only if the check looks at the medium. The description
    // stays in force for both rounds.
    const VfatStick stick(medium);
    // Cancel goes first, because it checks that the medium is empty. After the Rename round the
    // two parts are on it.
    for (const PlanCourse course : {PlanCourse::Cancel, PlanCourse::Rename}) {
        ZipEngine engine;
        engine.SetSpanMedium({medium, 64 * 1024});
        Answer answer;
        answer.course = course;
        answer.Attach(engine);
        const int result = RunZip(engine, {{ZipEngine::ZipFile, medium + "/Backup.zip"}, {ZipEngine::ItemList, dir.filePath("src")},
                                           {ZipEngine::Spanning, int(ZipEngine::SpanOn)}, {ZipEngine::CheckFirst, true}},
                                  ZipEngine::Add);
        QCOMPARE(answer.texts, QStringList{"a:b.txt: a character the target cannot hold (: * ? \" < > | \\)"});
        if (course == PlanCourse::Cancel) {
            QCOMPARE(result, int(ZR::Cancelled));
            QCOMPARE(QDir(medium).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else {
            QCOMPARE(result, int(ZR::Ok));
            QCOMPARE(QDir(medium).entryList({"Backup.*"}, QDir::Files, QDir::Name), (QStringList{"Backup.z01", "Backup.zip"}));
            // Info-ZIP lists a split set's names from its last part.
            const RunResult listed = Run("unzip", {"-Z1", medium + "/Backup.zip"});
            // The output ends in a newline, which would give an empty last string; SkipEmptyParts
            // drops it.
            QCOMPARE(QString::fromUtf8(listed.output).split(u'\n', Qt::SkipEmptyParts), (QStringList{"a_b.txt", "ok.txt"}));
        }
    }
}

// Without the check an unreadable file stops the action (18); with it, the
// file is listed and Skip leaves it out, named. Run as nobody where the
// suite runs as root.
void TestPreflight::unreadable_file_is_listed_and_left_out()
{
    QTemporaryDir dir;
    // A QTemporaryDir can be entered by its owner alone, so the folder and the source below it are
    // opened for the other user who runs the zip.
    QVERIFY(testsupport::OpenToEveryone(dir.path()));
    const QString source = dir.filePath("src"), out = dir.filePath("out");
    QVERIFY(WriteFile(source + "/a.txt", "a"));
    QVERIFY(WriteFile(source + "/locked.txt", "secret"));
    QVERIFY(testsupport::OpenToEveryone(source));
    // Mode 0000 stops an ordinary user, but root reads the file all the same, which is why the zip
    // below runs without root's rights.
    QVERIFY(chmod(QFile::encodeName(source + "/locked.txt").constData(), 0000) == 0);
    QVERIFY(QDir().mkpath(out));
    // The archive and its working files are created by the unprivileged user, who needs write
    // permission here.
    QVERIFY(chmod(QFile::encodeName(out).constData(), 0777) == 0);
    QByteArray results;
    QString why;
    // The callback makes no checks itself. It returns what it saw as bytes, and the comparisons
    // are made on them afterwards.
    const bool ran = testsupport::RunUnprivileged(
        [&] {
            ZipEngine engine;
            EventLog log;
            log.Attach(engine);
            Answer answer;
            answer.Attach(engine);
            const int code = RunZip(engine, {{ZipEngine::ZipFile, out + "/r.zip"}, {ZipEngine::ItemList, source},
                                             {ZipEngine::CheckFirst, true}},
                                    ZipEngine::Add);
            // One item per line in a fixed order: the result code, FailedInput, the texts of the
            // question, then the log lines with "Skipped". The comparison below relies on this
            // order.
            return (QStringList{QString::number(code), engine.FailedInput()} + answer.texts
                    + log.itemTexts.filter("Skipped"))
                .join(u'\n')
                .toUtf8();
        },
        &results, &why);
    // Where the rights cannot be dropped the test is skipped with the reason, as running it as
    // root would find the file readable.
    if (!ran)
        QSKIP(qPrintable(why));
    const QString skipped = "Skipped " + source + "/locked.txt: left out by the check before writing";
    // The skipped text is expected twice, around the problem's own text: first from FailedInput,
    // then from the log. The code is CouldNotComplete because a chosen file is missing from the
    // archive.
    QCOMPARE(QString::fromUtf8(results).split(u'\n'),
             (QStringList{QString::number(int(ZR::CouldNotComplete)), skipped, source + "/locked.txt: cannot be read",
                          skipped}));
    QCOMPARE(PythonNames(out + "/r.zip"), QStringList{"a.txt"});
}

namespace {

// An archive with a name vfat refuses, two case twins in a folder and two
// whose names are not ASCII, a link that climbs out, and a file the
// destination holds newer already.
QString MakeExtractFixture(const QTemporaryDir &dir)
{
    const QString zip = dir.filePath("in.zip");
    // Entries two days old make the keep.txt written to disk a moment later the newer one.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    // The third value is the Unix mode. 0120777 marks a symbolic link, whose data is its target:
    // from out/x, ../../etc/hostname climbs past out and so leaves the destination. The last two
    // names differ only in the case of a letter outside ASCII, so comparing ASCII letters alone
    // would miss them.
    const QString made = MakeArchive(zip, {{"a|b.txt", "colon", 0}, {"x/Read.me", "mixed", 0}, {"x/READ.ME", "upper", 0},
                                           {"x/up", "../../etc/hostname", 0120777}, {"keep.txt", "from the zip", 0},
                                           {"plain.txt", "plain", 0}, {"\u00c4pfel.txt", "apple", 0},
                                           {"\u00e4pfel.txt", "apple 2", 0}},
                                     old);
    // An empty string means success; otherwise the text says what went wrong, and the callers'
    // QCOMPARE with QString() prints it.
    if (!made.isEmpty())
        return made;
    WriteFile(dir.filePath("out/keep.txt"), "newer on disk");
    return {};
}

} // namespace

void TestPreflight::extraction_lists_every_problem()
{
    QTemporaryDir dir;
    QCOMPARE(MakeExtractFixture(dir), QString());
    // The stick is the destination folder alone; in.zip lies beside it. Ten bytes are fewer than
    // the entries need.
    const VfatStick stick(dir.filePath("out"), 10);
    UnzipEngine engine;
    Answer answer;
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, dir.filePath("in.zip")}, {UnzipEngine::Destination, dir.filePath("out")},
                               {UnzipEngine::DropFolders, false}, {UnzipEngine::DropFoldersToo, false},
                               {UnzipEngine::Overwrite, true}, {UnzipEngine::CheckFirst, true}},
                      UnzipEngine::Extract),
             int(UR::Cancelled));
    QCOMPARE(answer.texts, (QStringList{
        "Not enough free space on " + dir.filePath("out") + ": in.zip needs up to 62 bytes, 10 bytes are free",
        "a|b.txt: a character the target cannot hold (: * ? \" < > | \\)",
        "x/READ.ME: same name as x/Read.me on a target that ignores case",
        "\u00e4pfel.txt: same name as \u00c4pfel.txt on a target that ignores case",
        "x/up: link points outside the destination (../../etc/hostname)",
        "keep.txt: replaces a newer file"}));
    // Nothing written: the destination holds what it held.
    QCOMPARE(TreeContents(dir.filePath("out")), (QMap<QString, QByteArray>{{"keep.txt", "newer on disk"}}));
}

void TestPreflight::extraction_skip_rename_cancel_data()
{
    QTest::addColumn<int>("course");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("files");  // name=data, sorted
    // Of each pair of twins the one earlier in the archive is extracted, and keep.txt stays as it
    // was on disk. Leaving out any entry makes the result NotExtracted.
    QTest::newRow("skip") << int(PlanCourse::Skip) << int(UR::NotExtracted)
                          << QStringList{"keep.txt=newer on disk", "plain.txt=plain", "x/Read.me=mixed", "\u00c4pfel.txt=apple"};
    // The link has no safe name: it is left out under Rename too.
    QTest::newRow("rename") << int(PlanCourse::Rename) << int(UR::NotExtracted)
                            << QStringList{"a_b.txt=colon", "keep (2).txt=from the zip", "keep.txt=newer on disk",
                                           "plain.txt=plain", "x/READ (2).ME=upper", "x/Read.me=mixed",
                                           "\u00c4pfel.txt=apple", "\u00e4pfel (2).txt=apple 2"};
    // The same single file as before the run: Cancel does not write even the entries without
    // problems.
    QTest::newRow("cancel") << int(PlanCourse::Cancel) << int(UR::Cancelled) << QStringList{"keep.txt=newer on disk"};
}

void TestPreflight::extraction_skip_rename_cancel()
{
    QFETCH(int, course);
    QFETCH(int, result);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    // Prints the engine's entries and log when a check has failed. A failing QCOMPARE returns from
    // the test, and the destructor runs on that way out. The object must be declared after the
    // engine and the log, so that it is destroyed before them.
    struct Dump { UnzipEngine *e; EventLog *l; ~Dump() { if (QTest::currentTestFailed()) qDebug() << e->FailedEntries() << l->itemTexts; } };
    QCOMPARE(MakeExtractFixture(dir), QString());
    const VfatStick stick(dir.filePath("out"));
    UnzipEngine engine;
    EventLog log;
    log.Attach(engine);
    const Dump dump{&engine, &log};
    Answer answer;
    answer.course = PlanCourse(course);
    answer.Attach(engine);
    QCOMPARE(RunUnzip(engine, {{UnzipEngine::ZipFile, dir.filePath("in.zip")}, {UnzipEngine::Destination, dir.filePath("out")},
                               {UnzipEngine::DropFolders, false}, {UnzipEngine::DropFoldersToo, false},
                               {UnzipEngine::Overwrite, true}, {UnzipEngine::CheckFirst, true}},
                      UnzipEngine::Extract),
             result);
    QStringList got;
    const QMap<QString, QByteArray> tree = TreeContents(dir.filePath("out"));
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        got << it.key() + u'=' + QString::fromUtf8(it.value());
    // The map is ordered by name alone, the expected lists by the whole name=data text. The two
    // can differ: "a" comes before "a.b", but "a=1" comes after "a.b=2", because '=' sorts behind
    // '.'.
    got.sort();
    QCOMPARE(got, files);
    if (PlanCourse(course) == PlanCourse::Skip) {
        QVERIFY(log.itemTexts.contains("Skipped a|b.txt: left out by the check before writing"));
        QCOMPARE(engine.FailedEntries(), (QStringList{"a|b.txt: left out by the check before writing",
                                                      "x/READ.ME: left out by the check before writing",
                                                      "x/up: left out by the check before writing",
                                                      "keep.txt: left out by the check before writing",
                                                      "\u00e4pfel.txt: left out by the check before writing"}));
        QCOMPARE(zipengine::GetResultText(zipengine::ResultTable::Unzip, result),
                 QString("File(s) not extracted (may be encrypted)"));
    }
    // The other four problem entries got new names, so the link is the one entry reported and the
    // reason the result is still NotExtracted.
    if (PlanCourse(course) == PlanCourse::Rename)
        QCOMPARE(engine.FailedEntries(), QStringList{"x/up: left out by the check before writing"});
}

// Run by CTest inside `unshare -rm` with a 1 MB tmpfs at KESTROW_TEST_TMPFS
// where the system allows it (tests/zipengine/with-small-tmpfs.sh).
void TestPreflight::real_small_tmpfs_is_too_small()
{
    const QString tmpfs = qEnvironmentVariable("KESTROW_TEST_TMPFS");
    if (tmpfs.isEmpty())
        QSKIP("no small tmpfs here (unshare -rm not allowed); the free-space line is tested through the seam");
    QTemporaryDir dir;
    // 3 << 20 is 3 MiB of data that hardly shrinks, about three times what the tmpfs holds. No
    // VfatStick is made here, so the free space comes from the real file system.
    WriteFile(dir.filePath("src/big.bin"), Noise(3 << 20, 7));
    ZipEngine engine;
    Answer answer;
    answer.course = PlanCourse::Cancel;
    answer.Attach(engine);
    const QString zip = tmpfs + "/big.zip";
    QCOMPARE(RunZip(engine, {{ZipEngine::ZipFile, zip}, {ZipEngine::ItemList, dir.filePath("src")}, {ZipEngine::CheckFirst, true}},
                    ZipEngine::Add),
             int(ZR::Cancelled));
    // The name is plain and there is no twin, link or older archive, so lack of space has to be
    // the one problem listed.
    QCOMPARE(answer.texts.size(), 1);
    QVERIFY2(answer.texts[0].startsWith("Not enough free space on " + tmpfs + ": big.zip needs up to "), qPrintable(answer.texts[0]));
    QVERIFY(!QFileInfo::exists(zip));
}

QTEST_GUILESS_MAIN(TestPreflight)
#include "test_zipengine_preflight.moc"
