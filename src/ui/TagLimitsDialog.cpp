/*
 * A dialog that loads one tag's own limits from the settings file, lets the operator type them or
 * fill the temperatures from a preset, and on OK parses, checks and stores them. btnOKClick reads
 * all five fields through readTagLimits. A parse problem, a delay with no limit, or a failed write
 * shows a message in lblProblem and keeps the dialog open. Fields with no limit at all fall
 * through to btnMainLimitsClick, which clears the stored entry. m_limits holds what was stored at
 * accept, or none, and limits() hands it to the caller.
 */
#include "ui/TagLimitsDialog.h"

#include "platform/VisibleText.h"
#include "settings/IniFile.h"
#include "settings/TagLimitStore.h"
#include "ui/SettingsForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plova {

namespace {

// The rooms operators set most, as temperature limits in °C.
struct Preset
{
    const char *objectName, *caption;
    double low, high;
};

// A preset fills only the two temperature fields; humidity and the delay stay as typed.
constexpr Preset kPresets[] = {
    {"btnPresetRefrigerator", "Refrigerator 2 to 8 °C", 2, 8},
    {"btnPresetFreezer", "Freezer -25 to -15 °C", -25, -15},
    {"btnPresetRoom", "Room 15 to 25 °C", 15, 25},
};

// An unset limit shows as an empty field, so its "not set" placeholder appears.
QString fieldText(const std::optional<double> &value) { return value ? limitText(*value) : QString(); }

} // namespace

TagLimitsDialog::TagLimitsDialog(QString settingsFile, QString tagUid, const QString &tagName, bool subZero,
                                 QWidget *parent)
    : QDialog(parent),
      m_settingsFile(std::move(settingsFile)),
      m_uid(std::move(tagUid)),
      m_subZero(subZero),
      m_limits(TagLimitStore(IniFile(m_settingsFile)).get(m_uid))
{
    setObjectName(QStringLiteral("frmTagLimits"));
    setWindowTitle(QStringLiteral("Tag Limits"));

    auto *tag = new QLabel(QStringLiteral("%1 (%2)").arg(visibleText(tagName), m_uid), this);
    tag->setObjectName(QStringLiteral("lblTag"));

    auto *form = new QFormLayout;
    edTemperatureLow = addFormField(this, form, "edTemperatureLow", QStringLiteral("Temperature low (°C)"), {});
    edTemperatureHigh = addFormField(this, form, "edTemperatureHigh", QStringLiteral("Temperature high (°C)"), {});
    edHumidityLow = addFormField(this, form, "edHumidityLow", QStringLiteral("Humidity low (%RH)"), {});
    edHumidityHigh = addFormField(this, form, "edHumidityHigh", QStringLiteral("Humidity high (%RH)"), {});
    edDelay = addFormField(this, form, "edDelay", QStringLiteral("Alarm delay (min)"), {});
    for (QLineEdit *limit : {edTemperatureLow, edTemperatureHigh, edHumidityLow, edHumidityHigh})
        limit->setPlaceholderText(QStringLiteral("not set"));
    // The delay field is always filled with a number, so this placeholder shows only once the
    // operator empties the field.
    edDelay->setPlaceholderText(QStringLiteral("0: at once"));
    showLimits(m_limits);

    auto *presets = new QHBoxLayout;
    for (const Preset &preset : kPresets) {
        auto *button = new QPushButton(QString::fromUtf8(preset.caption), this);
        button->setObjectName(QString::fromLatin1(preset.objectName));
        // Not auto-default, so pressing Enter in a field does not press a preset button.
        button->setAutoDefault(false);
        // preset refers to an element of the static kPresets array, so capturing it by reference
        // stays valid after the loop ends.
        connect(button, &QPushButton::clicked, this, [this, &preset] { fillTemperatures(preset.low, preset.high); });
        presets->addWidget(button);
    }

    auto *hint = new QLabel(QStringLiteral("A limit not set raises no alarm for this tag. Without any limit of its "
                                           "own, the tag uses the main window's limits."),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    lblProblem = problemLabel(this);

    QDialogButtonBox *buttons = okCancelButtons(this);
    QPushButton *mainLimits =
        buttons->addButton(QStringLiteral("Use the main window's limits"), QDialogButtonBox::ResetRole);
    mainLimits->setObjectName(QStringLiteral("btnMainLimits"));
    connect(mainLimits, &QPushButton::clicked, this, &TagLimitsDialog::btnMainLimitsClick);
    // OK goes through btnOKClick, which checks and stores the values before it accepts.
    connect(buttons, &QDialogButtonBox::accepted, this, &TagLimitsDialog::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tag);
    layout->addLayout(form);
    layout->addLayout(presets);
    layout->addWidget(hint);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
}

// A hidden label means no command has been refused yet; once shown, the label keeps the latest
// message until a new one replaces it.
QString TagLimitsDialog::problem() const { return lblProblem->isHidden() ? QString() : lblProblem->text(); }

void TagLimitsDialog::showLimits(const std::optional<TagLimits> &limits)
{
    // With nothing stored, a default TagLimits fills the form: empty limit fields and that type's
    // default delay.
    const TagLimits shown = limits.value_or(TagLimits());
    edTemperatureLow->setText(fieldText(shown.temperatureLow));
    edTemperatureHigh->setText(fieldText(shown.temperatureHigh));
    edHumidityLow->setText(fieldText(shown.humidityLow));
    edHumidityHigh->setText(fieldText(shown.humidityHigh));
    edDelay->setText(QString::number(shown.delayMinutes));
}

void TagLimitsDialog::fillTemperatures(double low, double high)
{
    edTemperatureLow->setText(limitText(low));
    edTemperatureHigh->setText(limitText(high));
}

void TagLimitsDialog::refuse(const QString &message)
{
    // The dialog stays open, and each new refusal overwrites the previous message.
    lblProblem->setText(message);
    lblProblem->show();
}

void TagLimitsDialog::btnOKClick()
{
    const TagLimitTexts texts{edTemperatureLow->text(), edTemperatureHigh->text(), edHumidityLow->text(),
                              edHumidityHigh->text(), edDelay->text()};
    QString problem;
    // readTagLimits applies the sub-zero option, and it fills problem whenever it returns none.
    const std::optional<TagLimits> read = readTagLimits(texts, m_subZero, &problem);
    if (!read) {
        refuse(problem);
    } else if (!read->hasAnyLimit()) {
        // Emptied fields are the same choice as the main window's limits,
        // unless a delay says the operator meant something to delay.
        if (read->delayMinutes != 0)
            refuse(QStringLiteral("An alarm delay needs a limit: set one, or use the main window's limits."));
        else
            btnMainLimitsClick();
    } else if (!TagLimitStore(IniFile(m_settingsFile)).set(m_uid, *read)) {
        // m_limits keeps its earlier value, so limits() never reports limits that were not stored.
        refuse(QStringLiteral("The settings file cannot be written."));
    } else {
        // Set only after a successful write, so editTagLimits compares its before value with what
        // is actually stored.
        m_limits = read;
        accept();
    }
}

void TagLimitsDialog::btnMainLimitsClick()
{
    // If the clear fails, m_limits stays as it was and the dialog stays open.
    if (!TagLimitStore(IniFile(m_settingsFile)).clear(m_uid)) {
        refuse(QStringLiteral("The settings file cannot be written."));
        return;
    }
    // None tells the caller the tag now uses the main window's limits; editTagLimits counts this
    // as a change only if own limits existed before.
    m_limits.reset();
    accept();
}

} // namespace plova
