/*
 * Lists alarm events for one tag or for all tags over the viewer's range and exports them as CSV.
 * setSource and setRange store the source and the filter. refresh() asks the source for events and
 * fills the grid, and listedRows turns the same m_events into rows for both the grid and the CSV,
 * so the file holds exactly what is listed. The station column exists in the grid at all times and
 * is shown, and written, only when the source holds several stations.
 */
#include "ui/AlarmLogPage.h"

#include "ui/ListedRows.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plova {

namespace {

// The station comes after the columns of kCsvHeader.
constexpr int kStationColumn = 12;

// A missing value or limit becomes an empty field rather than a number.
QString optionalNumber(const std::optional<double> &value) { return value ? QString::number(*value) : QString(); }

QStringList eventFields(const AlarmEvent &e)
{
    // The order here must match kCsvHeader, since both the grid and the CSV use these fields in
    // this order.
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

// Commas, quotes and line ends quoted; nothing else changed, so the file
// reads back as the journal holds it.
QString csvField(const QString &text)
{
    // For example, `a,b` becomes `"a,b"`, and `say "hi"` becomes `"say ""hi"""`; a field without
    // these characters is written unchanged.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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
    // The grid always has the station column; it stays hidden until setSource asks for stations.
    grdAlarms = listGrid(QStringLiteral("grdAlarms"), QString::fromLatin1(kCsvHeader).split(QLatin1Char(','))
                                                          << QString::fromLatin1(kStationHeader));
    grdAlarms->setColumnHidden(kStationColumn, true);
    // Shown beside the time rather than off to the right; the CSV keeps it last.
    grdAlarms->horizontalHeader()->moveSection(kStationColumn, 2);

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
    // Rows must be rebuilt with refresh() afterwards to gain or lose the station field.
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
    // Rows hold 12 fields, or 13 with the station. This matches the header that exportTo writes.
    if (m_withStation)
        fields << event.station;
    return fields;
}

QList<QStringList> AlarmLogPage::listedRows() const
{
    QList<QStringList> rows;
    for (const AlarmEvent &event : m_events)
        rows << fieldsOf(event);
    return rows;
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
    showRows(*grdAlarms, listedRows());
    // Export is offered only when something is listed.
    btnExport->setEnabled(!m_events.isEmpty());
}

bool AlarmLogPage::exportTo(const QString &path)
{
    const QByteArray header =
        QByteArray(kCsvHeader) + (m_withStation ? QByteArray(",") + kStationHeader : QByteArray());
    // The rows are rebuilt from m_events, with csvField passed for the fields. exported() is
    // emitted only after a successful write.
    if (!writeCsvRows(path, header, listedRows(), csvField))
        return false;
    emit exported(path);
    return true;
}

QString AlarmLogPage::proposedPath() const
{
    // A UID that contains '/' would add a folder to the path, so '/' becomes '_'. The folder is
    // joined as given, with no separator added.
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
    // An empty path means the save dialog was cancelled, so no message is shown.
    if (!path.isEmpty() && !exportTo(path))
        showMessage(this, QStringLiteral("The file cannot be written."));
}

} // namespace plova
