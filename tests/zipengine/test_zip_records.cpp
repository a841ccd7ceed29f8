// The zip record module alone: the bounds of every read, the end record
// search with its comment rule, extra-field walks over cut records, the
// ZIP64 values, and writers and readers agreeing on each layout.
#include "zipengine/ZipRecords.h"

#include <QTest>

using namespace zipengine::records;

namespace {

// Lowest byte first, so Le(0x0102, 2) gives 02 01. Bits above the width are dropped.
QByteArray Le(uint64_t v, int width)
{
    QByteArray b;
    for (int i = 0; i < width; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// The fixed 22 bytes of an end record, with disk numbers and entry counts of zero. Only the
// comment's length is written; the caller appends the comment itself, which lets a test declare 40
// bytes and supply 3.
QByteArray EndRecordBytes(uint16_t commentLength, uint32_t directorySize = 0, uint32_t directoryOffset = 0)
{
    return QByteArray("PK\x05\x06", 4) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(directorySize, 4)
           + Le(directoryOffset, 4) + Le(commentLength, 2);
}

// One extra field: id, length, data. A declaredLength of 0 or more replaces the true length, so
// that Field(0x0001, "1234", 16) claims 16 bytes while 4 follow.
QByteArray Field(uint16_t id, const QByteArray &data, int declaredLength = -1)
{
    return Le(id, 2) + Le(declaredLength < 0 ? uint64_t(data.size()) : uint64_t(declaredLength), 2) + data;
}

// The ids in the order the iteration yields them; a cut record at the end is not among them.
QList<uint16_t> Ids(const ExtraFields &fields)
{
    QList<uint16_t> ids;
    for (const ExtraField &field : fields)
        ids << field.id;
    return ids;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the rows for the slot of the same name without the ending, which then runs once per
// row.
class TestZipRecords : public QObject {
    Q_OBJECT

private slots:
    void reads_stay_inside_the_bytes()
    {
        const QByteArray eight("12345678");
        const Bytes bytes(eight);
        QVERIFY(bytes.Holds(0, 8));
        // An empty range may begin exactly at the end, position 8, but not one past it.
        QVERIFY(bytes.Holds(8, 0));
        QVERIFY(!bytes.Holds(1, 8));
        QVERIFY(!bytes.Holds(9, 0));
        // Offsets from a hostile field must not wrap around to "inside".
        QVERIFY(!bytes.Holds(UINT64_MAX, 2));
        // A plain sum of position and length would wrap here: 2 + UINT64_MAX is 1, which looks
        // like a range inside the eight bytes.
        QVERIFY(!bytes.Holds(2, UINT64_MAX));
        QVERIFY(bytes.U64(0).has_value());
        // Each read is just one byte too far: eight bytes from 1 end at 9, and four bytes from 5
        // do too.
        QVERIFY(!bytes.U64(1).has_value());
        QVERIFY(!bytes.U32(5).has_value());
        QVERIFY(!bytes.U16(UINT64_MAX).has_value());
        // Two bytes are left from 6, but they are not handed out as a shortened range. Callers can
        // therefore take any range that is not empty as complete.
        QCOMPARE(bytes.Sub(6, 4).size(), uint64_t(0));
        QCOMPARE(bytes.From(9).size(), uint64_t(0));
    }

    // Each record kind: its signature and fixed part whole, one byte short, another signature.
    void record_readers_refuse_short_or_foreign_bytes_data()
    {
        // The fixed parts are 30, 46, 22, 20 and 56 bytes, signature included. All bytes after the
        // signature are zero, so these rows also show that the readers accept a record on
        // signature and length alone. Even the ZIP64 end record passes with its own size field at
        // zero.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("kind");
        QByteArray local("PK\x03\x04", 4);
        local += QByteArray(26, '\0');
        QByteArray central("PK\x01\x02", 4);
        central += QByteArray(42, '\0');
        QByteArray locator("PK\x06\x07", 4);
        locator += QByteArray(16, '\0');
        QByteArray z64("PK\x06\x06", 4);
        z64 += QByteArray(52, '\0');
        QTest::newRow("local header") << local << 0;
        QTest::newRow("central header") << central << 1;
        QTest::newRow("end record") << EndRecordBytes(0) << 2;
        QTest::newRow("ZIP64 locator") << locator << 3;
        QTest::newRow("ZIP64 end record") << z64 << 4;
    }
    void record_readers_refuse_short_or_foreign_bytes()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, kind);
        // Brings the five readers, each with its own return type, down to one yes or no. The kind
        // is the number given in the data rows.
        const auto reads = [kind](const QByteArray &bytes, uint64_t at) {
            switch (kind) {
            case 0: return ReadLocalHeader(Bytes(bytes), at).has_value();
            case 1: return ReadCentralHeader(Bytes(bytes), at).has_value();
            case 2: return ReadEndRecord(Bytes(bytes), at).has_value();
            case 3: return ReadZip64Locator(Bytes(bytes), at).has_value();
            default: return ReadZip64EndRecord(Bytes(bytes), at).has_value();
            }
        };
        QVERIFY(reads(record, 0));
        // A record need not start at the front: here it follows two foreign bytes.
        QVERIFY(reads(QByteArray("xy") + record, 2));
        QVERIFY(!reads(record.chopped(1), 0));
        // From position 1 the signature does not line up, and the range is a byte short as well.
        QVERIFY(!reads(record, 1));
        QVERIFY(!reads(record, UINT64_MAX));
        QByteArray other = record;
        // Raising the fourth byte spoils the signature while the length stays right, so only the
        // signature check can refuse it.
        other[3] = char(other[3] + 1);
        QVERIFY(!reads(other, 0));
    }

    void end_record_search_keeps_to_the_comment_rule_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("reach");
        QTest::addColumn<QList<qulonglong>>("found");
        // The head is 12 bytes long, 4 of signature and 8 of filler, so an end record placed
        // behind it is expected at 12.
        const QByteArray head = QByteArray("PK\x03\x04", 4) + QByteArray(8, 'd');
        const QList<qulonglong> none;
        const int fileEnd = int(CommentReach::FileEnd), inside = int(CommentReach::InsideFile),
                  anywhere = int(CommentReach::Anywhere);
        QTest::newRow("no comment, file end") << head + EndRecordBytes(0) << fileEnd << QList<qulonglong>{12};
        QTest::newRow("comment to the end") << head + EndRecordBytes(3) + "abc" << fileEnd << QList<qulonglong>{12};
        QTest::newRow("comment to the end, inside") << head + EndRecordBytes(3) + "abc" << inside << QList<qulonglong>{12};
        // A comment length that runs past the end of the file.
        QTest::newRow("comment past the end, file end") << head + EndRecordBytes(40) + "abc" << fileEnd << none;
        // The comment would end at 12 + 22 + 40 = 74, but the file has only 37 bytes. The two
        // stricter rules refuse the record, and the row for Anywhere accepts it.
        QTest::newRow("comment past the end, inside") << head + EndRecordBytes(40) + "abc" << inside << none;
        QTest::newRow("comment past the end, anywhere") << head + EndRecordBytes(40) + "abc" << anywhere
                                                         << QList<qulonglong>{12};
        // The record and its one-byte comment end at 35 in a file of 37 bytes. FileEnd wants the
        // comment to reach the end exactly, while InsideFile allows bytes after it.
        QTest::newRow("bytes after the comment, file end") << head + EndRecordBytes(1) + "abc" << fileEnd << none;
        QTest::newRow("bytes after the comment, inside") << head + EndRecordBytes(1) + "abc" << inside
                                                          << QList<qulonglong>{12};
        // An end record quoted in the comment of the real one: both, the nearer to the end first.
        const QByteArray quoted = EndRecordBytes(0);
        // The outer record declares 22 bytes of comment, which is exactly the size of the quoted
        // record. Both end at 56, the end of the file, so both satisfy FileEnd and the search
        // cannot tell which is real; choosing is left to the caller.
        QTest::newRow("quoted in the comment") << head + EndRecordBytes(22) + quoted << fileEnd
                                               << QList<qulonglong>{34, 12};
        QTest::newRow("record at the very start") << EndRecordBytes(0) << fileEnd << QList<qulonglong>{0};
        // Even the loosest rule needs the whole fixed part: 21 bytes are not enough.
        QTest::newRow("shorter than a record") << EndRecordBytes(0).chopped(1) << anywhere << none;
        // The signature is found with 17 bytes behind it, 21 in all, one short of a full record.
        QTest::newRow("signature too near the end") << head + QByteArray("PK\x05\x06", 4) + QByteArray(17, '\0')
                                                    << anywhere << none;
    }
    void end_record_search_keeps_to_the_comment_rule()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reach);
        QFETCH(QList<qulonglong>, found);
        QList<qulonglong> at;
        for (const FoundEndRecord &record : FindEndRecords(Bytes(file), uint64_t(file.size()), CommentReach(reach)))
            at << record.at;
        // The order is compared too, so a search that returned the right records from front to
        // back would fail.
        QCOMPARE(at, found);
    }

    void end_record_search_counts_positions_from_the_file()
    {
        // Only the tail is at hand: positions count from the file's start.
        const QByteArray tail = EndRecordBytes(2) + "zz";
        // The tail is 24 bytes of a file said to be 100000 long, so the record at index 0 must be
        // reported at 99976. The comment rule is measured against that file size and not against
        // the tail.
        const std::vector<FoundEndRecord> found = FindEndRecords(Bytes(tail), 100000, CommentReach::FileEnd);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].at, uint64_t(100000 - tail.size()));
        QCOMPARE(found[0].record.commentLength, uint16_t(2));
        // A small file is searched whole. A larger one needs only the last 65557 bytes: the fixed
        // 22 and the longest comment a 16-bit length can declare.
        QCOMPARE(EndRecordSearchLength(10), uint64_t(10));
        QCOMPARE(EndRecordSearchLength(1 << 20), uint64_t(22 + 65535));
    }

    void zip64_locator_pointing_outside_reads_no_record()
    {
        // The ZIP64 end record takes 56 bytes and the locator follows it, so the locator is read
        // at 56 throughout this test.
        QByteArray file("PK\x06\x06", 4);
        file += QByteArray(52, '\0');
        QByteArray locator = QByteArray("PK\x06\x07", 4) + Le(0, 4) + Le(0, 8) + Le(1, 4);
        const Bytes whole(file + locator);
        QVERIFY(ReadZip64EndRecord(whole, ReadZip64Locator(whole, 56)->recordOffset).has_value());
        // 1 and 40 lie inside the file but on no signature, 76 is exactly its end, and 1 << 40 is
        // far beyond it. UINT64_MAX - 8 is there for the sum: adding the 56 bytes of a record
        // wraps around to 47, which would look like a position inside.
        for (const uint64_t offset : {uint64_t(1), uint64_t(40), uint64_t(76), uint64_t(1) << 40, UINT64_MAX - 8}) {
            locator = QByteArray("PK\x06\x07", 4) + Le(0, 4) + Le(offset, 8) + Le(1, 4);
            const QByteArray bytes = file + locator;
            const std::optional<Zip64Locator> read = ReadZip64Locator(Bytes(bytes), 56);
            QVERIFY(read.has_value());
            // The locator itself reads well and passes the offset on unchanged. The bounds are
            // checked when the record is read, not here.
            QCOMPARE(read->recordOffset, offset);
            QVERIFY2(!ReadZip64EndRecord(Bytes(bytes), read->recordOffset).has_value(), qPrintable(QString::number(offset)));
        }
    }

    void extra_fields_stop_at_a_cut_record_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QList<uint16_t>>("ids");
        QTest::addColumn<qulonglong>("whole");
        QTest::addColumn<int>("cutId");  // -1: none
        // With their four-byte heads a is 9 bytes and b is 6, so the whole length of both is 15.
        const QByteArray a = Field(0x5455, "12345"), b = Field(0x7875, "ab");
        QTest::newRow("empty") << QByteArray() << QList<uint16_t>{} << 0ull << -1;
        QTest::newRow("whole records") << a + b << QList<uint16_t>{0x5455, 0x7875} << qulonglong(a.size() + b.size())
                                       << -1;
        // The cut field claims 16 bytes and has 4. The walk keeps the field before it, stops at 9
        // and names the id of the one it could not read.
        QTest::newRow("last record cut") << a + Field(0x0001, "1234", 16) << QList<uint16_t>{0x5455}
                                         << qulonglong(a.size()) << 0x0001;
        // The claim of 40 bytes also covers b, so b is not found: after a cut record there is no
        // reliable place to go on from.
        QTest::newRow("first record cut") << Field(0x9901, "12", 40) + b << QList<uint16_t>{} << 0ull << 0x9901;
        QTest::newRow("length 0xFFFF") << Field(0xbeef, "1234", 0xFFFF) << QList<uint16_t>{} << 0ull << 0xbeef;
        // Three bytes cannot hold an id and a length, so there is no cut record to name. The block
        // is still not whole, with 9 of its 12 bytes walked.
        QTest::newRow("three bytes left") << a + QByteArray(3, '\0') << QList<uint16_t>{0x5455} << qulonglong(a.size())
                                          << -1;
        // A field without data is a whole record of four bytes, not a cut one.
        QTest::newRow("header only") << Field(0x6375, "") << QList<uint16_t>{0x6375} << 4ull << -1;
    }
    void extra_fields_stop_at_a_cut_record()
    {
        QFETCH(QByteArray, block);
        QFETCH(QList<uint16_t>, ids);
        QFETCH(qulonglong, whole);
        QFETCH(int, cutId);
        const ExtraFields fields{Bytes(block)};
        QCOMPARE(Ids(fields), ids);
        QCOMPARE(fields.WholeLength(), uint64_t(whole));
        // Whole is true exactly when the walk used every byte, so leftover bytes make it false
        // even when no cut id is reported.
        QCOMPARE(fields.Whole(), whole == uint64_t(block.size()));
        QCOMPARE(fields.CutRecordId().has_value(), cutId >= 0);
        // The id is looked at only when one is expected, since reading an empty optional is
        // undefined.
        if (cutId >= 0)
            QCOMPARE(int(*fields.CutRecordId()), cutId);
        for (const ExtraField &field : fields)
            QVERIFY(field.data.data() + field.data.size() <= reinterpret_cast<const unsigned char *>(block.constEnd()));
    }

    void zip64_values_take_the_saturated_ones_in_order()
    {
        const QByteArray two = Le(111, 8) + Le(222, 8);
        uint64_t size = 0, compressed = 0, offset = 0;
        // A null pointer says that this value was not saturated in the header and so is not stored
        // in the field. The values that are wanted are packed without gaps, in the order size,
        // compressed size, offset.
        QVERIFY(ReadZip64Values(Bytes(two), &size, &compressed, nullptr));
        QCOMPARE(size, uint64_t(111));
        QCOMPARE(compressed, uint64_t(222));
        // Only the offset saturated: it is the first value.
        offset = 0;
        QVERIFY(ReadZip64Values(Bytes(two), nullptr, nullptr, &offset));
        QCOMPARE(offset, uint64_t(111));
        // A field too short for all: the ones that fit are read, the rest stay.
        size = compressed = offset = 7;
        // Three values need 24 bytes and the field has 16. The result is false although the first
        // two were stored, so a caller that needs all of them must check it.
        QVERIFY(!ReadZip64Values(Bytes(two), &size, &compressed, &offset));
        QCOMPARE(size, uint64_t(111));
        QCOMPARE(compressed, uint64_t(222));
        // Still the 7 set beforehand: a value that does not fit leaves its variable untouched.
        QCOMPARE(offset, uint64_t(7));
        size = 7;
        // Seven bytes are one short of a value; no part of it may be read.
        QVERIFY(!ReadZip64Values(Bytes(two.left(7)), &size, nullptr, nullptr));
        QCOMPARE(size, uint64_t(7));
        // The disk number is 4 bytes after the three 8-byte values.
        const Zip64Slots all = FindZip64Slots(28, true, true, true, true);
        // 28 bytes are three values of 8 and the disk number of 4, which therefore starts at 24.
        QVERIFY(all.complete);
        QCOMPARE(all.diskStart, int64_t(24));
        // One byte less leaves 3 bytes for the disk number. Its slot becomes -1, while the offset
        // before it keeps its slot at 16.
        const Zip64Slots shortDisk = FindZip64Slots(27, true, true, true, true);
        QVERIFY(!shortDisk.complete);
        QCOMPARE(shortDisk.localOffset, int64_t(16));
        QCOMPARE(shortDisk.diskStart, int64_t(-1));
        // When only the disk number is wanted it moves to the front of the field, and 4 bytes are
        // enough.
        const Zip64Slots diskOnly = FindZip64Slots(4, false, false, false, true);
        QVERIFY(diskOnly.complete);
        QCOMPARE(diskOnly.diskStart, int64_t(0));
    }

    void unicode_path_needs_version_one_and_the_stored_names_crc_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("name");
        // The stored name has the accented letter as the single byte E9, and the Unicode name has
        // it as the UTF-8 pair C3 A9. The two differ, so the test can tell which one came back.
        const QByteArray stored("caf\xe9.txt");
        const QByteArray text("caf\xc3\xa9.txt");
        // The field carries the CRC of the stored name, not of the Unicode one. That ties it to
        // the name it was written for: if the stored name is changed later, the field no longer
        // counts.
        const QByteArray crc = Le(Crc32(Bytes(stored)), 4);
        // The data is one byte of version, four of CRC, then the name. An empty name in the second
        // column means that the field has to be refused.
        QTest::newRow("valid") << Field(0x7075, "\x01" + crc + text) << text;
        QTest::newRow("after another field") << Field(0x5455, "12345") + Field(0x7075, "\x01" + crc + text) << text;
        QTest::newRow("wrong CRC") << Field(0x7075, "\x01" + Le(1, 4) + text) << QByteArray();
        QTest::newRow("version 2") << Field(0x7075, "\x02" + crc + text) << QByteArray();
        // One byte of version and three of CRC: the fixed five bytes are not complete.
        QTest::newRow("too short") << Field(0x7075, "\x01" + crc.left(3)) << QByteArray();
        // The data is complete, 1 + 4 + 9 = 14 bytes, but the declared 40 makes the record a cut
        // one, so it is not used.
        QTest::newRow("cut off") << Field(0x7075, "\x01" + crc + text, 40) << QByteArray();
        // The first field with this id decides. It is refused for its version, and the valid one
        // behind it is not tried in its place.
        QTest::newRow("only the first field counts")
            << Field(0x7075, "\x02" + crc + text) + Field(0x7075, "\x01" + crc + text) << QByteArray();
    }
    void unicode_path_needs_version_one_and_the_stored_names_crc()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, name);
        QCOMPARE(UnicodePathName(Bytes(extra), Bytes(QByteArray("caf\xe9.txt"))).toByteArray(), name);
    }

    void crc32_is_the_zip_formats()
    {
        // The usual check value of CRC-32, taken over the nine digits. A wrong polynomial, bit
        // order, start value or final inversion would change it.
        QCOMPARE(Crc32(Bytes(QByteArray("123456789"))), 0xCBF43926u);
        QCOMPARE(Crc32(Bytes()), 0u);
    }

    void data_descriptors_in_their_four_forms()
    {
        // CRC, compressed size, then size. The sizes 10 and 20 differ, so a reader that swaps them
        // is caught.
        const QByteArray narrow = Le(0xAABBCCDD, 4) + Le(10, 4) + Le(20, 4);
        const QByteArray wide = Le(0xAABBCCDD, 4) + Le(10, 8) + Le(20, 8);
        const QByteArray sig("PK\x07\x08", 4);
        struct Form {
            QByteArray bytes;
            bool signature, wide;
        };
        for (const Form &form : {Form{narrow, false, false}, Form{sig + narrow, true, false}, Form{wide, false, true},
                                 Form{sig + wide, true, true}}) {
            // The caller says which form to read; the reader does not work it out from the bytes.
            const std::optional<DataDescriptor> d = ReadDataDescriptor(Bytes(form.bytes), 0, form.signature, form.wide);
            QVERIFY(d.has_value());
            QCOMPARE(d->crc, 0xAABBCCDDu);
            QCOMPARE(d->compressedSize, uint64_t(10));
            QCOMPARE(d->size, uint64_t(20));
            // The length includes the signature when there is one: 12, 16, 20 and 24 bytes for the
            // four forms. Adding it to the position leads past the descriptor.
            QCOMPARE(d->length, uint64_t(form.bytes.size()));
            QVERIFY(!ReadDataDescriptor(Bytes(form.bytes.chopped(1)), 0, form.signature, form.wide).has_value());
        }
        // When a signature is asked for it must match. The bytes are long enough here, and only
        // the last signature byte is wrong.
        QVERIFY(!ReadDataDescriptor(Bytes(QByteArray("PK\x07\x09", 4) + narrow), 0, true, false).has_value());
    }

    // What the writers lay down, the readers read back field by field.
    void writers_and_readers_agree_on_each_layout()
    {
        // Nearly every field gets a value of its own, with differing bytes where it matters, so
        // that two fields swapped or written in the wrong byte order show up below.
        CentralHeader c;
        c.madeBy = 0x031e;
        c.versionNeeded = 45;
        c.flags = 0x0808;
        c.method = 8;
        c.time = 0x1234;
        c.date = 0x5678;
        c.crc = 0x9abcdef0;
        c.compressedSize = 0x11223344;
        c.size = 0x55667788;
        c.nameLength = 3;
        c.extraLength = 4;
        c.commentLength = 5;
        c.diskStart = 6;
        c.internal = 7;
        c.external = 0x81a40000;
        c.localOffset = 0xfffffffe;
        QByteArray out;
        AppendCentralHeader(out, c);
        // The writer adds only the fixed 46 bytes. Name, extra and comment are the caller's to
        // append, in the lengths the header declares.
        QCOMPARE(uint64_t(out.size()), CentralHeader::Size);
        const std::optional<CentralHeader> back = ReadCentralHeader(Bytes(out));
        QVERIFY(back.has_value());
        QCOMPARE(back->madeBy, c.madeBy);
        // The system is the high byte of madeBy: 0x031e gives 3.
        QCOMPARE(back->System(), uint8_t(3));
        QCOMPARE(back->flags, c.flags);
        QCOMPARE(back->time, c.time);
        QCOMPARE(back->date, c.date);
        QCOMPARE(back->crc, c.crc);
        QCOMPARE(back->compressedSize, c.compressedSize);
        QCOMPARE(back->size, c.size);
        // Length counts the declared name, extra and comment too, 58 bytes, though none of them is
        // in this buffer. The header reads all the same, so a caller must check that the variable
        // parts are there.
        QCOMPARE(back->Length(), uint64_t(46 + 3 + 4 + 5));
        QCOMPARE(back->diskStart, c.diskStart);
        QCOMPARE(back->internal, c.internal);
        QCOMPARE(back->external, c.external);
        QCOMPARE(back->localOffset, c.localOffset);
        // These constants give the places of two fields inside the record, for code that reads or
        // changes them in the raw bytes. They have to agree with what the writer lays down.
        QCOMPARE(Le32(reinterpret_cast<const unsigned char *>(out.constData()) + CentralHeader::LocalOffsetAt), c.localOffset);
        QCOMPARE(Le16(reinterpret_cast<const unsigned char *>(out.constData()) + CentralHeader::DiskStartAt), c.diskStart);

        Zip64EndRecord z;
        z.thisDisk = 2;
        z.directoryDisk = 1;
        z.entriesHere = 3;
        // This value and the two after it need more than 32 bits, so a writer or reader that
        // handled only four bytes would lose them.
        z.entries = 0x100000000ull;
        z.directorySize = 0x200000000ull;
        z.directoryOffset = 0x300000000ull;
        out.clear();
        AppendZip64EndRecord(out, z);
        AppendZip64Locator(out, Zip64Locator{2, 0x400000000ull, 3});
        EndRecord e;
        e.thisDisk = 2;
        e.directoryDisk = 1;
        // Saturated fields send a reader to the ZIP64 record for the true value. The directory
        // offset below is left as an ordinary number, since each field saturates on its own.
        e.entriesHere = Saturated16;
        e.entries = Saturated16;
        e.directorySize = Saturated32;
        e.directoryOffset = 0x12345678;
        AppendEndRecord(out, e, "note");
        // ZIP64 record, locator, end record and comment, 102 bytes in all. The order matters,
        // because the locator is looked for directly before the end record.
        QCOMPARE(out.size(), qsizetype(56 + 20 + 22 + 4));
        const std::optional<Zip64EndRecord> z2 = ReadZip64EndRecord(Bytes(out));
        QVERIFY(z2.has_value());
        // The test does not set this size. It is 56 less the 12 bytes of the signature and of the
        // size field itself.
        QCOMPARE(z2->recordSize, uint64_t(44));
        QCOMPARE(z2->thisDisk, z.thisDisk);
        QCOMPARE(z2->directoryDisk, z.directoryDisk);
        QCOMPARE(z2->entriesHere, z.entriesHere);
        QCOMPARE(z2->entries, z.entries);
        QCOMPARE(z2->directorySize, z.directorySize);
        QCOMPARE(z2->directoryOffset, z.directoryOffset);
        const std::optional<Zip64Locator> l = ReadZip64Locator(Bytes(out), 56);
        QVERIFY(l.has_value());
        QCOMPARE(l->recordDisk, 2u);
        QCOMPARE(l->recordOffset, 0x400000000ull);
        QCOMPARE(l->totalDisks, 3u);
        const std::vector<FoundEndRecord> found = FindEndRecords(Bytes(out), uint64_t(out.size()), CommentReach::FileEnd);
        QCOMPARE(found.size(), size_t(1));
        // The end record follows the 56 bytes of the ZIP64 record and the 20 of the locator.
        QCOMPARE(found[0].at, uint64_t(76));
        QCOMPARE(found[0].record.thisDisk, e.thisDisk);
        QCOMPARE(found[0].record.directoryDisk, e.directoryDisk);
        QCOMPARE(found[0].record.entries, e.entries);
        QCOMPARE(found[0].record.directorySize, e.directorySize);
        QCOMPARE(found[0].record.directoryOffset, e.directoryOffset);
        // The length was not set in e either: the writer took it from the comment "note".
        QCOMPARE(found[0].record.commentLength, uint16_t(4));
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestZipRecords)
#include "test_zip_records.moc"
