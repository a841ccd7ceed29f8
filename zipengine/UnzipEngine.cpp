#include "zipengine/UnzipEngine.h"

#include "zipengine/Cores.h"
#include "zipengine/EntryReading.h"
#include "zipengine/ExtractWorkers.h"
#include "zipengine/ExtractTarget.h"
#include "zipengine/ExtractPlanCheck.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SelectionString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace zipengine {

UnzipEngine::UnzipEngine(QObject *parent)
    : EngineEvents(parent),
      properties_(Properties())
{
}

UnzipEngine::~UnzipEngine() = default;

void UnzipEngine::Reset()
{
    if (running_)
        return;  // an event handler may not pull the archive from under the action
    properties_.Reset();
    chosen_.clear();
    archive_.reset();
    stepIndex_ = 0;
}

QVariant UnzipEngine::Property(int number) const { return properties_.Get(number); }

bool UnzipEngine::SetProperty(int number, const QVariant &value)
{
    if (running_ || !properties_.Set(number, value))
        return false;
    if (number == ZipFile) {
        archive_.reset();
        stepIndex_ = 0;
    }
    if (number == Action) {
        running_ = true;
        const int result = Run(properties_.Int(Action));
        running_ = false;
        properties_.Report(Result, result);
    }
    return true;
}

int UnzipEngine::Run(int action)
{
    StartEvents();
    switch (action) {
    case Count: return CountEntries();
    case NextEntry: return StepEntry();
    case Extract: return ExtractEntries();
    default: return UnzipResult::SyntaxError;
    }
}

int UnzipEngine::OpenCurrent()
{
    if (archive_)
        return UnzipResult::Ok;
    // Counting and stepping read no entry data: the directory is enough.
    auto archive = std::make_unique<OpenArchive>();
    const int code = archive->Open(properties_.String(ZipFile), OpenArchive::Use::List);
    if (code != UnzipResult::Ok)
        return code;
    archive_ = std::move(archive);
    return UnzipResult::Ok;
}

