#include "zipengine/ExtractWorkers.h"

#include "zipengine/ExtractTarget.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <libdeflate.h>
#include <zlib.h>

namespace zipengine {

// Reads a stored or deflated entry that is not encrypted straight from the
// archive, at the data start our own scan of the layout found: no libzip
// handle, so the workers need not open and parse the archive each. The same
// checks as through libzip: the declared size (no more, no less) and the CRC.
class DirectEntryReader {
public:
    explicit DirectEntryReader(int fd) : fd_(fd), in_(256 << 10), out_(256 << 10) {}
    ~DirectEntryReader()
    {
        if (zReady_)
            inflateEnd(&z_);
        if (whole_)
            libdeflate_free_decompressor(whole_);
    }
    DirectEntryReader(const DirectEntryReader &) = delete;
    DirectEntryReader &operator=(const DirectEntryReader &) = delete;

    static bool Takes(const EntryInfo &info)
    {
        return !info.encrypted && info.dataStart >= 0 && (info.method == ZIP_CM_STORE || info.method == ZIP_CM_DEFLATE);
    }

    int Read(const EntryInfo &info, const EntryReader::Sink &sink, const EntryReader::Tick &tick, int *writeError)
    {
        uint64_t offset = uint64_t(info.dataStart);
        uint64_t left = uint64_t(info.compressedSize);
        const bool stored = info.method == ZIP_CM_STORE;
        uint32_t crc = 0;
        qint64 total = 0;
        // Hands on `n` bytes of entry data; a result code when the entry ends here.
        const auto deliver = [&](const unsigned char *data, size_t n) -> int {
            total += qint64(n);
            if (total > info.size)
                return UnzipResult::InvalidStructure;  // longer than declared
            crc = libdeflate_crc32(crc, data, n);
            if (sink && !sink(reinterpret_cast<const char *>(data), n))
                return FromWriteErrno(*writeError);
            if (!tick(qint64(n)))
                return UnzipResult::Cancelled;
            return UnzipResult::Ok;
        };
        // A small entry's data comes from the block read last, which holds
        // the entries after it too (a batch's entries lie one after another).
        if (left > 0 && left <= SmallEntry) {
            const unsigned char *data = Cached(offset, left);
            if (!data)
                return UnzipResult::UnexpectedEnd;
            if (stored) {
                if (const int code = deliver(data, size_t(left)); code != UnzipResult::Ok)
                    return code;
            } else if (info.size >= 0 && uint64_t(info.size) <= out_.size()) {
                // Its whole stream is here and its output fits: inflated in
                // one call (most of the cost of a tiny entry is setting up a
                // streaming inflate), then checked as below.
                size_t produced = 0;
                if (const int code = InflateWhole(data, size_t(left), size_t(info.size), &produced); code != UnzipResult::Ok)
                    return code;
                if (const int code = produced > 0 ? deliver(out_.data(), produced) : int(UnzipResult::Ok); code != UnzipResult::Ok)
                    return code;
                return Checked(total, crc, info);
            } else {
                if (!StartInflate())
                    return UnzipResult::OutOfMemory;
                z_.next_in = const_cast<unsigned char *>(data);
                z_.avail_in = uInt(left);
            }
            left = 0;
        } else if (!stored && !StartInflate()) {
            return UnzipResult::OutOfMemory;
        }
        for (;;) {
            if ((stored || z_.avail_in == 0) && left > 0) {
                const ssize_t n = pread(fd_, in_.data(), size_t(std::min<uint64_t>(left, in_.size())), off_t(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return UnzipResult::UnexpectedEnd;
                offset += uint64_t(n);
                left -= uint64_t(n);
                if (stored) {
                    if (const int code = deliver(in_.data(), size_t(n)); code != UnzipResult::Ok)
                        return code;
                    continue;
                }
                z_.next_in = in_.data();
                z_.avail_in = uInt(n);
            }
            if (stored)
                break;
            z_.next_out = out_.data();
            z_.avail_out = uInt(out_.size());
            const int result = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = out_.size() - z_.avail_out;
            if (produced > 0)
                if (const int code = deliver(out_.data(), produced); code != UnzipResult::Ok)
                    return code;
            if (result == Z_STREAM_END)
                break;
            if (result == Z_MEM_ERROR)
                return UnzipResult::OutOfMemory;
            if (result != Z_OK && !(result == Z_BUF_ERROR && (z_.avail_in > 0 || left > 0)))
                return UnzipResult::InvalidStructure;  // data that does not inflate, or ends before its stream
        }
        return Checked(total, crc, info);
    }

private:
    // A streaming inflate ready for a new entry, without input yet.
    bool StartInflate()
    {
        if (!zReady_) {
            if (inflateInit2(&z_, -MAX_WBITS) != Z_OK)
                return false;
            zReady_ = true;
        } else if (inflateReset(&z_) != Z_OK) {
            return false;
        }
        z_.avail_in = 0;
        return true;
    }

    // The declared size (no less: more was stopped as it came) and the CRC.
    static int Checked(qint64 total, uint32_t crc, const EntryInfo &info)
    {
        if (total != info.size)
            return UnzipResult::InvalidStructure;
        return crc != info.crc ? UnzipResult::CrcFailure : UnzipResult::Ok;
    }

    // Inflates a whole deflate stream held in memory into `out_`, with room
    // for `most` bytes: more than that fails as longer than declared, like
    // data that does not inflate or ends before its stream does.
    int InflateWhole(const unsigned char *data, size_t length, size_t most, size_t *produced)
    {
        if (!whole_ && !(whole_ = libdeflate_alloc_decompressor()))
            return UnzipResult::OutOfMemory;
        return libdeflate_deflate_decompress_ex(whole_, data, length, out_.data(), most, nullptr, produced) == LIBDEFLATE_SUCCESS
                   ? int(UnzipResult::Ok)
                   : int(UnzipResult::InvalidStructure);
    }

    static constexpr uint64_t BlockSize = 256 << 10, SmallEntry = 64 << 10;

    // `length` bytes at `offset` from the block, read anew (as much of
    // BlockSize as the file has) when they are not in it; null when the file
    // ends first or cannot be read.
    const unsigned char *Cached(uint64_t offset, uint64_t length)
    {
        if (offset >= blockStart_ && offset + length <= blockStart_ + blockLength_)
            return block_.data() + (offset - blockStart_);
        block_.resize(BlockSize);
        uint64_t got = 0;
        while (got < BlockSize) {
            const ssize_t n = pread(fd_, block_.data() + got, size_t(BlockSize - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
        blockStart_ = offset;
        blockLength_ = got;
        return got >= length ? block_.data() : nullptr;
    }

    int fd_;
    std::vector<unsigned char> in_, out_;
    std::vector<unsigned char> block_;
    uint64_t blockStart_ = 0, blockLength_ = 0;
    z_stream z_{};
    bool zReady_ = false;
    libdeflate_decompressor *whole_ = nullptr;
};

OpenFolder::OpenFolder(int fd) : fd(fd)
{
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        device = st.st_dev;
        inode = st.st_ino;
    }
}

OpenFolder::~OpenFolder() { close(fd); }

ExtractWorkers::ExtractWorkers(const QString &archivePath, const QByteArray &password, int threads, quint64 fileSize)
    : archivePath_(archivePath), password_(password)
{
    // Read once, before any thread makes files: umask() both reads and sets.
    umask_ = umask(0);
    umask(umask_);
    // Straight reads only from the file that was scanned (same size still).
    archiveFd_ = open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (archiveFd_ >= 0 && (fstat(archiveFd_, &st) != 0 || quint64(st.st_size) != fileSize)) {
        close(archiveFd_);
        archiveFd_ = -1;
    }
    threadCount_ = std::max(1, threads);
}

ExtractWorkers::~ExtractWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cancelled_ = true;
    }
    work_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
    queue_.clear();
    if (archiveFd_ >= 0)
        close(archiveFd_);
}

void ExtractWorkers::Submit(Job job)
{
    if (job.folder) {
        std::lock_guard lock(mutex_);
        ++pending_[{job.folder->device, job.folder->inode, job.fileName}];
    }
    gatheredBytes_ += job.info.compressedSize;
    // A name read straight from the file is not needed by the worker; let
    // go here, it is not freed on the worker's thread (frees across threads
    // contend for the allocator's lock, once for every entry).
    if (archiveFd_ >= 0 && DirectEntryReader::Takes(job.info))
        job.info.name = QString();
    gathering_.push_back(std::move(job));
    if (gathering_.size() >= BatchJobs || gatheredBytes_ >= BatchBytes)
        HandOver();
}

void ExtractWorkers::HandOver()
{
    if (gathering_.empty())
        return;
    bool wake;
    {
        std::lock_guard lock(mutex_);
        inFlight_ += qsizetype(gathering_.size());
        queue_.push_back(std::move(gathering_));
        wake = idle_ > 0;
    }
    gathering_.clear();
    gatheredBytes_ = 0;
    // The workers start with the first batch: an archive whose entries are
    // all worked on here (empty files) starts none.
    if (threads_.empty()) {
        for (int i = 0; i < threadCount_; ++i)
            threads_.emplace_back([this] { Work(); });
        return;
    }
    // A busy worker takes the batch when it is done: no wake-up needed.
    if (wake)
        work_.notify_one();
}

template <class ReadEntry>
int ExtractWorkers::Run(Job &job, const ReadEntry &read)
{
    // Two pointers: the tick fits in the function object without an
    // allocation (it is made for every entry).
    struct Progress {
        qsizetype order;
        qint64 done = 0;
    } progress{job.order};
    auto tick = [this, p = &progress](qint64 n) {
        p->done += n;
        bytesDone_ += n;
        if (currentOrder_ == p->order)
            currentDone_ = p->done;
        return !cancelled_ && !diskFull_;
    };
    int writeError = 0;
    if (!job.folder)
        return read(nullptr, tick, &writeError);
    OutputFile out(job.folder->fd, job.fileName);
    const int code = read(
        [&](const char *data, size_t n) {
            if (out.Write(data, n))
                return true;
            writeError = out.Error();
            return false;
        },
        tick, &writeError);
    if (code != UnzipResult::Ok) {
        out.Abandon();
        return code;
    }
    if (!out.Commit(FileMode(job.info, umask_), job.info.mtime, umask_))
        return FromWriteErrno(out.Error());
    return UnzipResult::Ok;
}

int ExtractWorkers::ReadHere(zip_uint64_t index, const EntryInfo &info, EntryReader &reader, const EntryReader::Sink &sink,
                             const EntryReader::Tick &tick, int *writeError, QString *reason)
{
    if (archiveFd_ >= 0 && DirectEntryReader::Takes(info)) {
        if (!hereDirect_)
            hereDirect_ = std::make_unique<DirectEntryReader>(archiveFd_);
        return hereDirect_->Read(info, sink, tick, writeError);
    }
    const int code = reader.Read(index, info, sink, tick, writeError);
    if (reason)
        *reason = reader.Reason();
    return code;
}

void ExtractWorkers::RunHere(Job job, EntryReader &reader)
{
    int code = UnzipResult::Cancelled;
    QString reason;
    if (!cancelled_)
        code = Run(job, [&](const EntryReader::Sink &sink, const EntryReader::Tick &tick, int *error) {
            return ReadHere(job.index, job.info, reader, sink, tick, error, &reason);
        });
    if (code == UnzipResult::DiskFull)
        diskFull_ = true;
    if (code == UnzipResult::Ok)
        return;
    std::lock_guard lock(mutex_);
    outcomes_.append({job.order, code, reason});
}

bool ExtractWorkers::Pending(const OpenFolder &folder, const QString &fileName)
{
    std::lock_guard lock(mutex_);
    return pending_.contains({folder.device, folder.inode, fileName});
}

void ExtractWorkers::WaitUntilAtMost(int jobs, const std::function<bool()> &tick)
{
    HandOver();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            waitLimit_ = jobs;
            const bool reached = done_.wait_for(lock, std::chrono::milliseconds(20), [&] { return inFlight_ <= jobs; });
            waitLimit_ = -1;
            if (reached)
                return;
        }
        if (!tick())
            cancelled_ = true;
    }
}

void ExtractWorkers::WaitForRoom(const std::function<bool()> &tick)
{
    const qsizetype perThread = qsizetype(BatchJobs) * qsizetype(threadCount_);
    const qsizetype high = 4 * perThread, low = 2 * perThread;
    // Read without the lock: called for every entry, and a stale count
    // only waits one entry later.
    if (inFlight_.load(std::memory_order_relaxed) <= high)
        return;
    WaitUntilAtMost(int(low), tick);
}

QVector<ExtractWorkers::Outcome> ExtractWorkers::TakeOutcomes()
{
    std::lock_guard lock(mutex_);
    QVector<Outcome> taken;
    taken.swap(outcomes_);
    return taken;
}

void ExtractWorkers::Work()
{
    OpenArchive archive;
    std::unique_ptr<EntryReader> reader;
    std::unique_ptr<DirectEntryReader> direct;
    QVector<Outcome> failed;
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock lock(mutex_);
            while (!stop_ && queue_.empty()) {
                ++idle_;
                work_.wait(lock);
                --idle_;
            }
            if (stop_)
                return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        for (Job &job : batch) {
            currentDone_ = 0;
            currentOrder_ = job.order;
            int code;
            bool throughLibzip = false;
            if (cancelled_) {
                code = UnzipResult::Cancelled;
            } else if (archiveFd_ >= 0 && DirectEntryReader::Takes(job.info)) {
                if (!direct)
                    direct = std::make_unique<DirectEntryReader>(archiveFd_);
                code = Run(job, [&](const EntryReader::Sink &sink, const EntryReader::Tick &tick, int *error) {
                    return direct->Read(job.info, sink, tick, error);
                });
            } else if (!reader && (code = archive.Open(archivePath_)) != UnzipResult::Ok) {
                // the archive changed under us; the code says how
            } else {
                if (!reader)
                    reader = std::make_unique<EntryReader>(archive, password_);
                code = Run(job, [&](const EntryReader::Sink &sink, const EntryReader::Tick &tick, int *error) {
                    return reader->Read(job.index, job.info, sink, tick, error);
                });
                throughLibzip = true;
            }
            if (code == UnzipResult::DiskFull)
                diskFull_ = true;
            // Only failures are reported: the engine looks at nothing else.
            if (code != UnzipResult::Ok)
                failed.append({job.order, code, throughLibzip ? reader->Reason() : QString()});
        }
        // The batch's names, outcomes and count in one go.
        bool wake;
        {
            std::lock_guard lock(mutex_);
            for (const Job &job : batch)
                if (job.folder) {
                    const auto found = pending_.find({job.folder->device, job.folder->inode, job.fileName});
                    if (found != pending_.end() && --found.value() == 0)
                        pending_.erase(found);
                }
            outcomes_ += failed;
            inFlight_ -= qsizetype(batch.size());
            wake = waitLimit_ >= 0 && inFlight_ <= waitLimit_;
        }
        failed.clear();
        batch.clear();  // the folders go with the jobs, outside the lock
        if (wake)
            done_.notify_all();
    }
}

} // namespace zipengine
