// Fuzz harness of the split-set join: any bytes cut into one to four parts
// (a head of ten bytes: the first says how many, then three 24-bit little
// endian offsets into the rest say where they are cut), written
// as Set.z01, Set.z02, ..., Set.zip, then joined as the unzip engine joins
// a set (JoinSplitSet, then counted) and as the repair joins one (every part
// one after the other). Built with libFuzzer (KESTROW_FUZZ with clang) it
// fuzzes; built without it, main() replays the files named on the command
// line (the regression cases in fuzz-regressions/split-join by CTest).
#include "FuzzReplay.h"
#include "zipengine/ArchiveLayout.h"
#include "zipengine/RepairSplitSet.h"
#include "zipengine/Spanning.h"
#include "zipengine/UnzipEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::Check;

QCoreApplication &App() { return testsupport::FuzzApplication("fuzz_split_join"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    App();
    constexpr size_t Head = 10;
    if (size < Head)
        return 0;
    static QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("set"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    const int count = 1 + data[0] % 4;
    const QByteArray body(reinterpret_cast<const char *>(data + Head), qsizetype(size - Head));
    const QString last = folder + QStringLiteral("/Set.zip");
    QByteArray expected;
    qsizetype from = 0;
    for (int number = 1; number <= count; ++number) {
        const bool isLast = number == count;
        qsizetype to = body.size();
        if (!isLast) {
            const uint8_t *cut = data + 1 + 3 * (number - 1);
            to = std::clamp(qsizetype(cut[0] | (cut[1] << 8) | (cut[2] << 16)), from, body.size());
        }
        const QByteArray part = body.mid(from, to - from);
        if (!testsupport::WriteFuzzInput(zipengine::SplitPartPath(last, number, isLast), part))
            return 0;
        expected += (number == 1 && (part.startsWith("PK\x07\x08") || part.startsWith("PK00"))) ? part.mid(4) : part;
        from = to;
    }

    // The unzip engine's join, then what the engine makes of the set.
    const QString joined = folder + QStringLiteral("/joined.zip");
    if (zipengine::JoinSplitSet(last, joined) == 0)
        (void)zipengine::ScanArchiveLayout(joined);
    QFile::remove(joined);
    {
        zipengine::UnzipEngine engine;
        engine.Reset();
        engine.SetProperty(zipengine::UnzipEngine::ZipFile, last);
        engine.SetProperty(zipengine::UnzipEngine::Action, zipengine::UnzipEngine::Count);
    }

    // The repair's join: every part, as they are, one after the other.
    const zipengine::SplitSetParts set = zipengine::FindSplitSetParts(last);
    if (count > 1) {
        Check(set.isSplit, "parts beside the file make it a split set");
        if (set.missing.isEmpty()) {
            const QString raw = folder + QStringLiteral("/raw.zip");
            Check(zipengine::JoinPartsForRepair(set.parts, raw) == 0, "the parts are joined");
            QFile file(raw);
            Check(file.open(QIODevice::ReadOnly), "the joined file is there");
            // A set may be named longer by its end record than the parts written.
            Check(set.parts.size() != count || file.readAll() == expected, "the join holds every part's bytes in order");
        } else {
            Check(!QFileInfo::exists(set.missing), "a part named missing is missing");
        }
    }
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "joined"); }
#endif
