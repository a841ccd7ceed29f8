#pragma once
// The selection of source kind 2: the entries chosen in the contents window,
// written to the extract list file and joined into the selection string that
// the engines take as their entry names.
#include <QString>
#include <QStringList>

namespace kestrow {

// The entry name an item stands for, as the engines match it (case ignored):
// without its leading spaces, "\" back to "/", and "*.*" after a folder kept,
// so that it takes the folder's entries with it.
QString EntryPatternOfItem(const QString &item);

// The first of the chosen items that, handed to the engines, would also take
// an entry the user did not choose: a name that another entry shares when
// case is ignored, a name whose own "*" or "?" match other entries, or a name
// holding a double quote (which the selection string cannot carry). Empty when
// every chosen item takes only itself (and a folder item its folder).
// `allItems` is the whole list, sorted as the window shows it.
QString FindAmbiguousItem(const QStringList &allItems, const QStringList &chosen);

// Writes the items, trimmed, one a line (CR LF) to listPath, and joins them
// into App().SelectionString (a name holding a blank in double quotes). The
// number of items; 0 without items (no file is written); -1 on failure
// ("Too many files in selection" past 5100 characters, a file that cannot be
// written), which also empties the selection string and deletes the file.
int WriteEntrySelection(const QStringList &items, const QString &listPath, const QString &listName);

// BuildSelection(2): the hidden contents window's list into the extract list
// file App().ExtractListPath. 0 when the window holds no list; -1 when a
// chosen item would take more than itself (the user is told which).
int BuildContentsSelection();

} // namespace kestrow