namespace {

// "MM/dd/yy HH:mm" in local time, as QDateTime writes it; written by hand
// because a listing asks for one for every entry and Qt's formatter costs
// more than the rest of the step.
QString EntryDateText(time_t when)
{
    struct tm local {};
    if (!localtime_r(&when, &local))
        return QDateTime::fromSecsSinceEpoch(when).toString(QStringLiteral("MM/dd/yy HH:mm"));
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                  ((local.tm_year + 1900) % 100 + 100) % 100, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

} // namespace

int UnzipEngine::CountEntries()
{
    archive_.reset();  // nothing stays open between actions but the steps
    OpenArchive archive;
    const int code = archive.Open(properties_.String(ZipFile), OpenArchive::Use::Count);
    if (code != UnzipResult::Ok)
        return code;
    properties_.Report(EntryCount, int(std::min<uint64_t>(archive.EntryCount(), 32767)));
    return UnzipResult::Ok;
}

int UnzipEngine::StepEntry()
{
    const int code = OpenCurrent();
    if (code != UnzipResult::Ok)
        return code;
    if (uint64_t(stepIndex_) >= archive_->EntryCount())
        return UnzipResult::IndexOutOfBounds;
    const EntryInfo info = ReadInfo(*archive_, zip_uint64_t(stepIndex_++));
    properties_.Report(EntrySize, info.size);
    properties_.Report(EntryCompressedSize, info.compressedSize);
    properties_.Report(EntryDateTime, EntryDateText(info.mtime));
    properties_.Report(EntryName, info.name);
    properties_.Report(EntryAttributes, AttributeWord(info));
    return UnzipResult::Ok;
}


namespace {

// The entries an extraction or a test works on, in archive order.
struct ExtractPlan {
    QVector<zip_uint64_t> chosen;  // archive indexes
    qint64 totalBytes = 0;         // expanded size of them all
};

// The name the archive gives entry i, as libzip's raw name: the stored bytes,
// or the name of a valid Unicode Path field (an entry with one is read by
// libzip, never from our scan alone).
QByteArray RawEntryName(const OpenArchive &archive, zip_uint64_t i)
{
    if (archive.za) {
        const char *raw = zip_get_name(archive.za, i, ZIP_FL_ENC_RAW);
        return raw ? QByteArray(raw) : QByteArray();
    }
    if (i >= archive.layout.entries.size())
        return {};
    const ArchiveLayout::Entry &entry = archive.layout.entries[i];
    return QByteArray(reinterpret_cast<const char *>(archive.layout.directory.data()) + entry.nameOffset,
                      entry.nameLength);
}

// The entries matched by the selection (every entry when it is empty), or
// exactly the chosen ones when there are any.
ExtractPlan PlanEntries(const OpenArchive &archive, const QString &selection, const ChosenEntries &chosen)
{
    QStringList patterns = chosen.IsEmpty() ? SplitSelection(selection) : QStringList();
    for (QString &pattern : patterns)
        pattern.replace(u'\\', u'/');
    ExtractPlan plan;
    const uint64_t count = archive.EntryCount();
    plan.chosen.reserve(qsizetype(count));
    // A pattern that takes every entry spares reading each name here.
    const bool everything = chosen.IsEmpty() && (patterns.isEmpty() || std::any_of(patterns.cbegin(), patterns.cend(), [](const QString &p) {
                                return p == QLatin1String("*.*") || p == QLatin1String("*");
                            }));
    const bool fromScan = everything && !archive.za && archive.layout.entries.size() == count;
    for (uint64_t i = 0; i < count; ++i) {
        qint64 declared;
        if (fromScan) {
            declared = qint64(archive.layout.entries[i].size);
        } else {
            const EntryInfo info = ReadInfo(archive, zip_uint64_t(i));
            bool take = everything || (!chosen.IsEmpty() && chosen.Takes(RawEntryName(archive, zip_uint64_t(i))));
            for (const QString &pattern : std::as_const(patterns))
                take = take || WildcardMatch(pattern, info.name);
            if (!take)
                continue;
            declared = info.size;
        }
        // Saturating: a size past 63 bits counts as the most there can be.
        // An entry the scan found damaged fails alone and writes nothing, so
        // its declared size (often the damage itself) needs no room.
        const qint64 size = archive.layout.FaultOf(i) ? 0
                            : declared < 0             ? std::numeric_limits<qint64>::max()
                                                       : declared;
        plan.totalBytes = size > std::numeric_limits<qint64>::max() - plan.totalBytes ? std::numeric_limits<qint64>::max()
                                                                                     : plan.totalBytes + size;
        plan.chosen << zip_uint64_t(i);
    }
    return plan;
}

// An entry name for a notice: control characters shown as "_", bytes that
// are not UTF-8 as U+FFFD.
QString ShownName(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
        else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar::ReplacementCharacter;
    return name;
}

} // namespace

// One extraction or test over the planned entries. The engine's thread goes
// through them in order: it places each entry (name and folders checked), asks
// whether an existing file may be replaced, and writes links itself; the data
// of files is read and written by the workers.
struct UnzipEngine::Extraction {
    // What becomes of an entry once its file is checked and asked about.
    enum class Course { Write, Skip, Cancel };

    Extraction(UnzipEngine &engine, OpenArchive &archive, ExtractPlan plan)
        : engine(engine), archive(archive), plan(std::move(plan)),
          test(engine.properties_.Bool(TestOnly)),
          dropFolders(engine.properties_.Bool(DropFolders) || engine.properties_.Bool(DropFoldersToo)),
          freshen(engine.properties_.Bool(Freshen)),
          newerOnly(engine.properties_.Bool(NewerOnly)),
          quiet(engine.properties_.Bool(Quiet)),
          overwriteAll(engine.properties_.Bool(Overwrite)),
          password(engine.properties_.Bool(Decrypt) ? engine.properties_.String(Password).toUtf8() : QByteArray()),
          progressText((test ? QStringLiteral("Testing ") : QStringLiteral("Expanding ")) + QFileInfo(archive.name).fileName()),
          verb(test ? QStringLiteral("Inspecting ") : QStringLiteral("Inflating "))
    {
    }

