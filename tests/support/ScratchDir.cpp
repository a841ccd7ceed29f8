#include "ScratchDir.h"

#include "RunProcess.h"

#include <QFileInfo>

namespace testsupport {

bool RemoveTree(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    Run(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), folder});
    return !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
}

} // namespace testsupport
