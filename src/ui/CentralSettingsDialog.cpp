#include "CentralSettingsDialog.h"

#include "IniFile.h"
#include "PgConnection.h"
#include "SettingsForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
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

    auto *form = new QFormLayout;
    edStation = addFormField(this, form, "edStation", QStringLiteral("Station name"), settings.station);
    edHost = addFormField(this, form, "edHost", QStringLiteral("Host (empty: off)"), settings.host);
    edPort = addFormField(this, form, "edPort", QStringLiteral("Port"), QString::number(settings.port));
    edDatabase = addFormField(this, form, "edDatabase", QStringLiteral("Database"), settings.database);
    edUser = addFormField(this, form, "edUser", QStringLiteral("User"), settings.user);
    cboSslMode = new QComboBox(this);
    cboSslMode->setObjectName(QStringLiteral("cboSslMode"));
    cboSslMode->addItems(centralSslModes());
    cboSslMode->setCurrentText(settings.sslMode);
    form->addRow(QStringLiteral("TLS mode"), cboSslMode);
    auto *password = new QLabel(QStringLiteral("The password is never kept here: put it in ~/.pgpass."), this);
    password->setWordWrap(true);
    form->addRow(password);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->hide();

    QDialogButtonBox *buttons = okCancelButtons(this);
    QPushButton *test = buttons->addButton(QStringLiteral("Test connection"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("btnTest"));
    connect(test, &QPushButton::clicked, this, &CentralSettingsDialog::btnTestClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &CentralSettingsDialog::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMessage);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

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
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        problem = centralConnectionProblem(*read);
        QGuiApplication::restoreOverrideCursor();
    }
    if (problem.isEmpty())
        say(QStringLiteral("Connected: the central database is ready for this station."), true);
    else
        say(problem, false);
}

void CentralSettingsDialog::btnOKClick()
{
    QString problem;
    const std::optional<CentralSettings> read = readFields(problem);
    if (read && !saveCentralSettings(IniFile(m_settingsFile), *read))
        problem = QStringLiteral("The settings file cannot be written.");
    if (!problem.isEmpty()) {
        say(problem, false);
        return;
    }
    m_settings = *read;
    accept();
}

} // namespace plova
