#pragma once
// Small helpers that several parts of Kestrow share.
#include <QString>
#include <functional>

namespace kestrow {

struct ProgramState;

// True when the path is a folder whose only attribute is "folder": not
// hidden, system or archive. (Write rights on a folder do not count: on this
// system a folder the user may not write is still a folder.)
bool FolderExists(const QString &path);

// A typed folder with "~" or "~/..." at its start names the home folder (as a
// shell would read it); any other text is returned unchanged ("~user" and a
// "~" inside a name are left alone).
QString ExpandHomeFolder(const QString &typed);

// Deletes the file at fullPath, hidden files included, when its name equals
// expectedName ignoring case; its attributes are cleared first. True unless
// an error occurred (also when there was nothing to delete).
bool DeleteIfPresent(const QString &fullPath, const QString &expectedName);

// Brings the running program whose main window has this title to the front
// and restores it; false when there is none. (In kestrow_app_services, with
// the window-raise service: WindowActivation.cpp.)
bool ActivateAppWindow(const QString &title);

// Sets state.TempFolder to the system's temporary folder ("TEMP" when that is
// unknown, the program folder when both are), ending in the separator.
// True when the folder exists; callers keep TempFolder either way.
bool FindTempFolder(ProgramState &state, const QString &systemTempPath);
bool FindTempFolder(ProgramState &state);

// Where a temporary extraction folder is proposed for a target on the place
// with this root: that root when the user may write there, else the user's
// temporary folder (a normal user cannot make folders in "/").
QString TemporaryFolderRoot(const QString &placeRoot);

// Mailing works when the mail helper `sendarc` is found (MailHelperPath) and
// the desktop really offers a mail route (MailRouteAvailable).
bool MailAvailable(const QString &programFolder, const std::function<bool()> &mailRouteAvailable);
bool MailAvailable(const QString &programFolder);
// The mail helper ("SENDARC.EXE" of the Windows program).
QString MailHelperName();
// The mail helper's path: in the program folder of a portable copy, in the
// installed helper folder (libexec/kestrow/) of an installed one; empty when
// there is none.
QString MailHelperPath(const QString &programFolder);
// A mail route exists when the desktop portal's Email interface answers on
// the session bus, or when the desktop has a program for mailto: links
// (`xdg-mime query default x-scheme-handler/mailto` names one). Having
// xdg-email installed is not enough: without either it fails.
bool MailRouteAvailable();
// How long Kestrow waits for the mail helper's answer before it counts the
// hand-off as under way.
inline constexpr int MailHandOverWaitMs = 20000;

// The installer's folder VN_SETUP at the root of the program's place: when it
// holds at least one file, its plain files are deleted and it is removed.
// Every error is ignored.
void RemoveSetupFolder(const QString &programFolder);
// The same below a given root folder.
void RemoveSetupFolderAt(const QString &placeRoot);

} // namespace kestrow
