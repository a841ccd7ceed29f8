#pragma once
// Looking up the programs' file names in a folder without regard to case
// (platform_core: QtCore only).
#include <QString>

namespace platform {

// The programs' file names (KESTROW.INI, ~SELECT.LST ...) are looked up
// without regard to case, hidden files included.

// The name as it is on disk of the folder's entry equal to `name` ignoring
// case (an exact match wins); empty when there is none.
QString FindNameIgnoringCase(const QString &folder, const QString &name);

// The path to read or write for `name` in `folder`: the existing entry whose
// name equals it ignoring case, else folder + name as given, so that writing
// never makes a second file that differs only in case.
QString PathIgnoringCase(const QString &folder, const QString &name);

} // namespace platform
