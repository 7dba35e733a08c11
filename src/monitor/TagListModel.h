#pragma once

#include "monitor/MonitorView.h"
#include "monitor/Quantity.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace plova {

// Columns of the main window's tag list.
enum GridColumn {
    ColNo = 0,
    ColName,
    ColUid,
    ColDate,
    ColTime,
    ColTemperature,
    ColHumidity,
    ColSelected,
    GridColumnCount
};

// The tags the main window lists: each registered tag with its number, the
// operator's "Selected" mark and its last reading, and whether it has gone
// silent or its reader has stopped answering. Grids show it; the monitoring
// loop reads the selection from it and writes readings to it.
class TagListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The "Selected" column's text of a selected row.
    static constexpr const char *kSelectedMark = "      v";

    // Roles a view turns into its own look.
    enum Role {
        // True while the row's tag has not been heard for the set time.
        SilentRole = Qt::UserRole + 1,
        // True while the reader has stopped answering and the row's tag is
        // one the run polls.
        StaleRole,
        // The side of its own limits the row's tag is beyond while it is
        // (a LimitSide), or null.
        BeyondRole,
    };

    explicit TagListModel(QObject *parent = nullptr);

    // One column per title: the eight of GridColumn unless set otherwise.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Drops every row; the columns get back their eight titles.
    void clear();
    // Shows the columns under these titles instead: column n still shows the
    // row's cell n, whatever its new title says.
    void setColumnTitles(const QStringList &titles);
    // Appends a row numbered after the last one; returns its index.
    int appendTag(const QString &name, const QString &uid);
    // Appends rows of cell texts in column order (a loaded CSV file's); a
    // row is selected when its "Selected" cell holds more than blanks.
    void appendRows(const QList<QStringList> &rows);

    QString text(int row, int column) const;

    // First row whose UID equals uid exactly; -1 when none.
    int findUid(const QString &uid) const;
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    void toggleSelected(int row) { setSelected(row, !isSelected(row)); }
    // Every selected row, in row order.
    QList<SelectedRow> selectedTags() const;

    // The UID's row, appended when there is none, shows this reading.
    void writeReading(const QString &uid, const Moment &moment, const QString &temperatureText,
                      const QString &humidityText);
    void setSilent(const QString &uid, bool silent);
    void setStale(const QString &uid, bool stale);
    void setBeyond(const QString &uid, std::optional<LimitSide> side);

private:
    struct Row
    {
        QString number, name, uid, date, time, temperature, humidity;
        bool selected = false;
        bool silent = false;
        bool stale = false;
        std::optional<LimitSide> beyond;
    };

    // The text member shown in a column; null for the "Selected" column.
    static QString Row::*textOf(int column);

    void rowChanged(int row);
    // Lets the UID find its row unless an earlier row has it.
    void indexUid(int row);

    std::vector<Row> m_rows;
    QStringList m_titles;
    // The first row of each UID.
    QHash<QString, int> m_uidRows;
};

} // namespace plova
