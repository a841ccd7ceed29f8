#pragma once
// Where a program of the suite finds its data and helpers. A portable program
// folder holds everything beside the executables (help/kestrow/, sendarc);
// an installed copy lives in <prefix>/bin and finds its help pages in
// <prefix>/share/kestrow/ and its helpers in <prefix>/libexec/kestrow/.
#include <QString>

namespace platform {

// True when `programFolder` is the bin/ folder of an installed copy: it holds
// no help folder of its own and the installed data folder exists beside it.
bool IsInstalledProgramFolder(const QString &programFolder);

// The installed data folder (<prefix>/share/kestrow/) and helper folder
// (<prefix>/libexec/kestrow/) of the copy whose programs are in
// `programFolder`, with a trailing separator.
QString InstalledDataFolder(const QString &programFolder);
QString InstalledHelperFolder(const QString &programFolder);
// The folder of the modules loaded on use (<prefix>/lib/kestrow/modules/, printing),
// with a trailing separator. A portable folder keeps them beside the programs.
QString InstalledModuleFolder(const QString &programFolder);

// True when the user running the program may write into `folder`, decided by
// the folder's owner and mode bits (access() says yes to root for any folder).
bool UserMayWriteFolder(const QString &folder);

// The folder for the user's own files of this program (option sets, lists,
// reports): the program folder of a portable copy the user may write into,
// otherwise (always for an installed copy) the per-user configuration folder,
// created when missing. Both with a trailing separator; empty when neither
// can be used.
QString UserFilesFolder(const QString &programFolder);

// The folder a list file goes to until the user chooses one: the program
// folder of a portable copy the user may write into, otherwise (always for an
// installed copy) the user's documents folder when it is there and the user's
// own, else the per-user configuration folder. With a trailing separator;
// empty when none can be used.
QString DefaultListFolder(const QString &programFolder);

} // namespace platform
