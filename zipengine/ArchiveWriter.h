#pragma once
// Writes a new archive entry after entry into the work file behind a libzip
// source (ArchiveSource's): each local header, its data as it comes, then the
// central directory, the ZIP64 records where needed and the end record. The
// records come out as libzip 1.7 writes them for the same entries (fields,
// flags, version numbers, extra fields, ZIP64 choices), so that an archive
// does not depend on which of the two wrote it. Each entry leaves only its
// central record behind, appended to one buffer: no object per entry.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <ctime>
#include <zip.h>

namespace zipengine {

class ArchiveWriter {
public:
    // Writes through `out` (begun here, committed by Finish); the source
    // stays the caller's.
    explicit ArchiveWriter(zip_source_t *out) : out_(out) {}
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    // The method of an entry's data as it is written.
    enum class Method : uint16_t { Stored = 0, Deflated = 8 };

    struct Entry {
        QByteArray name;   // stored as its bytes; the UTF-8 flag as libzip sets it
        time_t mtime = 0;  // the DOS time (local) and the extended time stamp (UTC)
        uint32_t external = 0;
        Method method = Method::Stored;
        uint64_t size = 0;  // of the data before compression, as known before it is written
    };

    // Opens the work file for writing; false when it cannot be made.
    bool Begin();
    // Writes the entry's local header; the data follows through Write.
    bool BeginEntry(const Entry &entry);
    bool Write(const void *data, size_t length);
    // The entry's data is whole: its local header gets its CRC and sizes and
    // its central record is kept.
    bool EndEntry(uint32_t crc, uint64_t size);
    // The central directory and end records, then the work file committed.
    bool Finish();
    // Stops writing; the work file is removed.
    void Abandon();

    uint64_t Entries() const { return entries_; }
    // Bytes written so far.
    uint64_t Position() const { return position_; }
    // The central records held (for the heap figures).
    qsizetype DirectoryBytes() const { return directory_.size(); }

    // The UTF-8 flag libzip gives a name: valid UTF-8 that is not all
    // ASCII (bytes 32..127, tab, CR, LF).
    static bool FlagsUtf8(QByteArrayView name);
    // libzip's DOS time and date (local time, 1980 at the earliest).
    static void DosTime(time_t mtime, uint16_t *time, uint16_t *date);

private:
    bool Put(const QByteArray &bytes);
    // The local header with the values known now, into local_.
    void LocalHeaderBytes(uint32_t crc, uint64_t compressed, uint64_t size);
    // The version needed to extract the entry being written, as libzip
    // gives it: 4.5 with ZIP64, 2.0 for deflate and folders, else 1.0.
    uint16_t VersionNeeded(bool zip64) const;

    zip_source_t *out_;
    bool begun_ = false;
    QByteArray directory_;
    QByteArray local_;
    uint64_t entries_ = 0;
    bool zip64Directory_ = false;  // a central record needed ZIP64
    uint64_t position_ = 0;
    // The entry being written:
    Entry entry_;
    uint64_t entryOffset_ = 0;
    uint64_t dataOffset_ = 0;
    uint16_t dosTime_ = 0, dosDate_ = 0;
    bool forceZip64_ = false;  // its local header holds a ZIP64 field whatever its sizes
    bool utf8_ = false;
};

} // namespace zipengine
