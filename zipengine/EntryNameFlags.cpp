/*
 * Tests entry names for UTF-8 in two ways and clears the UTF-8 flag of chosen entries by patching
 * the archive in place. The patch takes its positions from a scan of the directory and rewrites
 * two flag bytes per header, so no size or offset changes. The name tests touch no file: one needs
 * an exact round trip through Qt, the other looks only at byte patterns.
 */
#include "zipengine/EntryNameFlags.h"

#include "zipengine/ArchiveLayout.h"
#include "zipengine/ZipRecords.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace zipengine {

namespace {

constexpr uint16_t Utf8Flag = 0x0800;

// Where the general purpose flags lie in each header.
constexpr off_t CentralFlagsAt = 8, LocalFlagsAt = 6;

// Clears the flag in the 2 bytes at `at`, when the header there has `signature`.
bool ClearAt(int fd, off_t header, uint32_t signature, off_t flagsAt)
{
    unsigned char head[4], flags[2];
    // The signature is compared before anything is written, so a wrong offset fails here and
    // changes nothing.
    if (pread(fd, head, 4, header) != 4 || records::Le32(head) != signature
        || pread(fd, flags, 2, header + flagsAt) != 2)
        return false;
    // The field is little-endian, so bit 11 lies in the second byte: 0x0800 >> 8 is 0x08, and
    // bytes 08 08 become 08 00.
    flags[1] &= uchar(~(Utf8Flag >> 8));
    return pwrite(fd, flags, 2, header + flagsAt) == 2;
}

} // namespace

bool StoredAsUtf8(const QByteArray &name)
{
    for (const char c : name)
        if (uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    // Invalid bytes decode to U+FFFD, which encodes as EF BF BD: a lone E9 does not come back
    // equal.
    return QString::fromUtf8(name).toUtf8() == name;
}

bool LooksLikeUtf8(const QByteArray &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const uchar c = uchar(name[i]);
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        qsizetype more;
        if ((c & 0xE0) == 0xC0)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if ((c & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        // A sequence cut off by the end fails: C3 alone gives 0 + 1 >= 1.
        if (i + more >= name.size())
            return false;
        for (qsizetype k = 1; k <= more; ++k)
            if ((uchar(name[i + k]) & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

bool ClearUtf8Flags(const QString &path, const QSet<QByteArray> &names)
{
    const ArchiveLayout layout = ScanArchiveLayout(path, ScanDepth::DirectoryOnly);
    if (layout.status != ArchiveLayout::Status::Ok)
        return false;
    const int fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    const off_t directory = off_t(layout.offsetShift + layout.directoryOffset);
    for (const ArchiveLayout::Entry &entry : layout.entries) {
        if (!(entry.flags & Utf8Flag))
            continue;
        const unsigned char *name = layout.directory.data() + entry.nameOffset;
        if (!names.contains(QByteArray(reinterpret_cast<const char *>(name), entry.nameLength)))
            continue;
        // The name directly follows the fixed part of its record, so stepping back by that size
        // finds the signature.
        const off_t record = directory + off_t(entry.nameOffset) - off_t(records::CentralHeader::Size);
        // After one failure no further header is written, but those already cleared stay cleared.
        ok = ok && ClearAt(fd, record, records::CentralHeaderSignature, CentralFlagsAt);
        // The local header, where the record names it without ZIP64.
        const uint32_t local = records::Le32(name - records::CentralHeader::Size + records::CentralHeader::LocalOffsetAt);
        if (local != records::Saturated32)
            ok = ok && ClearAt(fd, off_t(layout.offsetShift + local), records::LocalHeaderSignature, LocalFlagsAt);
    }
    // Called ahead of the test of `ok`, so syncing and closing happen after a failure too.
    ok = fsync(fd) == 0 && ok;
    return close(fd) == 0 && ok;
}

} // namespace zipengine
