#include "ui/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QtGlobal>
#include <algorithm>

namespace plova {

namespace {

// Beyond this many cells a full refit costs little more than measuring them.
constexpr int kCellsMeasuredAlone = 64;

} // namespace

ColumnFit::ColumnFit(QTableView *table, std::vector<int> minimumWidths, QStringList minimumTexts)
    : QObject(table),
      m_table(table),
      m_minimumWidths(std::move(minimumWidths)),
      m_minimumTexts(std::move(minimumTexts))
{
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &ColumnFit::fit);
    m_table->installEventFilter(this);
    watchModel();
    fit();
}

void ColumnFit::keepAllInView()
{
    m_keepAllInView = true;
    m_table->viewport()->installEventFilter(this);
    fit();
}

bool ColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_table && event->type() == QEvent::FontChange)
        || (watched == m_table->viewport() && event->type() == QEvent::Resize))
        m_pending.start();
    return QObject::eventFilter(watched, event);
}

int ColumnFit::minimumWidth(int column) const
{
    int least = column < int(m_minimumWidths.size()) ? m_minimumWidths[column] : 0;
    if (column < int(m_minimumTexts.size())) {
        // The margins a cell keeps either side of its text, as the style's
        // item size hint adds them, and the grid line.
        const int margin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
        const int text = QFontMetrics(m_table->font()).horizontalAdvance(m_minimumTexts[column]);
        least = std::max(least, text + 2 * margin + 1);
    }
    return least;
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
    std::vector<int> widths(std::size_t(std::max(columns, 0)));
    for (int column = 0; column < columns; ++column) {
        const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        widths[std::size_t(column)] = std::max(minimumWidth(column), needed);
    }
    if (m_keepAllInView)
        shareWidth(widths);
    // The last column is given its width too, as the least it keeps when
    // it stretches over the room that is left.
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, widths[std::size_t(column)]);
}

void ColumnFit::shareWidth(std::vector<int> &widths) const
{
    const QHeaderView *header = m_table->horizontalHeader();
    const int room = m_table->viewport()->width();
    std::vector<int> shown;
    for (int column = 0; column < int(widths.size()); ++column)
        if (!header->isSectionHidden(column))
            shown.push_back(column);
    const auto widthWithCap = [&](int cap) {
        int total = 0;
        for (const int column : shown)
            total += std::max(header->sectionSizeHint(column), std::min(widths[std::size_t(column)], cap));
        return total;
    };
    // The table asks its layout for room for every title, with its frame
    // and scroll bar.
    m_table->setMinimumWidth(widthWithCap(0) + m_table->width() - room);
    int high = 0;
    for (const int column : shown)
        high = std::max(high, widths[std::size_t(column)]);
    if (widthWithCap(high) <= room)
        return;
    // The widest cap that still fits: the total grows with the cap.
    int low = 0;
    while (low < high) {
        const int cap = (low + high + 1) / 2;
        if (widthWithCap(cap) <= room)
            low = cap;
        else
            high = cap - 1;
    }
    for (const int column : shown)
        widths[std::size_t(column)] =
            std::max(header->sectionSizeHint(column), std::min(widths[std::size_t(column)], low));
}

} // namespace plova
