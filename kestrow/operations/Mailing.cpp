// Handing a new zip file to the mail helper, which puts it into a new message.
#include "kestrow/mainwindow/OperationDisplay.h"
#include "kestrow/operations/AfterOperations.h"
#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "platform/Launcher.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QDir>

namespace kestrow {

bool MailZipFile(const QString &zipPath)
{
    ShowStatus(QStringLiteral("Sending file to your mail application"));
    QCoreApplication::processEvents();
    // The zip path is one argument as it stands: no quoting, no shell.
    // The helper answers once the message is open in the mail program, or
    // with a failure when no mail route took the file.
    QString helper = MailHelperPath(App().ProgramFolder);
    if (helper.isEmpty())
        helper = QDir(App().ProgramFolder).filePath(MailHelperName());
    if (platform::Programs().handOver(helper, {zipPath}, MailHandOverWaitMs) == 0)
        return true;
    UncheckMailBox();
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                          QStringLiteral("Cannot start SENDARC.EXE"));
    return false;
}

} // namespace kestrow
