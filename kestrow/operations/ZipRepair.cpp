#include "kestrow/operations/ZipRepair.h"

#include "kestrow/app/OperationHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/KestrowWindows.h"
#include "kestrow/mainwindow/frmKestrow.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/frmHelpFix.h"
#include "common/CommandPath.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/StatusBar.h"
#include "zipengine/Repair.h"
#include "zipengine/ZipEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace kestrow {

using zipengine::ZipEngine;

const QString RepairCopyName = QStringLiteral("~VNKWFIX.ZIP");

namespace {

const QString Title = QStringLiteral("Kestrow");

void SetStatus(const QString &text)
{
    if (MainWindowLoaded())
        MainWindow().DZStat2->setStatusText(text);
}

// Copies the zip file to a new file at copyPath. The temporary folder is
// shared with other users: the copy is made only as a new file of ours
// (never through a link or into a file someone else left there).
bool CopyToNewFile(const QString &from, const QString &copyPath)
{
    const int in = open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = open(QFile::encodeName(copyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600);
    if (out < 0) {
        close(in);
        return false;
    }
    std::vector<char> chunk(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n && ok;) {
            const ssize_t w = write(out, chunk.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    ok = ok && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    return ok;
}

// One repair pass over the copy; the engine's result.
int RunPass(int pass, const QString &copyPath)
{
    ResetZipEngine();
    SetZip(pass, true);
    SetZip(ZipEngine::ReportFlag, true);
    SetZip(ZipEngine::ZipFile, copyPath);
    SetZip(ZipEngine::Action, ZipEngine::Add);
    return ZipControl().Property(ZipEngine::Result).toInt();
}

} // namespace

bool RepairZip(const QString &zipPath, const QString &zipFileName)
{
    const ProgramState &app = App();
    platform::ShowHourglass();
    SetStatus(QStringLiteral("Attempting to Fix Zip File - Please Wait"));
    QCoreApplication::processEvents();

    const QString folder = common::WithTrailingSeparator(app.TempFolder.isEmpty() ? app.SetFolder : app.TempFolder);
    const QString copyPath = folder + RepairCopyName;
    // A link is repaired where it leads, as the engine changes archives.
    const QFileInfo zipInfo(zipPath);
    const QString target = zipInfo.isSymLink() ? zipInfo.canonicalFilePath() : zipInfo.absoluteFilePath();

    const auto failed = [&] {
        DeleteIfPresent(copyPath, RepairCopyName);
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                              QStringLiteral("Error attempting to repair zip file\r\n") + zipPath);
        return false;
    };

    int result = 0;
    try {
        if (!zipInfo.isFile() || !DeleteIfPresent(copyPath, RepairCopyName) || !CopyToNewFile(target, copyPath))
            return failed();
        // The first pass's result is not used: the second pass checks its work.
        RunPass(ZipEngine::RepairFirstPass, copyPath);
        result = RunPass(ZipEngine::RepairSecondPass, copyPath);
        ResetZipEngine();
    } catch (const EngineError &) {
        return failed();
    }
    SetStatus(QString());

    if (result != 0) {
        DeleteIfPresent(copyPath, RepairCopyName);
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                              QStringLiteral("Sorry - Cannot Repair Zip File\r\n") + zipPath);
        ShowHelpFix();
        return false;
    }

    // The damaged file is replaced only now, in one step: the repaired copy is
    // renamed over it (read-only or not), keeping its permissions.
    if (zipInfo.fileName().compare(zipFileName, Qt::CaseInsensitive) != 0
        || zipengine::ReplaceWithRepairedCopy(copyPath, target) != 0)
        return failed();
    DeleteIfPresent(copyPath, RepairCopyName);
    platform::ShowNormalPointer();
    platform::ShowMessage(platform::MessageIcon::Information, Title,
                          QStringLiteral("Zip File Successfully Repaired\r\n") + zipPath);
    return true;
}

void InstallRepairHooks()
{
    OperationHandOver().RepairZip = [](const QString &zipPath) {
        return RepairZip(zipPath, App().SourceNamePattern + u'.' + App().SourceExtPattern);
    };
}

} // namespace kestrow
