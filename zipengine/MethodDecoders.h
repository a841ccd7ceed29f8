#pragma once
// Decoders for the compression methods libzip does not read here: Deflate64
// (our own decoder) and, where the libzip at hand lacks them, Zstandard
// (libzstd) and bzip2, LZMA, xz and PPMd (through libarchive's zip reader,
// fed one entry at a time). They take an entry's compressed bytes from a pull function
// and hand on the decoded bytes; sizes and CRC are the caller's to check.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zipengine {

// Method numbers of the zip format (APPNOTE 4.4.5).
enum ZipMethod : int {
    MethodStored = 0,
    MethodDeflated = 8,
    MethodDeflate64 = 9,
    MethodBzip2 = 12,
    MethodLzma = 14,
    MethodZstandard = 93,
    MethodXz = 95,
    MethodPpmd = 98,
};

// The method's name as the notices give it ("LZMA", "method 6, Implode",
// "method 200").
QString MethodName(int method);

// Whether the engine decodes this method itself (libzip cannot, at run time).
bool EngineDecodesMethod(int method);

struct CodedEntry {
    int method = 0;
    uint16_t flags = 0;           // the general purpose flags (LZMA's end marker bit)
    uint64_t compressedSize = 0;  // the bytes the pull gives
    uint64_t size = 0;            // the size declared
};

// The next compressed bytes into `buffer`: how many (0 at their end), or -1
// when they cannot be read.
using CompressedPull = std::function<std::ptrdiff_t(unsigned char *buffer, size_t length)>;
// Decoded bytes in order; false stops the decoding (DecodeStatus::Stopped).
using DecodedPush = std::function<bool(const unsigned char *data, size_t length)>;

enum class DecodeStatus { Ok, BadData, ReadError, Stopped, Unsupported };

// Decodes one entry's data. `reason` gets what the decoder said on BadData.
DecodeStatus DecodeEntryData(const CodedEntry &entry, const CompressedPull &pull, const DecodedPush &push,
                             QString *reason);

} // namespace zipengine
