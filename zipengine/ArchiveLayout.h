#pragma once
// Our own look at an archive's layout before libzip opens it: where the
// central directory really is (a self-extractor stub prepended without
// adjusting the offsets moves it), and whether entries share their data
// (the "overlapping files" zip bomb), which libzip does not check.
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

namespace zipengine {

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
    // Where the chosen directory lies (logical offsets, without the shift),
    // and each record's place and length in it; zip64 tells whether it has
    // ZIP64 end records.
    uint64_t directoryOffset = 0;
    bool zip64 = false;
    struct Record {
        uint64_t offset;
        uint32_t length;
    };
    std::vector<Record> records;
    QString problem;  // what was wrong, for status texts

    bool HasNameMismatch(uint64_t index) const;

    // Whether libzip, having opened `openedEntries` entries, read a directory
    // that this scan checked.
    bool Covers(uint64_t openedEntries) const;
    // Per entry, in directory order: the UTC time of the central Info-ZIP
    // time stamp, NoTime where there is none.
    static constexpr int64_t NoTime = INT64_MIN;
    std::vector<int64_t> utcTimes;
    // Per entry: where its data begins in the file (after the local header).
    std::vector<uint64_t> dataStarts;
};

// Reads the end records, the central directory and every local header.
ArchiveLayout ScanArchiveLayout(const QString &path);

} // namespace zipengine
