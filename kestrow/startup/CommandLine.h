#pragma once
// Reading Kestrow's command line: the set to load, auto-run and a single source.
#include <QStringList>

namespace kestrow {

struct ProgramState;

// Reads Kestrow's command line: "/S" and a set name loads that set, "/A"
// with it runs the set's operation at once; anything else is a single source
// file or folder. Sets CommandSource, AutoRun and the current set's names.
// False for an empty command line or an error ("Parameter Error" is shown).
//
// Switches are found where a word begins (at the start or after a blank),
// and "/A" also right after the set name; a path such as /srv/data/src is
// therefore no switch. "/S" is the switch only when what follows it can be a
// set name (set-name characters up to a blank, the end or "/A"): so
// /srv/missing.zip is a path, not the set "rv". A command line that names an existing file or folder
// as a whole is always the single source. The source keeps its letter case.
bool ParseCommandLine(ProgramState &state, const QStringList &arguments);

} // namespace kestrow
