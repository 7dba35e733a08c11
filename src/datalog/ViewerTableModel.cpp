/*
 * Shows a LogRange as a four-column table and sorts it without moving its rows. m_order holds the
 * range's row indices in display order, and data() maps each view row through rangeRow before
 * reading the range. setRange puts the order back to time order. sortByColumn rebuilds the order
 * on each call and flips the direction between calls.
 */
#include "ViewerTableModel.h"

#include <algorithm>
#include <numeric>

namespace plova {

void ViewerTableModel::setRange(LogRange range)
{
    beginResetModel();
    m_range = std::move(range);
    // One index per range row, 0, 1, 2 and so on, so the view starts in the range's own time
    // order.
    m_order.resize(size_t(m_range.size()));
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_descending = false;
    endResetModel();
}

void ViewerTableModel::sortByColumn(int column)
{
    if (m_range.isEmpty() || column < 0 || column >= LogRange::ColumnCount)
        return;
    // The direction flips on every call, even for a different column. After setRange, the first
    // sort is descending, the next ascending.
    const bool descending = !m_descending;
    const LogRange &r = m_range;
    // Readings sort by value, so -10 comes before -5 and 9.5 before 10.
    const auto ascending = [&](quint32 a, quint32 b) {
        switch (column) {
        case LogRange::IODate:
            return r.date(a) < r.date(b);
        case LogRange::IOTime:
            return r.time(a) < r.time(b);
        case LogRange::No1:
            return r.temperatures()[a] < r.temperatures()[b];
        default:
            return r.humidities()[a] < r.humidities()[b];
        }
    };
    beginResetModel();
    // Rows that tie stay in time order.
    std::iota(m_order.begin(), m_order.end(), 0u);
    if (descending)
        std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) { return ascending(b, a); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), ascending);
    m_descending = descending;
    endResetModel();
}

int ViewerTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_range.size()); }

int ViewerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LogRange::ColumnCount;
}

QVariant ViewerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The view row is mapped to its range row, so a sorted table shows each row's own date, time
    // and readings.
    const qsizetype row = rangeRow(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() >= LogRange::No1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case LogRange::IODate:
        return m_range.date(row).toString(QStringLiteral("yyyy/MM/dd"));
    case LogRange::IOTime:
        return QString::fromUtf8(m_range.time(row));
    case LogRange::No1:
        return QString::fromUtf8(m_range.no1(row));
    default:
        return QString::fromUtf8(m_range.no2(row));
    }
}

QVariant ViewerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const titles[] = {"IODate", "IOTime", "Temperature", "Humidity"};
    return section >= 0 && section < LogRange::ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace plova
