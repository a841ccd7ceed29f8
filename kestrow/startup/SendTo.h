#pragma once
// Kestrow in the desktop's "Send To": a desktop entry in the user's
// applications folder that accepts files, so that file managers offer
// "Open With Kestrow Pro" and hand the file over as the single source.
#include <QString>

namespace kestrow {

// The desktop entry's path: <applications folder>/kestrow-pro.desktop.
QString SendToEntryPath();

// The entry's text for a program folder: Exec runs that folder's kestrow
// with the chosen file, quoted as desktop entries require.
QString SendToEntryText(const QString &programFolder);

// Writes the entry unless one is there already; every error ends it silently.
void SetSendTo(const QString &programFolder);

} // namespace kestrow
