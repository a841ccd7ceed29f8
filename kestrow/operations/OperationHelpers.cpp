#include "kestrow/operations/OperationHelpers.h"

#include "common/CommandPath.h"
#include "platform/Launcher.h"

#include <QDir>
#include <QProcess>
#include <QFileInfo>

namespace kestrow {

QString QuoteIfNeeded(const QString &text)
{
    if (text.startsWith(u'"'))
        return text;
    if (!text.contains(u' ') && !text.contains(u','))
        return text;
    return u'"' + text + u'"';
}

bool SplitFileSpec(QString &path, QString &folder, bool useCurrentFolder)
{
    const bool hasFolder = path.contains(QDir::separator());
    const common::CommandPath split = common::SplitCommandPath(path);
    if (!split.ok) {
        path.clear();
        folder.clear();
        return false;
    }
    path = split.name;
    // A bare name: the current folder only when asked for, else the separator alone.
    folder = (hasFolder || useCurrentFolder) ? common::WithTrailingSeparator(split.folder) : QString(QDir::separator());
    return true;
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool ShellThisApp(const QString &commandLine, int /*focus*/)
{
    // The command line is split into a program and its arguments and started
    // directly, never through a shell, so names in it cannot add commands.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return platform::Programs().startProgram(program, words);
}

} // namespace kestrow
