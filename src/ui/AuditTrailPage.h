#pragma once

#include "datalog/AuditTrail.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace plova {

// The "Audit Trail" page of the data log viewer: the changes made through
// the programs in the viewer's range, newest first, from this station's data
// log (also while the viewer reads the central database, which it says), of
// every subject or only the selected tag's, and their export to a CSV file.
class AuditTrailPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kCsvHeader = "No,Time,Login,Program,What,Subject,Old value,New value";
    static constexpr const char *kLocalOnly = "The audit trail is shown for the local data log only.";

    explicit AuditTrailPage(QString dataLogPath, QWidget *parent = nullptr);

    // What to list: the selected tag (empty for none) and the range.
    void setRange(const QString &uid, const QDateTime &from, const QDateTime &to);
    // Whether the viewer reads the central database meanwhile.
    void setCentral(bool central);
    void setTagOnly(bool only);
    const QList<AuditEntry> &entries() const { return m_entries; }

    // The listed rows as CSV; false when the file cannot be written.
    bool exportTo(const QString &path);
    void setExportFolder(const QString &folder) { m_exportFolder = folder; }
    QString proposedPath() const;

signals:
    void exported(const QString &path);

public slots:
    void refresh();
    void btnExportClick();

private:
    QList<QStringList> listedRows() const;

    QString m_path;
    QString m_exportFolder;
    QString m_uid;
    QDateTime m_from;
    QDateTime m_to;
    QList<AuditEntry> m_entries;
    QCheckBox *chkTagOnly = nullptr;
    QLabel *lblLocalOnly = nullptr;
    QPushButton *btnExport = nullptr;
    QTableWidget *grdAudit = nullptr;
};

} // namespace plova
