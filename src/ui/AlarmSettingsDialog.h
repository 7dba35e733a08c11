#pragma once

#include "settings/AlarmSettings.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace plova {

// "Alarm Settings": the deadbands, the no reading and link loss times, the
// alarm command, how an alarmed chart window comes forward and whether an
// acknowledgement asks for a comment. OK keeps the
// values in section "Alarm" of the settings file; a value that is not a
// number or is out of its range is refused with a message in the dialog.
class AlarmSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    AlarmSettingsDialog(AlarmSettings &settings, QString settingsFile, QWidget *parent = nullptr);

    // The message of the last refused OK; empty when none.
    QString problem() const;

public slots:
    void btnOKClick();

private:
    // The fields as settings; a message instead when one cannot be read.
    std::optional<AlarmSettings> readFields(QString &problem) const;

    AlarmSettings &m_settings;
    QString m_settingsFile;
    QLineEdit *edTemperatureDeadband = nullptr;
    QLineEdit *edHumidityDeadband = nullptr;
    QLineEdit *edNoReading = nullptr;
    QLineEdit *edLinkLoss = nullptr;
    QLineEdit *edCommand = nullptr;
    QCheckBox *chkFrontEveryBlink = nullptr;
    QCheckBox *chkAskForComment = nullptr;
    QLabel *lblProblem = nullptr;
};

} // namespace plova
