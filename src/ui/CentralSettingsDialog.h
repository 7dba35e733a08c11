#pragma once

#include "CentralSettings.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace plova {

// "Central Database": this station's name and the PostgreSQL connection its
// readings are forwarded to. "Test connection" says plainly what fails; OK
// keeps the values in section "Central" of the settings file. No password
// here: libpq's own ways apply (~/.pgpass, a service file, PGPASSWORD).
class CentralSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    CentralSettingsDialog(CentralSettings &settings, QString settingsFile, QWidget *parent = nullptr);

    // What the last test or refused OK said; empty when nothing.
    QString message() const;

public slots:
    void btnTestClick();
    void btnOKClick();

private:
    std::optional<CentralSettings> readFields(QString &problem) const;
    void say(const QString &text, bool good);

    CentralSettings &m_settings;
    QString m_settingsFile;
    QLineEdit *edStation = nullptr;
    QLineEdit *edHost = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *edDatabase = nullptr;
    QLineEdit *edUser = nullptr;
    QComboBox *cboSslMode = nullptr;
    QLabel *lblMessage = nullptr;
};

} // namespace plova
