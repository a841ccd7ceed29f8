/*
 * Turns the entries listed in the contents window into a list file and a blank-separated string in
 * App(). BuildContentsSelection collects items and names, lets WriteEntrySelection produce both
 * forms, and keeps the names only when that succeeds with at least one item.
 */
#include "kestrow/contents/ContentsSelection.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/contents/frmExpand.h"
#include "platform/MessageService.h"

#include <QFile>

namespace kestrow {

namespace {

constexpr qsizetype SelectionStringLimit = 5100;

} // namespace

int WriteEntrySelection(const QStringList &items, const QString &listPath, const QString &listName)
{
    ProgramState &app = App();
    app.SelectionString.clear();
    if (items.isEmpty())
        return 0;
    auto fail = [&] {
        app.SelectionString.clear();
        DeleteIfPresent(listPath, listName);
        return -1;
    };
    QFile file(listPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail();
    QString selection;
    for (const QString &item : items) {
        const QString entry = item.trimmed();
        if (file.write((entry + QStringLiteral("\r\n")).toUtf8()) < 0) {
            file.close();
            return fail();
        }
        selection += (entry.contains(u' ') ? u'"' + entry + u'"' : entry) + u' ';
        // The size counts the quotes and the blank after each entry, so a finished string has at
        // most 5099 characters.
        if (selection.size() > SelectionStringLimit) {
            file.close();
            platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                                  QStringLiteral("Too many files in selection"));
            return fail();
        }
    }
    // Writes are buffered, so a full disk may show only here, before the selection is published.
    if (!file.flush())
        return fail();
    file.close();
    // Drops the blank after the last entry; items is not empty here, so there is one.
    selection.chop(1);
    app.SelectionString = selection;
    return int(items.size());
}

int BuildContentsSelection()
{
    ProgramState &app = App();
    const frmExpand *window = ContentsWindowIfLoaded();
    const QStringList chosen = window ? window->ListedItems() : QStringList();
    app.ChosenEntryNames = window ? window->ListedNames() : QList<QByteArray>();
    const int count = WriteEntrySelection(chosen, app.ExtractListPath, app.ExtractListName);
    // Covers both 0 and -1, so no names outlive a selection that was not made.
    if (count <= 0)
        app.ChosenEntryNames.clear();
    return count;
}

} // namespace kestrow
