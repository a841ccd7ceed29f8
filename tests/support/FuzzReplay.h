#pragma once
// What every fuzz harness shares: the check that stops the run on a broken
// promise, the one Qt application, and the plain main() of a harness built
// without libFuzzer: each file named on the command line is fed to the
// harness once (crash inputs are replayed so).
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace testsupport {

// A promise the code under test broke: said, and the run stopped, so that
// the fuzzer keeps the input.
inline void Check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The harness's Qt application, made at its first use.
inline QCoreApplication &FuzzApplication(const char *name)
{
    static QByteArray program(name);
    static int argc = 1;
    static char *argv[] = {program.data(), nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The harness's folder for the files it writes, made at its first use.
inline const QTemporaryDir &FuzzFolder()
{
    static const QTemporaryDir dir;
    Check(dir.isValid(), "a temporary folder");
    return dir;
}

// Writes an input to a file in place of anything there; false when it fails.
inline bool WriteFuzzInput(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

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
