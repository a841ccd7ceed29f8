#pragma once
// Kestrow in the desktop's "Send To": for a portable program folder, a desktop
// entry in the user's applications folder that accepts zip files (and only
// them: never folders or every file, so Kestrow never becomes a default
// program), so that file managers offer "Open With Kestrow Pro" and hand the
// file over as the single source. An installed copy has its entry installed
// with it and writes none.
#include <QString>

namespace kestrow {

// The desktop entry's id, also the name the program gives the desktop
// (QGuiApplication::setDesktopFileName).
inline constexpr char KestrowDesktopId[] = "org.fernhollow.Kestrow";

// The class X11 windows of Kestrow carry (Qt sets WM_CLASS from the
// application name), which the entry's StartupWMClass must equal so that
// docks tie the windows to their launcher.
inline constexpr char KestrowWindowClass[] = "Kestrow";

// The desktop entry's path: <applications folder>/org.fernhollow.Kestrow.desktop.
QString SendToEntryPath();

// The entry's text for a program folder: Exec and TryExec run that folder's
// kestrow with the chosen file, quoted as desktop entries require.
QString SendToEntryText(const QString &programFolder);

// Writes the entry when there is none, or when the one there was written by
// Kestrow for another program folder; an entry the user made is left alone.
// A Kestrow entry of earlier versions (kestrow-pro.desktop, which claimed
// folders and every file) is removed. The user's desktop database is then
// refreshed. Every error ends it silently.
void SetSendTo(const QString &programFolder);

// At every start: an entry Kestrow wrote for another program folder (the
// folder was moved or copied) is rewritten for this one; without an entry
// nothing is written (that is the first run's SetSendTo).
void UpdateSendTo(const QString &programFolder);

} // namespace kestrow
