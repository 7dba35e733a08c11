/*
 * Builds the record strip from three visible controls: a right-aligned label, a yellow-on-black
 * value panel and a horizontal scroll bar. Together they edit the settings' maximum record count.
 * Every valueChanged from the bar writes the value into the settings and into the panel text.
 * showSettings pushes the stored count back into the bar. resizeEvent lines the three controls up
 * from a fixed offset off the right edge, each centred in the fixed height. A file edit and two
 * buttons are created hidden and keep only their object names.
 */
#include "ui/RecordBar.h"

#include "settings/MonitorSettings.h"
#include "ui/LabelledInput.h"
#include "ui/ValuePanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace plova {

namespace {

// The label starts this far from the right edge.
constexpr int kControlsOffset = 410;

// The button is never shown. setAutoDefault(false) keeps it from becoming a dialog's default
// button on Enter.
void addHiddenButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->hide();
}

} // namespace

RecordBar::RecordBar(MonitorSettings &settings, const QString &csvFile, QWidget *parent)
    : QWidget(parent),
      m_settings(settings)
{
    setObjectName(QStringLiteral("pnlFun1"));
    setFixedHeight(kHeight);

    m_label = new QLabel(QStringLiteral("Max Record :"), this);
    m_label->setObjectName(QStringLiteral("lblRecord"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label->resize(100, 25);

    m_panel = makeValuePanel(QStringLiteral("pnlRecord"), Qt::yellow, ValuePanelLook{}, this);
    m_panel->setAutoFillBackground(true);
    QPalette recordPalette = m_panel->palette();
    recordPalette.setColor(QPalette::Window, Qt::black);
    m_panel->setPalette(recordPalette);
    m_panel->resize(60, 27);

    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setObjectName(QStringLiteral("sbRecord"));
    // QScrollBar clamps values to this range, so a stored count outside it is pulled to the
    // nearest limit when shown.
    m_bar->setRange(MonitorSettings::kMinRecords, MonitorSettings::kMaxRecords);
    m_bar->setPageStep(10);
    m_bar->setSingleStep(1);
    setFromKeyboard(m_bar);
    nameByLabel(m_label, m_bar);
    m_bar->resize(230, 20);
    connect(m_bar, &QScrollBar::valueChanged, this, &RecordBar::recordCountChanged);

    auto *fileBox = new QLineEdit(csvFile, this);
    fileBox->setObjectName(QStringLiteral("edFile"));
    fileBox->hide();
    addHiddenButton("btnFile", "File", this);
    addHiddenButton("btnTagLog", "Tag Log", this);
}

void RecordBar::showSettings()
{
    // setValue clamps the value and emits valueChanged only when the value differs, so the panel
    // and settings are updated directly here too. A clamped count is written back into the
    // settings this way.
    m_bar->setValue(m_settings.maxRecordCount);
    recordCountChanged();
}

void RecordBar::recordCountChanged()
{
    m_panel->setText(QString::number(m_bar->value()));
    m_settings.maxRecordCount = m_bar->value();
}

void RecordBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a width of 800, the label goes to x 390, and its top is (33 - 25) / 2 = 4. The panel's
    // top is (33 - 27) / 2 = 3, and the bar's is (33 - 20) / 2 = 6.
    const int top = (kHeight - m_label->height()) / 2;
    m_label->move(width() - kControlsOffset, top);
    // QRect::right() is left + width - 1, so right() + 1 butts each control against the one
    // before. The label spans 390 to 489, so the panel starts at 490.
    m_panel->move(m_label->geometry().right() + 1, (kHeight - m_panel->height()) / 2);
    m_bar->move(m_panel->geometry().right() + 1, (kHeight - m_bar->height()) / 2);
}

} // namespace plova
