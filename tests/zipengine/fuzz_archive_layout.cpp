// Fuzz harness of the layout scan: any bytes as an archive file (an
// in-memory file, memfd). Built with libFuzzer (KESTROW_FUZZ with clang) it
// fuzzes; built without it, main() replays the files named on the command line.
#include "FuzzReplay.h"
#include "zipengine/ArchiveLayout.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("layout", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(QStringLiteral("/proc/self/fd/%1").arg(fd));
    close(fd);
    Check(layout.fileSize == size || layout.status == zipengine::ArchiveLayout::Status::Unreadable, "file size");
    if (layout.status == zipengine::ArchiveLayout::Status::Ok) {
        Check(layout.offsetShift <= size, "shift inside the file");
        Check(layout.entryCount <= size / 46 + 1, "entries fit the file");
        Check(!layout.checkedCounts.empty() && layout.Covers(layout.entryCount), "chosen directory covered");
    }
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "scanned"); }
#endif
