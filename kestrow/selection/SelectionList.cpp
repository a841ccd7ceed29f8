/*
 * Turns lists of paths into a list file plus a blank-separated selection string, and reads such
 * files back. BuildSelection gathers the entries of one source; kinds 1 and 3 go on to
 * WriteSelectedFilesList, which empties the shared SelectionString and SelectedPaths before it
 * writes and refills SelectedPaths only after the file is complete. The byte overloads do the
 * work; the QString ones convert and pass it on.
 */
#include "kestrow/selection/SelectionList.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/selection/frmSearch.h"
#include "kestrow/selection/frmZipList.h"
#include "platform/FileLookup.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QSaveFile>

namespace kestrow {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

QList<QByteArray> NativeEntries(const QStringList &entries)
{
    QList<QByteArray> native;
    for (const QString &entry : entries)
        native << QFile::encodeName(entry);
    return native;
}

// Bytes that are not valid UTF-8 become replacement characters here, so the result cannot be
// turned back into the file's name.
QStringList ShownEntries(const QList<QByteArray> &entries)
{
    QStringList shown;
    for (const QByteArray &entry : entries)
        shown << QString::fromUtf8(entry);
    return shown;
}

// Whether the reader would change the entry unless it is quoted.
bool NeedsQuotes(const QByteArray &entry)
{
    // The characters QByteArray::trimmed() strips, since the reader trims an unquoted field with
    // it. front() and back() need a non-empty entry; WriteSelectionFile skips empty ones before
    // asking.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || IsLineEnd(c); };
    return entry.contains(',') || entry.contains('"') || entry.contains('\r') || entry.contains('\n')
           || blank(entry.front()) || blank(entry.back());
}

} // namespace

// Walks the text once, one field a pass. For example a b , "c,""d""" x gives two fields: a b,
// trimmed, and c,"d", with the x after the closing quote dropped.
QList<QByteArray> ParseSelectionFieldBytes(const QByteArray &text, int maxFields)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only kept fields count towards maxFields, so empty lines do not use up the limit.
    while (i < n && fields.size() < maxFields) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        QByteArray field;
        if (i < n && text[i] == '"') {
            // Up to the closing quote; a doubled quote is one quote of the field.
            ++i;
            // Without a closing quote the field takes the rest of the text, line ends included.
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // Whatever follows the closing quote up to the separator is dropped.
            while (i < n && text[i] != ',' && !IsLineEnd(text[i]))
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != ',' && !IsLineEnd(text[i]))
                ++i;
            field = text.mid(start, i - start).trimmed();
        }
        // Each line-end character is a separator of its own: CR ends the field, LF ends an empty
        // one, which the check below drops.
        if (i < n)
            ++i;  // the separator
        if (!field.isEmpty())
            fields.append(field);
    }
    return fields;
}

QStringList ParseSelectionFields(const QString &text, int maxFields)
{
    return ShownEntries(ParseSelectionFieldBytes(text.toUtf8(), maxFields));
}

ListRead ReadSelectionFile(const QString &folder, const QString &name, int maxFields, QList<QByteArray> &fields)
{
    fields.clear();
    const QString found = platform::FindNameIgnoringCase(folder, name);
    if (found.isEmpty())
        return ListRead::Missing;
    QFile file(folder + found);
    if (!file.open(QIODevice::ReadOnly))
        return ListRead::Failed;
    const QByteArray bytes = file.readAll();
    // readAll() also returns what it had before an error, so error() is what tells a cut-off list
    // from a whole one.
    if (file.error() != QFileDevice::NoError)
        return ListRead::Failed;
    fields = ParseSelectionFieldBytes(bytes, maxFields);
    return ListRead::Read;
}

ListRead ReadSelectionFile(const QString &folder, const QString &name, int maxFields, QStringList &fields)
{
    QList<QByteArray> native;
    const ListRead read = ReadSelectionFile(folder, name, maxFields, native);
    fields = ShownEntries(native);
    return read;
}

// The entries /a/b and /c d become /a/b "/c d". The limit is tested with the trailing blank still
// in place, so an accepted string has at most 5099 characters after the chop. An empty list gives
// an empty string and true.
bool JoinSelection(const QStringList &entries, QString &selection)
{
    selection.clear();
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        selection += entry.contains(u' ') ? u'"' + entry + u'"' : entry;
        selection += u' ';
        if (selection.size() > SelectionStringLimit) {
            selection.clear();
            return false;
        }
    }
    selection.chop(1);
    return true;
}

