#include "kestrow/contents/ContentsSelection.h"

#include "kestrow/app/ProgramState.h"
#include "kestrow/app/SharedHelpers.h"
#include "kestrow/contents/frmExpand.h"
#include "platform/MessageService.h"
#include "zipengine/SelectionString.h"

#include <QFile>
#include <algorithm>

namespace kestrow {

namespace {

constexpr qsizetype SelectionStringLimit = 5100;
const QString FolderTail = QStringLiteral("/*.*");

// The stored name an item shows (lower case): a folder's "*.*" dropped.
QString EntryNameOfItem(const QString &item)
{
    QString name = EntryPatternOfItem(item);
    if (name.endsWith(FolderTail))
        name.chop(3);
    return name;
}

bool TakesOnlyItself(const QStringList &allItems, const QString &item)
{
    if (item.contains(u'"'))
        return false;
    const QString pattern = EntryPatternOfItem(item);
    const bool folder = pattern.endsWith(FolderTail);
    const QString base = folder ? pattern.left(pattern.size() - FolderTail.size()) : pattern;
    if (!zipengine::HasWildcards(base)) {
        // A plain name matches the entries equal to it ignoring case: in the
        // sorted list of lower-case items they stand side by side.
        if (folder)
            return true;
        const auto range = std::equal_range(allItems.begin(), allItems.end(), item,
                                            [](const QString &a, const QString &b) {
                                                return QStringView(a).compare(QStringView(b)) < 0;
                                            });
        return range.second - range.first <= 1;
    }
    const QString own = EntryNameOfItem(item);
    const QString inside = base + u'/';
    for (const QString &other : allItems) {
        const QString name = EntryNameOfItem(other);
        if (!zipengine::WildcardMatch(pattern, name))
            continue;
        if (name == own || (folder && name.startsWith(inside)))
            continue;
        return false;
    }
    return true;
}

} // namespace

QString EntryPatternOfItem(const QString &item)
{
    QString pattern = item.trimmed();
    pattern.replace(u'\\', u'/');
    return pattern;
}

QString FindAmbiguousItem(const QStringList &allItems, const QStringList &chosen)
{
    for (const QString &item : chosen)
        if (!TakesOnlyItself(allItems, item))
            return item.trimmed();
    return QString();
}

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
        if (selection.size() > SelectionStringLimit) {
            file.close();
            platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                                  QStringLiteral("Too many files in selection"));
            return fail();
        }
    }
    if (!file.flush())
        return fail();
    file.close();
    selection.chop(1);
    app.SelectionString = selection;
    return int(items.size());
}

int BuildContentsSelection()
{
    ProgramState &app = App();
    const frmExpand *window = ContentsWindowIfLoaded();
    const QStringList chosen = window ? window->ListedItems() : QStringList();
    if (!chosen.isEmpty()) {
        const QString ambiguous = FindAmbiguousItem(window->ReadItems(), chosen);
        if (!ambiguous.isEmpty()) {
            app.SelectionString.clear();
            DeleteIfPresent(app.ExtractListPath, app.ExtractListName);
            platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                                  QStringLiteral("The entry ") + ambiguous
                                      + QStringLiteral(" cannot be chosen on its own:\r\nits name also stands for "
                                                       "other entries of this zip file."));
            return -1;
        }
    }
    return WriteEntrySelection(chosen, app.ExtractListPath, app.ExtractListName);
}

} // namespace kestrow
