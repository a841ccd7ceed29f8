#pragma once
// The contents window's entry list: the entry items kept sorted, each with
// the name it stands for, as one flat list that a list view shows without an
// item object per entry (an archive of a million entries fills it in one step).
#include "kestrow/contents/EntryItems.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

namespace kestrow {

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
    const EntryNames &Names() const { return rows_.names; }

private:
    EntryRows rows_;
};

} // namespace kestrow
