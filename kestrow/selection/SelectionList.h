#pragma once
// The selected-files list file and the selection string: one entry per line
// (a file's full path, or a folder and "*.*"), read as comma- or line-separated
// fields, written in place of the old file only once complete. The selection
// string joins the entries with blanks, quoting an entry that holds a blank.
#include "kestrow/app/NativePathRole.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrow {

// The File Selector's own limit of entries, and the longest selection string.
constexpr int SelectorEntryLimit = 250;
constexpr int SelectionStringLimit = 5100;
// A list file is read up to one entry more than the File Selector takes.
constexpr int ListFileFieldLimit = SelectorEntryLimit + 1;

// The fields of a list file's bytes, at most maxFields: fields end at a comma
// or a line end; leading blanks are skipped and an unquoted field loses its
// blanks at both ends; a field that begins with a double quote runs to the
// closing quote and may hold commas, line ends and blanks, a doubled quote
// inside standing for one. Empty fields are left out. The bytes of a field
// are a path as the file system names it.
QList<QByteArray> ParseSelectionFieldBytes(const QByteArray &text, int maxFields);
// The same over text (the fields as UTF-8).
QStringList ParseSelectionFields(const QString &text, int maxFields);

// Reads the list file `name` in `folder` (found without regard to case).
enum class ListRead { Read, Missing, Failed };
ListRead ReadSelectionFile(const QString &folder, const QString &name, int maxFields, QList<QByteArray> &fields);
ListRead ReadSelectionFile(const QString &folder, const QString &name, int maxFields, QStringList &fields);

// The selection string of the entries; false when it grows beyond the limit.
bool JoinSelection(const QStringList &entries, QString &selection);

enum class ListWrite { Written, TooLong, Failed };
// Writes the entries to the list file `name` in `folder`, one a line, each
// as it is: between double quotes (a quote in it doubled) when it holds a
// comma, a quote or a line end or has blanks at either end, so that reading
// gives back every byte; and builds the selection string. A write failure or
// a string over the limit deletes the list file and empties the string.
ListWrite WriteSelectionFile(const QString &folder, const QString &name, const QList<QByteArray> &entries,
                             QString &selection);
ListWrite WriteSelectionFile(const QString &folder, const QString &name, const QStringList &entries,
                             QString &selection);

// BuildSelection: writes the list of this source kind and fills
// App().SelectionString and App().SelectedPaths; the rows written, 0 for an empty list (no file is
// written), or -1 after a failure. Kind 1: the File Selector's list (the list
// file's entries when the window is not loaded); kind 3: the Search window's
// highlighted matches; kind 2: the contents window's entries through
// ContentsSelectionBuilder(), -1 while nobody fills it.
int BuildSelection(int kind);

// Writes the File Selector's list (its window's entries while it is loaded,
// else the current set's list file) to the list file `name` in `folder`, as a
// new set's own list: the rows written, 0 when the list is empty (no file is
// written), -1 after a failure. The current set's list file stays as it is.
int WriteFileSelectorList(const QString &folder, const QString &name);

// The contents window's part of BuildSelection (kind 2).
std::function<int()> &ContentsSelectionBuilder();

// Writes `entries` as the selection of a kind-1 or kind-3 source to
// App().SelListPath, keeps them in App().SelectedPaths and tells "Too many
// files in selection" when the string grows too long; the count or -1.
int WriteSelectedFilesList(const QList<QByteArray> &entries);
int WriteSelectedFilesList(const QStringList &entries);

} // namespace kestrow
