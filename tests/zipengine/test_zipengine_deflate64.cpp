// The Deflate64 decoder on streams built bit by bit here, for what 7-Zip's
// encoder does not write (length code 285 with its 16 extra bits, stored
// blocks between coded ones) and for damaged streams. 7-Zip's own Deflate64
// archives are read in test_zipengine_methods.
#include "zipengine/Deflate64Decoder.h"

#include <QByteArray>
#include <QTest>

using zipengine::Deflate64Decoder;
using Status = Deflate64Decoder::Status;
Q_DECLARE_METATYPE(Deflate64Decoder::Status)

namespace {

// Writes a deflate bit stream: values least significant bit first, Huffman
// codes most significant bit first, with the fixed codes of block type 1.
class StreamWriter {
public:
    // A count of 0 writes nothing, so a match whose codes have no extra bits passes 0 for both
    // value and count.
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    void Code(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    void Header(bool final, int type)
    {
        Bits(final ? 1 : 0, 1);
        Bits(uint32_t(type), 2);
    }
    // The fixed code for symbols 0 to 287, in four ranges of 8, 9, 7 and 8 bits. Symbol 256, the
    // end of a block, becomes seven zero bits; 285 becomes 0xC0 + 5 = 0xC5 in 8 bits. Symbol 286
    // gets a code too (0xC6), which lets a test write a length symbol that is not valid.
    void Symbol(int symbol)
    {
        if (symbol < 144)
            Code(0x30 + symbol, 8);
        else if (symbol < 256)
            Code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            Code(symbol - 256, 7);
        else
            Code(0xC0 + symbol - 280, 8);
    }
    void Literal(unsigned char byte) { Symbol(byte); }
    // A match: length symbol and its extra bits, distance code and its extra bits.
    void Match(int lengthSymbol, uint32_t lengthExtra, int lengthExtraBits, int distanceCode, uint32_t distanceExtra,
               int distanceExtraBits)
    {
        // The order is the one a decoder reads in. The codes go through Code() and the extra bits
        // through Bits() because their bit orders are opposite. The extra bit counts are taken
        // from the caller unchecked.
        Symbol(lengthSymbol);
        Bits(lengthExtra, lengthExtraBits);
        Code(uint32_t(distanceCode), 5);
        Bits(distanceExtra, distanceExtraBits);
    }
    // Pads with zero bits up to the next byte boundary, and adds nothing when already on one. A
    // stored block needs this between its 3 header bits and its length field.
    void Align()
    {
        while (used_ != 0)
            Bit(0);
    }
    void Byte(unsigned char byte) { Bits(byte, 8); }
    QByteArray bytes() const
    {
        // Works on a copy, so the writer keeps its unfinished byte. That byte goes out with its
        // unused high bits zero.
        QByteArray out = bytes_;
        if (used_)
            out += char(current_);
        return out;
    }

private:
    void Bit(uint32_t bit)
    {
        // used_ stays between 0 and 7 here, and the first bit of a byte lands in its lowest
        // position. The full byte is moved to bytes_ at once, so current_ never holds more than 7
        // pending bits between calls.
        current_ |= uint8_t(bit << used_);
        if (++used_ == 8) {
            bytes_ += char(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    QByteArray bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

struct Decoded {
    Status status;
    QByteArray data;
};

// Decodes `stream`, fed `feed` bytes at a time; the output refuses its
// bytes after `acceptBytes` of them.
Decoded Decode(const QByteArray &stream, size_t feed = 7, qint64 acceptBytes = -1)
{
    Decoded result;
    qsizetype at = 0;
    result.status = Deflate64Decoder::Decode(
        [&](unsigned char *buffer, size_t length) -> std::ptrdiff_t {
            // The smallest of the decoder's buffer, the feed size and what is left. Once the
            // stream is used up this is 0, which tells the decoder that the input has ended.
            const size_t n = std::min({length, feed, size_t(stream.size() - at)});
            memcpy(buffer, stream.constData() + at, n);
            at += qsizetype(n);
            return std::ptrdiff_t(n);
        },
        [&](const unsigned char *data, size_t length) {
            // The bytes are kept before the answer is given, so a refused chunk is in the result
            // as well. A negative acceptBytes never refuses.
            result.data.append(reinterpret_cast<const char *>(data), qsizetype(length));
            return acceptBytes < 0 || result.data.size() < acceptBytes;
        });
    return result;
}

// The i / 251 term shifts the pattern as it goes. With i * 7 alone it would repeat every 256
// bytes, and a match copied from a distance wrong by 256 would go unnoticed.
uchar PatternByte(int i) { return uchar((i * 7 + i / 251) & 0xFF); }

// Literals 'a', then one match of length 65,538 at distance 1: length
// code 285 with all 16 extra bits set.
QByteArray LongestMatch()
{
    StreamWriter w;
    w.Header(true, 1);
    w.Literal('a');
    // Length 3 + 65,535 = 65,538. At distance 1 each copied byte is the one just written, so the
    // output is 65,539 times 'a'.
    w.Match(285, 0xFFFF, 16, 0, 0, 0);
    w.Symbol(256);
    return w.bytes();
}

} // namespace

class TestDeflate64Decoder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs streams() once for each row added here, pairing the two by name. The status
    // travels as an int.
    void streams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("length code 285 carries 16 extra bits")
            << LongestMatch() << int(Status::Ok) << QByteArray(65539, 'a');

        {
            // Distances beyond deflate's 32 KB: codes 31 (49,153 + 14 bits) and 30 (32,769 + 14 bits).
            StreamWriter w;
            w.Header(true, 1);
            QByteArray expected;
            for (int i = 0; i < 60000; ++i) {
                w.Literal(PatternByte(i));
                expected += char(PatternByte(i));
            }
            // Distance 49,153 + 100 = 49,253, so with 60,000 bytes written the copy starts at
            // index 10,747.
            w.Match(264, 0, 0, 31, 100, 14);  // length 10 from 49,253 back
            // The size grows with each byte appended, so the index moves forward by one each time,
            // as a match copy does.
            for (int i = 0; i < 10; ++i)
                expected += expected[expected.size() - 49253];
            w.Match(257, 0, 0, 30, 5, 14);  // length 3 from 32,774 back
            for (int i = 0; i < 3; ++i)
                expected += expected[expected.size() - 32774];
            w.Symbol(256);
            QTest::newRow("distance codes 30 and 31 reach 64 KB back") << w.bytes() << int(Status::Ok) << expected;
        }
        {
            StreamWriter w;
            w.Header(false, 0);
            w.Align();
            // A stored block gives its length and then the ones' complement of it, 5 and 0xFFFA
            // here, both 16 bits wide.
            w.Bits(5, 16);
            w.Bits(5 ^ 0xFFFF, 16);
            for (const char c : QByteArray("hello"))
                w.Byte(uchar(c));
            w.Header(true, 1);
            w.Literal('!');
            // Distance code 3 means 4 back. After the six bytes "hello!" that is index 2, inside
            // the stored block, so the window has to include stored bytes.
            w.Match(257, 0, 0, 3, 0, 0);  // "llo" again, from 4 back
            w.Symbol(256);
            QTest::newRow("stored block, then a coded one reaching into it")
                << w.bytes() << int(Status::Ok) << QByteArray("hello!llo");
        }
        {
            StreamWriter w;
            w.Header(true, 3);
            QTest::newRow("block type 3") << w.bytes() << int(Status::BadData) << QByteArray();
        }
        {
            StreamWriter w;
            w.Header(true, 1);
            w.Literal('a');
            w.Match(257, 0, 0, 1, 0, 0);  // distance 2, one byte written
            w.Symbol(256);
            QTest::newRow("distance before the first byte") << w.bytes() << int(Status::BadData) << QByteArray();
        }
        {
            StreamWriter w;
            w.Header(true, 0);
            w.Align();
            w.Bits(5, 16);
            // The second field repeats 5 where the complement 0xFFFA belongs.
            w.Bits(5, 16);
            QTest::newRow("stored length without its complement") << w.bytes() << int(Status::BadData) << QByteArray();
        }
        {
            StreamWriter w;
            w.Header(true, 1);
            w.Literal('a');
            w.Match(286, 0, 0, 0, 0, 0);  // 286 is no length code
            QTest::newRow("length symbol 286") << w.bytes() << int(Status::BadData) << QByteArray();
        }
        // The full stream is 47 bits. Three bytes hold the header (3), the literal (8), symbol 285
        // (8) and only 5 of its 16 extra bits, so the cut falls inside the match.
        QTest::newRow("stream cut short") << LongestMatch().left(3) << int(Status::Truncated) << QByteArray();
        QTest::newRow("no data at all") << QByteArray() << int(Status::Truncated) << QByteArray();
    }
    void streams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        // One byte at a time makes codes and extra bits straddle reads; the largest size leaves
        // only the decoder's buffer and the stream's end as limits.
        for (const size_t feed : {size_t(1), size_t(7), size_t(1) << 20}) {
            const Decoded decoded = Decode(stream, feed);
            QCOMPARE(int(decoded.status), status);
            // Output is compared only on success, since a failing stream may have delivered some
            // bytes before the error. The failing rows leave their expected data empty.
            if (status == int(Status::Ok))
                QVERIFY(decoded.data == expected);
        }
    }

    void refused_output_stops_the_decoding()
    {
        QByteArray stream;
        {
            // A long stream: 40 matches of the longest length.
            StreamWriter w;
            w.Header(true, 1);
            w.Literal('a');
            // A short stream with a large output: 1,178 bits, or 148 bytes, give 1 + 40 * 65,538 =
            // 2,621,521 bytes.
            for (int i = 0; i < 40; ++i)
                w.Match(285, 0xFFFF, 16, 0, 0, 0);
            w.Symbol(256);
            stream = w.bytes();
        }
        const Decoded whole = Decode(stream);
        QCOMPARE(int(whole.status), int(Status::Ok));
        QCOMPARE(whole.data.size(), qsizetype(1 + 40 * 65538));
        QVERIFY(whole.data == QByteArray(whole.data.size(), 'a'));
        // With a limit of 1 the first chunk that holds data is refused. It is still recorded, so
        // the test asks only for less than the whole output and does not depend on the chunk size.
        const Decoded stopped = Decode(stream, 7, 1);
        QCOMPARE(int(stopped.status), int(Status::Stopped));
        QVERIFY(stopped.data.size() < whole.data.size());
    }

    void read_error_is_told_apart()
    {
        // A negative count from the reader means failure, whereas 0 means the end of the input;
        // the empty stream above gives Truncated instead.
        const Status status = Deflate64Decoder::Decode([](unsigned char *, size_t) -> std::ptrdiff_t { return -1; },
                                                       [](const unsigned char *, size_t) { return true; });
        QCOMPARE(int(status), int(Status::ReadError));
    }
};

QTEST_GUILESS_MAIN(TestDeflate64Decoder)
#include "test_zipengine_deflate64.moc"
