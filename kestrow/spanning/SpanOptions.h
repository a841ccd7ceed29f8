#pragma once
// Spanning a zip file across removable disks: the engine's spanning bits
// from the settings, the wipe warning, the SpanDiscs box opening
// frmSpanSelect, and the question for the next disk.
#include <QString>

namespace kestrow {

// Sets the zip engine's spanning properties for the target; false when the
// user refused the warning that the disks' files will be deleted.
bool SetSpanOptions(const QString &targetZipPath);

// The text of the question for the next disk of a spanned zip file.
QString NextDiskText(int partNumber, const QString &folder);

// Installs SetSpanOptions as the driver's hand-over, connects SpanDiscs to
// frmSpanSelect and the zip engine's next-disk question to a message box.
// Safe to call again for a new main window.
void InstallSpanningHooks();

} // namespace kestrow
