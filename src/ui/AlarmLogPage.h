#pragma once

#include "datalog/ViewerSource.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace plova {

// The "Alarms" page of the data log viewer: the events of the selected tag,
// or of all tags, in the viewer's range, newest first, from the viewer's
// source (with their stations when it holds several), and their export to a
// CSV file.
class AlarmLogPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kCsvHeader =
        "No,Time,UID,Name,Event,Quantity,Bound,Value,Limit,Operator,Detail,Comment";
    // Added at the end of each line when the events come from several stations.
    static constexpr const char *kStationHeader = "Station";

    explicit AlarmLogPage(QWidget *parent = nullptr);

    // Where the events come from (kept by the caller, set before refresh())
    // and whether they carry their station.
    void setSource(ViewerSource *source, bool withStation);
    // What to list: the tag (empty for none) with its station and the range;
    // the check box decides between that tag and all of them.
    void setRange(const QString &uid, const QString &station, const QDateTime &from, const QDateTime &to);
    void setAllTags(bool all);
    bool allTags() const;
    const QList<AlarmEvent> &events() const { return m_events; }

    // The listed events as CSV; false when the file cannot be written.
    // Written, it says where through exported().
    bool exportTo(const QString &path);
    // Where Export Alarms proposes to save: the folder given, named for the
    // tag (or all tags) and the range.
    void setExportFolder(const QString &folder) { m_exportFolder = folder; }
    QString proposedPath() const;

signals:
    void exported(const QString &path);

public slots:
    void refresh();
    void btnExportClick();

private:
    QStringList fieldsOf(const AlarmEvent &event) const;
    QList<QStringList> listedRows() const;

    ViewerSource *m_source = nullptr;
    QString m_exportFolder;
    bool m_withStation = false;
    QString m_uid;
    QString m_station;
    QDateTime m_from;
    QDateTime m_to;
    QList<AlarmEvent> m_events;
    QCheckBox *chkAllTags = nullptr;
    QPushButton *btnExport = nullptr;
    QTableWidget *grdAlarms = nullptr;
};

} // namespace plova
