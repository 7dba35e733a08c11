#include "ui/AuditTrailPage.h"

#include "datalog/AlarmEvent.h"
#include "export/RangeCsvExport.h"
#include "platform/VisibleText.h"
#include "ui/ColumnFit.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plova {

namespace {

QStringList entryFields(const AuditEntry &e)
{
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
    const QStringList headers = QString::fromLatin1(kCsvHeader).split(QLatin1Char(','));
    grdAudit = new QTableWidget(0, int(headers.size()));
    grdAudit->setObjectName(QStringLiteral("grdAudit"));
    grdAudit->setHorizontalHeaderLabels(headers);
    grdAudit->verticalHeader()->hide();
    grdAudit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAudit->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAudit->setWordWrap(false);
    (new ColumnFit(grdAudit, std::vector<int>{}))->keepAllInView();

    auto *bar = new QHBoxLayout;
    bar->addWidget(chkTagOnly);
    bar->addWidget(lblLocalOnly);
    bar->addStretch(1);
    bar->addWidget(btnExport);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grdAudit, 1);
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
    m_entries.clear();
    // Only the tag's rows asked for without a tag: nothing to list.
    const bool tagOnly = chkTagOnly->isChecked();
    if (m_from.isValid() && m_to.isValid() && (!tagOnly || !m_uid.isEmpty()))
        m_entries = queryAuditTrail(m_path, m_from, m_to, tagOnly ? m_uid : QString());
    grdAudit->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        // Names as typed may hold control characters; the export keeps them.
        const QStringList fields = entryFields(m_entries[row]);
        for (int column = 0; column < fields.size(); ++column) {
            auto *item = new QTableWidgetItem(visibleText(fields[column]));
            item->setToolTip(item->text());
            grdAudit->setItem(row, column, item);
        }
    }
    btnExport->setEnabled(!m_entries.isEmpty());
}

bool AuditTrailPage::exportTo(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = QByteArray(kCsvHeader) + "\r\n";
    for (const AuditEntry &entry : m_entries) {
        QStringList fields = entryFields(entry);
        for (QString &field : fields)
            field = csvTextField(field);
        text += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    file.write(text);
    if (!file.commit())
        return false;
    emit exported(path);
    return true;
}

QString AuditTrailPage::proposedPath() const
{
    return m_exportFolder + QStringLiteral("Audit_") + m_from.date().toString(QStringLiteral("yyyyMMdd"))
           + QLatin1Char('-') + m_to.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

void AuditTrailPage::btnExportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Audit Trail"), proposedPath(),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty() && !exportTo(path))
        showMessage(this, QStringLiteral("The file cannot be written."));
}

} // namespace plova
