/*
 * Lists the audit entries of the range given to setRange, from this station's data log, and writes
 * the same rows to a CSV file. setRange only stores the tag and range; nothing is read until
 * refresh() runs, which toggling "Selected tag only" also does. refresh() rebuilds m_entries, and
 * the grid and the Export button both follow it. The grid and exportTo both take their rows from
 * listedRows(), so the file holds exactly the rows shown.
 */
#include "ui/AuditTrailPage.h"

#include "datalog/AlarmEvent.h"
#include "export/RangeCsvExport.h"
#include "ui/ListedRows.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plova {

namespace {

QStringList entryFields(const AuditEntry &e)
{
    // The field order matches kCsvHeader, which also names the grid's columns, so a field added
    // here needs its header name added there too.
    return {QString::number(e.number),
            isoTimeWithOffset(e.time),
            e.login,
            e.program,
            e.what,
            e.subject,
            e.oldValue,
            e.newValue};
}

} // namespace

AuditTrailPage::AuditTrailPage(QString dataLogPath, QWidget *parent)
    : QWidget(parent),
      m_path(std::move(dataLogPath))
{
    setObjectName(QStringLiteral("tsAuditTrail"));
    chkTagOnly = new QCheckBox(QStringLiteral("Selected tag only"));
    chkTagOnly->setObjectName(QStringLiteral("chkAuditTagOnly"));
    lblLocalOnly = new QLabel(QString::fromLatin1(kLocalOnly));
    lblLocalOnly->setObjectName(QStringLiteral("lblAuditLocalOnly"));
    lblLocalOnly->hide();
    btnExport = new QPushButton(QStringLiteral("Export CSV"));
    btnExport->setObjectName(QStringLiteral("btnExportAudit"));
    // The eight column titles come from splitting kCsvHeader at its commas.
    grdAudit = listGrid(QStringLiteral("grdAudit"), QString::fromLatin1(kCsvHeader).split(QLatin1Char(',')));

    auto *bar = new QHBoxLayout;
    bar->addWidget(chkTagOnly);
    bar->addWidget(lblLocalOnly);
    bar->addStretch(1);
    bar->addWidget(btnExport);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grdAudit, 1);
    // A toggle queries again at once with the range already stored.
    connect(chkTagOnly, &QCheckBox::toggled, this, &AuditTrailPage::refresh);
    connect(btnExport, &QPushButton::clicked, this, &AuditTrailPage::btnExportClick);
}

void AuditTrailPage::setRange(const QString &uid, const QDateTime &from, const QDateTime &to)
{
    m_uid = uid;
    m_from = from;
    m_to = to;
}

void AuditTrailPage::setCentral(bool central) { lblLocalOnly->setVisible(central); }

void AuditTrailPage::setTagOnly(bool only) { chkTagOnly->setChecked(only); }

void AuditTrailPage::refresh()
{
    // Cleared first, so a range not yet set, or tag-only with no tag, leaves an empty grid and a
    // disabled Export button.
    m_entries.clear();
    // Only the tag's rows asked for without a tag: nothing to list.
    const bool tagOnly = chkTagOnly->isChecked();
    if (m_from.isValid() && m_to.isValid() && (!tagOnly || !m_uid.isEmpty()))
        m_entries = queryAuditTrail(m_path, m_from, m_to, tagOnly ? m_uid : QString());
    showRows(*grdAudit, listedRows());
    btnExport->setEnabled(!m_entries.isEmpty());
}

bool AuditTrailPage::exportTo(const QString &path)
{
    // exported is emitted only after the file was written.
    if (!writeCsvRows(path, kCsvHeader, listedRows(), csvTextField))
        return false;
    emit exported(path);
    return true;
}

QList<QStringList> AuditTrailPage::listedRows() const
{
    QList<QStringList> rows;
    for (const AuditEntry &entry : m_entries)
        rows << entryFields(entry);
    return rows;
}

QString AuditTrailPage::proposedPath() const
{
    // m_exportFolder is joined as it stands, so it must end with a separator; the name is "Audit_"
    // plus the two dates as yyyyMMdd joined by '-', e.g. "Audit_<from>-<to>.csv".
    return m_exportFolder + QStringLiteral("Audit_") + m_from.date().toString(QStringLiteral("yyyyMMdd"))
           + QLatin1Char('-') + m_to.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

void AuditTrailPage::btnExportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Audit Trail"), proposedPath(),
                                                      QStringLiteral("CSV files (*.csv)"));
    // A cancelled save dialog gives an empty path and no message.
    if (!path.isEmpty() && !exportTo(path))
        showMessage(this, QStringLiteral("The file cannot be written."));
}

} // namespace plova
