#pragma once

#include "central/PgConnection.h"
#include "settings/CentralSettings.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plova {

class CentralWait;

// "Central Database": this station's name and the PostgreSQL connection its
// readings are forwarded to. "Test connection" says plainly what fails; OK
// keeps the values in section "Central" of the settings file. No password
// here: libpq's own ways apply (~/.pgpass, a service file, PGPASSWORD).
// The test runs off the window's thread, bounded, and can be cancelled.
class CentralSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    CentralSettingsDialog(CentralSettings &settings, QString settingsFile, QWidget *parent = nullptr);

    // How long the test may wait on the server.
    static constexpr PgLimits kLimits{5, 15, 5000};

    // What the last test or refused OK said; empty when nothing.
    QString message() const;
    void setLimits(const PgLimits &limits) { m_limits = limits; }

public slots:
    void btnTestClick();
    void btnOKClick();
    // A test that runs is cancelled first.
    void reject() override;

private:
    std::optional<CentralSettings> readFields(QString &problem) const;
    void say(const QString &text, bool good);
    void setBusy(bool busy);

    CentralSettings &m_settings;
    QString m_settingsFile;
    QLineEdit *edStation = nullptr;
    QLineEdit *edHost = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *edDatabase = nullptr;
    QLineEdit *edUser = nullptr;
    QComboBox *cboSslMode = nullptr;
    QLabel *lblMessage = nullptr;
    QWidget *m_fields = nullptr;
    QPushButton *btnTest = nullptr;
    QWidget *m_buttons = nullptr;
    CentralWait *m_wait = nullptr;
    PgLimits m_limits = kLimits;
};

} // namespace plova
