/*
 * Lays extension entries out in columns whose width follows the viewport, and keeps the exact
 * extension in each item beside its display text.
 */
#include "tallivor/ExtensionList.h"

#include "tallivor/ExtensionTable.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace tallivor {

namespace {

constexpr int ExtensionRole = Qt::UserRole;

class EntryItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Sorting uses this operator, so the order follows the displayed text, leading blanks
    // included.
    bool operator<(const QListWidgetItem &other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

ExtensionList::ExtensionList(bool sorted, QWidget *parent) : QListWidget(parent)
{
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSortingEnabled(sorted);
    fitColumns();
}

void ExtensionList::addExtension(const QString &extension)
{
    auto *item = new EntryItem(ListEntryText(extension));
    // Stored before addItem, so the entry is complete once the list takes ownership of it.
    item->setData(ExtensionRole, extension);
    addItem(item);
}

QString ExtensionList::ExtensionOfItem(const QListWidgetItem *item)
{
    return item ? item->data(ExtensionRole).toString() : QString();
}

void ExtensionList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    fitColumns();
}

void ExtensionList::fitColumns()
{
    // A viewport 600 pixels wide gives 100 per column; below 144 the minimum of 24 holds and the
    // columns no longer all fit.
    const int width = std::max(24, viewport()->width() / Columns);
    const int height = fontMetrics().height() + 2;
    if (gridSize() != QSize(width, height))
        setGridSize(QSize(width, height));
}

} // namespace tallivor
