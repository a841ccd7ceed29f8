// Fuzz harness of the unzip engine: any bytes as an archive (an in-memory
// file, memfd) counted, stepped through, tested and extracted into a scratch
// folder, which must hold nothing outside itself afterwards. Built with
// libFuzzer (KESTROW_FUZZ with clang) it fuzzes; built without it, main()
// replays the files named on the command line.
#include "FuzzReplay.h"
#include "zipengine/UnzipEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using testsupport::Check;

// Called before anything else for each input, so that the Qt application object exists before the
// engine and the file classes are used.
QCoreApplication &App() { return testsupport::FuzzApplication("fuzz_unzip_engine"); }

// Setting the Action property is what starts the work, so the archive, destination and switches
// have to be set first. The Result read straight after belongs to that action, and 0 counts as
// success in this harness.
int RunAction(zipengine::UnzipEngine &engine, int action)
{
    engine.SetProperty(zipengine::UnzipEngine::Action, action);
    return engine.Property(zipengine::UnzipEngine::Result).toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    App();
    static QTemporaryDir scratch;
    const QString fence = scratch.filePath(QStringLiteral("fence"));
    const QString out = fence + QStringLiteral("/out");
    // The scratch folder is static and shared by all inputs of a run. Without emptying the fence,
    // files from an earlier input would be blamed on this one.
    QDir(fence).removeRecursively();
    QDir().mkpath(fence);

    const int fd = memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    // An empty input skips the write and still runs, as an archive of zero bytes. A short write
    // drops the input.
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    // This path is good only while the descriptor is open, so the close comes after the last
    // action.
    const QString archive = QStringLiteral("/proc/self/fd/%1").arg(fd);
    zipengine::UnzipEngine engine;
    engine.Reset();
    engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
    if (RunAction(engine, 1) == 0) {
        const int count = engine.Property(zipengine::UnzipEngine::EntryCount).toInt();
        // The cap of 64 steps keeps an archive with very many entries from slowing the fuzzing.
        for (int i = 0; i < count && i < 64; ++i)
            Check(RunAction(engine, 2) == 0, "every counted entry steps");
    }
    engine.Reset();
    engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
    engine.SetProperty(zipengine::UnzipEngine::TestOnly, true);
    const int tested = RunAction(engine, 8);

    engine.Reset();
    engine.SetProperty(zipengine::UnzipEngine::ZipFile, archive);
    engine.SetProperty(zipengine::UnzipEngine::Destination, out);
    // Folder names stay on, so that stored paths such as ../x take part in the extraction that the
    // fence checks.
    engine.SetProperty(zipengine::UnzipEngine::DropFolders, false);
    engine.SetProperty(zipengine::UnzipEngine::DropFoldersToo, false);
    engine.SetProperty(zipengine::UnzipEngine::Overwrite, true);
    engine.SetProperty(zipengine::UnzipEngine::Password, QStringLiteral("secret"));
    engine.SetProperty(zipengine::UnzipEngine::Decrypt, true);
    const int extracted = RunAction(engine, 8);
    close(fd);
    (void)tested;
    (void)extracted;

    // Nothing beside the destination, and every link in it resolves inside.
    const QStringList beside = QDir(fence).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    Check(beside.isEmpty() || beside == QStringList{QStringLiteral("out")}, "nothing written beside the destination");
    // If nothing was extracted the folder may not exist. The root is then empty, but the walk
    // below finds no entries to compare with it.
    const QString root = QFileInfo(out).canonicalFilePath();
    QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        Check(!entry.fileName().startsWith(QStringLiteral(".~kw")), "no partial file left");
        if (entry.isSymLink()) {
            char real[4096];
            if (realpath(QFile::encodeName(entry.filePath()).constData(), real)) {
                const QString resolved = QFile::decodeName(real);
                // The slash matters: without it a link to fence/outer would pass as lying inside
                // fence/out.
                Check(resolved == root || resolved.startsWith(root + u'/'), "link resolves inside");
            }
        }
    }
    return 0;
}

#ifndef KESTROW_LIBFUZZER
int main(int argc, char **argv) { return testsupport::ReplayFuzzInputs(argc, argv, "worked on"); }
#endif
