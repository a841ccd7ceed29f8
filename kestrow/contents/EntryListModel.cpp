/*
 * Serves entry rows to a view, which asks for each item by index. Every change replaces rows_ as a
 * whole between beginResetModel and endResetModel, so that views drop the indexes they hold into
 * the old rows.
 */
#include "kestrow/contents/EntryListModel.h"


namespace kestrow {

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row, when asked as a parent, has no children.
    return parent.isValid() ? 0 : int(rows_.items.size());
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.items.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return rows_.items.at(index.row());
    return {};
}

void EntryListModel::SetRows(EntryRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void EntryListModel::Clear()
{
    beginResetModel();
    rows_ = EntryRows();
    endResetModel();
}

void EntryListModel::KeepRows(const QVector<int> &rows)
{
    EntryRows kept;
    kept.items.reserve(rows.size());
    std::vector<qsizetype> order;
    order.reserve(size_t(rows.size()));
    for (int row : rows)
        if (row >= 0 && row < rows_.items.size()) {
            kept.items << rows_.items.at(row);
            order.push_back(row);
        }
    // The order holds just the rows accepted above, so items and names stay in step; without a
    // name for each item, none are kept.
    if (rows_.names.size() == rows_.items.size())
        kept.names = rows_.names.rows(order);
    beginResetModel();
    rows_ = std::move(kept);
    endResetModel();
}

} // namespace kestrow
