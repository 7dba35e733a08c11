#include "ui/AlarmLogPage.h"

#include "platform/VisibleText.h"
#include "ui/ColumnFit.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plova {

namespace {

// The station comes after the columns of kCsvHeader.
constexpr int kStationColumn = 12;

QString optionalNumber(const std::optional<double> &value) { return value ? QString::number(*value) : QString(); }

QStringList eventFields(const AlarmEvent &e)
{
    return {QString::number(e.number),
            isoTimeWithOffset(e.time),
            e.uid,
            e.name,
            alarmKindText(e.kind),
            alarmQuantityText(e.quantity),
            alarmBoundText(e.bound),
            optionalNumber(e.value),
            optionalNumber(e.limit),
            e.operatorName,
            e.detail,
            e.comment};
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(QStringList fields)
{
    for (QString &field : fields)
        field = csvField(field);
    return fields.join(QLatin1Char(','));
}

} // namespace

AlarmLogPage::AlarmLogPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsAlarms"));
    chkAllTags = new QCheckBox(QStringLiteral("All tags"));
    chkAllTags->setObjectName(QStringLiteral("chkAllTags"));
    btnExport = new QPushButton(QStringLiteral("Export CSV"));
    btnExport->setObjectName(QStringLiteral("btnExportAlarms"));
    const QStringList headers = QString::fromLatin1(kCsvHeader).split(QLatin1Char(','))
                                << QString::fromLatin1(kStationHeader);
    grdAlarms = new QTableWidget(0, int(headers.size()));
    grdAlarms->setObjectName(QStringLiteral("grdAlarms"));
    grdAlarms->setHorizontalHeaderLabels(headers);
    grdAlarms->verticalHeader()->hide();
    grdAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAlarms->setWordWrap(false);
    grdAlarms->setColumnHidden(kStationColumn, true);
    // Shown beside the time rather than off to the right; the CSV keeps it last.
    grdAlarms->horizontalHeader()->moveSection(kStationColumn, 2);
    // Every column in sight, the operator's too; cut texts show in full in
    // their tool tips.
    (new ColumnFit(grdAlarms, std::vector<int>{}))->keepAllInView();

    auto *bar = new QHBoxLayout;
    bar->addWidget(chkAllTags);
    bar->addStretch(1);
    bar->addWidget(btnExport);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grdAlarms, 1);
    connect(chkAllTags, &QCheckBox::toggled, this, &AlarmLogPage::refresh);
    connect(btnExport, &QPushButton::clicked, this, &AlarmLogPage::btnExportClick);
}

void AlarmLogPage::setSource(ViewerSource *source, bool withStation)
{
    m_source = source;
    m_withStation = withStation;
    grdAlarms->setColumnHidden(kStationColumn, !withStation);
}

void AlarmLogPage::setRange(const QString &uid, const QString &station, const QDateTime &from, const QDateTime &to)
{
    m_uid = uid;
    m_station = station;
    m_from = from;
    m_to = to;
}

QStringList AlarmLogPage::fieldsOf(const AlarmEvent &event) const
{
    QStringList fields = eventFields(event);
    if (m_withStation)
        fields << event.station;
    return fields;
}

void AlarmLogPage::setAllTags(bool all) { chkAllTags->setChecked(all); }

bool AlarmLogPage::allTags() const { return chkAllTags->isChecked(); }

void AlarmLogPage::refresh()
{
    m_events.clear();
    // Without a tag and without "All tags" there is nothing to list.
    if (m_source && m_from.isValid() && m_to.isValid() && (allTags() || !m_uid.isEmpty()))
        m_events = allTags() ? m_source->alarmEvents({QString(), m_from, m_to})
                             : m_source->alarmEvents({m_uid, m_from, m_to, m_station});
    grdAlarms->setRowCount(int(m_events.size()));
    for (int row = 0; row < m_events.size(); ++row) {
        // Another program may have journalled names with control characters;
        // the export keeps them as stored.
        const QStringList fields = fieldsOf(m_events[row]);
        for (int column = 0; column < fields.size(); ++column) {
            auto *item = new QTableWidgetItem(visibleText(fields[column]));
            item->setToolTip(item->text());
            grdAlarms->setItem(row, column, item);
        }
    }
    btnExport->setEnabled(!m_events.isEmpty());
}

bool AlarmLogPage::exportTo(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text =
        QByteArray(kCsvHeader) + (m_withStation ? QByteArray(",") + kStationHeader : QByteArray()) + "\r\n";
    for (const AlarmEvent &event : m_events)
        text += csvLine(fieldsOf(event)).toUtf8() + "\r\n";
    file.write(text);
    if (!file.commit())
        return false;
    emit exported(path);
    return true;
}

QString AlarmLogPage::proposedPath() const
{
    QString name = allTags() || m_uid.isEmpty() ? QStringLiteral("all tags") : m_uid;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_exportFolder + QStringLiteral("Alarms_") + name + QLatin1Char('_')
           + m_from.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
           + m_to.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

void AlarmLogPage::btnExportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Alarms"), proposedPath(),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty() && !exportTo(path))
        showMessage(this, QStringLiteral("The file cannot be written."));
}

} // namespace plova
