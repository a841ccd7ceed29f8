#pragma once
// Our own look at an archive's layout before libzip opens it: where the
// central directory really is (a self-extractor stub prepended without
// adjusting the offsets moves it), and whether entries share their data
// (the "overlapping files" zip bomb), which libzip does not check.
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zipengine {

// A vector that leaves new elements unset (bytes read from the file at
// once need no zeroing first).
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U> &) noexcept {}
    template <class U>
    void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <class U, class... Args>
    void construct(U *p, Args &&...args) { ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...); }
};
using ReadBytes = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

struct ArchiveLayout {
    enum class Status { Ok, Missing, Unreadable, Truncated, Invalid, Overlapping };
    Status status = Status::Invalid;
    // Bytes before the archive that its offsets do not count (an unadjusted
    // stub); 0 for ordinary archives and for stubs whose offsets were adjusted.
    uint64_t offsetShift = 0;
    uint64_t fileSize = 0;
    uint64_t entryCount = 0;
    uint64_t declaredBytes = 0;  // expanded sizes of all entries, as declared
    // Entry counts of every sound directory seen under this offset shift: the
    // directory libzip opens must be one of them.
    std::vector<uint64_t> checkedCounts;
    // Entries (central directory order) whose local header holds another name.
    std::vector<uint64_t> nameMismatches;
    // Where the chosen directory lies (a logical offset, without the shift);
    // zip64 tells whether it has ZIP64 end records.
    uint64_t directoryOffset = 0;
    bool zip64 = false;
    // The directory holds more records than its end record counts: a 16-bit
    // count that wrapped past 65,535 without a ZIP64 record. The records
    // were counted to the directory's end, as unzip does.
    bool countWrapped = false;
    // Some entry's extra field holds a record that runs past the field's end
    // (or bytes that are no record): from there on it is ignored.
    bool extraTrimmed = false;
    QString problem;  // what was wrong, for status texts

    // An entry that cannot be read while the others can: its local header is
    // missing, it is encrypted in a way no reader here knows, ... Reading it
    // gives `code` (an unzip result) and `reason` says why.
    struct Fault {
        uint64_t index;
        int code;
        QString reason;
    };
    std::vector<Fault> faults;  // by index
    const Fault *FaultOf(uint64_t index) const;
    void AddFault(uint64_t index, int code, const QString &reason);

    bool HasNameMismatch(uint64_t index) const;

    // Whether libzip, having opened `openedEntries` entries, read a directory
    // that this scan checked.
    bool Covers(uint64_t openedEntries) const;
    // Per entry, in directory order, what the central directory says of it.
    static constexpr int64_t NoTime = INT64_MIN;
    struct Entry {
        uint64_t size = 0, compressedSize = 0;
        uint64_t dataStart = 0;    // where the data begins in the file (after the local header); 0 unknown
        int64_t utcTime = NoTime;  // the central Info-ZIP time stamp, UTC
        uint32_t nameOffset = 0;   // the name's bytes in `directory`
        uint16_t nameLength = 0;
        uint16_t extraKept = 0;    // how much of the central extra field parses (all of it, mostly)
        uint16_t flags = 0, method = 0, dosTime = 0, dosDate = 0;
        uint32_t crc = 0, external = 0;
        uint8_t system = 0;        // the high byte of "version made by"
        // Readable with our own reader alone, and read by it exactly as libzip
        // would read it: stored or deflated, not encrypted, a name that is
        // ASCII or UTF-8, no value left to ZIP64 (an extra field is read up to
        // its last whole record, and libzip is shown it cut there).
        bool plain = false;
    };
    std::vector<Entry> entries;  // none after a count (ScanDepth::CountOnly)
    ReadBytes directory;  // the central directory's bytes (none after a count)
    uint64_t notPlain = 0;  // entries that are not plain
    // Whether every entry is plain: the archive can be read without libzip.
    bool Plain() const;
    // Whether libzip must be shown a directory of our own making rather than
    // the archive's: the count wrapped, an extra field was cut short, or
    // entries with faults are to be left out.
    bool NeedsOwnDirectory() const { return countWrapped || extraTrimmed || !faults.empty(); }
    // The central records of the chosen entries (indexes, ascending), extra
    // fields cut to what parses, followed by end records that count them
    // (ZIP64 ones where the count or an offset needs them): a directory that
    // libzip reads at `directoryOffset` in place of the archive's own.
    QByteArray DirectoryOf(const std::vector<uint64_t> &chosen) const;
};

// How much of the archive the scan reads: every local header too (to find
// where data starts and to refuse entries that share their data), or the
// central directory alone (enough for listing, which reads no data). A
// count makes the checks of a listing and keeps no entry nor the directory
// (`entryCount`, `notPlain`, the faults and the status say what it found).
enum class ScanDepth { LocalHeaders, DirectoryOnly, CountOnly };

// Reads the end records, the central directory and (by default) every local header.
ArchiveLayout ScanArchiveLayout(const QString &path, ScanDepth depth = ScanDepth::LocalHeaders);

} // namespace zipengine
