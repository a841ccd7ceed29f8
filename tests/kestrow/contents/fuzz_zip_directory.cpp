// Fuzz harness of the zip directory reader: any bytes as a zip file, read
// from memory. Built with libFuzzer (KESTROW_FUZZ with clang) it fuzzes;
// built without it, main() replays the files named on the command line.
#include "FuzzReplay.h"
#include "kestrow/contents/ZipDirectory.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void ReadOnce(const uint8_t *data, size_t size, const QString &typeBefore)
{
    kestrow::MemoryZipBytes bytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const kestrow::ZipDirectoryReading r = kestrow::ReadZipDirectory(bytes, typeBefore);
    Check(r.entryCount == r.entryItems.size(), "count and items agree");
    if (r.succeeded()) {
        Check(r.columns >= 0 && r.columns <= 8, "columns within 0..8");
        Check(r.messageTitle.isEmpty() && r.messageText.isEmpty(), "no message after a success");
    } else {
        Check(r.entryCount == 0, "no entries after a failure");
        Check(r.failureCode >= 30001 && r.failureCode <= 30004, "memory never fails with an I/O code");
        Check(r.messageText.isEmpty() == (r.zipType == kestrow::ZipTypeMultiVolume), "message unless multi-volume");
    }
    for (const QString &item : r.entryItems)
        Check(item.size() >= 3 - qMin<qsizetype>(3, item.count(u'\\')) && !item.contains(u'/'), "item shape");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadOnce(data, size, QString());
    ReadOnce(data, size, kestrow::ZipTypeMultiVolume);
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "read"); }
#endif
