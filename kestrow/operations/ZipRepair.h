#pragma once
// Zip repair from the Un-Zip path: the damaged zip file is copied to
// "~VNKWFIX.ZIP", the zip engine's two repair passes rebuild the copy, and
// the copy takes the damaged file's place only when the second pass
// succeeded. After a failed repair the window frmHelpFix explains the feature.
#include <QString>

namespace kestrow {

// The name of the repair copy in the temporary folder (else the set folder).
extern const QString RepairCopyName;

// Repairs the zip file at zipPath, whose file name is zipFileName (compared
// ignoring case, so that the file replaced is the one meant). True when the
// file was repaired; every way out tells the user.
bool RepairZip(const QString &zipPath, const QString &zipFileName);

// Installs RepairZip behind the operation driver's repair hook.
void InstallRepairHooks();

} // namespace kestrow
