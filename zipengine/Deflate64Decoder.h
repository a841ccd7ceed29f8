#pragma once
// A decoder of Deflate64 (zip method 9, PKWARE's "enhanced deflating"):
// deflate with a 64 KB window, distance codes 30 and 31, and length code 285
// carrying 16 extra bits (lengths up to 65,538). zlib, libzip and libarchive
// do not read it; 7-Zip writes it (-mm=Deflate64) and Windows' own zip
// folders write it for large files.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zipengine {

class Deflate64Decoder {
public:
    enum class Status {
        Ok,         // the final block ended
        BadData,    // a code or a block that is not Deflate64
        Truncated,  // the input ended before the final block did
        ReadError,  // the input could not be read
        Stopped,    // the output refused its bytes
    };
    // The next compressed bytes into `buffer`: how many (0 at their end), or
    // -1 when they cannot be read.
    using Pull = std::function<std::ptrdiff_t(unsigned char *buffer, size_t length)>;
    // Decoded bytes, in order; false stops the decoding.
    using Push = std::function<bool(const unsigned char *data, size_t length)>;

    // Decodes one stream. The output comes in pieces of up to 128 KB.
    static Status Decode(const Pull &pull, const Push &push);
};

} // namespace zipengine
