#include "zipengine/ArchiveSource.h"

#include "zipengine/FdWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipengine {

namespace {

constexpr size_t WriteBufferSize = 1 << 20;
constexpr size_t ReadAheadSize = 256 << 10;
// A range of the archive's bytes smaller than that is copied with the pending
// bytes (one write for many small entries); a larger one by the kernel.
constexpr uint64_t KernelCopyMin = 64 << 10;
// The kernel copies a range in steps of that many bytes, with a poll after
// each (progress, cancel).
constexpr uint64_t KernelCopyStep = 4 << 20;

mode_t DefaultMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

ArchiveSource::ArchiveSource(const QString &archivePath, uint64_t offsetShift, const QString &workFolder)
    : archivePath_(QFile::encodeName(archivePath)), shift_(offsetShift), workFolder_(workFolder)
{
    zip_error_init(&error_);
    struct stat st {};
    if (stat(archivePath_.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        exists_ = true;
        length_ = uint64_t(st.st_size) > shift_ ? uint64_t(st.st_size) - shift_ : 0;
        mtime_ = st.st_mtime;
        mode_ = st.st_mode & 07777;
    } else {
        mode_ = DefaultMode();
    }
}

ArchiveSource::~ArchiveSource()
{
    if (readFd_ >= 0)
        close(readFd_);
    DiscardWorkFile();
    if (lockFd_ >= 0)
        close(lockFd_);
    zip_error_fini(&error_);
}

void ArchiveSource::SetDirectoryOverlay(uint64_t at, const QByteArray &directory)
{
    overlaid_ = true;
    overlayAt_ = at;
    overlay_ = directory;
    length_ = at + uint64_t(directory.size());
    readAhead_.clear();
}

zip_source_t *ArchiveSource::CreateSource(zip_error_t *error)
{
    return zip_source_function_create(&ArchiveSource::Callback, this, error);
}

zip_int64_t ArchiveSource::Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<ArchiveSource *>(state)->Handle(data, length, command);
}

zip_int64_t ArchiveSource::Fail(int zipError, int systemError)
{
    zip_error_set(&error_, zipError, systemError);
    return -1;
}

zip_int64_t ArchiveSource::Handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (readFd_ < 0) {
            readFd_ = open(archivePath_.constData(), O_RDONLY | O_CLOEXEC);
            if (readFd_ < 0)
                return Fail(ZIP_ER_OPEN, errno);
        }
        readPos_ = 0;
        readAhead_.clear();
        return 0;
    case ZIP_SOURCE_READ: {
        if (poll_ && !poll_())
            return Fail(ZIP_ER_CANCELLED, 0);
        if (readPos_ >= length_)
            return 0;
        const uint64_t want = std::min<uint64_t>(length, length_ - readPos_);
        if (overlaid_ && readPos_ >= overlayAt_) {
            lastReadLength_ = 0;
            std::memcpy(data, overlay_.constData() + (readPos_ - overlayAt_), size_t(want));
            readPos_ += want;
            return zip_int64_t(want);
        }
        const uint64_t end = overlaid_ ? overlayAt_ : length_;
        const size_t n = size_t(std::min<uint64_t>(want, end - readPos_));
        // libzip copies the entries that stay in small reads: they are served
        // from one larger read of the archive.
        if (readPos_ < readAheadStart_ || readPos_ + n > readAheadStart_ + readAhead_.size()) {
            if (n >= ReadAheadSize) {
                lastReadLength_ = 0;
                ssize_t got;
                do
                    got = pread(readFd_, data, n, off_t(readPos_ + shift_));
                while (got < 0 && errno == EINTR);
                if (got < 0)
                    return Fail(ZIP_ER_READ, errno);
                readPos_ += uint64_t(got);
                return got;
            }
            readAhead_.resize(size_t(std::min<uint64_t>(ReadAheadSize, end - readPos_)));
            ssize_t got;
            do
                got = pread(readFd_, readAhead_.data(), readAhead_.size(), off_t(readPos_ + shift_));
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                readAhead_.clear();
                return Fail(ZIP_ER_READ, errno);
            }
            readAhead_.resize(size_t(got));
            readAheadStart_ = readPos_;
        }
        const size_t from = size_t(readPos_ - readAheadStart_);
        const size_t copied = std::min(n, readAhead_.size() - from);
        std::memcpy(data, readAhead_.data() + from, copied);
        lastReadAt_ = readPos_;
        lastReadLength_ = copied;
        readPos_ += copied;
        return zip_int64_t(copied);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (!exists_)
            return Fail(ZIP_ER_READ, ENOENT);
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->size = length_;
        st->mtime = mtime_;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(readPos_, length_, data, length, &error_);
        if (at < 0)
            return -1;
        readPos_ = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(readPos_);
    case ZIP_SOURCE_BEGIN_WRITE:
        return BeginWrite() ? 0 : -1;
    case ZIP_SOURCE_BEGIN_WRITE_CLONING:
        return BeginWriteKeeping(length) ? 0 : -1;
    case ZIP_SOURCE_WRITE:
        switch (TakeOver(data, size_t(length))) {
        case Taken::Yes: return zip_int64_t(length);
        case Taken::Failed: return -1;
        case Taken::No: break;
        }
        return FlushCopy() && WriteAll(data, size_t(length)) ? zip_int64_t(length) : -1;
    case ZIP_SOURCE_SEEK_WRITE: {
        auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
        if (!args || !FlushCopy())
            return -1;
        int64_t base = args->whence == SEEK_SET ? 0 : args->whence == SEEK_CUR ? int64_t(writePos_) : int64_t(writeEnd_);
        const int64_t at = base + args->offset;
        if (at < 0)
            return Fail(ZIP_ER_INVAL, 0);
        // libzip goes back to rewrite each entry's local header once its
        // data is written: within the pending bytes that is no flush.
        if (uint64_t(at) >= bufferStart_ && uint64_t(at) <= bufferStart_ + buffer_.size()) {
            writePos_ = uint64_t(at);
            return 0;
        }
        if (!FlushBuffer())
            return -1;
        writePos_ = bufferStart_ = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(writePos_);
    case ZIP_SOURCE_COMMIT_WRITE:
        return CommitWrite() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        DiscardWorkFile();
        return 0;
    case ZIP_SOURCE_REMOVE:
        // libzip removes an archive whose last entry was deleted; we keep an
        // empty archive instead, written by the engine.
        removeRequested_ = true;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE | zip_source_make_command_bitmap(ZIP_SOURCE_BEGIN_WRITE_CLONING, -1);
    default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

bool ArchiveSource::BeginWrite()
{
    DiscardWorkFile();
    QByteArray pattern = QFile::encodeName(QDir(workFolder_).filePath(QStringLiteral("_zXXXXXX")));
    writeFd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (writeFd_ < 0) {
        createFailed_ = true;
        writeErrno_ = errno;
        return Fail(ZIP_ER_TMPOPEN, errno) == 0;
    }
    // Held while the file is open: a clean-up of left-over work files in a
    // shared temporary folder knows this one is still being written.
    // A second descriptor keeps the lock after the write descriptor is closed
    // at the commit, up to the rename into place (released by ~ArchiveSource).
    flock(writeFd_, LOCK_EX | LOCK_NB);
    if (lockFd_ >= 0)
        close(lockFd_);
    lockFd_ = fcntl(writeFd_, F_DUPFD_CLOEXEC, 0);
    workPath_ = QFile::decodeName(pattern);
    committed_ = false;
    writePos_ = writeEnd_ = bufferStart_ = 0;
    buffer_.clear();
    buffer_.reserve(WriteBufferSize);
    // An unadjusted self-extractor stub stays in front, as it was.
    if (shift_ > 0) {
        std::vector<unsigned char> stub(shift_);
        const int fd = open(archivePath_.constData(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && pread(fd, stub.data(), stub.size(), 0) == ssize_t(stub.size())
                        && WriteAllToFd(writeFd_, stub.data(), stub.size());
        const int saved = errno;
        if (fd >= 0)
            close(fd);
        if (!ok) {
            writeErrno_ = saved;
            DiscardWorkFile();
            return Fail(ZIP_ER_WRITE, saved) == 0;
        }
    }
    return true;
}

// libzip keeps the archive's first `keep` bytes (the entries before the first
// one that changes) as they are: they are copied by the kernel.
bool ArchiveSource::BeginWriteKeeping(uint64_t keep)
{
    if (keep > (overlaid_ ? overlayAt_ : length_) || !OpenForCopy())
        return Fail(ZIP_ER_OPNOTSUPP, 0) == 0;  // libzip then writes it all
    if (!BeginWrite())
        return false;
    // The range comes first, the pending bytes after it.
    copyFrom_ = copyTo_ = bufferStart_ = 0;
    copyLength_ = keep;
    writePos_ = writeEnd_ = keep;
    return true;
}

bool ArchiveSource::OpenForCopy()
{
    if (readFd_ < 0)
        readFd_ = open(archivePath_.constData(), O_RDONLY | O_CLOEXEC);
    return readFd_ >= 0;
}

// libzip copies an entry that stays by reading it and writing it back, a
// few KB at a time: bytes written that are the archive's own bytes just read
// (checked byte for byte) are not written but noted as a range of the
// archive, which grows while libzip goes on copying, and is copied by the
// kernel at once (copy_file_range: no pass through this process, shared
// extents where the file system can).
ArchiveSource::Taken ArchiveSource::TakeOver(const void *data, size_t length)
{
    if (writeFd_ < 0 || length == 0)
        return Taken::No;
    // The bytes just read, or the ones that follow the range noted so far
    // (the local header libzip writes again the way it was).
    const bool follows = copyLength_ > 0 && writePos_ == copyTo_ + copyLength_;
    uint64_t from;
    if (follows && ArchiveHolds(copyFrom_ + copyLength_, data, length))
        from = copyFrom_ + copyLength_;
    else if (lastReadLength_ == length && ArchiveHolds(lastReadAt_, data, length))
        from = lastReadAt_;
    else
        return Taken::No;
    if (follows && from == copyFrom_ + copyLength_) {
        copyLength_ += length;
    } else {
        if (!FlushCopy() || (writePos_ != bufferStart_ + buffer_.size() && !FlushBuffer()) || !OpenForCopy())
            return Taken::Failed;
        // The range follows the pending bytes.
        copyFrom_ = from;
        copyTo_ = writePos_;
        copyLength_ = length;
    }
    writePos_ += length;
    writeEnd_ = std::max(writeEnd_, writePos_);
    return Taken::Yes;
}

bool ArchiveSource::ArchiveHolds(uint64_t at, const void *data, size_t length) const
{
    return at >= readAheadStart_ && at + length <= readAheadStart_ + readAhead_.size()
           && std::memcmp(readAhead_.data() + (at - readAheadStart_), data, length) == 0;
}

bool ArchiveSource::FlushCopy()
{
    if (copyLength_ == 0)
        return true;
    if (copyLength_ < KernelCopyMin && copyFrom_ >= readAheadStart_
        && copyFrom_ + copyLength_ <= readAheadStart_ + readAhead_.size()) {
        const auto *bytes = readAhead_.data() + (copyFrom_ - readAheadStart_);
        buffer_.insert(buffer_.end(), bytes, bytes + copyLength_);
        copyLength_ = 0;
        return buffer_.size() < WriteBufferSize || FlushBuffer();
    }
    // The pending bytes before the range go first; the range then ends at
    // writePos_, where the next pending bytes start.
    if (!FlushBuffer())
        return false;
    bufferStart_ = writePos_;
    while (copyLength_ > 0) {
        if (copyPoll_ && !copyPoll_()) {
            copyLength_ = 0;
            return Fail(ZIP_ER_CANCELLED, 0) == 0;
        }
        loff_t in = loff_t(copyFrom_ + shift_), out = loff_t(copyTo_ + shift_);
        const ssize_t n = copy_file_range(readFd_, &in, writeFd_, &out, size_t(std::min(copyLength_, KernelCopyStep)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return CopyThroughBuffer();
        if (n <= 0) {
            writeErrno_ = n == 0 ? EIO : errno;  // the archive became shorter
            copyLength_ = 0;
            return Fail(ZIP_ER_WRITE, writeErrno_) == 0;
        }
        StartWriteback(copyTo_, uint64_t(n));
        copyFrom_ += uint64_t(n);
        copyTo_ += uint64_t(n);
        copyLength_ -= uint64_t(n);
        kernelCopied_ += uint64_t(n);
    }
    return true;
}

// The disk starts writing what was written while the rest is still being
// made, so that the fsync of the commit waits for little more than the tail.
void ArchiveSource::StartWriteback(uint64_t at, uint64_t length)
{
    sync_file_range(writeFd_, off_t(at + shift_), off_t(length), SYNC_FILE_RANGE_WRITE);
}

// Where the kernel cannot copy between the two files: read and write.
bool ArchiveSource::CopyThroughBuffer()
{
    std::vector<unsigned char> chunk(size_t(std::min<uint64_t>(copyLength_, WriteBufferSize)));
    while (copyLength_ > 0) {
        const size_t n = size_t(std::min<uint64_t>(copyLength_, chunk.size()));
        ssize_t got;
        do
            got = pread(readFd_, chunk.data(), n, off_t(copyFrom_ + shift_));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            writeErrno_ = got == 0 ? EIO : errno;
            copyLength_ = 0;
            return Fail(ZIP_ER_READ, writeErrno_) == 0;
        }
        if (!WriteAllAt(writeFd_, chunk.data(), size_t(got), off_t(copyTo_ + shift_))) {
            writeErrno_ = errno;
            copyLength_ = 0;
            return Fail(ZIP_ER_WRITE, writeErrno_) == 0;
        }
        copyFrom_ += uint64_t(got);
        copyTo_ += uint64_t(got);
        copyLength_ -= uint64_t(got);
    }
    return true;
}

bool ArchiveSource::FlushBuffer()
{
    if (buffer_.empty())
        return true;
    if (!WriteAllAt(writeFd_, buffer_.data(), buffer_.size(), off_t(bufferStart_ + shift_))) {
        writeErrno_ = errno;
        Fail(ZIP_ER_WRITE, writeErrno_);
        return false;
    }
    StartWriteback(bufferStart_, buffer_.size());
    bufferStart_ = writePos_;
    buffer_.clear();
    return true;
}

bool ArchiveSource::WriteAll(const void *data, size_t length)
{
    if (writeFd_ < 0)
        return Fail(ZIP_ER_INTERNAL, 0) == 0;
    // The pending bytes cover bufferStart_ up to their end, and writePos_ lies
    // within them or just after: a write overwrites or extends them.
    if (writePos_ - bufferStart_ + length > WriteBufferSize && !FlushBuffer())
        return false;
    const size_t offset = size_t(writePos_ - bufferStart_);
    if (offset + length > buffer_.size())
        buffer_.resize(offset + length);
    std::memcpy(buffer_.data() + offset, data, length);
    writePos_ += length;
    writeEnd_ = std::max(writeEnd_, writePos_);
    return buffer_.size() < WriteBufferSize || FlushBuffer();
}

bool ArchiveSource::CommitWrite()
{
    if (!FlushCopy() || !FlushBuffer())
        return false;
    // The work file must be on disk before it can take the old archive's place.
    if (fchmod(writeFd_, mode_) != 0 || fsync(writeFd_) != 0) {
        writeErrno_ = errno;
        return Fail(ZIP_ER_WRITE, writeErrno_) == 0;
    }
    if (close(writeFd_) != 0) {
        writeFd_ = -1;
        writeErrno_ = errno;
        return Fail(ZIP_ER_WRITE, writeErrno_) == 0;
    }
    writeFd_ = -1;
    committed_ = true;
    return true;
}

bool ArchiveSource::WriteEmptyArchive()
{
    if (!BeginWrite())
        return false;
    const unsigned char end[22] = {'P', 'K', 5, 6};
    return WriteAll(end, sizeof end) && CommitWrite();
}

void ArchiveSource::DiscardWorkFile()
{
    if (writeFd_ >= 0) {
        close(writeFd_);
        writeFd_ = -1;
    }
    if (!workPath_.isEmpty()) {
        unlink(QFile::encodeName(workPath_).constData());
        workPath_.clear();
    }
    committed_ = false;
    buffer_.clear();
    copyLength_ = 0;
}

bool SyncFolder(const QString &folder)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

int ReplaceWithWorkFile(const QString &workPath, const QString &targetPath, bool *workFileKept)
{
    *workFileKept = false;
    const QByteArray work = QFile::encodeName(workPath);
    const QByteArray target = QFile::encodeName(targetPath);
    const QString targetFolder = QFileInfo(targetPath).absolutePath();
    if (rename(work.constData(), target.constData()) == 0) {
        SyncFolder(targetFolder);
        return 0;
    }
    if (errno != EXDEV) {
        const int saved = errno;
        unlink(work.constData());
        return saved;
    }
    // Another file system: copy beside the target first, so that the final
    // step is still a rename within one folder.
    QByteArray sibling = QFile::encodeName(QDir(targetFolder).filePath(QStringLiteral("_zXXXXXX")));
    const int out = mkostemp(sibling.data(), O_CLOEXEC);
    if (out >= 0)
        flock(out, LOCK_EX | LOCK_NB);  // ours until renamed: no clean-up takes it
    if (out < 0) {
        const int saved = errno;
        unlink(work.constData());
        return saved;
    }
    const int in = open(work.constData(), O_RDONLY | O_CLOEXEC);
    int failure = in < 0 ? errno : 0;
    struct stat st {};
    if (!failure && fstat(in, &st) != 0)
        failure = errno;
    std::vector<unsigned char> chunk(1 << 20);
    while (!failure) {
        const ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAllToFd(out, chunk.data(), size_t(n)))
            failure = errno;
    }
    if (!failure && (fchmod(out, st.st_mode & 07777) != 0 || fsync(out) != 0))
        failure = errno;
    if (in >= 0)
        close(in);
    // Renamed while still open and locked: until then the copy is ours, and
    // no clean-up of left-over work files may take it. (The data is on disk
    // already, so closing after the rename loses nothing.)
    if (!failure && rename(sibling.constData(), target.constData()) != 0)
        failure = errno;
    close(out);
    if (failure) {
        unlink(sibling.constData());
        // The work file may be the only complete copy of the new archive.
        if (failure == ENOSPC || failure == EDQUOT)
            *workFileKept = true;
        else
            unlink(work.constData());
        return failure;
    }
    SyncFolder(targetFolder);
    unlink(work.constData());
    return 0;
}

} // namespace zipengine
