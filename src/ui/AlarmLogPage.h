#pragma once

#include "AlarmJournal.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace plova {

// The "Alarms" page of the data log viewer: the journal's events of the
// selected tag, or of all tags, in the viewer's range, newest first, and
// their export to a CSV file.
class AlarmLogPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kCsvHeader = "No,Time,UID,Name,Event,Quantity,Bound,Value,Limit,Operator,Detail";

    explicit AlarmLogPage(QString dataLogPath, QWidget *parent = nullptr);

    // What to list: the tag (empty for none) and the range; the check box
    // decides between that tag and all of them.
    void setRange(const QString &uid, const QDateTime &from, const QDateTime &to);
    void setAllTags(bool all);
    bool allTags() const;
    const QList<AlarmEvent> &events() const { return m_events; }

    // The listed events as CSV; false when the file cannot be written.
    bool exportTo(const QString &path) const;

public slots:
    void refresh();
    void btnExportClick();

private:
    QString m_dataLogPath;
    QString m_uid;
    QDateTime m_from;
    QDateTime m_to;
    QList<AlarmEvent> m_events;
    QCheckBox *chkAllTags = nullptr;
    QPushButton *btnExport = nullptr;
    QTableWidget *grdAlarms = nullptr;
};

// One CSV line of an event (fields quoted where they need it), without the
// line end.
QString alarmCsvLine(const AlarmEvent &event);

} // namespace plova
