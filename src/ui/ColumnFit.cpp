#include "ColumnFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace plova {

ColumnFit::ColumnFit(QTableView *table, std::vector<int> minimumWidths)
    : QObject(table),
      m_table(table),
      m_minimumWidths(std::move(minimumWidths))
{
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &ColumnFit::fit);
    watchModel();
    fit();
}

void ColumnFit::watchModel()
{
    QAbstractItemModel *model = m_table->model();
    if (!model)
        return;
    const auto later = [this] { m_pending.start(); };
    connect(model, &QAbstractItemModel::dataChanged, this, later);
    connect(model, &QAbstractItemModel::rowsInserted, this, later);
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    connect(model, &QAbstractItemModel::columnsInserted, this, later);
}

void ColumnFit::fit()
{
    m_pending.stop();
    QHeaderView *header = m_table->horizontalHeader();
    // Public through the base class; the table's own override runs.
    const QAbstractItemView *view = m_table;
    const int columns = header->count();
    // The last column is given its width too, as the least it keeps when
    // it stretches over the room that is left.
    for (int column = 0; column < columns; ++column) {
        const int minimum = column < int(m_minimumWidths.size()) ? m_minimumWidths[column] : 0;
        const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        header->resizeSection(column, std::max(minimum, needed));
    }
}

} // namespace plova
