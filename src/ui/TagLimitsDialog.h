#pragma once

#include "settings/TagLimits.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace plova {

// "Tag Limits": one tag's own temperature and humidity limits and its alarm
// delay, typed or filled from a preset. OK keeps them in the settings file
// (TagLimitStore), a value that cannot be used is refused with a message in
// the dialog, and "Use the main window's limits" removes them.
class TagLimitsDialog : public QDialog
{
    Q_OBJECT
public:
    TagLimitsDialog(QString settingsFile, QString tagUid, const QString &tagName, bool subZero,
                    QWidget *parent = nullptr);

    // What the dialog left in force once accepted: none when the tag uses the
    // main window's limits.
    const std::optional<TagLimits> &limits() const { return m_limits; }
    // The message of the last refused command; empty when none.
    QString problem() const;

public slots:
    void btnOKClick();
    void btnMainLimitsClick();

private:
    void showLimits(const std::optional<TagLimits> &limits);
    void fillTemperatures(double low, double high);
    void refuse(const QString &message);

    QString m_settingsFile;
    QString m_uid;
    bool m_subZero;
    std::optional<TagLimits> m_limits;
    QLineEdit *edTemperatureLow = nullptr;
    QLineEdit *edTemperatureHigh = nullptr;
    QLineEdit *edHumidityLow = nullptr;
    QLineEdit *edHumidityHigh = nullptr;
    QLineEdit *edDelay = nullptr;
    QLabel *lblProblem = nullptr;
};

} // namespace plova
