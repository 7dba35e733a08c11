#pragma once

#include "mail/MailSettings.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace plova {

// "Mail": the server, TLS, sender, recipients, escalation, reminders and the
// daily all-clear of alarm e-mail. OK keeps them in section "Mail" of the
// settings file; a value that cannot be used is refused with a message in
// the dialog. "Send test message" sends one with the values as they stand,
// on a thread of its own so the window goes on, and says plainly what
// failed: the host unreachable, TLS, the login or a recipient refused.
class MailSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    MailSettingsDialog(MailSettings settings, QString settingsFile, QString station, QWidget *parent = nullptr);
    ~MailSettingsDialog() override;

    // The settings as OK kept them.
    const MailSettings &settings() const { return m_settings; }
    // The message of the last refused OK; empty when none.
    QString problem() const;
    // What the last test message came to; empty before one.
    QString testResult() const;

public slots:
    void btnOKClick();
    void btnTestClick();

signals:
    void testFinished();

private:
    // The fields as settings; a message instead when one cannot be used.
    std::optional<MailSettings> readFields(QString &problem) const;
    void showProblem(const QString &problem);
    void testEnded(const QString &result);

    MailSettings m_settings;
    QString m_settingsFile;
    QString m_station;
    QLineEdit *edServer = nullptr;
    QComboBox *cbTls = nullptr;
    QLineEdit *edCaFile = nullptr;
    QLineEdit *edFrom = nullptr;
    QLineEdit *edTo = nullptr;
    QLineEdit *edEscalateAfter = nullptr;
    QLineEdit *edEscalateTo = nullptr;
    QLineEdit *edRepeat = nullptr;
    QLineEdit *edAllClearAt = nullptr;
    QPushButton *btnTest = nullptr;
    QLabel *lblTest = nullptr;
    QLabel *lblProblem = nullptr;
    QThread *m_test = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelTest = std::make_shared<std::atomic_bool>(false);
};

// The test message's subject and body, for the station.
QString mailTestSubject(const QString &station);

} // namespace plova
