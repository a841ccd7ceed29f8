#include "zipengine/ExtractWorkers.h"

#include "zipengine/ExtractTarget.h"

#include <chrono>
#include <unistd.h>

namespace zipengine {

namespace {

QPair<dev_t, ino_t> FolderKey(int fd)
{
    struct stat st {};
    fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

} // namespace

ExtractWorkers::ExtractWorkers(const QString &archivePath, const QByteArray &password, int threads)
    : archivePath_(archivePath), password_(password)
{
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] { Work(); });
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
    for (const Job &job : queue_)
        if (job.folderFd >= 0)
            close(job.folderFd);
}

void ExtractWorkers::Submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (job.folderFd >= 0)
            pending_.append({FolderKey(job.folderFd), job.fileName});
        queue_.push_back(std::move(job));
    }
    work_.notify_one();
}

void ExtractWorkers::RunHere(Job job, EntryReader &reader)
{
    const int code = cancelled_ ? int(UnzipResult::Cancelled) : Run(job, reader);
    if (code == UnzipResult::DiskFull)
        diskFull_ = true;
    if (job.folderFd >= 0)
        close(job.folderFd);
    std::lock_guard lock(mutex_);
    outcomes_.append({job.order, job.info.name, code});
}

bool ExtractWorkers::Busy()
{
    std::lock_guard lock(mutex_);
    return running_ > 0 || !queue_.empty();
}

bool ExtractWorkers::Pending(int folderFd, const QString &fileName)
{
    const auto key = FolderKey(folderFd);
    std::lock_guard lock(mutex_);
    for (const auto &entry : std::as_const(pending_))
        if (entry.first == key && entry.second == fileName)
            return true;
    return false;
}

void ExtractWorkers::WaitUntilAtMost(int jobs, const std::function<bool()> &tick)
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, std::chrono::milliseconds(20),
                               [&] { return running_ + qsizetype(queue_.size()) <= jobs; }))
                return;
        }
        if (!tick())
            cancelled_ = true;
    }
}

QVector<ExtractWorkers::Outcome> ExtractWorkers::TakeOutcomes()
{
    std::lock_guard lock(mutex_);
    QVector<Outcome> taken;
    taken.swap(outcomes_);
    return taken;
}

ExtractWorkers::Current ExtractWorkers::CurrentItem()
{
    std::lock_guard lock(mutex_);
    return current_;
}

void ExtractWorkers::Work()
{
    OpenArchive archive;
    std::unique_ptr<EntryReader> reader;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            current_ = {job.info.name, 0, job.info.size};
        }
        int code;
        if (cancelled_) {
            code = UnzipResult::Cancelled;
        } else if (!reader && (code = archive.Open(archivePath_)) != UnzipResult::Ok) {
            // the archive changed under us; the code says how
        } else {
            if (!reader)
                reader = std::make_unique<EntryReader>(archive, password_);
            code = Run(job, *reader);
        }
        if (code == UnzipResult::DiskFull)
            diskFull_ = true;
        {
            std::lock_guard lock(mutex_);
            if (job.folderFd >= 0) {
                const auto key = FolderKey(job.folderFd);
                for (qsizetype i = 0; i < pending_.size(); ++i)
                    if (pending_[i].first == key && pending_[i].second == job.fileName) {
                        pending_.remove(i);
                        break;
                    }
                close(job.folderFd);
            }
            outcomes_.append({job.order, job.info.name, code});
            --running_;
        }
        done_.notify_all();
    }
}

int ExtractWorkers::Run(Job &job, EntryReader &reader)
{
    qint64 entryDone = 0;
    auto tick = [&](qint64 n) {
        entryDone += n;
        bytesDone_ += n;
        {
            std::lock_guard lock(mutex_);
            if (current_.name == job.info.name)
                current_.done = entryDone;
        }
        return !cancelled_ && !diskFull_;
    };
    int writeError = 0;
    if (job.folderFd < 0)
        return reader.Read(job.index, job.info, nullptr, tick, &writeError);
    OutputFile out(job.folderFd, job.fileName);
    if (!out.Ok())
        return FromWriteErrno(out.Error());
    const int code = reader.Read(job.index, job.info,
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
    if (!out.Commit(FileMode(job.info), job.info.mtime))
        return FromWriteErrno(out.Error());
    return UnzipResult::Ok;
}

} // namespace zipengine
