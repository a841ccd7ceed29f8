#include "zipengine/Spanning.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/FdWriting.h"
#include "zipengine/ResultCodes.h"
#include "zipengine/SplitSetCommit.h"
#include "zipengine/ZipRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipengine {

namespace {

using records::PutLe16;
using records::PutLe32;
using records::PutLe64;

bool ReadAt(int fd, uint64_t offset, char *out, size_t length)
{
    while (length > 0) {
        const ssize_t n = pread(fd, out, length, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        offset += uint64_t(n);
        length -= size_t(n);
    }
    return true;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

uint64_t FileSize(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// The end records of an archive or a set's last part.
struct EndRecords {
    uint64_t eocdPos = 0;  // in the file read
    uint64_t thisDisk = 0, cdDisk = 0;
    uint64_t entriesHere = 0, entries = 0, cdSize = 0, cdOffset = 0;
    bool zip64 = false;
    uint64_t zip64Disk = 0, zip64Offset = 0, totalDisks = 1;
    QByteArray comment;
};

// Reads the end record and the ZIP64 locator; the ZIP64 end record itself
// is read by `readZip64(disk, offset, 56 bytes)`, when one is given (without
// it the values come from the end record and the locator alone).
bool ReadEndRecords(int fd, EndRecords &end, const std::function<bool(uint64_t, uint64_t, char *)> &readZip64 = {})
{
    const uint64_t size = FileSize(fd);
    const uint64_t tail = records::EndRecordSearchLength(size);
    if (tail < records::EndRecord::Size)
        return false;
    QByteArray buffer(qsizetype(tail), '\0');
    if (!ReadAt(fd, size - tail, buffer.data(), size_t(tail)))
        return false;
    const std::vector<records::FoundEndRecord> found =
        records::FindEndRecords(records::Bytes(buffer), size, records::CommentReach::InsideFile);
    if (found.empty())
        return false;
    const records::EndRecord &e = found.front().record;
    end.eocdPos = found.front().at;
    end.thisDisk = e.thisDisk;
    end.cdDisk = e.directoryDisk;
    end.entriesHere = e.entriesHere;
    end.entries = e.entries;
    end.cdSize = e.directorySize;
    end.cdOffset = e.directoryOffset;
    end.comment = buffer.mid(qsizetype(end.eocdPos - (size - tail) + records::EndRecord::Size), e.commentLength);
    end.totalDisks = end.thisDisk + 1;
    char locatorBytes[records::Zip64Locator::Size];
    std::optional<records::Zip64Locator> locator;
    if (end.eocdPos >= records::Zip64Locator::Size
        && ReadAt(fd, end.eocdPos - records::Zip64Locator::Size, locatorBytes, sizeof locatorBytes))
        locator = records::ReadZip64Locator(records::Bytes(locatorBytes, sizeof locatorBytes));
    if (locator) {
        end.zip64 = true;
        end.zip64Disk = locator->recordDisk;
        end.zip64Offset = locator->recordOffset;
        end.totalDisks = locator->totalDisks;
        if (!readZip64)
            return true;
        char z64Bytes[records::Zip64EndRecord::Size];
        if (!readZip64(end.zip64Disk, end.zip64Offset, z64Bytes))
            return false;
        const std::optional<records::Zip64EndRecord> z64 =
            records::ReadZip64EndRecord(records::Bytes(z64Bytes, sizeof z64Bytes));
        if (!z64)
            return false;
        end.thisDisk = z64->thisDisk;
        end.cdDisk = z64->directoryDisk;
        end.entriesHere = z64->entriesHere;
        end.entries = z64->entries;
        end.cdSize = z64->directorySize;
        end.cdOffset = z64->directoryOffset;
    }
    return true;
}

// Where a central directory record says its entry's local header lies, and
// the places in the record that hold those values (the record's own fields,
// or its ZIP64 extra field when they are saturated).
struct Location {
    uint64_t disk = 0, offset = 0;
    qsizetype diskAt = records::CentralHeader::DiskStartAt, offsetAt = records::CentralHeader::LocalOffsetAt;
    bool diskWide = false, offsetWide = false;  // the ZIP64 field: 4 and 8 bytes
};

// The record's length from its fixed part at `at`; 0 when there is no
// record there.
qsizetype CentralRecordLength(const QByteArray &directory, qsizetype at)
{
    const std::optional<records::CentralHeader> header = records::ReadCentralHeader(records::Bytes(directory), uint64_t(at));
    return header ? qsizetype(header->Length()) : 0;
}

// `record` is a whole central record (its length checked).
bool ReadLocation(const QByteArray &record, Location &where)
{
    const std::optional<records::CentralHeader> header = records::ReadCentralHeader(records::Bytes(record));
    if (!header)
        return false;
    const uint32_t compressed = header->compressedSize, size = header->size, offset = header->localOffset;
    const uint16_t disk = header->diskStart;
    where = Location{};
    where.disk = disk;
    where.offset = offset;
    if (offset != records::Saturated32 && disk != records::Saturated16)
        return true;
    const uint64_t extraAt = records::CentralHeader::Size + header->nameLength;
    const records::ExtraFields fields{records::Bytes(record).Sub(extraAt, header->extraLength)};
    // The first ZIP64 field among the whole records (one cut short before it counts as none).
    const std::optional<records::ExtraField> zip64 = fields.Find(records::Zip64ExtraId);
    if (!zip64)
        return false;  // saturated values without their ZIP64 field
    const records::Zip64Slots placed =
        records::FindZip64Slots(zip64->data.size(), size == records::Saturated32, compressed == records::Saturated32,
                                offset == records::Saturated32, disk == records::Saturated16);
    const qsizetype dataAt = qsizetype(extraAt + zip64->at + 4);
    if (placed.localOffset >= 0) {
        where.offsetAt = dataAt + qsizetype(placed.localOffset);
        where.offset = records::Le64(zip64->data.data() + placed.localOffset);
        where.offsetWide = true;
    }
    if (placed.diskStart >= 0) {
        where.diskAt = dataAt + qsizetype(placed.diskStart);
        where.disk = records::Le32(zip64->data.data() + placed.diskStart);
        where.diskWide = true;
    }
    return (offset != records::Saturated32 || placed.localOffset >= 0)
           && (disk != records::Saturated16 || placed.diskStart >= 0);
}

// Writes a new location into the record; false when it does not fit the
// field the record has for it.
bool WriteLocation(QByteArray &record, const Location &where, uint64_t disk, uint64_t offset)
{
    char *r = record.data();
    if (where.offsetWide)
        PutLe64(r + where.offsetAt, offset);
    else if (offset >= 0xFFFFFFFF)
        return false;
    else
        PutLe32(r + where.offsetAt, offset);
    if (where.diskWide)
        PutLe32(r + where.diskAt, disk);
    else if (disk >= 0xFFFF)
        return false;
    else
        PutLe16(r + where.diskAt, disk);
    return true;
}

// The ZIP64 end record, its locator and the end record, in that order when
// ZIP64 records are wanted or a value does not fit the plain record.
QByteArray EndBlock(const EndRecords &source, uint64_t thisDisk, uint64_t cdDisk, uint64_t entriesHere,
                    uint64_t entries, uint64_t cdSize, uint64_t cdOffset, uint64_t blockOffset)
{
    const bool wide = source.zip64 || thisDisk >= 0xFFFF || cdDisk >= 0xFFFF || entriesHere >= 0xFFFF
                      || entries >= 0xFFFF || cdSize >= 0xFFFFFFFF || cdOffset >= 0xFFFFFFFF;
    QByteArray block;
    if (wide) {
        records::Zip64EndRecord z64;
        z64.thisDisk = uint32_t(thisDisk);
        z64.directoryDisk = uint32_t(cdDisk);
        z64.entriesHere = entriesHere;
        z64.entries = entries;
        z64.directorySize = cdSize;
        z64.directoryOffset = cdOffset;
        records::AppendZip64EndRecord(block, z64);
        records::AppendZip64Locator(block, records::Zip64Locator{uint32_t(thisDisk), blockOffset, uint32_t(thisDisk + 1)});
    }
    records::EndRecord eocd;
    eocd.thisDisk = uint16_t(std::min<uint64_t>(thisDisk, 0xFFFF));
    eocd.directoryDisk = uint16_t(std::min<uint64_t>(cdDisk, 0xFFFF));
    eocd.entriesHere = uint16_t(std::min<uint64_t>(entriesHere, 0xFFFF));
    eocd.entries = uint16_t(std::min<uint64_t>(entries, 0xFFFF));
    eocd.directorySize = uint32_t(std::min<uint64_t>(cdSize, 0xFFFFFFFF));
    eocd.directoryOffset = uint32_t(std::min<uint64_t>(cdOffset, 0xFFFFFFFF));
    records::AppendEndRecord(block, eocd, source.comment);
    return block;
}

// The parts of the set (or archive) whose last part is at `path`: 1 for an
// ordinary archive, 0 when there is none that reads.
int SplitSetPartCount(const QString &path)
{
    Fd fd{open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    EndRecords end;
    if (fd.fd < 0 || !ReadEndRecords(fd.fd, end))
        return 0;
    return int(std::min<uint64_t>(end.zip64 ? end.totalDisks : end.thisDisk + 1, 65536));
}

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Writes as much as the file takes; `done` gets what went. 0 or an errno value.
int WriteSome(int fd, const char *data, uint64_t length, uint64_t &done)
{
    done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? ENOSPC : errno;
        done += uint64_t(n);
    }
    return 0;
}

// Writes the parts one after the other, each under a work name. Each part
// ends where its room ends, or earlier where the medium turns out to be
// full (a record that must not be cut then goes to the next part whole).
// Where the whole set goes onto one medium the parts keep their work names
// until the last one is written and checked; then they take the place of
// the old set together (SplitSetCommit). Otherwise a part takes its name as
// soon as it is complete, before the next medium is asked for.
class PartWriter {
public:
    PartWriter(const QString &lastPartPath, const SplitTarget &target, QStringList *written, uint64_t firstRoomCap)
        : last_(lastPartPath), folder_(QFileInfo(lastPartPath).absolutePath()), target_(target), written_(written),
          firstRoomCap_(firstRoomCap)
    {
    }
    ~PartWriter() { Abandon(); }

    int Disk() const { return number_ - 1; }
    uint64_t Used() const { return used_; }
    uint64_t Room() const { return room_ - used_; }
    // Whether the medium was full before the room of the part was (the
    // bytes that went are in Used()).
    bool Cut() const { return cut_; }
    void SetOneMedium(bool one) { oneMedium_ = one; }
    // What is written so far on this part does not count as room found for
    // a record (the split signature).
    void MarkPartStart() { partStart_ = used_; }

    // Makes room for a record that must not be cut: on a new part when the
    // current one cannot hold it.
    int Reserve(uint64_t length)
    {
        if (fd_ >= 0 && used_ + length <= room_)
            return ZipResult::Ok;
        if (fd_ >= 0)
            if (const int code = Finish(false); code != ZipResult::Ok)
                return code;
        if (const int code = Begin(); code != ZipResult::Ok)
            return code;
        return length <= room_ ? ZipResult::Ok : ZipResult::DiskFull;
    }

    // Writes a record that must not be cut, made by `make` for the place it
    // goes to (part number from 0, offset in the part): on this part, or
    // whole on the next one when this one cannot hold it.
    int PutRecord(uint64_t length, const std::function<QByteArray(uint64_t disk, uint64_t offset)> &make)
    {
        for (;;) {
            if (const int code = Reserve(length); code != ZipResult::Ok)
                return code;
            const uint64_t start = used_;
            const QByteArray bytes = make(uint64_t(Disk()), start);
            uint64_t done = 0;
            const int error = WriteSome(fd_, bytes.constData(), uint64_t(bytes.size()), done);
            if (error == 0) {
                Account(bytes.constData(), done);
                return ZipResult::Ok;
            }
            if (!IsFull(error))
                return FromErrno(error);
            // The medium is full before the room was: what went of the
            // record is taken back, and the part ends before it.
            if (ftruncate(fd_, off_t(start)) != 0 || lseek(fd_, off_t(start), SEEK_SET) < 0)
                return FromErrno(errno);
            if (start <= partStart_)
                return ZipResult::DiskFull;  // not even on an empty medium
            room_ = start;
            cut_ = true;
        }
    }

    int Put(const char *data, uint64_t length)
    {
        return PutRecord(length, [&](uint64_t, uint64_t) { return QByteArray::fromRawData(data, qsizetype(length)); });
    }

    // Copies bytes of the source, cut wherever a part is full.
    int Copy(int source, uint64_t from, uint64_t length, const std::function<bool(uint64_t)> &poll, bool mayCut = true)
    {
        std::vector<char> buffer(1 << 16);
        while (length > 0) {
            const uint64_t n = std::min<uint64_t>(length, buffer.size());
            if (!ReadAt(source, from, buffer.data(), size_t(n)))
                return ZipResult::InputReadFailure;
            for (uint64_t at = 0; at < n;) {
                if (fd_ < 0 || used_ == room_) {
                    if (!mayCut && fd_ >= 0)
                        return ZipResult::DiskFull;
                    if (const int code = Reserve(1); code != ZipResult::Ok)
                        return code;
                }
                const uint64_t piece = std::min<uint64_t>(n - at, room_ - used_);
                uint64_t done = 0;
                const int error = WriteSome(fd_, buffer.data() + at, piece, done);
                Account(buffer.data() + at, done);
                at += done;
                if (error == 0)
                    continue;
                if (!IsFull(error))
                    return FromErrno(error);
                if (used_ <= partStart_)
                    return ZipResult::DiskFull;
                room_ = used_;  // the part ends here
                cut_ = true;
            }
            from += n;
            length -= n;
            if (!poll(n))
                return ZipResult::Cancelled;
        }
        return ZipResult::Ok;
    }

    int Finish(bool lastPart)
    {
        const int fd = fd_;
        fd_ = -1;
        if (const int code = Check(fd); code != ZipResult::Ok) {
            close(fd);
            unlink(work_.constData());
            work_.clear();
            return code;
        }
        struct stat st {};
        fstat(fd, &st);
        if (close(fd) != 0) {
            const int error = errno;
            unlink(work_.constData());
            work_.clear();
            return FromErrno(error);
        }
        const QString path = SplitPartPath(last_, number_, lastPart);
        if (oneMedium_) {
            pending_.push_back({work_, path, st.st_dev, st.st_ino, used_});
            work_.clear();
            return lastPart ? Commit() : ZipResult::Ok;
        }
        if (rename(work_.constData(), QFile::encodeName(path).constData()) != 0) {
            const int error = errno;
            unlink(work_.constData());
            work_.clear();
            return FromErrno(error);
        }
        work_.clear();
        if (written_)
            written_->append(path);
        Fd dir{open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (dir.fd >= 0)
            fsync(dir.fd);
        return ZipResult::Ok;
    }

    // A part left half-written goes, and the parts still under their work
    // names; parts already in place are the caller's.
    void Abandon()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (!work_.isEmpty())
            unlink(work_.constData());
        work_.clear();
        for (const Pending &part : pending_)
            if (StillThere(part))
                unlink(part.work.constData());
        pending_.clear();
    }

private:
    struct Pending {
        QByteArray work;
        QString path;
        dev_t device;
        ino_t inode;
        uint64_t size;
    };

    int Begin()
    {
        ++number_;
        const qint64 room = target_.room(number_);
        if (room < 0)
            return ZipResult::Cancelled;
        // The parts so far must still be there: the medium was not changed.
        for (const Pending &part : pending_)
            if (!StillThere(part))
                return ZipResult::ImproperMultiVolume;
        room_ = number_ == 1 && firstRoomCap_ > 0 ? std::min<uint64_t>(uint64_t(std::max<qint64>(room, 0)), firstRoomCap_)
                                                  : uint64_t(std::max<qint64>(room, 0));
        if (room_ == 0)
            return ZipResult::DiskFull;
        used_ = partStart_ = 0;
        crc_ = 0;
        work_ = QFile::encodeName(folder_ + QStringLiteral("/_zXXXXXX"));
        fd_ = mkostemp(work_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            work_.clear();
            return IsFull(errno) ? ZipResult::DiskFull : ZipResult::CannotCreateOutput;
        }
        // Held while it is written: a clean-up of left-over work files
        // knows this one is in use.
        flock(fd_, LOCK_EX | LOCK_NB);
        fchmod(fd_, 0644 & ~CurrentUmask());
        return ZipResult::Ok;
    }

    void Account(const char *data, uint64_t length)
    {
        if (length == 0)
            return;
        crc_ = libdeflate_crc32(crc_, data, size_t(length));
        used_ += length;
    }

    // The part on the medium, read back past the cache: its size and
    // checksum are those of the bytes written.
    int Check(int fd)
    {
        if (fsync(fd) != 0)
            return FromErrno(errno);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        std::vector<char> buffer(1 << 16);
        uint32_t crc = 0;
        uint64_t at = 0;
        for (;;) {
            const ssize_t n = pread(fd, buffer.data(), buffer.size(), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return ZipResult::WriteError;
            if (n == 0)
                break;
            crc = libdeflate_crc32(crc, buffer.data(), size_t(n));
            at += uint64_t(n);
        }
        return at == used_ && crc == crc_ ? ZipResult::Ok : ZipResult::WriteError;
    }

    static bool StillThere(const Pending &part)
    {
        struct stat st {};
        return stat(part.work.constData(), &st) == 0 && st.st_dev == part.device && st.st_ino == part.inode
               && uint64_t(st.st_size) == part.size;
    }

    // Every part written and checked, under its work name: they take the
    // place of the old set, whose parts beyond the new set's number go.
    int Commit()
    {
        for (const Pending &part : pending_)
            if (!StillThere(part))
                return ZipResult::ImproperMultiVolume;
        std::vector<PartRename> renames;
        for (const Pending &part : pending_)
            renames.push_back({part.work.mid(part.work.lastIndexOf('/') + 1),
                               QFile::encodeName(QFileInfo(part.path).fileName())});
        std::vector<QByteArray> surplus;
        const int oldParts = SplitSetPartCount(last_);
        for (int number = int(pending_.size()); number < oldParts; ++number)
            surplus.push_back(QFile::encodeName(QFileInfo(SplitPartPath(last_, number, false)).fileName()));
        bool journaled = false;
        const int error = CommitSplitSet(folder_, renames, surplus, &journaled);
        if (journaled && error != 0)
            pending_.clear();  // the journal's now: a later run completes the renames
        if (error != 0)
            return FromErrno(error);
        if (written_)
            for (const Pending &part : pending_)
                written_->append(part.path);
        pending_.clear();
        return ZipResult::Ok;
    }

    static mode_t CurrentUmask()
    {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }

    QString last_, folder_;
    const SplitTarget &target_;
    QStringList *written_;
    uint64_t firstRoomCap_;
    bool oneMedium_ = false;
    bool cut_ = false;
    int number_ = 0;
    int fd_ = -1;
    uint64_t room_ = 0, used_ = 0, partStart_ = 0;
    uint32_t crc_ = 0;
    QByteArray work_;
    std::vector<Pending> pending_;
};

struct SourceEntry {
    QByteArray record;  // its central directory record
    Location where;
    uint64_t position = 0;  // of its local header in the file
    uint64_t end = 0;       // where its data (and descriptor) ends
    uint64_t newDisk = 0, newOffset = 0;  // where its local header goes
    uint64_t recordDisk = 0;              // the part its directory record goes to
};

} // namespace

QString SplitPartPath(const QString &lastPartPath, int number, bool last)
{
    if (last)
        return lastPartPath;
    QString base = lastPartPath;
    if (base.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".z") + QString::number(number).rightJustified(2, u'0');
}

int WriteSplitSet(const QString &archivePath, const QString &lastPartPath, const SplitTarget &target,
                  QStringList *written)
{
    const ArchiveLayout layout = ScanArchiveLayout(archivePath);
    if (layout.status != ArchiveLayout::Status::Ok)
        return ZipResult::InvalidStructure;
    Fd source{open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0)
        return ZipResult::InputReadFailure;
    const uint64_t shift = layout.offsetShift, size = FileSize(source.fd);
    EndRecords end;
    if (!ReadEndRecords(source.fd, end, [&](uint64_t, uint64_t offset, char *out) {
            return ReadAt(source.fd, offset + shift, out, 56);
        }))
        return ZipResult::InvalidStructure;

    // The central directory, with where each entry's records lie.
    std::vector<SourceEntry> entries;
    {
        QByteArray directory(qsizetype(end.cdSize), '\0');
        if (end.cdOffset + shift + end.cdSize > size
            || !ReadAt(source.fd, end.cdOffset + shift, directory.data(), size_t(end.cdSize)))
            return ZipResult::InvalidStructure;
        for (qsizetype at = 0; at < directory.size();) {
            const qsizetype length = CentralRecordLength(directory, at);
            if (length == 0 || at + length > directory.size())
                return ZipResult::InvalidStructure;
            SourceEntry entry;
            entry.record = directory.mid(at, length);
            if (!ReadLocation(entry.record, entry.where) || entry.where.disk != 0)
                return ZipResult::InvalidStructure;
            entry.position = entry.where.offset + shift;
            entries.push_back(std::move(entry));
            at += length;
        }
    }
    std::vector<SourceEntry *> inFileOrder;
    for (SourceEntry &entry : entries)
        inFileOrder.push_back(&entry);
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [](const SourceEntry *a, const SourceEntry *b) { return a->position < b->position; });
    const uint64_t cdPosition = end.cdOffset + shift;
    for (size_t i = 0; i < inFileOrder.size(); ++i)
        inFileOrder[i]->end = i + 1 < inFileOrder.size() ? inFileOrder[i + 1]->position : cdPosition;

    uint64_t done = 0;
    const uint64_t total = std::max<uint64_t>(size, 1);
    const auto poll = [&](uint64_t n) {
        done += n;
        return !target.poll || target.poll(double(done) / double(total));
    };

    constexpr int WriteAsSet = -1;  // the archive did not fit whole after all
    // One attempt; `firstRoomCap` limits the first part's room (0: none).
    const auto attempt = [&](uint64_t firstRoomCap, uint64_t &fitted) -> int {
        done = 0;
        PartWriter parts(lastPartPath, target, written, firstRoomCap);
        const auto failed = [&](int code) {
            parts.Abandon();
            if (written) {
                for (const QString &path : std::as_const(*written))
                    QFile::remove(path);
                written->clear();
            }
            return code;
        };

        // The first part's room decides: an archive that fits is written whole.
        if (const int code = parts.Reserve(4); code != ZipResult::Ok)
            return failed(code);
        if (parts.Room() >= size && firstRoomCap == 0) {
            parts.SetOneMedium(true);
            if (const int code = parts.Copy(source.fd, 0, size, poll, false); code != ZipResult::Ok) {
                if (!parts.Cut())
                    return failed(code);
                fitted = parts.Used();
                parts.Abandon();
                return WriteAsSet;
            }
            if (const int code = parts.Finish(true); code != ZipResult::Ok)
                return failed(code);
            return ZipResult::Ok;
        }
        // Each part may fall short of its room by a header that did not fit.
        const uint64_t setBytes = size + 4 + 120, room = std::max<uint64_t>(parts.Room(), 2048);
        const int partCount = int(std::min<uint64_t>((setBytes + room - 1) / (room - 1024), 1 << 20));
        parts.SetOneMedium(target.holdsWholeSet && target.holdsWholeSet(setBytes + uint64_t(partCount) * 1024, partCount));
        char signature[4];
        PutLe32(signature, records::SplitSignature);
        if (const int code = parts.Put(signature, 4); code != ZipResult::Ok)
            return failed(code);
        parts.MarkPartStart();

        for (SourceEntry *entry : inFileOrder) {
            char localBytes[records::LocalHeader::Size];
            if (entry->position + records::LocalHeader::Size > entry->end
                || !ReadAt(source.fd, entry->position, localBytes, sizeof localBytes))
                return failed(ZipResult::InvalidStructure);
            const std::optional<records::LocalHeader> local =
                records::ReadLocalHeader(records::Bytes(localBytes, sizeof localBytes));
            if (!local)
                return failed(ZipResult::InvalidStructure);
            const uint64_t headerLength = local->Length();
            QByteArray header(qsizetype(headerLength), '\0');
            if (entry->position + headerLength > entry->end
                || !ReadAt(source.fd, entry->position, header.data(), size_t(headerLength)))
                return failed(ZipResult::InvalidStructure);
            if (const int code = parts.PutRecord(headerLength,
                                                 [&](uint64_t disk, uint64_t offset) {
                                                     entry->newDisk = disk;
                                                     entry->newOffset = offset;
                                                     return header;
                                                 });
                code != ZipResult::Ok)
                return failed(code);
            if (!poll(headerLength))
                return failed(ZipResult::Cancelled);
            if (const int code = parts.Copy(source.fd, entry->position + headerLength,
                                            entry->end - entry->position - headerLength, poll);
                code != ZipResult::Ok)
                return failed(code);
        }

        uint64_t cdDisk = 0, cdOffset = 0, cdSize = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            SourceEntry &entry = entries[i];
            QByteArray record = entry.record;
            if (!WriteLocation(record, entry.where, entry.newDisk, entry.newOffset))
                return failed(ZipResult::InvalidMultiVolume);
            if (const int code = parts.PutRecord(uint64_t(record.size()),
                                                 [&](uint64_t disk, uint64_t offset) {
                                                     if (i == 0) {
                                                         cdDisk = disk;
                                                         cdOffset = offset;
                                                     }
                                                     entry.recordDisk = disk;
                                                     return record;
                                                 });
                code != ZipResult::Ok)
                return failed(code);
            cdSize += uint64_t(record.size());
            if (!poll(uint64_t(record.size())))
                return failed(ZipResult::Cancelled);
        }

        // The end records go together on the last part; room is made for the
        // ZIP64 records too, whether or not they are needed.
        const auto endBlock = [&](uint64_t lastDisk, uint64_t offset) {
            if (entries.empty()) {  // an empty directory where the end records go
                cdDisk = lastDisk;
                cdOffset = offset;
            }
            uint64_t entriesHere = 0;
            for (const SourceEntry &entry : entries)
                if (entry.recordDisk == lastDisk)
                    ++entriesHere;
            return EndBlock(end, lastDisk, cdDisk, entriesHere, entries.size(), cdSize, cdOffset, offset);
        };
        if (const int code = parts.PutRecord(56 + 20 + 22 + uint64_t(end.comment.size()), endBlock);
            code != ZipResult::Ok)
            return failed(code);
        if (const int code = parts.Finish(true); code != ZipResult::Ok)
            return failed(code);
        return ZipResult::Ok;
    };

    uint64_t fitted = 0;
    const int code = attempt(0, fitted);
    return code == WriteAsSet ? attempt(std::max<uint64_t>(fitted, 1), fitted) : code;
}

bool IsLastPartOfSplitSet(const QString &path)
{
    Fd fd{open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0)
        return false;
    EndRecords end;
    if (!ReadEndRecords(fd.fd, end))
        return false;
    // The ZIP64 locator counts the parts; the ZIP64 end record may lie on
    // an earlier part, so it is not read here.
    return end.zip64 ? end.totalDisks > 1 : end.thisDisk > 0;
}

int JoinSplitSet(const QString &lastPartPath, const QString &joinedPath)
{
    Fd lastFd{open(QFile::encodeName(lastPartPath).constData(), O_RDONLY | O_CLOEXEC)};
    if (lastFd.fd < 0)
        return errno == ENOENT ? UnzipResult::FileNotFound : UnzipResult::OpenError;

    // The end record names the last part's number; the ZIP64 locator may
    // point at an earlier part, so the parts are opened first.
    EndRecords end;
    uint64_t lastNumber = 0;
    {
        EndRecords plain;
        if (!ReadEndRecords(lastFd.fd, plain))
            return UnzipResult::InvalidStructure;
        lastNumber = plain.zip64 ? plain.totalDisks - 1 : plain.thisDisk;
    }
    if (lastNumber == 0 || lastNumber > 65535)
        return UnzipResult::InvalidStructure;
    std::vector<Fd> parts(size_t(lastNumber + 1));
    std::vector<uint64_t> sizes(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const QString path = SplitPartPath(lastPartPath, int(i + 1), last);
        parts[i].fd = last ? dup(lastFd.fd) : open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (parts[i].fd < 0)
            return errno == ENOENT ? UnzipResult::FileNotFound : UnzipResult::OpenError;
        sizes[i] = FileSize(parts[i].fd);
    }
    if (!ReadEndRecords(lastFd.fd, end, [&](uint64_t disk, uint64_t offset, char *out) {
            return disk < parts.size() && ReadAt(parts[disk].fd, offset, out, 56);
        }))
        return UnzipResult::InvalidStructure;
    if (end.thisDisk != lastNumber || end.cdDisk > lastNumber)
        return UnzipResult::InvalidStructure;

    // Reads across the ends of parts, as the central directory may run on.
    const auto readSet = [&](uint64_t disk, uint64_t offset, char *out, uint64_t length) {
        while (length > 0) {
            if (disk >= parts.size())
                return false;
            if (offset >= sizes[disk]) {
                offset -= sizes[disk];
                ++disk;
                continue;
            }
            const uint64_t n = std::min(length, sizes[disk] - offset);
            if (!ReadAt(parts[disk].fd, offset, out, size_t(n)))
                return false;
            out += n;
            length -= n;
            offset += n;
        }
        return true;
    };

    char head[4] = {};
    if (!ReadAt(parts[0].fd, 0, head, 4))
        return UnzipResult::UnexpectedEnd;
    const records::Bytes headBytes(head, 4);
    const uint64_t skip = headBytes.SignatureAt(0, records::SplitSignature)
                                  || headBytes.SignatureAt(0, records::OnePartSplitSignature)
                              ? 4
                              : 0;
    // Where each part begins in the joined archive.
    std::vector<uint64_t> begins(parts.size());
    uint64_t at = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        begins[i] = at;
        at += sizes[i] - (i == 0 ? skip : 0);
    }
    const auto joinedPosition = [&](uint64_t disk, uint64_t offset) {
        return begins[disk] + offset - (disk == 0 ? skip : 0);
    };
    if (end.cdOffset > sizes[end.cdDisk] || (end.cdDisk == 0 && end.cdOffset < skip))
        return UnzipResult::InvalidStructure;
    const uint64_t dataEnd = joinedPosition(end.cdDisk, end.cdOffset);

    if (end.cdSize > (uint64_t(1) << 31))
        return UnzipResult::InvalidStructure;
    QByteArray directory(qsizetype(end.cdSize), '\0');
    if (!readSet(end.cdDisk, end.cdOffset, directory.data(), end.cdSize))
        return UnzipResult::UnexpectedEnd;
    QByteArray joinedDirectory;
    uint64_t count = 0;
    for (qsizetype p = 0; p < directory.size();) {
        const qsizetype length = CentralRecordLength(directory, p);
        if (length == 0 || p + length > directory.size())
            return UnzipResult::InvalidStructure;
        QByteArray record = directory.mid(p, length);
        Location where;
        if (!ReadLocation(record, where) || where.disk >= parts.size() || where.offset > sizes[where.disk]
            || (where.disk == 0 && where.offset < skip))
            return UnzipResult::InvalidStructure;
        const uint64_t position = joinedPosition(where.disk, where.offset);
        if (position >= dataEnd || !WriteLocation(record, where, 0, position))
            return UnzipResult::InvalidStructure;
        joinedDirectory += record;
        ++count;
        p += length;
    }
    if (count != end.entries)
        return UnzipResult::InvalidStructure;

    Fd out{open(QFile::encodeName(joinedPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        return UnzipResult::OutputFileError;
    std::vector<char> buffer(1 << 16);
    for (size_t i = 0; i <= end.cdDisk; ++i) {
        uint64_t from = i == 0 ? skip : 0;
        const uint64_t until = i == end.cdDisk ? end.cdOffset : sizes[i];
        while (from < until) {
            const uint64_t n = std::min<uint64_t>(until - from, buffer.size());
            if (!ReadAt(parts[i].fd, from, buffer.data(), size_t(n)))
                return UnzipResult::UnexpectedEnd;
            if (!WriteAllToFd(out.fd, buffer.data(), size_t(n)))
                return errno == ENOSPC ? UnzipResult::DiskFull : UnzipResult::OutputFileError;
            from += n;
        }
    }
    const QByteArray block = EndBlock(end, 0, 0, count, count, uint64_t(joinedDirectory.size()), dataEnd,
                                      dataEnd + uint64_t(joinedDirectory.size()));
    const QByteArray rest = joinedDirectory + block;
    if (!WriteAllToFd(out.fd, rest.constData(), size_t(rest.size())))
        return errno == ENOSPC ? UnzipResult::DiskFull : UnzipResult::OutputFileError;
    return UnzipResult::Ok;
}

} // namespace zipengine
