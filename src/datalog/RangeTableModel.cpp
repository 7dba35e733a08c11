/*
 * Shows a RangeRows view a window at a time: at most m_windowRows rows starting at m_windowStart,
 * numbered in the vertical header from the range's first row. Cells are filled through rowAt,
 * which reads a page of kPageRows rows and keeps up to kPagesKept pages, most recently used first.
 * For a view that reads from a server, a draw only notes the pages it lacked; a zero-delay timer
 * then reads them in readWantedPages and announces the rows that changed. setView and sortByColumn
 * reset the model and drop every kept page, since each row number then names another row.
 */
#include "datalog/RangeTableModel.h"

#include <QTimer>

#include <algorithm>

namespace plova {

// A window of at least one row keeps the clamp in setWindowStart and the counts in rowCount
// meaningful.
RangeTableModel::RangeTableModel(QObject *parent, int windowRows)
    : QAbstractTableModel(parent),
      m_windowRows(std::max(windowRows, 1))
{
}

RangeTableModel::~RangeTableModel() = default;

void RangeTableModel::setView(std::unique_ptr<RangeRows> view)
{
    beginResetModel();
    m_view = std::move(view);
    m_pages.clear();
    m_wantedPages.clear();
    m_windowStart = 0;
    m_descending = false;
    endResetModel();
}

void RangeTableModel::setWindowStart(qint64 start)
{
    // For example, 250000 rows and a 100000-row window allow starts from 0 to 150000; a range
    // smaller than the window only allows 0.
    start = std::clamp<qint64>(start, 0, std::max<qint64>(totalRows() - m_windowRows, 0));
    if (start == m_windowStart)
        return;
    m_windowStart = start;
    if (rowCount() > 0) {
        // After the clamp the row count keeps its size, so only the contents change and no reset
        // is needed.
        emit dataChanged(index(0, 0), index(rowCount() - 1, LogRange::ColumnCount - 1));
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
}

bool RangeTableModel::sortByColumn(int column, const RangeRows::Progress &progress)
{
    if (!m_view || m_view->rowCount() == 0)
        return false;
    const bool descending = !m_descending;
    // The view sorts before the model changes, so a cancelled or failed sort leaves the kept pages
    // and the direction valid.
    if (!m_view->sortBy(column, descending, progress))
        return false;
    beginResetModel();
    m_pages.clear();
    m_wantedPages.clear();
    m_descending = descending;
    m_windowStart = 0;
    endResetModel();
    return true;
}

int RangeTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::min<qint64>(totalRows() - m_windowStart, m_windowRows));
}

int RangeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LogRange::ColumnCount;
}

const RangeRow *RangeTableModel::rowAt(qint64 row) const
{
    // With 256-row pages, row 1000 lies on page 3 (rows 768 to 1023), at offset 232.
    const qint64 number = row / kPageRows;
    auto page = std::find_if(m_pages.begin(), m_pages.end(), [&](const Page &p) { return p.number == number; });
    if (page == m_pages.end()) {
        // A draw never waits on a server: the first miss schedules one read for after the draw,
        // the set merges repeated misses, and the cell stays blank until the read's dataChanged.
        if (m_view->readsFromServer()) {
            if (m_wantedPages.empty())
                QTimer::singleShot(0, const_cast<RangeTableModel *>(this), &RangeTableModel::readWantedPages);
            m_wantedPages.insert(number);
            return nullptr;
        }
        keepPage(number, m_view->rows(number * kPageRows, kPageRows));
        // keepPage may refuse a short page, in which case the front page is another one or the
        // list is empty.
        page = m_pages.begin();
        if (page == m_pages.end() || page->number != number)
            return nullptr;
    } else if (page != m_pages.begin()) {
        // splice moves the node without invalidating `page`, marking it as most recently used.
        m_pages.splice(m_pages.begin(), m_pages, page);
    }
    const qint64 at = row - number * kPageRows;
    return at < qint64(page->rows.size()) ? &page->rows[size_t(at)] : nullptr;
}

void RangeTableModel::keepPage(qint64 number, std::vector<RangeRow> rows) const
{
    // A page that could not be read (its source busy or failing) is asked
    // for again when next drawn, not kept blank.
    if (qint64(rows.size()) < std::min<qint64>(kPageRows, totalRows() - number * kPageRows))
        return;
    m_pages.push_front({number, std::move(rows)});
    if (m_pages.size() > kPagesKept)
        m_pages.pop_back();
}

void RangeTableModel::readWantedPages()
{
    while (!m_wantedPages.empty() && m_view) {
        const qint64 number = *m_wantedPages.begin();
        m_wantedPages.erase(m_wantedPages.begin());
        // The read lets events run (a busy sign, Cancel): the range may be
        // replaced meanwhile, and its page is then of no use.
        const RangeRows *asked = m_view.get();
        std::vector<RangeRow> rows = m_view->rows(number * kPageRows, kPageRows);
        if (m_view.get() != asked)
            return;
        keepPage(number, std::move(rows));
        const qint64 first = std::max<qint64>(number * kPageRows - m_windowStart, 0);
        // Page rows are turned into window rows: with the window at 100000, page 400 covers rows
        // 102400 to 102655, shown as rows 2400 to 2655, cut at rowCount.
        const qint64 last = std::min<qint64>((number + 1) * kPageRows - m_windowStart, rowCount()) - 1;
        if (first <= last)
            emit dataChanged(index(int(first), 0), index(int(last), columnCount() - 1));
    }
    m_wantedPages.clear();
}

QVariant RangeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() >= LogRange::No1 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // Window rows become range rows by adding the window's start.
    const RangeRow *row = rowAt(m_windowStart + index.row());
    if (!row)
        return {};
    switch (index.column()) {
    case LogRange::IODate:
        return row->date.toString(QStringLiteral("yyyy/MM/dd"));
    case LogRange::IOTime:
        return QString::fromUtf8(row->time);
    case LogRange::No1:
        return QString::fromUtf8(row->no1);
    default:
        return QString::fromUtf8(row->no2);
    }
}

QVariant RangeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return m_windowStart + section + 1;
    static const char *const titles[] = {"IODate", "IOTime", "Temperature", "Humidity"};
    return section >= 0 && section < LogRange::ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace plova
