// Fuzz harness of the zip record module: any bytes as the tail of a file.
// Every end record the search finds (under each comment rule), the ZIP64
// records it leads to, the central directory it names and each header's
// extra fields are read with the module's readers; every read stays inside
// the bytes, and each fixed record written back is the bytes it was read
// from. Built with libFuzzer (KESTROW_FUZZ with clang) it fuzzes; built
// without it, main() replays the files named on the command line.
#include "FuzzReplay.h"
#include "zipengine/ZipRecords.h"

#include <QByteArray>

#include <cstring>

namespace {

using testsupport::Check;
using namespace zipengine::records;

// Compares addresses, so it proves that a part is a view into the whole and not merely of a
// fitting size. An empty part passes wherever it points, because a refused Sub gives an empty
// range.
bool Inside(Bytes whole, Bytes part)
{
    return part.size() == 0
           || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// Holds is asked first, so the comparison cannot run past the end when the written record is
// longer than what is left.
bool SameBytes(const QByteArray &written, Bytes bytes, uint64_t at)
{
    return bytes.Holds(at, uint64_t(written.size()))
           && std::memcmp(written.constData(), bytes.data() + at, size_t(written.size())) == 0;
}

// Walks one extra block and recomputes by hand what ExtraFields reports. The header is the range
// the block was cut from, and storedName is the name a Unicode Path field is checked against.
void WalkExtra(Bytes header, Bytes extra, Bytes storedName)
{
    const ExtraFields fields{extra};
    uint64_t next = 0;
    for (const ExtraField &field : fields) {
        Check(field.at == next, "records one after the other");
        Check(Inside(extra, field.data), "record data inside the block");
        Check(Inside(header, field.data), "record data inside the header");
        // Four bytes of id and length come before the data, so a field at 0 with 5 data bytes puts
        // the next one at 9.
        next = field.at + 4 + field.data.size();
        if (field.id == Zip64ExtraId) {
            uint64_t size = 0, compressed = 0, offset = 0;
            const bool all = ReadZip64Values(field.data, &size, &compressed, &offset);
            // Three values of 8 bytes need 24. A longer field is still complete, and a shorter one
            // must be reported as incomplete.
            Check(all == (field.data.size() >= 24), "ZIP64 values complete exactly when they fit");
            const Zip64Slots placed = FindZip64Slots(field.data.size(), true, true, true, true);
            // A negative slot means the value has no room in the field. Any other slot must leave
            // 8 whole bytes, so in a field of 20 bytes a slot at 8 is good and one at 16 is not.
            for (const int64_t slot : {placed.size, placed.compressedSize, placed.localOffset})
                Check(slot < 0 || uint64_t(slot) + 8 <= field.data.size(), "ZIP64 slot inside the field");
            Check(placed.diskStart < 0 || uint64_t(placed.diskStart) + 4 <= field.data.size(), "disk slot inside");
        }
    }
    Check(next == fields.WholeLength(), "whole length is the records walked");
    // With fewer than four bytes left there is no room for an id and a length, so no id can be
    // named. With four or more, the walk can only have stopped because the declared length
    // overruns the block.
    Check(fields.CutRecordId().has_value() == (extra.size() - next >= 4), "a cut record exactly where four bytes remain");
    const QByteArrayView name = UnicodePathName(extra, storedName);
    Check(name.isEmpty() || Inside(extra, Bytes(name)), "Unicode Path name inside the block");
}

// Follows central headers from start until one fails to read, runs past the bytes or begins at or
// after end. The limit of 1000 headers bounds the work for one input.
void WalkDirectory(Bytes bytes, uint64_t start, uint64_t end)
{
    uint64_t at = start;
    for (int count = 0; count < 1000 && at < end; ++count) {
        const std::optional<CentralHeader> header = ReadCentralHeader(bytes, at);
        if (!header)
            return;
        QByteArray written;
        AppendCentralHeader(written, *header);
        Check(SameBytes(written, bytes, at), "central header written back as read");
        // Sub gives all the bytes asked for or none. A header whose name, extra or comment runs
        // past the end therefore yields an empty record, and the walk stops.
        const Bytes record = bytes.Sub(at, header->Length());
        if (record.size() == 0)
            return;
        const Bytes name = record.Sub(CentralHeader::Size, header->nameLength);
        const Bytes extra = record.Sub(CentralHeader::Size + header->nameLength, header->extraLength);
        Check(Inside(bytes, name) && Inside(bytes, extra), "name and extra inside the record");
        WalkExtra(record, extra, name);
        // The offset comes straight from the header and may point anywhere; the reader has to
        // answer with nothing when no local header is there.
        if (const std::optional<LocalHeader> local = ReadLocalHeader(bytes, header->localOffset)) {
            const Bytes localExtra = bytes.Sub(header->localOffset + LocalHeader::Size + local->nameLength,
                                               local->extraLength);
            WalkExtra(bytes, localExtra, Bytes());
            const uint64_t dataEnd = header->localOffset + local->Length() + local->compressedSize;
            // The same position is read in all four forms, whose lengths are 12 or 20 bytes, and 4
            // more with a signature. The end of the data is computed from untested fields, so it
            // may lie far outside the bytes.
            for (const bool signature : {true, false})
                for (const bool wide : {true, false})
                    if (const std::optional<DataDescriptor> d = ReadDataDescriptor(bytes, dataEnd, signature, wide))
                        Check(d->length == DataDescriptor::LengthOf(signature, wide) && bytes.Holds(dataEnd, d->length),
                              "descriptor inside");
        }
        at += header->Length();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Bytes bytes(data, size);
    // The first bytes pretend the tail lies further into a larger file.
    const uint64_t before = size > 0 ? uint64_t(data[0] & 0x3) << 20 : 0;
    // A first byte ending in binary 10 gives before = 2 MiB, so a record at index 5 of the input
    // must be reported at 2097157.
    const uint64_t fileSize = before + size;
    for (const CommentReach reach : {CommentReach::FileEnd, CommentReach::InsideFile, CommentReach::Anywhere}) {
        const std::vector<FoundEndRecord> found = FindEndRecords(bytes, fileSize, reach);
        uint64_t previous = UINT64_MAX;
        for (const FoundEndRecord &end : found) {
            // Strictly smaller, so a record reported twice fails as well. The starting value lets
            // the first record through at any position.
            Check(end.at < previous, "nearest to the end first");
            previous = end.at;
            // The order of the two conditions matters: the subtraction would wrap around for a
            // position below before.
            Check(end.at >= before && end.at - before + EndRecord::Size <= size, "found inside the tail");
            const uint64_t commentEnd = end.at + EndRecord::Size + end.record.commentLength;
            Check(reach != CommentReach::FileEnd || commentEnd == fileSize, "comment to the end");
            Check(reach != CommentReach::InsideFile || commentEnd <= fileSize, "comment inside the file");
            const uint64_t at = end.at - before;
            QByteArray written;
            const QByteArrayView comment = bytes.Sub(at + EndRecord::Size, end.record.commentLength).view();
            AppendEndRecord(written, end.record, comment);
            // Under the loosest rule the comment may run past the bytes. Sub then gives an empty
            // comment, and the written record could not match, so the comparison is left out.
            if (comment.size() == end.record.commentLength)
                Check(SameBytes(written, bytes, at), "end record written back as read");
            // The walks below do not depend on the comment rule, so they run for one rule only
            // instead of up to three times for the same record.
            if (reach != CommentReach::Anywhere)
                continue;
            // The locator sits directly before the end record. The size test keeps the subtraction
            // from wrapping around when the end record lies near the start.
            if (at >= Zip64Locator::Size)
                if (const std::optional<Zip64Locator> locator = ReadZip64Locator(bytes, at - Zip64Locator::Size)) {
                    QByteArray back;
                    AppendZip64Locator(back, *locator);
                    Check(SameBytes(back, bytes, at - Zip64Locator::Size), "locator written back as read");
                    if (const std::optional<Zip64EndRecord> z64 = ReadZip64EndRecord(bytes, locator->recordOffset)) {
                        QByteArray z64Back;
                        AppendZip64EndRecord(z64Back, *z64);
                        Check(SameBytes(z64Back, bytes, locator->recordOffset), "ZIP64 end record written back as read");
                        if (z64->directoryOffset < size)
                            WalkDirectory(bytes, z64->directoryOffset, at);
                    }
                }
            // The directory is also walked from the plain end record's offset, whether or not a
            // ZIP64 record was found. The end record's own position is the limit, since the
            // directory has to start before it.
            WalkDirectory(bytes, end.record.directoryOffset, at);
        }
    }
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "read"); }
#endif