    int CheckPlan();
    int OpenDestination();
    bool FitsFreeSpace();
    void StartWorkers();
    int Run();

    // Entry by entry.
    SharedFolder PlaceEntry(qsizetype k, const EntryPath &where);
    Course Ask(qsizetype k, int dir, const EntryPath &where, const QByteArray &nativeName);
    void WriteLink(qsizetype k, int dir, const QByteArray &nativeName);
    void WriteFile(qsizetype k, const SharedFolder &folder, const EntryPath &where);

    // The workers' side.
    // A failed or refused entry: its code, and why in words for the list of
    // failed entries (the code's text when nothing more is known).
    void Note(qsizetype k, const QString &name, int code, const QString &why = QString())
    {
        failures.append({k, code});
        if (code != UnzipResult::Cancelled)
            reasons.append({k, ShownName(name) + QStringLiteral(": ")
                                   + (why.isEmpty() ? GetResultText(ResultTable::Unzip, code) : why)});
    }
    // An entry's details, read again from the archive when needed: the
    // details of every entry are not kept, only those of the entry at hand.
    EntryInfo InfoOf(qsizetype k) const { return ReadInfo(archive, plan.chosen[k]); }
    // The name of the entry at hand, made when first asked for.
    const QString &EntryName(qsizetype k)
    {
        if (entry.name.isEmpty())
            entry.name = InfoOf(k).name;
        return entry.name;
    }
    bool NoteDamage(qsizetype k);
    void TestEntry(qsizetype k);
    void CollectOutcomes();
    bool Pump();
    int Finish(int code);

    UnzipEngine &engine;
    OpenArchive &archive;
    const ExtractPlan plan;
    const bool test, dropFolders, freshen, newerOnly, quiet;
    bool overwriteAll;
    const QByteArray password;
    const QString progressText, verb;
    EntryInfo entry;  // the entry at hand
    EventThrottle itemDue;  // when a tested entry's name is next shown

    ~Extraction()
    {
        workers.reset();  // before the folders the jobs write into are closed
    }

    // An entry with no data to read beyond its headers (an empty file) is
    // worked on here rather than handed to a worker.
    static bool WithoutData(const EntryInfo &info) { return info.size == 0 && info.compressedSize <= 16; }
    // A test checks a small entry here, in order: reading and checking it
    // costs less than handing it over and waking a worker for it.
    static bool TestedHere(const EntryInfo &info)
    {
        return info.size <= TestHereBytes && info.compressedSize <= TestHereBytes;
    }
    static constexpr qint64 TestHereBytes = 256;

