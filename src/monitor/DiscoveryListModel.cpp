/*
 * A flat table model over a vector of rows, each holding a tag's name and UID plus the texts of
 * the last report discovery heard from it. appendTag, rename and showHeard change rows and notify
 * attached views through Qt's insert and dataChanged signals, while clear resets the whole model.
 * Row numbers are not stored but derived from position, so the NO column always counts from 1 in
 * row order.
 */
#include "monitor/DiscoveryListModel.h"

#include "monitor/TagDiscovery.h"
#include "protocol/TagReport.h"

namespace plova {

int DiscoveryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DiscoveryListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DiscoveryListModel::data(const QModelIndex &index, int role) const
{
    // Only the display role is served. The column is not checked here; text returns an empty
    // string for any unknown column.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
}

QVariant DiscoveryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static constexpr const char *kTitles[ColumnCount] = {"NO", "Name", "UID", "RSSI", "LQI", "DI", "T1", "T2"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kTitles[section]);
}

QString DiscoveryListModel::text(int row, int column) const
{
    // Relies on data having checked the row against m_rows.
    const Row &shown = m_rows[row];
    switch (column) {
    case ColNo:
        // Numbered from 1 by position: the third row shows "3".
        return QString::number(row + 1);
    case ColName:
        return shown.tag.name;
    case ColUid:
        return shown.tag.uid;
    case ColRssi:
        return shown.rssi;
    case ColLqi:
        return shown.lqi;
    case ColDi:
        return shown.di;
    case ColT1:
        return shown.t1;
    case ColT2:
        return shown.t2;
    default:
        return {};
    }
}

void DiscoveryListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int DiscoveryListModel::appendTag(const QString &name, const QString &uid)
{
    const int row = rowCount();
    // Wrapping the push_back in begin/end insert lets views add the row without a full reset.
    beginInsertRows(QModelIndex(), row, row);
    // The report texts stay empty until showHeard fills them.
    m_rows.push_back(Row{Tag{name, uid}, {}, {}, {}, {}, {}});
    endInsertRows();
    return row;
}

int DiscoveryListModel::findUid(const QString &uid) const
{
    // Linear scan with an exact, case-sensitive comparison.
    for (int row = 0; row < rowCount(); ++row)
        if (m_rows[row].tag.uid == uid)
            return row;
    return -1;
}

void DiscoveryListModel::rename(int row, const QString &name)
{
    // No bounds check is made: row must be a valid index, never the -1 that findUid returns.
    m_rows[row].tag.name = name;
    rowChanged(row);
}

void DiscoveryListModel::showHeard(int row, const HeardTag &heard)
{
    Row &shown = m_rows[row];
    // RSSI and LQI are shown as decimal text, and the DI column shows the status through
    // statusText.
    shown.rssi = QString::number(heard.rssi);
    shown.lqi = QString::number(heard.lqi);
    shown.t1 = heard.t1;
    shown.t2 = heard.t2;
    shown.di = statusText(heard.status);
    rowChanged(row);
}

QList<DiscoveryListModel::Tag> DiscoveryListModel::tags() const
{
    QList<Tag> tags;
    tags.reserve(rowCount());
    for (const Row &row : m_rows)
        tags.append(row.tag);
    return tags;
}

// Signals one row across every column, from ColNo to ColT2.
void DiscoveryListModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

} // namespace plova
