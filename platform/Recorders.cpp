/*
 * Records what the program asks of its message, launch, help and print services, and answers from
 * fields a test fills in beforehand. RecordedServices puts its four recorders in force when built
 * and withdraws them when destroyed.
 */
#include "platform/Recorders.h"

namespace platform {

MessageAnswer RecordingMessageService::ask(const MessageRequest &request)
{
    // Recorded before onAsk runs, so the callback finds this request in asked; the answer is
    // picked afterwards, so the callback can still queue one for it.
    asked.append(request);
    if (onAsk)
        onAsk(request);
    return answers.isEmpty() ? fallback : answers.takeFirst();
}

QStringList RecordingMessageService::texts() const
{
    QStringList all;
    for (const MessageRequest &request : asked)
        all.append(request.text);
    return all;
}

bool RecordingLauncher::startProgram(const QString &program, const QStringList &arguments,
                                     const QString &workingFolder)
{
    started.append({program, arguments, workingFolder});
    return succeed;
}

int RecordingLauncher::handOver(const QString &program, const QStringList &arguments, int)
{
    // A failed start answers -1, whatever handOverStatus holds.
    started.append({program, arguments, QString()});
    return succeed ? handOverStatus : -1;
}

bool RecordingLauncher::openFolder(const QString &folder)
{
    openedFolders.append(folder);
    return succeed;
}

void RecordingHelpService::showTopic(const QString &helpFolder, int topic)
{
    topics.append(topic);
    folders.append(helpFolder);
}

void RecordingHelpService::showContents(const QString &helpFolder)
{
    topics.append(0);
    folders.append(helpFolder);
}

bool RecordingPrintService::printLines(const QString &name, const QStringList &printed,
                                       const QString &family, int, QString *error)
{
    // Failed jobs count too; the other fields keep only the latest job.
    ++jobs;
    documentName = name;
    lines = printed;
    fontFamily = family;
    if (!succeed && error)
        *error = QStringLiteral("No default printer is set up.");
    return succeed;
}

RecordedServices::RecordedServices()
{
    SetMessageService(&messages);
    SetLauncher(&launcher);
    SetHelpService(&help);
    SetPrintService(&printing);
}

RecordedServices::~RecordedServices()
{
    // The recorders are members and still alive here; withdrawing them now leaves no service
    // pointing at a destroyed object.
    SetMessageService(nullptr);
    SetLauncher(nullptr);
    SetHelpService(nullptr);
    SetPrintService(nullptr);
}

} // namespace platform
