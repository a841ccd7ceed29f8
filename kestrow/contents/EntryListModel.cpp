#include "kestrow/contents/EntryListModel.h"

#include <algorithm>

namespace kestrow {

void SortEntryItems(QStringList &items)
{
    const auto before = [](const QString &a, const QString &b) { return QStringView(a).compare(QStringView(b)) < 0; };
    if (!std::is_sorted(items.cbegin(), items.cend(), before))
        std::sort(items.begin(), items.end(), before);
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return items_.at(index.row());
    return {};
}

void EntryListModel::SetItems(QStringList items)
{
    SortEntryItems(items);
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void EntryListModel::Clear()
{
    beginResetModel();
    items_ = QStringList();
    endResetModel();
}

void EntryListModel::KeepRows(const QVector<int> &rows)
{
    QStringList kept;
    kept.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < items_.size())
            kept << items_.at(row);
    beginResetModel();
    items_ = std::move(kept);
    endResetModel();
}

} // namespace kestrow