    std::unique_ptr<ExtractFolder> folder;  // none for a test
    QStringList openFolderPath;             // the last folder opened, and its descriptor
    QString openFolderRelative;             // its path below the destination, "/"-joined
    SharedFolder openFolder;
    std::optional<EntryReader> reader;
    std::optional<ExtractWorkers> workers;
    PlanDecision decision;  // the check before writing: entries left out or renamed
    int threads = 1;
    QVector<QPair<qsizetype, int>> failures;  // entry order, code
    QVector<QPair<qsizetype, QString>> reasons;  // entry order, "name: why"
};

// The check before writing: the problems of the plan asked about once; the
// answer is kept as the entries to leave out and to write under safe names.
int UnzipEngine::Extraction::CheckPlan()
{
    const PropertyTable &properties = engine.properties_;
    ExtractPlanOptions options;
    options.destination = properties.String(Destination);
    options.dropFolders = dropFolders;
    options.newerOnly = newerOnly;
    options.overwrite = overwriteAll;
    options.password = password;
    options.totalBytes = plan.totalBytes;
    options.readLink = [this](zip_uint64_t index, const EntryInfo &info, QByteArray *target) {
        int writeError = 0;
        return workers->ReadHere(index, info, *reader,
                                 [target](const char *data, size_t n) {
                                     target->append(data, qsizetype(n));
                                     return target->size() <= 4096;
                                 },
                                 [](qint64) { return true; }, &writeError, nullptr)
               == UnzipResult::Ok;
    };
    const QList<PlanProblem> problems = CheckExtractPlan(archive, plan.chosen, options);
    if (problems.isEmpty())
        return UnzipResult::Ok;
    // Asked on the engine's own thread, like the other questions.
    PlanCourse course = PlanCourse::Skip;
    if (!engine.AskOnOwnThread([&] { emit engine.PlanQuestion(problems, course); }))
        course = PlanCourse::Cancel;
    decision = DecidePlan(problems, course);
    return decision.cancel || engine.cancelled_ ? UnzipResult::Cancelled : UnzipResult::Ok;
}

int UnzipEngine::Extraction::OpenDestination()
{
    if (test)
        return UnzipResult::Ok;
    folder = std::make_unique<ExtractFolder>(engine.properties_.String(Destination));
    if (folder->Ok() && !FitsFreeSpace())
        return UnzipResult::DiskFull;
    if (folder->Ok())
        return UnzipResult::Ok;
    folder->RemoveEmptyMadeFolders();  // what part of the destination could be made
    return UnzipResult::OutputFileError;
}

// The sum of the declared sizes must fit the destination's free space before
// anything is written: a ceiling on what a small archive can make (entries
// that inflate past their declared size are stopped while reading).
bool UnzipEngine::Extraction::FitsFreeSpace()
{
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(folder->RootPath()).constData(), &fs) != 0)
        return true;  // nothing known: the writes report a full disk themselves
    const unsigned long long free = (unsigned long long)fs.f_bavail * fs.f_frsize;
    if (static_cast<unsigned long long>(plan.totalBytes) <= free)
        return true;
    // The figures go with the refusal: "Disk full" alone, on a disk that
    // has room for what the user expects, reads as a false claim.
    const QLocale figures(QLocale::English);
    const QString why = QStringLiteral("its entries need %1 bytes, the destination has %2 bytes free")
                            .arg(figures.toString(qulonglong(plan.totalBytes)), figures.toString(qulonglong(free)));
    const QString name = QFileInfo(archive.path).fileName();
    engine.RaiseItem(QStringLiteral("Refused ") + name + QStringLiteral(": ") + why, 0, true);
    engine.failedEntries_ << name + QStringLiteral(": ") + why;
    folder->RemoveEmptyMadeFolders();
    return false;
}

void UnzipEngine::Extraction::StartWorkers()
{
    reader.emplace(archive, password);
    threads = std::clamp(UsableCores(), 1, 8);
    workers.emplace(archive.path, password, threads, archive.layout.fileSize);
}

void UnzipEngine::Extraction::CollectOutcomes()
{
    for (const ExtractWorkers::Outcome &outcome : workers->TakeOutcomes()) {
        if (outcome.code == UnzipResult::Ok)
            continue;
        const QString name = InfoOf(outcome.order).name;
        // The result's text, with the reader's detail where it gave one.
        const QString why = GetResultText(ResultTable::Unzip, outcome.code)
                            + (outcome.reason.isEmpty() ? QString() : QStringLiteral(" (") + outcome.reason + u')');
        if (outcome.code != UnzipResult::Cancelled)
            engine.RaiseItem(name + QStringLiteral(": ") + why, 0, true);
        Note(outcome.order, name, outcome.code, why);
    }
}

// Events while the engine's thread waits for the workers; false once cancelled.
bool UnzipEngine::Extraction::Pump()
{
    const ExtractWorkers::Current current = workers->CurrentItem();
    if (current.order >= 0) {
        const EntryInfo info = InfoOf(current.order);
        engine.RaiseItem(verb + info.name, info.size > 0 ? int(current.done * 100 / info.size) : 100);
    }
    engine.RaiseProgress(progressText, plan.totalBytes > 0 ? int(workers->BytesDone() * 100 / plan.totalBytes) : 100);
    CollectOutcomes();
    return !engine.cancelled_;
}

// Waits for the workers (stopping them first on a cancel); returns `code`.
int UnzipEngine::Extraction::Finish(int code)
{
    if (code == UnzipResult::Cancelled)
        workers->Cancel();
    workers->WaitAll([this] { return Pump(); });
    CollectOutcomes();
    return code;
}

