#pragma once
#include <algorithm>
// The zip engine: adds, updates, freshens and deletes entries of one archive.
// Set its numbered properties, then assign the action to property 39; the
// action runs to its end inside that call and leaves its result in 38.
#include "zipengine/EngineEvents.h"
#include "zipengine/Preflight.h"
#include "zipengine/PropertyTable.h"

#include <QVariant>

#include <atomic>

#include <functional>
#include <span>

namespace zipengine {

class ZipEngine : public EngineEvents {
    Q_OBJECT
public:
    // Every property by its number; Properties() gives each one's type and
    // reset value. The ReservedN ones are kept and reset, and change nothing.
    enum Number {
        ZipFile = 1,
        ItemList = 2,
        Reserved4 = 4,
        Reserved5 = 5,
        SubFolders = 7,
        CompressionLevel = 8,
        ReportFlag = 9,
        UseTempFolder = 10,
        TempFolder = 11,
        RepairFirstPass = 12,
        RepairSecondPass = 13,
        Reserved14 = 14,
        MoveFiles = 15,
        Reserved16 = 16,
        StripFolders = 17,
        Reserved23 = 23,
        Reserved24 = 24,
        Reserved25 = 25,
        Reserved26 = 26,
        Reserved27 = 27,
        StripFoldersToo = 28,
        HiddenSystem = 29,
        Reserved30 = 30,
        Reserved31 = 31,
        UseAes = 32,   // our own choice: AES-256 instead of PKWARE encryption
        Encrypt = 33,
        Password = 34,
        Reserved35 = 35,
        Spanning = 36,
        NameOptions = 37,
        Result = 38,
        Action = 39,
        // Our own addition, as zip's -t: only files last changed at or after
        // this moment (ISO 8601 text; empty: every file) are taken.
        ChangedSince = 40,
        // Our own addition, as zip's -y: links are zipped as links.
        StoreLinks = 41,
        // Our own addition: when the new archive is read back and every
        // entry's CRC checked before it replaces the old one (VerifyMode).
        VerifyWrites = 42,
        Reserved51 = 51,
        Reserved57 = 57,
        // Our own addition: the plan is checked before anything is written
        // and the problems found asked about once (PlanQuestion).
        CheckFirst = 43,
    };
    Q_ENUM(Number)
    // The one table of the properties: number, name, type, reset value.
    static std::span<const PropertyDefinition> Properties();
    // Property 42: never; when the write replaces an archive that exists,
    // moves files or writes a split set (the reset value); after every write.
    enum VerifyMode { VerifyNever = 0, VerifyReplacing = 1, VerifyAlways = 2 };
    enum ActionCode { Freshen = 1, Delete = 2, Update = 3, Add = 4 };
    static constexpr int RelativeNames = 1, ShortNames = 32;
    // Property 36: spanning on (the top bit), each medium formatted (1),
    // formatted at low density (2), wiped (1792). A desktop program does not
    // format media: both format bits wipe the medium instead.
    static constexpr int SpanOn = 0x8000, SpanFormat = 1, SpanFormatLow = 2, SpanWipe = 1792;

    // Where the parts of a spanned archive go. By default the medium is the
    // volume the archive path lies on, wiped only when it is a removable
    // one, and each part fills its free space; a test names a scratch folder
    // that stands for the medium and a fixed part size. Kept across Reset().
    struct SpanMedium {
        QString root;
        qint64 partSize = 0;
    };
    void SetSpanMedium(const SpanMedium &medium) { spanMedium_ = medium; }
    SpanMedium CurrentSpanMedium() const { return spanMedium_; }

    explicit ZipEngine(QObject *parent = nullptr);

    // false when the number is unknown or the value does not fit its type;
    // assigning property 39 runs the action.
    bool SetProperty(int number, const QVariant &value);
    QVariant Property(int number) const;
    // Every property back to its reset value.
    void Reset();

    // Entries chosen by their names in the archive (our own addition): when
    // set, a delete removes exactly these (see ChosenEntries) in place of
    // property 2's names. Cleared by Reset().
    void SetChosenEntries(const QList<QByteArray> &names) { chosen_ = names; }

