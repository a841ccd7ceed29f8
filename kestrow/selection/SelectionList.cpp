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

QStringList ParseSelectionFields(const QString &text, int maxFields)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isLineEnd = [](QChar c) { return c == u'\r' || c == u'\n'; };
    while (i < n && fields.size() < maxFields) {
        while (i < n && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        QString field;
        if (i < n && text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            field = text.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            // Whatever follows the closing quote up to the separator is dropped.
            while (i < n && text[i] != u',' && !isLineEnd(text[i]))
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !isLineEnd(text[i]))
                ++i;
            field = text.mid(start, i - start).trimmed();
        }
        if (i < n)
            ++i;  // the separator
        if (!field.isEmpty())
            fields.append(field);
    }
    return fields;
}

ListRead ReadSelectionFile(const QString &folder, const QString &name, int maxFields, QStringList &fields)
{
    fields.clear();
    const QString found = platform::FindNameIgnoringCase(folder, name);
    if (found.isEmpty())
        return ListRead::Missing;
    QFile file(folder + found);
    if (!file.open(QIODevice::ReadOnly))
        return ListRead::Failed;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ListRead::Failed;
    fields = ParseSelectionFields(QString::fromUtf8(bytes), maxFields);
    return ListRead::Read;
}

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

ListWrite WriteSelectionFile(const QString &folder, const QString &name, const QStringList &entries,
                             QString &selection)
{
    auto fail = [&](ListWrite why) {
        selection.clear();
        DeleteIfPresent(folder + name, name);
        const QString found = platform::FindNameIgnoringCase(folder, name);
        if (!found.isEmpty())
            DeleteIfPresent(folder + found, name);
        return why;
    };
    if (!JoinSelection(entries, selection))
        return fail(ListWrite::TooLong);
    // Written beside the old list and renamed over it once complete.
    QSaveFile file(platform::PathIgnoringCase(folder, name));
    if (!file.open(QIODevice::WriteOnly))
        return fail(ListWrite::Failed);
    QByteArray bytes;
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        // A comma would split the entry on reading: between double quotes
        // the reader keeps it whole.
        const bool quoted = entry.contains(u',') && !entry.contains(u'"');
        bytes += (quoted ? u'"' + entry + u'"' : entry).toUtf8() + "\r\n";
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(ListWrite::Failed);
    return ListWrite::Written;
}

std::function<int()> &ContentsSelectionBuilder()
{
    static std::function<int()> builder;
    return builder;
}

int WriteSelectedFilesList(const QStringList &entries)
{
    ProgramState &app = App();
    app.SelectionString.clear();
    if (entries.isEmpty())
        return 0;
    switch (WriteSelectionFile(app.SetFolder, app.SelListName, entries, app.SelectionString)) {
    case ListWrite::Written:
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
bool FileSelectorEntries(QStringList &entries)
{
    entries.clear();
    if (FileSelectorLoaded()) {
        entries = FileSelector().Entries();
        return true;
    }
    const ProgramState &app = App();
    return ReadSelectionFile(app.SetFolder, app.SelListName, INT_MAX, entries) != ListRead::Failed;
}

} // namespace

int WriteFileSelectorList(const QString &folder, const QString &name)
{
    QStringList entries;
    if (!FileSelectorEntries(entries))
        return -1;
    if (entries.isEmpty())
        return 0;
    QString selection;
    return WriteSelectionFile(folder, name, entries, selection) == ListWrite::Written ? int(entries.size()) : -1;
}

int BuildSelection(int kind)
{
    ProgramState &app = App();
    switch (kind) {
    case 1: {
        QStringList entries;
        if (!FileSelectorEntries(entries)) {
            app.SelectionString.clear();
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
        if (SearchWindow()->MatchCount() == 0) {
            app.SelectionString.clear();
            return 0;
        }
        return WriteSelectedFilesList(SearchWindow()->HighlightedMatches());
    default:
        return -1;
    }
}

} // namespace kestrow
