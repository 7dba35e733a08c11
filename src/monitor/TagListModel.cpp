/*
 * Holds the main window's tag rows as a flat Qt table model. Rows live in a vector, and a hash
 * points each UID at its first row, so per-reading updates find a row without scanning. One
 * column-to-member map serves data, text and appendRows; the Selected column is a flag handled on
 * its own. Rows are only appended and are dropped together by clear, so a row index stays valid
 * until then. Changes to a single row go through rowChanged, and clear and setColumnTitles reset
 * the whole model.
 */
#include "monitor/TagListModel.h"

namespace plova {

namespace {

// Any non-blank cell, such as "x" or the selected mark, selects the row; a cell of spaces alone
// does not.
bool marksSelected(const QString &text) { return !text.trimmed().isEmpty(); }

QStringList gridTitles()
{
    return {QStringLiteral("NO"),       QStringLiteral("Name"),    QStringLiteral("UID"),
            QStringLiteral("Date"),     QStringLiteral("Time"),    QStringLiteral("Temperature"),
            QStringLiteral("Humidity"), QStringLiteral("Selected")};
}

} // namespace

// The member pointer lets one switch serve both reading and writing a cell; the Selected column
// and any column after it get null.
QString TagListModel::Row::*TagListModel::textOf(int column)
{
    switch (column) {
    case ColNo:
        return &Row::number;
    case ColName:
        return &Row::name;
    case ColUid:
        return &Row::uid;
    case ColDate:
        return &Row::date;
    case ColTime:
        return &Row::time;
    case ColTemperature:
        return &Row::temperature;
    case ColHumidity:
        return &Row::humidity;
    default:
        return nullptr;
    }
}

TagListModel::TagListModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_titles(gridTitles())
{
}

int TagListModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows, so the model stays a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TagListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant TagListModel::data(const QModelIndex &index, int role) const
{
    // A valid index already rules out negative rows, so only the upper bound is checked.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case SilentRole:
        return row.silent;
    case StaleRole:
        return row.stale;
    case BeyondRole:
        // An empty QVariant means the tag is not beyond either limit.
        return row.beyond ? QVariant::fromValue(*row.beyond) : QVariant();
    default:
        return {};
    }
}

QVariant TagListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return m_titles[section];
}

void TagListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_uidRows.clear();
    // Titles set by setColumnTitles do not survive a clear.
    m_titles = gridTitles();
    endResetModel();
}

void TagListModel::setColumnTitles(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    endResetModel();
}

int TagListModel::appendTag(const QString &name, const QString &uid)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    Row added;
    // Numbers are one-based: the first row shows "1", the tenth "10".
    added.number = QString::number(row + 1);
    added.name = name;
    added.uid = uid;
    m_rows.push_back(added);
    indexUid(row);
    endInsertRows();
    return row;
}

void TagListModel::appendRows(const QList<QStringList> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = rowCount();
    // One notification covers the whole batch: three rows after five existing ones announce rows 5
    // to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (const QStringList &cells : rows) {
        Row row;
        for (int column = 0; column < cells.size(); ++column) {
            // Cells after the Selected column are ignored, and the NO cell is kept as loaded
            // rather than renumbered.
            if (const auto field = textOf(column))
                row.*field = cells[column];
            else if (column == ColSelected)
                row.selected = marksSelected(cells[column]);
        }
        m_rows.push_back(row);
        indexUid(rowCount() - 1);
    }
    endInsertRows();
}

QString TagListModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (column == ColSelected)
        return m_rows[row].selected ? QString::fromLatin1(kSelectedMark) : QString();
    const auto field = textOf(column);
    return field ? m_rows[row].*field : QString();
}

int TagListModel::findUid(const QString &uid) const { return m_uidRows.value(uid, -1); }

bool TagListModel::isSelected(int row) const { return row >= 0 && row < rowCount() && m_rows[row].selected; }

void TagListModel::setSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row].selected = selected;
    rowChanged(row);
}

QList<SelectedRow> TagListModel::selectedTags() const
{
    QList<SelectedRow> selected;
    for (const Row &row : m_rows)
        if (row.selected)
            selected.append(SelectedRow{row.name, row.uid});
    return selected;
}

void TagListModel::writeReading(const QString &uid, const Moment &moment, const QString &temperatureText,
                                const QString &humidityText)
{
    int row = findUid(uid);
    // An unknown UID gets a nameless row, so its reading is still shown.
    if (row < 0)
        row = appendTag(QString(), uid);
    Row &reading = m_rows[row];
    reading.date = moment.date;
    reading.time = moment.time;
    reading.temperature = temperatureText;
    reading.humidity = humidityText;
    rowChanged(row);
}

void TagListModel::setSilent(const QString &uid, bool silent)
{
    const int row = findUid(uid);
    // An unchanged flag emits no dataChanged, so views are not asked to repaint for nothing.
    if (row < 0 || m_rows[row].silent == silent)
        return;
    m_rows[row].silent = silent;
    rowChanged(row);
}

void TagListModel::setBeyond(const QString &uid, std::optional<LimitSide> side)
{
    const int row = findUid(uid);
    if (row < 0 || m_rows[row].beyond == side)
        return;
    m_rows[row].beyond = side;
    rowChanged(row);
}

void TagListModel::setStale(const QString &uid, bool stale)
{
    const int row = findUid(uid);
    if (row < 0 || m_rows[row].stale == stale)
        return;
    m_rows[row].stale = stale;
    rowChanged(row);
}

// Spans every column, so role-driven looks across the row are refreshed, not only the cell that
// changed.
void TagListModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

void TagListModel::indexUid(int row)
{
    const QString &uid = m_rows[row].uid;
    // The first row wins: a later row with the same UID stays listed, but findUid and the per-UID
    // setters never reach it.
    if (!m_uidRows.contains(uid))
        m_uidRows.insert(uid, row);
}

} // namespace plova
