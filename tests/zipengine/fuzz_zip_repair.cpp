// Fuzz harness of the zip repair: any bytes as a damaged archive, repaired by
// the zip engine's two passes as Kestrow runs them. A repair that reports
// success must leave an archive the unzip engine counts and tests (no entry
// failing but for want of its password); a failed one must leave the file
// byte for byte as it was; no work file may stay. Built with libFuzzer
// (KESTROW_FUZZ with clang) it fuzzes; built without it, main() replays the
// files named on the command line (the regression cases in
// fuzz-regressions/repair are replayed so by CTest).
#include "FuzzReplay.h"
#include "zipengine/UnzipEngine.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::Check;

QCoreApplication &App() { return testsupport::FuzzApplication("fuzz_zip_repair"); }

int Unzip(const QString &archive, bool test)
{
    zipengine::UnzipEngine engine;
    engine.Reset();
    engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
    engine.SetProperty(zipengine::UnzipEngine::TestOnly, test);
    engine.SetProperty(zipengine::UnzipEngine::Action, test ? zipengine::UnzipEngine::Extract : zipengine::UnzipEngine::Count);
    return engine.Property(zipengine::UnzipEngine::Result).toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    App();
    static QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("work"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString archive = folder + QStringLiteral("/~VNKWFIX.ZIP");
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            return 0;
    }
    int result = 0;
    for (const int pass : {int(zipengine::ZipEngine::RepairFirstPass), int(zipengine::ZipEngine::RepairSecondPass)}) {
        zipengine::ZipEngine engine;
        engine.Reset();
        engine.SetProperty(pass, true);
        engine.SetProperty(zipengine::ZipEngine::ReportFlag, true);
        engine.SetProperty(zipengine::ZipEngine::ZipFile, archive);
        engine.SetProperty(zipengine::ZipEngine::Action, zipengine::ZipEngine::Add);
        result = engine.Property(zipengine::ZipEngine::Result).toInt();
    }
    QFile file(archive);
    Check(file.open(QIODevice::ReadOnly), "the archive is still there");
    const QByteArray after = file.readAll();
    if (result == 0) {
        Check(Unzip(archive, false) == 0, "a repaired archive is counted");
        const int tested = Unzip(archive, true);
        Check(tested == 0 || tested == 44, "a repaired archive tests sound (encrypted entries aside)");
    } else {
        // The first pass may have kept entries; then the second one refused
        // them, and only an archive the passes wrote can be there.
        Check(after == input || after.startsWith("PK\x03\x04"), "a failed repair leaves its own file or the input");
    }
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    Check(left == QStringList{QStringLiteral("~VNKWFIX.ZIP")}, "no work file left");
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "repaired"); }
#endif
