#include "zipengine/Deflate64Decoder.h"

#include <array>
#include <cstring>
#include <vector>

namespace zipengine {

namespace {

constexpr unsigned MaxCodeBits = 15;

// Length codes 257..285 and distance codes 0..31 as Deflate64 reads them:
// code 285 is 3 plus 16 extra bits (deflate: 258), codes 30 and 31 reach
// back 64 KB.
constexpr std::array<uint16_t, 29> LengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<uint32_t, 32> DistanceBase{1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<uint8_t, 32> DistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

using Status = Deflate64Decoder::Status;

// The compressed bits, least significant first, refilled from the input.
class BitReader {
public:
    explicit BitReader(const Deflate64Decoder::Pull &pull) : pull_(pull), in_(InSize + 8) {}

    // Tops the bit buffer up to at least 57 bits, or as many as the input has left.
    void Refill()
    {
        if (end_ - at_ >= 8) {
            uint64_t word;
            std::memcpy(&word, in_.data() + at_, 8);
            bits_ |= word << count_;
            at_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (at_ == end_ && !Fill())
                return;
            bits_ |= uint64_t(in_[at_++]) << count_;
            count_ += 8;
        }
    }
    bool Ensure(unsigned n)
    {
        if (count_ < n)
            Refill();
        return count_ >= n;
    }
    uint32_t Peek(unsigned n) const { return uint32_t(bits_ & ((uint64_t(1) << n) - 1)); }
    void Drop(unsigned n)
    {
        bits_ >>= n;
        count_ -= n;
    }
    // `n` bits (at most 32); false when the input ends first.
    bool Get(unsigned n, uint32_t *value)
    {
        if (!Ensure(n))
            return false;
        *value = Peek(n);
        Drop(n);
        return true;
    }
    void AlignToByte() { Drop(count_ & 7); }
    unsigned Count() const { return count_; }
    // One byte of a stored block: from the bit buffer (byte-aligned there), then the input.
    bool Byte(unsigned char *byte)
    {
        if (count_ >= 8) {
            *byte = (unsigned char)(bits_ & 0xFF);
            Drop(8);
            return true;
        }
        // The buffer is empty here; bits a fast refill left above its
        // count belong to the byte about to be taken directly.
        bits_ = 0;
        if (at_ == end_ && !Fill())
            return false;
        *byte = in_[at_++];
        return true;
    }
    bool ReadFailed() const { return failed_; }

private:
    static constexpr size_t InSize = 256 << 10;
    bool Fill()
    {
        if (ended_)
            return false;
        const std::ptrdiff_t n = pull_(in_.data(), InSize);
        if (n <= 0) {
            ended_ = true;
            failed_ = n < 0;
            return false;
        }
        at_ = 0;
        end_ = size_t(n);
        return true;
    }

    const Deflate64Decoder::Pull &pull_;
    std::vector<unsigned char> in_;
    size_t at_ = 0, end_ = 0;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
    bool ended_ = false, failed_ = false;
};

// A canonical Huffman code as one table indexed by the next `bits` input
// bits: each slot holds the symbol << 4 | its code length (0: no code).
struct HuffmanTable {
    std::vector<uint16_t> codeSlots;
    unsigned bits = 0;

    // False for lengths that over-fill the code. An incomplete code is
    // taken (deflate allows one distance code alone); its holes fail when met.
    bool Build(const uint8_t *lengths, unsigned count)
    {
        std::array<unsigned, MaxCodeBits + 1> perLength{};
        for (unsigned i = 0; i < count; ++i)
            ++perLength[lengths[i]];
        perLength[0] = 0;
        bits = 0;
        int left = 1;
        for (unsigned length = 1; length <= MaxCodeBits; ++length) {
            left = left * 2 - int(perLength[length]);
            if (left < 0)
                return false;
            if (perLength[length])
                bits = length;
        }
        if (bits == 0)
            bits = 1;  // no codes at all: every slot a hole
        std::array<unsigned, MaxCodeBits + 2> next{};
        unsigned code = 0;
        for (unsigned length = 1; length <= MaxCodeBits; ++length) {
            code = (code + perLength[length - 1]) << 1;
            next[length] = code;
        }
        codeSlots.assign(size_t(1) << bits, 0);
        for (unsigned symbol = 0; symbol < count; ++symbol) {
            const unsigned length = lengths[symbol];
            if (!length)
                continue;
            // Codes are sent most significant bit first: reverse them for the table.
            unsigned c = next[length]++, reversed = 0;
            for (unsigned i = 0; i < length; ++i, c >>= 1)
                reversed = (reversed << 1) | (c & 1);
            for (size_t slot = reversed; slot < codeSlots.size(); slot += size_t(1) << length)
                codeSlots[slot] = uint16_t(symbol << 4 | length);
        }
        return true;
    }

    // The next symbol, or -1 (a hole, or the input ended).
    int Decode(BitReader &in) const
    {
        if (!in.Ensure(bits) && in.Count() == 0)
            return -1;
        const uint16_t slot = codeSlots[in.Peek(bits)];
        const unsigned length = slot & 15;
        if (length == 0 || length > in.Count())
            return -1;
        in.Drop(length);
        return slot >> 4;
    }
};

// The decoded bytes: a ring that keeps the last 64 KB for matches and hands
// on what it holds once half of it is waiting.
class Output {
public:
    explicit Output(const Deflate64Decoder::Push &push) : push_(push), ring_(Size) {}

    void Put(unsigned char byte) { ring_[size_t(position_++) & Mask] = byte; }
    // False for a distance reaching before the first byte.
    bool Copy(uint32_t distance, uint32_t length)
    {
        if (distance > position_)
            return false;
        size_t to = size_t(position_) & Mask;
        size_t from = size_t(position_ - distance) & Mask;
        position_ += length;
        if (to + length <= Size && from + length <= Size) {
            unsigned char *out = ring_.data();
            if (distance >= length) {
                std::memcpy(out + to, out + from, length);
            } else {
                for (uint32_t i = 0; i < length; ++i)
                    out[to + i] = out[from + i];
            }
            return true;
        }
        for (uint32_t i = 0; i < length; ++i)
            ring_[(to + i) & Mask] = ring_[(from + i) & Mask];
        return true;
    }
    // Hands on the waiting bytes once there are many (`all`: whatever waits).
    bool Flush(bool all)
    {
        const uint64_t waiting = position_ - flushed_;
        if (waiting == 0 || (!all && waiting < Size / 2))
            return true;
        const size_t start = size_t(flushed_) & Mask;
        const size_t first = size_t(std::min<uint64_t>(waiting, Size - start));
        if (!push_(ring_.data() + start, first))
            return false;
        if (waiting > first && !push_(ring_.data(), size_t(waiting - first)))
            return false;
        flushed_ = position_;
        return true;
    }

private:
    // Half the ring plus the longest match stays below the ring less the
    // window: a match never overwrites bytes not yet handed on or still in reach.
    static constexpr size_t Size = 256 << 10, Mask = Size - 1;
    const Deflate64Decoder::Push &push_;
    std::vector<unsigned char> ring_;
    uint64_t position_ = 0, flushed_ = 0;
};

Status EndOfInput(const BitReader &in) { return in.ReadFailed() ? Status::ReadError : Status::Truncated; }

// The symbols of one block with these codes, up to its end code.
Status DecodeBlock(BitReader &in, Output &out, const HuffmanTable &literals, const HuffmanTable &distances)
{
    for (;;) {
        in.Refill();
        const int symbol = literals.Decode(in);
        if (symbol < 0)
            return in.Count() < literals.bits ? EndOfInput(in) : Status::BadData;
        if (symbol < 256) {
            out.Put((unsigned char)symbol);
        } else if (symbol == 256) {
            return Status::Ok;
        } else {
            const unsigned lengthCode = unsigned(symbol - 257);
            if (lengthCode >= LengthBase.size())
                return Status::BadData;
            uint32_t extra = 0;
            if (!in.Get(LengthExtra[lengthCode], &extra))
                return EndOfInput(in);
            const uint32_t length = LengthBase[lengthCode] + extra;
            const int distanceCode = distances.Decode(in);
            if (distanceCode < 0)
                return in.Count() < distances.bits ? EndOfInput(in) : Status::BadData;
            if (!in.Get(DistanceExtra[size_t(distanceCode)], &extra))
                return EndOfInput(in);
            if (!out.Copy(DistanceBase[size_t(distanceCode)] + extra, length))
                return Status::BadData;
        }
        if (!out.Flush(false))
            return Status::Stopped;
    }
}

Status ReadDynamicCodes(BitReader &in, HuffmanTable &literals, HuffmanTable &distances)
{
    static constexpr std::array<uint8_t, 19> Order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint32_t literalCount, distanceCount, lengthCount;
    if (!in.Get(5, &literalCount) || !in.Get(5, &distanceCount) || !in.Get(4, &lengthCount))
        return EndOfInput(in);
    literalCount += 257;
    distanceCount += 1;
    lengthCount += 4;
    if (literalCount > 286)
        return Status::BadData;
    std::array<uint8_t, 19> codeLengths{};
    for (uint32_t i = 0; i < lengthCount; ++i) {
        uint32_t length;
        if (!in.Get(3, &length))
            return EndOfInput(in);
        codeLengths[Order[i]] = uint8_t(length);
    }
    HuffmanTable lengthCode;
    if (!lengthCode.Build(codeLengths.data(), 19))
        return Status::BadData;
    std::array<uint8_t, 286 + 32> lengths{};
    const uint32_t total = literalCount + distanceCount;
    for (uint32_t i = 0; i < total;) {
        in.Refill();
        const int symbol = lengthCode.Decode(in);
        if (symbol < 0)
            return in.Count() < lengthCode.bits ? EndOfInput(in) : Status::BadData;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint32_t repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return Status::BadData;
            value = lengths[i - 1];
            if (!in.Get(2, &repeat))
                return EndOfInput(in);
            repeat += 3;
        } else if (symbol == 17) {
            if (!in.Get(3, &repeat))
                return EndOfInput(in);
            repeat += 3;
        } else {
            if (!in.Get(7, &repeat))
                return EndOfInput(in);
            repeat += 11;
        }
        if (i + repeat > total)
            return Status::BadData;
        while (repeat--)
            lengths[i++] = value;
    }
    if (lengths[256] == 0)
        return Status::BadData;  // a block needs its end code
    if (!literals.Build(lengths.data(), literalCount) || !distances.Build(lengths.data() + literalCount, distanceCount))
        return Status::BadData;
    return Status::Ok;
}

} // namespace

Deflate64Decoder::Status Deflate64Decoder::Decode(const Pull &pull, const Push &push)
{
    BitReader in(pull);
    Output out(push);
    HuffmanTable fixedLiterals, fixedDistances, literals, distances;
    for (;;) {
        uint32_t final, type;
        if (!in.Get(1, &final) || !in.Get(2, &type))
            return EndOfInput(in);
        Status status = Status::Ok;
        if (type == 0) {
            in.AlignToByte();
            uint32_t length, check;
            if (!in.Get(16, &length) || !in.Get(16, &check))
                return EndOfInput(in);
            if ((length ^ 0xFFFF) != check)
                return Status::BadData;
            for (uint32_t i = 0; i < length; ++i) {
                unsigned char byte;
                if (!in.Byte(&byte))
                    return EndOfInput(in);
                out.Put(byte);
                if ((i & 0x3FFF) == 0x3FFF && !out.Flush(false))
                    return Status::Stopped;
            }
        } else if (type == 1) {
            if (fixedLiterals.codeSlots.empty()) {
                std::array<uint8_t, 288> lengths{};
                for (size_t i = 0; i < lengths.size(); ++i)
                    lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                fixedLiterals.Build(lengths.data(), 288);
                std::array<uint8_t, 32> five;
                five.fill(5);
                fixedDistances.Build(five.data(), 32);
            }
            status = DecodeBlock(in, out, fixedLiterals, fixedDistances);
        } else if (type == 2) {
            status = ReadDynamicCodes(in, literals, distances);
            if (status == Status::Ok)
                status = DecodeBlock(in, out, literals, distances);
        } else {
            return Status::BadData;
        }
        if (status != Status::Ok)
            return status;
        if (final)
            return out.Flush(true) ? Status::Ok : Status::Stopped;
        if (!out.Flush(false))
            return Status::Stopped;
    }
}

} // namespace zipengine
