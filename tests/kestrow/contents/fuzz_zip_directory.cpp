// Fuzz harness of the zip directory reader: any bytes as a zip file, read
// from memory, whole and cut into the parts of a split archive. Built with
// libFuzzer (KESTROW_FUZZ with clang) it fuzzes; built without it, main()
// replays the files named on the command line.
#include "FuzzReplay.h"
#include "kestrow/contents/EntryItems.h"
#include "kestrow/contents/ZipDirectory.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::Check;

// Bytes in memory as the equal parts of a split archive.
class PartedBytes final : public kestrow::ZipBytes {
public:
    PartedBytes(QByteArrayView bytes, qint64 parts) : memory_(bytes), parts_(parts) {}
    qint64 size() const override { return memory_.size(); }
    bool read(qint64 position, qint64 length, QByteArrayView *out) override
    {
        return memory_.read(position, length, out);
    }
    qint64 partCount() const override { return parts_; }
    qint64 partStart(qint64 part) const override
    {
        return part >= 0 && part < parts_ ? memory_.size() / parts_ * part : -1;
    }

private:
    kestrow::MemoryZipBytes memory_;
    qint64 parts_;
};

void ReadOnce(kestrow::ZipBytes &bytes, const QString &typeBefore)
{
    const kestrow::ZipDirectoryReading r = kestrow::ReadZipDirectory(bytes, typeBefore);
    Check(r.entryCount == r.entryItems.size(), "count and items agree");
    Check(r.entryNames.size() == r.entryItems.size(), "a name for every item");
    if (r.succeeded()) {
        Check(r.columns >= 0 && r.columns <= 8, "columns within 0..8");
        Check(r.messageTitle.isEmpty() && r.messageText.isEmpty(), "no message after a success");
    } else {
        Check(r.entryCount == 0, "no entries after a failure");
        Check(r.failureCode >= 30001 && r.failureCode <= 30004, "memory never fails with an I/O code");
        Check(r.messageText.isEmpty() == (r.zipType == kestrow::ZipTypeMultiVolume), "message unless multi-volume");
    }
    for (const QString &item : r.entryItems) {
        Check(item.size() >= 3 - qMin<qsizetype>(3, item.count(u'/')), "item shape");
        for (const QChar c : item)
            Check(c.category() != QChar::Other_Control, "every item can be shown on a line");
    }
    kestrow::EntryRows rows{r.entryItems, r.entryNames};
    kestrow::SortEntryRows(rows);
    Check(rows.items.size() == r.entryItems.size() && rows.names.size() == r.entryNames.size(), "sorting keeps rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView view(reinterpret_cast<const char *>(data), qsizetype(size));
    kestrow::MemoryZipBytes whole(view);
    ReadOnce(whole, QString());
    ReadOnce(whole, kestrow::ZipTypeMultiVolume);
    PartedBytes parted(view, qint64(size % 5) + 1);
    ReadOnce(parted, QString());
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "read"); }
#endif
