/*
 * A read-only Qt table model over the chart's reading table. It keeps no copy of the rows: each
 * cell is read from the chart when a view asks for it. Its own row count changes only inside
 * refresh(). refresh() compares the chart's table revision with the last one it saw, tells views
 * about rows added or removed at the end, and then marks every remaining cell as changed. Views
 * see a change to the chart only after refresh() runs.
 */
#pragma once

#include "monitor/TagChart.h"

#include <QAbstractTableModel>

namespace plova {

// The table of the latest readings: column "NO" numbers the rows 1 to N.
class ReadingTableModel : public QAbstractTableModel
{
public:
    ReadingTableModel(const TagChart &chart, QObject *parent)
        : QAbstractTableModel(parent),
          m_chart(chart)
    {
    }

    // The table is flat, so only the invisible root has rows. The count is m_rows, not the chart's
    // size, which keeps the count views were told about in step with what beginInsertRows and
    // beginRemoveRows announced.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(std::size(kHeaders));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The size check covers a chart that has shrunk before refresh() ran. In that gap a view
        // can still ask for rows the table no longer has.
        if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= m_chart.table().size())
            return QVariant();
        const ReadingRow row = m_chart.table().row(std::size_t(index.row()));
        switch (index.column()) {
        case 0:
            // Column 0 is worked out from the row index, not stored, so row 0 shows "1".
            return QString::number(index.row() + 1);
        case 1:
            return row.uid;
        case 2:
            return row.date;
        case 3:
            return row.time;
        case 4:
            return row.temperatureText;
        default:
            return row.humidityText;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(std::size(kHeaders)))
            return QString::fromLatin1(kHeaders[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Follows the chart's table: rows added or removed at the end, the rest
    // shifted in place.
    void refresh()
    {
        // m_revision starts at the largest quint64, so the first call goes ahead unless the chart
        // reports that same revision.
        if (m_chart.tableRevision() == m_revision)
            return;
        m_revision = m_chart.tableRevision();
        const int rows = int(m_chart.table().size());
        // The m_rows change must sit between begin and end, so that views read the new count only
        // inside the bracket. For example, 5 rows growing to 8 announces rows 5 to 7 as inserted.
        if (rows > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows(QModelIndex(), rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
        // Rows that are kept may now hold other readings, because the rest of the table shifts in
        // place. So every cell is reported as changed, not just the new rows.
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    }

private:
    static constexpr const char *kHeaders[] = {"NO", "UID", "Date", "Time", "Temperature", "Humidity"};

    const TagChart &m_chart;
    int m_rows = 0;
    quint64 m_revision = ~quint64(0);
};

} // namespace plova
