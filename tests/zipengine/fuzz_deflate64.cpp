// Fuzz harness of the Deflate64 decoder: any bytes as a stream, fed in
// pieces whose sizes the input's first byte chooses; the decoder must end
// with a status and never hand on more than it decoded. Built with
// libFuzzer (KESTROW_FUZZ with clang) it fuzzes; built without it, main()
// replays the files named on the command line.
#include "FuzzReplay.h"
#include "zipengine/Deflate64Decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t feed = size_t(data[0]) * 97 + 1;
    const uint8_t *stream = data + 1;
    const size_t length = size - 1;
    size_t at = 0;
    uint64_t out = 0;
    int calls = 0;
    zipengine::Deflate64Decoder::Decode(
        [&](unsigned char *buffer, size_t room) -> std::ptrdiff_t {
            const size_t n = std::min({room, feed, length - at});
            std::memcpy(buffer, stream + at, n);
            at += n;
            return std::ptrdiff_t(n);
        },
        [&](const unsigned char *bytes, size_t n) {
            // The first and last bytes handed on are read: the sanitizer
            // sees a piece that reaches outside the decoder's buffer.
            static volatile unsigned char seen;
            if (n > 0)
                seen = seen + (bytes[0] ^ bytes[n - 1]);
            out += n;
            // A stream can expand without bound: stop a run at 64 MB.
            return ++calls < 1000 && out < (64u << 20);
        });
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "decoded"); }
#endif
