#pragma once

#include "LogRange.h"

#include <QAbstractTableModel>
#include <vector>

namespace plova {

// The viewer's table over a LogRange: columns IODate, IOTime, Temperature and
// Humidity. Sorting reorders all rows, never fetches again.
class ViewerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRange(LogRange range);
    void clear() { setRange(LogRange()); }
    const LogRange &range() const { return m_range; }

    // The first sort of a range is descending; after a descending sort the
    // next is ascending and after an ascending one descending again, whatever
    // the column.
    void sortByColumn(int column);
    bool sortedDescending() const { return m_descending; }
    // The range row shown at a table row.
    qsizetype rangeRow(int tableRow) const { return qsizetype(m_order[size_t(tableRow)]); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    LogRange m_range;
    std::vector<quint32> m_order;
    bool m_descending = false;
};

} // namespace plova
