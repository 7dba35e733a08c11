#include "ui/TagGrid.h"

#include "monitor/TagListModel.h"
#include "settings/AlarmSettings.h"
#include "ui/ColumnFit.h"

#include <QHeaderView>

namespace plova {

namespace {

struct ColumnLayout
{
    const char *title;
    int width;
    // Also shown whole, measured in the grid's font, so that the column
    // grows with the font where the width alone would cut it.
    const char *sample;
};

constexpr ColumnLayout kGridColumns[GridColumnCount] = {
    {"NO", 30, "0000"},         {"Name", 63, "Freezer 01"}, {"UID", 135, "E00486D8DA1DF1A7"},
    {"Date", 81, "2008/05/22"}, {"Time", 62, "00:00:00"},   {"Temperature", 92, "-00.00"},
    {"Humidity", 64, "00.00%"}, {"Selected", 68, ""},
};

} // namespace

TagGrid::TagGrid(TagListModel &tags, const AlarmSettings &alarm, QWidget *parent)
    : QTableWidget(parent),
      m_tags(tags),
      m_alarm(alarm)
{
    setObjectName(QStringLiteral("grdUID"));
    resetColumns();
    std::vector<int> columnWidths;
    QStringList columnSamples;
    for (const ColumnLayout &column : kGridColumns) {
        columnWidths.push_back(column.width);
        columnSamples << QString::fromLatin1(column.sample);
    }
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    new ColumnFit(this, columnWidths, columnSamples);

    connect(&tags, &QAbstractItemModel::modelReset, this, &TagGrid::showRowCount);
    connect(&tags, &QAbstractItemModel::rowsInserted, this, &TagGrid::showRowCount);
    connect(&tags, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last) { showRows(first.row(), last.row()); });
}

void TagGrid::resetColumns()
{
    setColumnCount(GridColumnCount);
    // Given afresh rather than renamed: a CSV load may have replaced them.
    for (int c = 0; c < GridColumnCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kGridColumns[c].title)));
}

void TagGrid::showRowCount()
{
    const int shown = rowCount();
    const int rows = m_tags.rowCount();
    if (rows < shown)
        clearContents();
    setRowCount(rows);
    showRows(rows < shown ? 0 : shown, rows - 1);
}

void TagGrid::showRows(int first, int last)
{
    const QString silentTip = QStringLiteral("No reading for %1 s or more").arg(m_alarm.silenceSeconds);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_tags.index(row, 0);
        const bool silent = index.data(TagListModel::SilentRole).toBool();
        const bool stale = index.data(TagListModel::StaleRole).toBool();
        for (int column = 0; column < columnCount(); ++column) {
            const QString text = m_tags.text(row, column);
            QTableWidgetItem *cell = item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem(text);
                setItem(row, column, cell);
            } else if (cell->text() != text) {
                cell->setText(text);
            }
            const QBrush background = silent ? QBrush(QColor(kSilentRowColour)) : QBrush();
            if (cell->background() != background)
                cell->setBackground(background);
            const QBrush foreground = stale ? QBrush(QColor(kStaleRowColour)) : QBrush();
            if (cell->foreground() != foreground)
                cell->setForeground(foreground);
            const QString tip = silent ? silentTip : QString();
            if (cell->toolTip() != tip)
                cell->setToolTip(tip);
        }
    }
}

} // namespace plova
