#include "kestrow/operations/ZipRepair.h"

#include "kestrow/app/OperationHooks.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/operations/OperationEngines.h"
#include "kestrow/operations/frmHelpFix.h"
#include "platform/MessageService.h"
#include "platform/MousePointer.h"
#include "platform/StatusBar.h"
#include "zipengine/ArchiveLock.h"
#include "zipengine/Repair.h"
#include "zipengine/RepairFolder.h"
#include "zipengine/RepairSplitSet.h"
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

namespace {

const QString Title = QStringLiteral("Kestrow");

void SetStatus(const QString &text) { ShowStatusIfLoaded(text); }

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

bool RepairZip(QString &zipPath, const QString &zipFileName)
{
    const ProgramState &app = App();
    platform::ShowHourglass();
    SetStatus(QStringLiteral("Attempting to Fix Zip File - Please Wait"));
    QCoreApplication::processEvents();

    const QString shownPath = zipPath;
    // A link is repaired where it leads, as the engine changes archives.
    const QFileInfo zipInfo(zipPath);
    const QString target = zipInfo.isSymLink() ? zipInfo.canonicalFilePath() : zipInfo.absoluteFilePath();
    const auto sorry = [&](const QString &why) {
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                              QStringLiteral("Sorry - Cannot Repair Zip File\r\n") + shownPath + why);
    };
    const auto failed = [&] {
        SetStatus(QString());
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Exclamation, Title,
                              QStringLiteral("Error attempting to repair zip file\r\n") + shownPath);
        return false;
    };
    if (!zipInfo.isFile())
        return failed();

    // A part of a split set is never rewritten: the whole set is repaired
    // into a new archive beside it, or, with parts missing, nothing is done.
    const zipengine::SplitSetParts set = zipengine::FindSplitSetParts(target);
    if (set.isSplit && !set.missing.isEmpty()) {
        SetStatus(QString());
        sorry(QStringLiteral("\r\n\r\nIt is part of a split zip file whose part ") + QFileInfo(set.missing).fileName()
              + QStringLiteral(" is missing. Put every part of the set in its folder and try again; the parts "
                               "are left as they are."));
        return false;
    }

    // The copy and the passes' work files lie in a folder of this run's own,
    // locked while it runs; what killed repairs left there goes first.
    const zipengine::RepairFolder folder(app.TempFolder.isEmpty() ? app.SetFolder : app.TempFolder);
    if (!folder.Made())
        return failed();
    const QString copyPath = folder.CopyPath();
    // One change of the archive at a time, from the copy to the replacement.
    const zipengine::ArchiveLock lock(target, [] {
        QCoreApplication::processEvents();
        return true;
    });

    int result = 0;
    try {
        if (set.isSplit ? zipengine::JoinPartsForRepair(set.parts, copyPath) != 0 : !CopyToNewFile(target, copyPath))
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
        sorry(QString());
        ShowHelpFix();
        return false;
    }

    if (set.isSplit) {
        QString placed;
        if (zipengine::PlaceRepairedCopyBeside(copyPath, target, &placed) != 0)
            return failed();
        platform::ShowNormalPointer();
        platform::ShowMessage(platform::MessageIcon::Information, Title,
                              QStringLiteral("Zip File Successfully Repaired\r\n") + placed
                                  + QStringLiteral("\r\n\r\nThe repaired zip file is a new file; the parts of ")
                                  + shownPath + QStringLiteral(" are left as they are."));
        zipPath = placed;
        return true;
    }

    // The damaged file is replaced only now, in one step: the repaired copy is
    // renamed over it (read-only or not), keeping its permissions.
    if (zipInfo.fileName().compare(zipFileName, Qt::CaseInsensitive) != 0
        || zipengine::ReplaceWithRepairedCopy(copyPath, target) != 0)
        return failed();
    platform::ShowNormalPointer();
    platform::ShowMessage(platform::MessageIcon::Information, Title,
                          QStringLiteral("Zip File Successfully Repaired\r\n") + shownPath);
    return true;
}

void InstallRepairHooks()
{
    OperationHandOver().RepairZip = [](QString &zipPath) {
        return RepairZip(zipPath, App().SourceNamePattern + u'.' + App().SourceExtPattern);
    };
}

} // namespace kestrow
