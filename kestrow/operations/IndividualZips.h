#pragma once
// One zip file per source file ("Create as Individual Zip Files"): each file
// of the source folder or of the selected-files list goes to its own zip
// file, named after it plus ".zip", in the target folder.
namespace kestrow {

// Runs after the zip branch set the common engine properties; returns the
// result code of the last file (12 when there was none) and leaves its text
// in DZStat2. Throws EngineError when a list line is not a file path.
int MakeIndividualZips();

// Installs MakeIndividualZips as the driver's hand-over.
void InstallIndividualZipHooks();

} // namespace kestrow
