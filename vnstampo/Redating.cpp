/*
 * Carries one file through re-dating: check that it is there, ask about a read-only state, lift
 * that state, set the times, put the state back, report what failed. The steps depend on this
 * order, because the state must be lifted before the file can open for writing. Problems in the
 * last two steps are gathered in one list, so the user gets a single message.
 */
#include "vnstampo/Redating.h"

#include "vnstampo/FileTimes.h"
#include "vnstampo/FolderFiles.h"

#include "platform/FileAttributes.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace vnstampo {

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// The file as the system sees it; empty when it is there, else the system's text.
QString FileMissingReason(const QByteArray &path)
{
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing.
    if (stat(path.constData(), &st) == 0)
        return {};
    return SystemErrorText(errno);
}

MessageAnswer AskAboutReadOnly(const QString &path)
{
    return platform::ShowMessage(MessageIcon::Question, ProgramTitle,
                                 QStringLiteral("The file %1 is read-only.\r\n\r\nRe-date this read-only file?").arg(path),
                                 MessageButtons::YesNoCancel);
}

// The flag is only ever set here, never cleared, so a caller must start it as false. Each reason
// takes its own line in the message.
void ReportFailure(const QString &path, const QStringList &reasons, bool &stopRedating)
{
    const QString text = QStringLiteral("Cannot re-date file ") + path + QStringLiteral("\r\n") + reasons.join(QStringLiteral("\r\n"))
                       + QStringLiteral("\r\n\r\nContinue with the next file?");
    if (platform::ShowMessage(MessageIcon::Question, ProgramTitle, text, MessageButtons::YesNo)
        == MessageAnswer::No)
        stopRedating = true;
}

} // namespace

RedateOutcome RedateFile(const QString &path, DosDateTime moment, bool &stopRedating)
{
    return RedateFile(QFile::encodeName(path), path, moment, stopRedating);
}

RedateOutcome RedateFile(const QByteArray &nativePath, const QString &path, DosDateTime moment, bool &stopRedating)
{
    QStringList reasons;
    const QString missing = FileMissingReason(nativePath);
    if (!missing.isEmpty()) {
        ReportFailure(path, {missing}, stopRedating);
        return RedateOutcome::Failed;
    }

    // Remembered before anything changes, since it later decides whether the state has to be put
    // back.
    const bool readOnly = platform::ReadNativeAttributes(nativePath).readOnly;
    if (readOnly) {
        switch (AskAboutReadOnly(path)) {
        case MessageAnswer::Cancel:
            // Cancel and No both return Declined; only the flag tells a caller to end the whole
            // run.
            stopRedating = true;
            return RedateOutcome::Declined;
        case MessageAnswer::Yes:
            break;
        default:
            return RedateOutcome::Declined;
        }
        if (!platform::SetNativeReadOnly(nativePath, false)) {
            ReportFailure(path, {ReadOnlyNotCleared}, stopRedating);
            return RedateOutcome::Failed;
        }
    }

    // Stays empty unless the file has vanished, in which case there is nothing left to make
    // read-only again.
    QString gone;
    if (!SetAllFileTimes(nativePath, moment)) {
        // Tell a vanished file apart from one that would not open.
        gone = FileMissingReason(nativePath);
        reasons.append(gone.isEmpty() ? OpenForRedateDenied : gone);
    }
    // Put the read-only state back whatever became of the change.
    if (readOnly && gone.isEmpty() && !platform::SetNativeReadOnly(nativePath, true))
        reasons.append(ReadOnlyNotReset);

    // If the times were set but the read-only state could not be restored, the outcome is still
    // Failed, although the file carries its new date. When both steps fail, the message shows two
    // reasons.
    if (reasons.isEmpty())
        return RedateOutcome::Redated;
    ReportFailure(path, reasons, stopRedating);
    return RedateOutcome::Failed;
}

} // namespace vnstampo
