#pragma once

#include "datalog/RangeRows.h"

#include <QAbstractTableModel>
#include <list>
#include <memory>
#include <set>
#include <vector>

namespace plova {

// The viewer's table over a range's rows (RangeRows): columns IODate, IOTime, Temperature
// and Humidity. Rows are read a page at a time as they are shown. A range of
// more rows than a window is shown a window at a time (a table view keeps
// a few bytes per row of its model); setWindowStart moves the window.
class RangeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kWindowRows = 100000;

    explicit RangeTableModel(QObject *parent = nullptr, int windowRows = kWindowRows);
    ~RangeTableModel() override;

    void setView(std::unique_ptr<RangeRows> view);
    void clear() { setView(nullptr); }
    const RangeRows *view() const { return m_view.get(); }
    RangeRows *view() { return m_view.get(); }
    qint64 totalRows() const { return m_view ? m_view->rowCount() : 0; }

    int windowRows() const { return m_windowRows; }
    qint64 windowStart() const { return m_windowStart; }
    void setWindowStart(qint64 start);

    // The first sort of a range is descending; after a descending sort the
    // next is ascending and after an ascending one descending again, whatever
    // the column. False when the sort was cancelled: the order stays.
    bool sortByColumn(int column, const RangeRows::Progress &progress = {});
    bool sortedDescending() const { return m_descending; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr int kPageRows = 256;
    static constexpr size_t kPagesKept = 16;

    struct Page
    {
        qint64 number;
        std::vector<RangeRow> rows;
    };
    const RangeRow *rowAt(qint64 row) const;
    // Reads the pages a draw asked for from a view that reads from a server.
    void readWantedPages();
    void keepPage(qint64 number, std::vector<RangeRow> rows) const;

    std::unique_ptr<RangeRows> m_view;
    int m_windowRows;
    qint64 m_windowStart = 0;
    bool m_descending = false;
    // Most recently used first.
    mutable std::list<Page> m_pages;
    // Pages a draw found missing, read once it is over.
    mutable std::set<qint64> m_wantedPages;
};

} // namespace plova
