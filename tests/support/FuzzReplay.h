#pragma once
// The plain main() of a fuzz harness built without libFuzzer: each file named
// on the command line is fed to the harness once (crash inputs are replayed so).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace testsupport {

// `done` says what the harness did with the bytes ("read", "scanned", ...).
inline int ReplayFuzzInputs(int argc, char **argv, const char *done)
{
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        const QByteArray input = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        std::printf("%s: %lld bytes %s\n", argv[i], static_cast<long long>(input.size()), done);
    }
    return 0;
}

} // namespace testsupport