int UnzipEngine::Extraction::Run()
{
    const auto pump = [this] { return Pump(); };
    engine.RaiseProgress(progressText, 0, true);
    for (qsizetype k = 0; k < plan.chosen.size(); ++k) {
        if (engine.cancelled_)
            return Finish(UnzipResult::Cancelled);
        if (workers->DiskFull())
            break;
        workers->WaitForRoom(pump);
        if (test) {
            TestEntry(k);
            continue;
        }
        entry = InfoOf(k);
        const EntryInfo &info = entry;
        engine.RaiseItem(verb + info.name, 0, true);
        if (NoteDamage(k))
            continue;
        QString name = info.name;
        if (!decision.skip.isEmpty() || !decision.rename.isEmpty()) {
            const QByteArray key = NameToBytes(info.name);
            if (decision.skip.contains(key)) {
                engine.RaiseItem(QStringLiteral("Skipped ") + ShownName(info.name)
                                     + QStringLiteral(": left out by the check before writing"),
                                 0, true);
                Note(k, info.name, UnzipResult::NotExtracted, QStringLiteral("left out by the check before writing"));
                continue;
            }
            if (const auto safe = decision.rename.constFind(key); safe != decision.rename.cend()) {
                name = NameFromBytes(*safe);
                engine.RaiseItem(QStringLiteral("Renamed ") + ShownName(info.name) + QStringLiteral(" as ")
                                     + ShownName(name),
                                 0, true);
            }
        }
        const EntryPath where = CheckEntryName(name, dropFolders, info.unixMade);
        if (where.controlsReplaced)
            engine.RaiseItem(QStringLiteral("Renamed ") + ShownName(info.name)
                                 + QStringLiteral(": control characters in the name written as \"_\""),
                             0, true);
        const SharedFolder placed = PlaceEntry(k, where);
        if (!placed)
            continue;
        const int dir = placed->fd;
        if (where.fileName.isEmpty()) {
            folder->KeepFolder(where.folders);
            continue;  // a folder entry: the folder is made
        }
        // A second entry of the same name is decided once the first is written.
        if (workers->Pending(*placed, where.fileName))
            workers->WaitAll(pump);
        const QByteArray nativeName = NameToBytes(where.fileName);
        const Course course = Ask(k, dir, where, nativeName);
        if (course == Course::Cancel) {
            Finish(UnzipResult::Ok);  // what was decided before is written
            return UnzipResult::Cancelled;
        }
        if (course == Course::Skip)
            continue;
        folder->NotePlaced(openFolderRelative, where.fileName);
        if (info.link)
            WriteLink(k, dir, nativeName);
        else
            WriteFile(k, placed, where);
    }
    Finish(UnzipResult::Ok);
    if (engine.cancelled_)
        return UnzipResult::Cancelled;
    if (workers->DiskFull())
        return UnzipResult::DiskFull;
    engine.RaiseProgress(progressText, 100, true);
    if (failures.isEmpty())
        return UnzipResult::Ok;
    return std::min_element(failures.cbegin(), failures.cend())->second;
}

// Names what the scan found wrong with the entry at hand; true when it is
// damaged: it fails alone, named, and the others are still read.
bool UnzipEngine::Extraction::NoteDamage(qsizetype k)
{
    if (archive.layout.faults.empty() && archive.layout.nameMismatches.empty())
        return false;  // the common case, for every entry
    const ArchiveLayout::Fault *fault = archive.layout.FaultOf(plan.chosen[k]);
    const bool otherName = archive.layout.HasNameMismatch(plan.chosen[k]);
    if (!fault && !otherName)
        return false;
    const QString &name = EntryName(k);
    if (!fault) {
        engine.RaiseItem(ShownName(name) + QStringLiteral(": local header holds another name"), 0, true);
        return false;
    }
    engine.RaiseItem(ShownName(name) + QStringLiteral(": ") + GetResultText(ResultTable::Unzip, fault->code)
                         + QStringLiteral(" (") + fault->reason + u')',
                     0, true);
    Note(k, name, fault->code, fault->reason);
    return true;
}

