/*
 * Edits the alarm settings of the caller's AlarmSettings, which the dialog holds by reference. The
 * fields start from that object. On OK, readFields parses and checks every field, the result is
 * saved to the settings file, and only then is the caller's object replaced and the dialog
 * accepted. On any problem, the message is shown under the form and the dialog stays open, because
 * OK is connected to btnOKClick rather than to accept.
 */
#include "ui/AlarmSettingsDialog.h"

#include "settings/IniFile.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>

namespace plova {

namespace {

// Numbers with a point, as the settings file keeps them.
std::optional<double> numberIn(const QLineEdit *edit)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> wholeIn(const QLineEdit *edit)
{
    bool ok = false;
    // "1.5" and an empty field both fail toInt.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

AlarmSettingsDialog::AlarmSettingsDialog(AlarmSettings &settings, QString settingsFile, QWidget *parent)
    : QDialog(parent),
      m_settings(settings),
      m_settingsFile(std::move(settingsFile))
{
    setObjectName(QStringLiteral("frmAlarmSettings"));
    setWindowTitle(QStringLiteral("Alarm Settings"));

    auto *form = new QFormLayout;
    edTemperatureDeadband =
        addFormField(this, form, "edTemperatureDeadband", QStringLiteral("Temperature deadband (°C)"),
                     QString::number(settings.temperatureDeadband));
    edHumidityDeadband = addFormField(this, form, "edHumidityDeadband", QStringLiteral("Humidity deadband (%RH)"),
                                      QString::number(settings.humidityDeadband));
    edNoReading = addFormField(this, form, "edNoReading", QStringLiteral("No reading after (s)"),
                               QString::number(settings.silenceSeconds));
    edLinkLoss = addFormField(this, form, "edLinkLoss", QStringLiteral("Link lost after (s)"),
                              QString::number(settings.linkLossSeconds));
    edCommand = addFormField(this, form, "edCommand", QStringLiteral("Alarm command"), settings.command);
    edCommand->setPlaceholderText(QStringLiteral("program and arguments, \"quoted\" when they hold blanks; no shell"));
    chkFrontEveryBlink = new QCheckBox(QStringLiteral("Bring an alarmed chart window to the front at every blink"));
    chkFrontEveryBlink->setObjectName(QStringLiteral("chkFrontEveryBlink"));
    chkFrontEveryBlink->setChecked(settings.frontOnEveryBlink);
    form->addRow(chkFrontEveryBlink);
    chkAskForComment = new QCheckBox(QStringLiteral("Ask for a comment when acknowledging"));
    chkAskForComment->setObjectName(QStringLiteral("chkAskForComment"));
    chkAskForComment->setChecked(settings.askForComment);
    form->addRow(chkAskForComment);

    lblProblem = problemLabel(this);

    QDialogButtonBox *buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlarmSettingsDialog::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
}

// The label is hidden until the first problem, so problem() is empty until then.
QString AlarmSettingsDialog::problem() const { return lblProblem->isHidden() ? QString() : lblProblem->text(); }

std::optional<AlarmSettings> AlarmSettingsDialog::readFields(QString &problem) const
{
    const std::optional<double> temperatureBand = numberIn(edTemperatureDeadband);
    const std::optional<double> humidityBand = numberIn(edHumidityDeadband);
    const std::optional<int> silence = wholeIn(edNoReading);
    const std::optional<int> linkLoss = wholeIn(edLinkLoss);
    // The deadbands are checked before the times, so a bad deadband is reported first.
    if (!temperatureBand || !humidityBand) {
        problem = QStringLiteral("A deadband must be a number such as 0.5.");
        return std::nullopt;
    }
    if (!silence || !linkLoss) {
        problem = QStringLiteral("A time must be a whole number of seconds.");
        return std::nullopt;
    }
    // The copy starts from m_settings, so any fields this dialog does not show keep their values.
    AlarmSettings read = m_settings;
    read.temperatureDeadband = *temperatureBand;
    read.humidityDeadband = *humidityBand;
    read.silenceSeconds = *silence;
    read.linkLossSeconds = *linkLoss;
    read.command = edCommand->text().trimmed();
    read.frontOnEveryBlink = chkFrontEveryBlink->isChecked();
    read.askForComment = chkAskForComment->isChecked();
    // alarmSettingsProblem gives the first message. The command check runs only when there is none
    // and a command is given.
    problem = alarmSettingsProblem(read);
    // splitCommand honours quotes: `"my prog" -x` names "my prog", while a command whose first
    // word is empty, such as `""`, names no program.
    if (problem.isEmpty() && !read.command.isEmpty()
        && QProcess::splitCommand(read.command).value(0).trimmed().isEmpty())
        problem = QStringLiteral("The alarm command names no program.");
    if (!problem.isEmpty())
        return std::nullopt;
    return read;
}

void AlarmSettingsDialog::btnOKClick()
{
    QString problem;
    const std::optional<AlarmSettings> read = readFields(problem);
    // The file is written only when every field was read. A failed write replaces the empty
    // problem with its own message.
    if (read && !saveAlarmSettings(IniFile(m_settingsFile), *read))
        problem = QStringLiteral("The settings file cannot be written.");
    if (!problem.isEmpty()) {
        lblProblem->setText(problem);
        lblProblem->show();
        return;
    }
    // m_settings changes only after a successful save, so the caller's settings never differ from
    // the file because of a failed write.
    m_settings = *read;
    accept();
}

} // namespace plova
