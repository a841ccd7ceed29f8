#pragma once
// Extracts or tests file entries on worker threads, each with its own open
// archive (a libzip archive is not shared between threads). The unzip engine
// decides everything about an entry on its own thread first (name checks,
// folders, the overwrite question) and hands over only the reading and
// writing of the data.
#include "zipengine/EntryReading.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/types.h>

namespace zipengine {

class DirectEntryReader;

// An open folder of the destination, shared by the entries written into it
// and closed when the last of them is done.
struct OpenFolder {
    explicit OpenFolder(int fd);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    const int fd;
    dev_t device = 0;
    ino_t inode = 0;
};
using SharedFolder = std::shared_ptr<const OpenFolder>;

class ExtractWorkers {
public:
    struct Job {
        qsizetype order;      // position among the chosen entries
        zip_uint64_t index;   // entry index in the archive
        EntryInfo info;
        SharedFolder folder;  // none for a test
        QString fileName;
    };
    // A failed job: the engine names it by its order.
    struct Outcome {
        qsizetype order;
        int code;
        QString reason;  // what the reader saw, where it says more than the code
    };
    struct Current {
        qsizetype order = -1;  // the entry a worker began last; -1 before any
        qint64 done = 0;       // its bytes done so far
    };

    // `fileSize`: the archive's size when its layout was scanned. Plain
    // entries whose data start the scan found are read straight from the
    // file, shared by the workers; the rest through libzip (each worker then
    // opens the archive for itself).
    ExtractWorkers(const QString &archivePath, const QByteArray &password, int threads, quint64 fileSize);
    ~ExtractWorkers();
    ExtractWorkers(const ExtractWorkers &) = delete;
    ExtractWorkers &operator=(const ExtractWorkers &) = delete;

    // Jobs are handed over in batches (a worker takes a whole batch), so
    // that many small entries cost one hand-over and wake-up between them;
    // a large entry goes at once. Every wait and Pending hands over the
    // batch being gathered first.
    void Submit(Job job);
    // Works on a job on the caller's thread with the caller's reader (an
    // entry with no data, not worth a hand-over); its outcome is kept as a
    // worker's would be.
    void RunHere(Job job, EntryReader &reader);
    // Reads an entry on the caller's thread: straight from the file where it
    // can be, otherwise with the caller's reader. `reason` gets the reader's
    // word on a failure.
    int ReadHere(zip_uint64_t index, const EntryInfo &info, EntryReader &reader, const EntryReader::Sink &sink,
                 const EntryReader::Tick &tick, int *writeError, QString *reason);
    // Waits until every job handed over has finished; `tick` runs about every
    // 20 ms on the caller's thread and returns false to cancel the rest.
    void WaitAll(const std::function<bool()> &tick) { WaitUntilAtMost(0, tick); }
    // Waits until at most `jobs` are queued or running (keeps open folders few).
    void WaitUntilAtMost(int jobs, const std::function<bool()> &tick);
    // Waits, once four batches a worker are handed over and not finished,
    // until two are left: the caller is woken once for many jobs, not for
    // each, and the workers always have a batch ready.
    void WaitForRoom(const std::function<bool()> &tick);
    void Cancel() { cancelled_ = true; }
    // Output names handed over and not yet finished (a second entry of the
    // same name waits for the first, so the later one wins as it would in order).
    bool Pending(const OpenFolder &folder, const QString &fileName);

    QVector<Outcome> TakeOutcomes();
    Current CurrentItem() const { return {currentOrder_.load(), currentDone_.load()}; }
    qint64 BytesDone() const { return bytesDone_; }
    bool DiskFull() const { return diskFull_; }

private:
    void Work();
    // `read(sink, tick, writeError)` reads the job's entry.
    template <class ReadEntry>
    int Run(Job &job, const ReadEntry &read);
    void HandOver();
    // The batch sizes: jobs, and compressed bytes, gathered before a hand-over.
    static constexpr size_t BatchJobs = 128;
    static constexpr qint64 BatchBytes = 256 << 10;

    struct PendingName {
        dev_t device;
        ino_t inode;
        QString name;
        bool operator==(const PendingName &other) const
        {
            return device == other.device && inode == other.inode && name == other.name;
        }
    };
    friend size_t qHash(const PendingName &key, size_t seed) { return qHashMulti(seed, key.device, key.inode, key.name); }

    QString archivePath_;
    int archiveFd_ = -1;  // for the entries read straight from the file
    QByteArray password_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::vector<Job>> queue_;
    std::vector<Job> gathering_;  // the batch not yet handed over (caller's thread only)
    qint64 gatheredBytes_ = 0;
    std::atomic<qsizetype> inFlight_{0};  // jobs handed over and not finished (changed under the mutex)
    int idle_ = 0;              // workers waiting for a job
    int waitLimit_ = -1;        // what the caller waits for; -1 while it does not
    bool stop_ = false;
    mode_t umask_ = 0;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> diskFull_{false};
    std::atomic<qint64> bytesDone_{0};
    QVector<Outcome> outcomes_;
    QHash<PendingName, int> pending_;  // output names handed over or gathered, and how often
    std::atomic<qsizetype> currentOrder_{-1};
    std::atomic<qint64> currentDone_{0};
    std::unique_ptr<DirectEntryReader> hereDirect_;  // for RunHere
    int threadCount_ = 1;
    std::vector<std::thread> threads_;  // started by the first hand-over
};

} // namespace zipengine
