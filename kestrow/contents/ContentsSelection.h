#pragma once
// The selection of source kind 2: the entries chosen in the contents window,
// written to the extract list file and joined into the selection string, and
// the names they stand for, which the engines match exactly.
#include <QString>
#include <QStringList>

namespace kestrow {

// Writes the items, trimmed, one a line (CR LF) to listPath, and joins them
// into App().SelectionString (a name holding a blank in double quotes). The
// number of items; 0 without items (no file is written); -1 on failure
// ("Too many files in selection" past 5100 characters, a file that cannot be
// written), which also empties the selection string and deletes the file.
int WriteEntrySelection(const QStringList &items, const QString &listPath, const QString &listName);

// BuildSelection(2): the hidden contents window's list into the extract list
// file App().ExtractListPath, and the entry names its items stand for into
// App().ChosenEntryNames. 0 when the window holds no list.
int BuildContentsSelection();

} // namespace kestrow
