/*
 * Edits, tests and saves the central database connection settings. readFields turns the fields
 * into a CentralSettings and checks it with centralSettingsProblem, and both the test and OK start
 * from it. The test runs through CentralWait, whose busyChanged signal drives setBusy to freeze
 * the fields and buttons while the connection is tried. OK writes the settings file first and
 * copies into the caller's settings only when that succeeded, so the caller's values never differ
 * from the file after an accepted dialog.
 */
#include "ui/CentralSettingsDialog.h"

#include "central/PgConnection.h"
#include "settings/IniFile.h"
#include "ui/CentralWait.h"
#include "ui/SettingsForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plova {

CentralSettingsDialog::CentralSettingsDialog(CentralSettings &settings, QString settingsFile, QWidget *parent)
    : QDialog(parent),
      m_settings(settings),
      m_settingsFile(std::move(settingsFile))
{
    setObjectName(QStringLiteral("frmCentralSettings"));
    setWindowTitle(QStringLiteral("Central Database"));

    m_fields = new QWidget(this);
    auto *form = new QFormLayout(m_fields);
    form->setContentsMargins(0, 0, 0, 0);
    // The fields start from the settings passed in, the port shown as a number.
    edStation = addFormField(this, form, "edStation", QStringLiteral("Station name"), settings.station);
    edHost = addFormField(this, form, "edHost", QStringLiteral("Host (empty: off)"), settings.host);
    edPort = addFormField(this, form, "edPort", QStringLiteral("Port"), QString::number(settings.port));
    edDatabase = addFormField(this, form, "edDatabase", QStringLiteral("Database"), settings.database);
    edUser = addFormField(this, form, "edUser", QStringLiteral("User"), settings.user);
    cboSslMode = new QComboBox(m_fields);
    cboSslMode->setObjectName(QStringLiteral("cboSslMode"));
    cboSslMode->addItems(centralSslModes());
    // A mode that is not among the listed items leaves the first item selected.
    cboSslMode->setCurrentText(settings.sslMode);
    form->addRow(QStringLiteral("TLS mode"), cboSslMode);
    auto *password = new QLabel(QStringLiteral("The password is never kept here: put it in ~/.pgpass."), m_fields);
    password->setWordWrap(true);
    form->addRow(password);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Plain text, so a server's error message is shown literally.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->hide();

    QDialogButtonBox *buttons = okCancelButtons(this);
    m_buttons = buttons;
    btnTest = buttons->addButton(QStringLiteral("Test connection"), QDialogButtonBox::ActionRole);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    connect(btnTest, &QPushButton::clicked, this, &CentralSettingsDialog::btnTestClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &CentralSettingsDialog::btnOKClick);
    m_wait = new CentralWait(QStringLiteral("Testing the connection..."), this);
    connect(m_wait, &CentralWait::busyChanged, this, &CentralSettingsDialog::setBusy);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addWidget(lblMessage);
    layout->addWidget(m_wait);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

// Empty while the label is hidden, which is how a test that is starting clears the last message.
QString CentralSettingsDialog::message() const { return lblMessage->isHidden() ? QString() : lblMessage->text(); }

void CentralSettingsDialog::say(const QString &text, bool good)
{
    lblMessage->setStyleSheet(good ? QStringLiteral("color: #006000") : QStringLiteral("color: #b00000"));
    lblMessage->setText(text);
    lblMessage->show();
}

std::optional<CentralSettings> CentralSettingsDialog::readFields(QString &problem) const
{
    CentralSettings read;
    read.station = edStation->text().trimmed();
    read.host = edHost->text().trimmed();
    bool ok = false;
    read.port = edPort->text().trimmed().toInt(&ok);
    // An unreadable port is passed on as 0 for centralSettingsProblem to judge.
    if (!ok)
        read.port = 0;
    read.database = edDatabase->text().trimmed();
    read.user = edUser->text().trimmed();
    read.sslMode = cboSslMode->currentText();
    problem = centralSettingsProblem(read);
    if (!problem.isEmpty())
        return std::nullopt;
    return read;
}

void CentralSettingsDialog::btnTestClick()
{
    QString problem;
    const std::optional<CentralSettings> read = readFields(problem);
    if (read) {
        lblMessage->hide();
        PgInterrupt interrupt;
        // run() returns only after the connection attempt has ended, so the lambdas may capture
        // problem, read and interrupt by reference; Cancel raises the interrupt to cut the attempt
        // short.
        m_wait->run([&] { problem = centralConnectionProblem(*read, m_limits, &interrupt); },
                    [&] { interrupt.raise(); });
    }
    // A field problem skips the test and is shown as it stands; an empty problem means both the
    // fields and the connection passed.
    if (problem.isEmpty())
        say(QStringLiteral("Connected: the central database is ready for this station."), true);
    else
        say(problem, false);
}

void CentralSettingsDialog::setBusy(bool busy)
{
    m_fields->setEnabled(!busy);
    m_buttons->setEnabled(!busy);
    // The busy cursor marks the time the inputs are frozen.
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CentralSettingsDialog::reject()
{
    // Escape or Close during a test raises the interrupt before the dialog closes.
    if (m_wait->isBusy())
        m_wait->btnCancelWaitClick();
    QDialog::reject();
}

void CentralSettingsDialog::btnOKClick()
{
    QString problem;
    const std::optional<CentralSettings> read = readFields(problem);
    // The file is written only when the fields read well; a failed write replaces the empty
    // problem with its own message.
    if (read && !saveCentralSettings(IniFile(m_settingsFile), *read))
        problem = QStringLiteral("The settings file cannot be written.");
    if (!problem.isEmpty()) {
        say(problem, false);
        return;
    }
    // read holds a value here, because an empty problem means readFields succeeded.
    m_settings = *read;
    accept();
}

} // namespace plova
