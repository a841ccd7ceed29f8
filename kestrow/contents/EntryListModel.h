#pragma once
// The contents window's entry list: the entry items kept sorted, as one flat
// list that a list view shows without an item object per entry (an archive
// of a million entries fills it in one step).
#include <QAbstractListModel>
#include <QStringList>
#include <QVector>

namespace kestrow {

// Sorts entry items as the list shows them: by their characters' codes, so a
// leading space (a shallower entry) comes before any printable character.
void SortEntryItems(QStringList &items);

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces the list with these items, sorted.
    void SetItems(QStringList items);
    void Clear();
    // Keeps only these rows (ascending), in their order.
    void KeepRows(const QVector<int> &rows);

    const QStringList &Items() const { return items_; }

private:
    QStringList items_;
};

} // namespace kestrow
