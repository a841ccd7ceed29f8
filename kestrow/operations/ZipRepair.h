#pragma once
// Zip repair from the Un-Zip path: the damaged zip file is copied to
// "~VNKWFIX.ZIP" in a folder of the run's own, the zip engine's two repair
// passes rebuild the copy, and the copy takes the damaged file's place only
// when the second pass succeeded and the result reads. A split set is
// repaired whole into a new zip file beside it (its parts stay as they are).
// After a failed repair the window frmHelpFix explains the feature.
#include <QString>

namespace kestrow {

// Repairs the zip file at zipPath, whose file name is zipFileName (compared
// ignoring case, so that the file replaced is the one meant). True when the
// file was repaired (for a split set zipPath then names the new zip file);
// every way out tells the user.
bool RepairZip(QString &zipPath, const QString &zipFileName);

// Installs RepairZip behind the operation driver's repair hook.
void InstallRepairHooks();

} // namespace kestrow
