#include "ColumnFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QtGlobal>
#include <algorithm>

namespace plova {

namespace {

// Beyond this many cells a full refit costs little more than measuring them.
constexpr int kCellsMeasuredAlone = 64;

} // namespace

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
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                checkCells(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
            });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this, model](const QModelIndex &, int first, int last) {
        checkCells(first, last, 0, model->columnCount() - 1);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model, &QAbstractItemModel::modelReset, this, later);
    connect(model, &QAbstractItemModel::layoutChanged, this, later);
    connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    connect(model, &QAbstractItemModel::columnsInserted, this, later);
}

void ColumnFit::checkCells(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (m_pending.isActive())
        return;
    const qint64 cells = qint64(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
    if (cells > kCellsMeasuredAlone) {
        m_pending.start();
        return;
    }
    const QAbstractItemModel *model = m_table->model();
    const QHeaderView *header = m_table->horizontalHeader();
    // What sizeHintForColumn adds to a cell's own hint.
    const int gridLine = m_table->showGrid() ? 1 : 0;
    const QAbstractItemView *view = m_table;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (view->sizeHintForIndex(model->index(row, column)).width() + gridLine > header->sectionSize(column)) {
                m_pending.start();
                return;
            }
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
