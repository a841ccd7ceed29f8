// Reads the directory of one archive and prints the time the reading took,
// the number of entries and the peak resident memory of the process.
//   bench_zip_directory archive.zip
#include "kestrow/contents/ZipDirectory.h"
#include "PeakMemory.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Peak resident set size in kB (VmHWM), or -1 where /proc is missing.
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s archive.zip\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const kestrow::ZipDirectoryReading r = kestrow::ReadZipDirectory(QString::fromLocal8Bit(argv[1]), QString());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!r.succeeded()) {
        std::fprintf(stderr, "reading failed with code %d\n", r.failureCode);
        return 1;
    }
    std::printf("seconds %.4f entries %lld columns %d type %s peak_kb %ld\n", seconds,
                static_cast<long long>(r.entryCount), r.columns, qPrintable(r.zipType), testsupport::PeakMemoryKb());
    return 0;
}
