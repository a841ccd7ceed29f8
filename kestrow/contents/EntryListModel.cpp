#include "kestrow/contents/EntryListModel.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kestrow {

void SortEntryRows(EntryRows &rows)
{
    const qsizetype count = rows.items.size();
    const auto before = [&rows](qsizetype a, qsizetype b) {
        const QStringView x = rows.items.at(a), y = rows.items.at(b);
        if (const int blind = x.compare(y, Qt::CaseInsensitive))
            return blind < 0;
        if (const int exact = x.compare(y))
            return exact < 0;
        return b < rows.names.size() && (a >= rows.names.size() || rows.names.at(a) < rows.names.at(b));
    };
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    std::sort(order.begin(), order.end(), before);
    EntryRows sorted;
    sorted.items.reserve(count);
    sorted.names.reserve(rows.names.size());
    for (const qsizetype i : order) {
        sorted.items.append(std::move(rows.items[i]));
        if (i < rows.names.size())
            sorted.names.append(std::move(rows.names[i]));
    }
    rows = std::move(sorted);
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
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
    kept.names.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < rows_.items.size()) {
            kept.items << rows_.items.at(row);
            if (row < rows_.names.size())
                kept.names << rows_.names.at(row);
        }
    beginResetModel();
    rows_ = std::move(kept);
    endResetModel();
}

} // namespace kestrow