// A test reads the entry without making its name into text: the name is
// made only for the item shown (a few times a second, and the last) and for
// a damaged entry. Small entries are checked here, in order.
void UnzipEngine::Extraction::TestEntry(qsizetype k)
{
    entry = ReadInfo(archive, plan.chosen[k], EntryDetail::DataOnly);
    if (itemDue.Due(0) || k + 1 == plan.chosen.size()) {
        engine.RaiseItem(verb + EntryName(k), 0, true);
        engine.RaiseProgress(progressText, plan.totalBytes > 0 ? int(workers->BytesDone() * 100 / plan.totalBytes) : 100);
    }
    if (NoteDamage(k))
        return;
    if (WithoutData(entry) || TestedHere(entry))
        workers->RunHere({k, plan.chosen[k], std::move(entry), {}, QString()}, *reader);
    else
        workers->Submit({k, plan.chosen[k], std::move(entry), {}, QString()});
}

// The entry's folder, opened inside the destination (made where missing); none
// when the name or a folder on the way is refused, or cannot be made.
SharedFolder UnzipEngine::Extraction::PlaceEntry(qsizetype k, const EntryPath &where)
{
    const EntryInfo &info = entry;
    if (!where.refusal.isEmpty()) {
        engine.RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": ") + where.refusal, 0, true);
        Note(k, info.name, UnzipResult::OutputFileError, QStringLiteral("refused, ") + where.refusal);
        return {};
    }
    // Entries of one folder mostly follow each other: its descriptor, once
    // opened and checked, serves the next entries of the same folder.
    if (openFolder && where.folders == openFolderPath)
        return openFolder;
    bool outside = false;
    const int dir = folder->OpenFolders(where.folders, &outside);
    if (dir >= 0) {
        openFolder = std::make_shared<const OpenFolder>(dir);
        openFolderPath = where.folders;
        openFolderRelative = where.folders.join(u'/');
        return openFolder;
    }
    const int saved = errno;
    if (outside)
        engine.RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": folder leads outside the destination"), 0, true);
    QString why = QString::fromLocal8Bit(strerror(saved));
    if (outside)
        why = QStringLiteral("refused, folder leads outside the destination");
    else if (saved == ENAMETOOLONG)
        why = QStringLiteral("refused, path too long for this system");
    Note(k, info.name, outside ? UnzipResult::OutputFileError : FromWriteErrno(saved), why);
    return {};
}

