#pragma once
// The contents window's entry list: the entry items kept sorted, each with
// the name it stands for, as one flat list that a list view shows without an
// item object per entry (an archive of a million entries fills it in one step).
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

namespace kestrow {

// Entry items with the names they stand for, in the same order.
struct EntryRows {
    QStringList items;
    QList<QByteArray> names;
};

// Sorts entry items as the list shows them: by their characters ignoring
// case, so that names differing only in case stand side by side, and a
// leading space (a shallower entry) comes before any printable character.
// Ties go by case, then by the names' bytes.
void SortEntryRows(EntryRows &rows);

class EntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces the list with these rows (sorted already).
    void SetRows(EntryRows rows);
    void Clear();
    // Keeps only these rows (ascending), in their order.
    void KeepRows(const QVector<int> &rows);

    const QStringList &Items() const { return rows_.items; }
    const QList<QByteArray> &Names() const { return rows_.names; }

private:
    EntryRows rows_;
};

} // namespace kestrow
