#include "zipengine/KeptEntryCompare.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>

namespace zipengine {

namespace {

constexpr size_t WindowSize = 4 << 20;
// The progress is told after at least that many bytes.
constexpr uint64_t ProgressStep = 8 << 20;

// Reads a file forwards through one window: entries lie mostly in order, so
// most ranges are served from bytes read already.
class WindowReader {
public:
    explicit WindowReader(const QString &path)
        : fd_(open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~WindowReader()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    WindowReader(const WindowReader &) = delete;
    WindowReader &operator=(const WindowReader &) = delete;
    bool IsOpen() const { return fd_ >= 0; }

    // The `length` bytes (at most WindowSize) at `at`; null when they cannot be read.
    const unsigned char *At(uint64_t at, size_t length)
    {
        if (at >= start_ && at + length <= start_ + filled_)
            return window_.data() + (at - start_);
        window_.resize(WindowSize);
        filled_ = 0;
        start_ = at;
        while (filled_ < length) {
            const ssize_t got = pread(fd_, window_.data() + filled_, WindowSize - filled_, off_t(at + filled_));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return nullptr;
            filled_ += size_t(got);
        }
        return window_.data();
    }

private:
    int fd_;
    ReadBytes window_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

std::string_view NameOf(const ArchiveLayout &layout, const ArchiveLayout::Entry &entry)
{
    return {reinterpret_cast<const char *>(layout.directory.data()) + entry.nameOffset, entry.nameLength};
}

// Whether the two entries describe the same data, so that equal bytes make
// the new one as sound as the old one was copied.
bool SameRecord(const ArchiveLayout::Entry &a, const ArchiveLayout::Entry &b)
{
    return a.crc == b.crc && a.size == b.size && a.compressedSize == b.compressedSize && a.method == b.method
           && (a.flags & 1) == (b.flags & 1) && a.dataStart != 0 && b.dataStart != 0;
}

} // namespace

KeptComparison CompareKeptEntries(const QString &workPath, const KeptSource &kept,
                                  const std::function<bool(int percent)> &progress)
{
    KeptComparison result;
    const ArchiveLayout work = ScanArchiveLayout(workPath);
    if (work.status != ArchiveLayout::Status::Ok || !kept.layout) {
        result.unread = true;
        return result;
    }
    const ArchiveLayout &old = *kept.layout;
    // The update keeps the old order: an entry is mostly found right after
    // the one found before. Else each old name is looked up, once (a name
    // found twice is not compared).
    constexpr size_t None = SIZE_MAX;
    std::unordered_map<std::string_view, size_t> oldByName;
    bool mapped = false;
    size_t next = 0;
    const auto locate = [&](std::string_view name) {
        if (next < old.entries.size() && NameOf(old, old.entries[next]) == name)
            return next;
        if (!mapped) {
            mapped = true;
            oldByName.reserve(old.entries.size());
            for (size_t i = 0; i < old.entries.size(); ++i) {
                const auto [at, inserted] = oldByName.emplace(NameOf(old, old.entries[i]), i);
                if (!inserted)
                    at->second = None;
            }
        }
        const auto found = oldByName.find(name);
        return found != oldByName.end() ? found->second : None;
    };

    WindowReader workFile(workPath), oldFile(kept.path);
    if (!workFile.IsOpen() || !oldFile.IsOpen()) {
        result.unread = true;
        return result;
    }
    for (const ArchiveLayout::Entry &entry : work.entries)
        result.totalBytes += entry.compressedSize;
    uint64_t told = 0;
    for (size_t i = 0; i < work.entries.size(); ++i) {
        const ArchiveLayout::Entry &entry = work.entries[i];
        const std::string_view name = NameOf(work, entry);
        const QByteArray nameBytes = QByteArray::fromRawData(name.data(), qsizetype(name.size()));
        const size_t from = locate(name);
        if (from != None)
            next = from + 1;
        const bool writtenNow = kept.writtenNow.contains(nameBytes);
        result.writtenSeen += writtenNow ? 1 : 0;
        const bool comparable = !work.FaultOf(i) && from != None && !old.FaultOf(from) && !writtenNow
                                && SameRecord(entry, old.entries[from]);
        bool same = comparable;
        for (uint64_t done = 0; same && done < entry.compressedSize;) {
            const size_t n = size_t(std::min<uint64_t>(entry.compressedSize - done, WindowSize));
            const unsigned char *ours = workFile.At(entry.dataStart + done, n);
            const unsigned char *theirs = ours ? oldFile.At(old.entries[from].dataStart + done, n) : nullptr;
            same = theirs && std::memcmp(ours, theirs, n) == 0;
            done += n;
            result.comparedBytes += n;
            if (progress && result.comparedBytes - told >= ProgressStep) {
                told = result.comparedBytes;
                if (!progress(int(told * 100 / std::max<uint64_t>(1, result.totalBytes)))) {
                    result.cancelled = true;
                    return result;
                }
            }
        }
        if (!same)
            result.toTest << QByteArray(name.data(), qsizetype(name.size()));
    }
    return result;
}

} // namespace zipengine
