// Fuzz harness of the layout scan: any bytes as an archive file (an
// in-memory file, memfd). Built with libFuzzer (KESTROW_FUZZ with clang) it
// fuzzes; built without it, main() replays the files named on the command line.
#include "FuzzReplay.h"
#include "zipengine/ArchiveLayout.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using testsupport::Check;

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
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const zipengine::ArchiveLayout layout = zipengine::ScanArchiveLayout(path);
    // A listing's scan and a count's make the same checks: the same verdict,
    // count and faults, though a count keeps no entries.
    const zipengine::ArchiveLayout listed = zipengine::ScanArchiveLayout(path, zipengine::ScanDepth::DirectoryOnly);
    const zipengine::ArchiveLayout counted = zipengine::ScanArchiveLayout(path, zipengine::ScanDepth::CountOnly);
    close(fd);
    Check(counted.status == listed.status && counted.problem == listed.problem, "count and listing agree");
    if (listed.status == zipengine::ArchiveLayout::Status::Ok) {
        Check(counted.entryCount == listed.entryCount && counted.offsetShift == listed.offsetShift
                  && counted.notPlain == listed.notPlain && counted.faults.size() == listed.faults.size()
                  && counted.entries.empty() && counted.directory.empty(),
              "count and listing find the same");
        for (size_t i = 0; i < counted.faults.size(); ++i)
            Check(counted.faults[i].index == listed.faults[i].index && counted.faults[i].code == listed.faults[i].code,
                  "count and listing find the same faults");
        Check(listed.entries.size() == listed.entryCount, "every listed entry kept");
        uint64_t notPlain = 0;
        for (const zipengine::ArchiveLayout::Entry &entry : listed.entries)
            notPlain += entry.plain ? 0 : 1;
        Check(notPlain == listed.notPlain, "entries that are not plain counted");
    }
    Check(layout.fileSize == size || layout.status == zipengine::ArchiveLayout::Status::Unreadable, "file size");
    if (layout.status == zipengine::ArchiveLayout::Status::Ok) {
        Check(layout.offsetShift <= size, "shift inside the file");
        Check(layout.entryCount <= size / 46 + 1, "entries fit the file");
        Check(!layout.checkedCounts.empty() && layout.Covers(layout.entryCount), "chosen directory covered");
        Check(layout.entries.size() == layout.entryCount, "every counted entry scanned");
        for (size_t i = 0; i < layout.faults.size(); ++i)
            Check(layout.faults[i].index < layout.entryCount && (i == 0 || layout.faults[i - 1].index < layout.faults[i].index),
                  "faults by index, each of an entry");
        // The directory libzip is shown in place of the archive's own: every
        // record rebuilt from the scanned bytes, and its size adds up.
        std::vector<uint64_t> all(layout.entries.size());
        for (uint64_t i = 0; i < all.size(); ++i)
            all[i] = i;
        const QByteArray own = layout.DirectoryOf(all);
        Check(own.size() >= 22 && uint64_t(own.size()) <= layout.directory.size() + 98, "own directory no larger than the scanned one");
    }
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "scanned"); }
#endif
