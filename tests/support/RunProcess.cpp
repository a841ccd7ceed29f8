#include "RunProcess.h"

#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

RunResult Run(const QString &program, const QStringList &arguments, const QString &folder, const QByteArray &input,
              int timeoutMs)
{
    RunResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.output = "timed out";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

bool HaveTool(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

RunResult Python(const QString &script, const QStringList &arguments)
{
    return Run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
}

} // namespace testsupport