    // The work files of the last action are removed unless a disk-full
    // failure left a complete one for the recovery (code 14): its path.
    QString KeptWorkFile() const { return keptWorkFile_; }
    // Deflate threads for the next actions; 0 (the start) takes one for each
    // core the process may use. The archive written is the same either way.
    void SetDeflateThreads(int threads) { deflateThreads_ = std::max(0, threads); }
    // Of the last action: chunks the deflate threads may run ahead of the
    // writer, and the most deflated chunks that waited for it at one time.
    size_t DeflateAheadLimit() const { return deflateAhead_; }
    size_t DeflatePeakHeld() const { return deflatePeakHeld_; }
    // Of the last action: the most bytes the deflate buffers in flight held
    // at one time, and the bytes of kept entries the kernel copied from the
    // old archive to the new one.
    uint64_t DeflatePeakBytes() const { return deflatePeakBytes_; }
    uint64_t KernelCopiedBytes() const { return kernelCopied_; }
    // The input file (or folder) that stopped the last action: named but
    // missing, unreadable, or failing while it was read (results 18 and 11);
    // empty when none did.
    QString FailedInput() const { return failedInput_; }
    // The entry name two input files would share and those two files, when
    // the last action was refused for it (result 16); empty otherwise.
    QStringList NameClash() const { return nameClash_; }

    // The item list as paths, each the bytes the file system names it by
    // (a file, a folder, or a folder and a specification "folder/*.txt").
    // While it is not empty, add, update and freshen take it in place of
    // property 2. `chosen`: the items are files the user chose, and one that
    // names an existing file is that file even when its name holds "*" or
    // "?" (else such a name is a typed specification). Reset() empties it.
    void SetItemPaths(const QList<QByteArray> &paths, bool chosen = true)
    {
        if (running_)
            return;
        itemPaths_ = paths;
        itemsChosen_ = chosen;
    }
    QList<QByteArray> ItemPaths() const { return itemPaths_; }

    // For tests: called with the complete work file just before it is read
    // back, so a test can damage it the way a faulty medium would. Kept
    // across Reset().
    void SetBeforeVerifyHook(std::function<void(const QString &workPath)> hook) { beforeVerify_ = std::move(hook); }
    // For tests: new archives written by libzip too (as every other case is), to compare the two writers.
    void SetLibzipWritesNewArchives(bool on) { libzipWritesNew_ = on; }

signals:
    // A spanned archive needs another medium for part `partNumber` (2 and
    // on) in `folder`. The handler sets `cancel` to stop; with none
    // connected the next part goes to the same folder. Raised on the
    // engine's own thread, like the overwrite question of the unzip engine.
    void NextVolumeQuestion(int partNumber, const QString &folder, bool &cancel);
    // With property 43, before anything is written: what the check of the
    // plan found (never asked when it found nothing). The handler sets
    // `course`; with none connected the listed items are left out.
    void PlanQuestion(const QList<zipengine::PlanProblem> &problems, zipengine::PlanCourse &course);

private:
    struct ChangeRun;  // the collect, stage and commit steps of one action

    int Run(int action);
    int RunChanges(int action, const QString &targetPath, bool exists);
    int RunRepair();
    int RunSpanned(int action, const QString &zipPath);

    friend struct ZipEngineAccess;
    void ItemOpened(const QString &entryName);
    void ItemRead(const QString &entryName, qint64 done, qint64 size);
    void OverallProgress(double fraction);
    void NoteFailedInput(const QString &path);
    void RemoveMovedFiles(const QList<QByteArray> &paths);

    PropertyTable properties_;
    QList<QByteArray> chosen_;
    QString progressText_;
    int lastPercent_ = 0;
    int deflateThreads_ = 0;
    size_t deflateAhead_ = 0, deflatePeakHeld_ = 0;
    uint64_t deflatePeakBytes_ = 0, kernelCopied_ = 0;
    QString keptWorkFile_;
    QString failedInput_;
    QStringList nameClash_;
    QList<QByteArray> itemPaths_;
    bool itemsChosen_ = true;
    std::atomic<bool> running_ {false};  // read by SetProperty and Reset on any thread
    SpanMedium spanMedium_;
    // While a spanned archive is built: the files to move once the parts are written.
    QList<QByteArray> *deferredMoves_ = nullptr;
    // Files of the last move that stayed where they were (their entry did
    // not check out, or they could not be deleted).
    int movesKept_ = 0;
    // Files the check before writing left out, by the user's answer.
    int planSkipped_ = 0;
    // The folder the archive (or the spanned set) goes to, whose file system
    // the check of the names asks about; empty: the archive's own folder.
    QString planFolder_;
    std::function<void(const QString &)> beforeVerify_;
    bool libzipWritesNew_ = false;
};

} // namespace zipengine