ListWrite WriteSelectionFile(const QString &folder, const QString &name, const QList<QByteArray> &entries,
                             QString &selection)
{
    // Deletes the exact name first, then a list found under another case, so that a later read
    // does not take old entries for this selection.
    auto fail = [&](ListWrite why) {
        selection.clear();
        DeleteIfPresent(folder + name, name);
        const QString found = platform::FindNameIgnoringCase(folder, name);
        if (!found.isEmpty())
            DeleteIfPresent(folder + found, name);
        return why;
    };
    if (!JoinSelection(ShownEntries(entries), selection))
        return fail(ListWrite::TooLong);
    // Written beside the old list and renamed over it once complete.
    QSaveFile file(platform::PathIgnoringCase(folder, name));
    if (!file.open(QIODevice::WriteOnly))
        return fail(ListWrite::Failed);
    QByteArray bytes;
    for (const QByteArray &entry : entries) {
        if (entry.isEmpty())
            continue;
        // The entry a,"b" is written as "a,""b""".
        if (NeedsQuotes(entry))
            bytes += '"' + QByteArray(entry).replace("\"", "\"\"") + '"';
        else
            bytes += entry;
        bytes += "\r\n";
    }
    // Until commit() the new bytes are in a temporary file, which QSaveFile discards if it is
    // never committed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(ListWrite::Failed);
    return ListWrite::Written;
}

ListWrite WriteSelectionFile(const QString &folder, const QString &name, const QStringList &entries,
                             QString &selection)
{
    return WriteSelectionFile(folder, name, NativeEntries(entries), selection);
}

std::function<int()> &ContentsSelectionBuilder()
{
    static std::function<int()> builder;
    return builder;
}

int WriteSelectedFilesList(const QStringList &entries) { return WriteSelectedFilesList(NativeEntries(entries)); }

// The argument must not be App().SelectedPaths itself, which is emptied before entries is read. An
// empty list returns before the file step, so an earlier list file stays. A string over the limit
// is told to the user here; a plain write failure is left for the caller to tell.
int WriteSelectedFilesList(const QList<QByteArray> &entries)
{
    ProgramState &app = App();
    app.SelectionString.clear();
    app.SelectedPaths.clear();
    if (entries.isEmpty())
        return 0;
    switch (WriteSelectionFile(app.SetFolder, app.SelListName, entries, app.SelectionString)) {
    case ListWrite::Written:
        app.SelectedPaths = entries;
        return int(entries.size());
    case ListWrite::TooLong:
        platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                              QStringLiteral("Too many files in selection"));
        return -1;
    case ListWrite::Failed:
        break;
    }
    return -1;
}

namespace {

// The File Selector's list: its window's entries while it is loaded, else the
// current set's list file (what the window would show). False when that file
// cannot be read.
bool FileSelectorEntries(QList<QByteArray> &entries)
{
    entries.clear();
    if (FileSelectorLoaded()) {
        entries = FileSelector().EntryPaths();
        return true;
    }
    const ProgramState &app = App();
    // A missing file counts as an empty list. INT_MAX lifts the field limit, so a long list is not
    // cut.
    return ReadSelectionFile(app.SetFolder, app.SelListName, INT_MAX, entries) != ListRead::Failed;
}

} // namespace

int WriteFileSelectorList(const QString &folder, const QString &name)
{
    QList<QByteArray> entries;
    if (!FileSelectorEntries(entries))
        return -1;
    if (entries.isEmpty())
        return 0;
    // Kept local, so App().SelectionString goes on describing the current selection.
    QString selection;
    return WriteSelectionFile(folder, name, entries, selection) == ListWrite::Written ? int(entries.size()) : -1;
}

int BuildSelection(int kind)
{
    ProgramState &app = App();
    switch (kind) {
    case 1: {
        QList<QByteArray> entries;
        if (!FileSelectorEntries(entries)) {
            app.SelectionString.clear();
            app.SelectedPaths.clear();
            return -1;
        }
        // Without the window, rewriting the file it came from would change nothing.
        if (entries.isEmpty() && !FileSelectorLoaded())
            return 0;
        return WriteSelectedFilesList(entries);
    }
    case 2: {
        std::function<int()> &builder = ContentsSelectionBuilder();
        if (!builder) {
            app.SelectionString.clear();
            return -1;
        }
        return builder();
    }
    case 3:
        if (!SearchWindowLoaded())
            return -1;
        // An empty match list ends here; matches with none highlighted reach
        // WriteSelectedFilesList, which also gives 0.
        if (SearchWindow()->MatchCount() == 0) {
            app.SelectionString.clear();
            return 0;
        }
        return WriteSelectedFilesList(SearchWindow()->HighlightedPaths());
    default:
        return -1;
    }
}

} // namespace kestrow
