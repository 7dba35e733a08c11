#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <vector>

namespace plova {

struct HeardTag;

// The tag window's list: the reader's registered tags as the operator names
// them, with what discovery last heard of each. The tag window saves the
// registry from it.
class DiscoveryListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColNo = 0, ColName, ColUid, ColRssi, ColLqi, ColDi, ColT1, ColT2, ColumnCount };

    struct Tag
    {
        QString name;
        QString uid;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The column titles: "NO", "Name", "UID", "RSSI", "LQI", "DI", "T1", "T2".
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void clear();
    // Appends a row numbered after the last one; returns its index.
    int appendTag(const QString &name, const QString &uid);
    // First row whose UID equals uid exactly; -1 when none.
    int findUid(const QString &uid) const;
    const Tag &tag(int row) const { return m_rows[row].tag; }
    void rename(int row, const QString &name);
    // The row shows what discovery heard of its tag.
    void showHeard(int row, const HeardTag &heard);
    // Every row's name and UID, in row order.
    QList<Tag> tags() const;

private:
    struct Row
    {
        Tag tag;
        QString rssi, lqi, di, t1, t2;
    };

    QString text(int row, int column) const;
    void rowChanged(int row);

    std::vector<Row> m_rows;
};

} // namespace plova