// Whether the entry is written over what its name finds in the folder:
// freshen and newer-only skip, a folder is never replaced, and an existing file
// is replaced only when allowed or answered so (quiet skips it).
UnzipEngine::Extraction::Course UnzipEngine::Extraction::Ask(qsizetype k, int dir, const EntryPath &where,
                                                             const QByteArray &nativeName)
{
    const EntryInfo &info = entry;
    struct stat existing {};
    const bool exists = folder->MayExist(openFolderRelative, where.fileName)
                        && fstatat(dir, nativeName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (freshen && !exists)
        return Course::Skip;
    if (exists && newerOnly && info.mtime <= existing.st_mtime)
        return Course::Skip;
    if (exists && S_ISDIR(existing.st_mode)) {
        engine.RaiseItem(QStringLiteral("Cannot replace folder ") + info.name, 0, true);
        Note(k, info.name, UnzipResult::OutputFileError, QStringLiteral("a folder of that name exists"));
        return Course::Skip;
    }
    if (!exists || overwriteAll)
        return Course::Write;
    if (quiet) {
        engine.RaiseItem(QStringLiteral("Skipped ") + info.name + QStringLiteral(": file exists"), 0, true);
        return Course::Skip;
    }
    const QString shown = QDir(folder->RootPath()).filePath(where.folders.isEmpty()
                                                                ? where.fileName
                                                                : where.folders.join(u'/') + u'/' + where.fileName);
    OverwriteAnswer answer = OverwriteAnswer::No;
    if (!engine.AskOnOwnThread([&] { emit engine.OverwriteQuestion(shown, answer); }))
        answer = OverwriteAnswer::Cancel;
    switch (answer) {
    case OverwriteAnswer::Cancel: return Course::Cancel;
    case OverwriteAnswer::No: return Course::Skip;
    case OverwriteAnswer::YesToAll: overwriteAll = true; return Course::Write;
    case OverwriteAnswer::Yes: break;
    }
    return Course::Write;
}

// A link is restored here, only when it points inside the destination, under
// a temporary name renamed into place.
void UnzipEngine::Extraction::WriteLink(qsizetype k, int dir, const QByteArray &nativeName)
{
    const EntryInfo &info = entry;
    QByteArray target;
    int writeError = 0;
    const int code = workers->ReadHere(plan.chosen[k], info, *reader,
                                       [&](const char *data, size_t n) {
                                           target.append(data, qsizetype(n));
                                           return target.size() <= 4096;
                                       },
                                       [&](qint64) { return !engine.cancelled_; }, &writeError, nullptr);
    if (code != UnzipResult::Ok) {
        Note(k, info.name, code);
        return;
    }
    if (!LinkStaysInside(dir, folder->DepthOf(dir), target)) {
        engine.RaiseItem(QStringLiteral("Refused ") + info.name + QStringLiteral(": link points outside the destination"), 0, true);
        Note(k, info.name, UnzipResult::OutputFileError, QStringLiteral("refused, link points outside the destination"));
        return;
    }
    const QByteArray temporary = ".~kwlink" + QByteArray::number(qint64(k));
    unlinkat(dir, temporary.constData(), 0);
    if (symlinkat(target.constData(), dir, temporary.constData()) != 0
        || renameat(dir, temporary.constData(), dir, nativeName.constData()) != 0) {
        Note(k, info.name, FromWriteErrno(errno));
        unlinkat(dir, temporary.constData(), 0);
    }
}

// A file goes to the workers with its folder, shared with the other entries
// written into it.
void UnzipEngine::Extraction::WriteFile(qsizetype k, const SharedFolder &into, const EntryPath &where)
{
    if (WithoutData(entry))
        workers->RunHere({k, plan.chosen[k], entry, into, where.fileName}, *reader);
    else
        workers->Submit({k, plan.chosen[k], entry, into, where.fileName});
}

int UnzipEngine::ExtractEntries()
{
    failedEntries_.clear();
    archive_.reset();
    stepIndex_ = 0;
    OpenArchive archive;
    const int opened = archive.Open(properties_.String(ZipFile));
    if (opened != UnzipResult::Ok) {
        // What the scan found wrong names the archive, as a failed entry would be named.
        if (!archive.layout.problem.isEmpty()) {
            const QString shown = QFileInfo(archive.name).fileName();
            RaiseItem(shown + QStringLiteral(": ") + GetResultText(ResultTable::Unzip, opened) + QStringLiteral(" (")
                          + archive.layout.problem + u')',
                      0, true);
            failedEntries_ << shown + QStringLiteral(": ") + archive.layout.problem;
        }
        return opened;
    }
    ExtractPlan plan = PlanEntries(archive, properties_.String(Entries), ChosenEntries(chosen_));
    if (plan.chosen.isEmpty())
        return UnzipResult::NothingToExtract;
    Extraction extraction(*this, archive, std::move(plan));
    // The workers read nothing yet: the check reads link entries through them.
    extraction.StartWorkers();
    if (properties_.Bool(CheckFirst) && !extraction.test)
        if (const int code = extraction.CheckPlan(); code != UnzipResult::Ok)
            return code;
    if (const int code = extraction.OpenDestination(); code != UnzipResult::Ok)
        return code;
    int result = extraction.Run();
    std::sort(extraction.reasons.begin(), extraction.reasons.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[order, text] : std::as_const(extraction.reasons))
        failedEntries_ << text;
    if (result != UnzipResult::Ok && extraction.folder)
        extraction.folder->RemoveEmptyMadeFolders();
    return result;
}

} // namespace zipengine
