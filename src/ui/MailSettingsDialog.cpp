/*
 * Edits a copy of the mail settings in a form and checks the fields in readFields, which both OK
 * and the test button use. OK writes the checked settings to the settings file, and only after
 * that keeps them and closes. A refusal shows in the problem label and the dialog stays open. The
 * test sends from a QThread, which posts its result back to the dialog's thread through a queued
 * call to testEnded; testEnded joins and deletes the thread and enables the button again. A shared
 * atomic flag lets the destructor cut a transfer short before it waits for the thread.
 */
#include "ui/MailSettingsDialog.h"

#include "mail/MailText.h"
#include "mail/SmtpSender.h"
#include "settings/IniFile.h"
#include "ui/SettingsForm.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace plova {

namespace {

// One format serves for showing and for reading, so a saved time such as 07:30 comes back exactly
// as typed.
const QString kTimeFormat = QStringLiteral("HH:mm");

// An empty field means 0; otherwise the text must be a whole number from 0 to kMaxMinutes. " 15 "
// gives 15, while "-1", "1.5" or "abc" give nothing, which readFields reports as a problem.
std::optional<int> minutesIn(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= MailSettings::kMaxMinutes ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString mailTestSubject(const QString &station)
{
    return QStringLiteral("Test message from Plova Temperature on %1").arg(station);
}

MailSettingsDialog::MailSettingsDialog(MailSettings settings, QString settingsFile, QString station, QWidget *parent)
    : QDialog(parent),
      m_settings(std::move(settings)),
      m_settingsFile(std::move(settingsFile)),
      m_station(std::move(station))
{
    setObjectName(QStringLiteral("frmMailSettings"));
    setWindowTitle(QStringLiteral("Mail"));

    const MailSettings &s = m_settings;
    auto *form = new QFormLayout;
    edServer = addFormField(this, form, "edServer", QStringLiteral("Server"), s.server);
    edServer->setPlaceholderText(QStringLiteral("smtp://host:587 or smtps://host:465; empty: no mail"));
    cbTls = new QComboBox(this);
    cbTls->setObjectName(QStringLiteral("cbTls"));
    cbTls->addItems(mailTlsTexts());
    // The combo's index is the Tls value, and readFields reads it back the same way, so the order
    // of mailTlsTexts has to follow the enum.
    cbTls->setCurrentIndex(int(s.tls));
    form->addRow(QStringLiteral("TLS"), cbTls);
    edCaFile = addFormField(this, form, "edCaFile", QStringLiteral("CA file"), s.caFile);
    edCaFile->setPlaceholderText(QStringLiteral("empty: the system's certificate authorities"));
    edFrom = addFormField(this, form, "edFrom", QStringLiteral("From"), s.from);
    edTo = addFormField(this, form, "edTo", QStringLiteral("To"), s.to);
    edTo->setPlaceholderText(QStringLiteral("addresses separated by ;"));
    edEscalateAfter = addFormField(this, form, "edEscalateAfter", QStringLiteral("Escalate after (min)"),
                                   QString::number(s.escalateAfterMinutes));
    edEscalateTo = addFormField(this, form, "edEscalateTo", QStringLiteral("Escalate to"), s.escalateTo);
    edRepeat =
        addFormField(this, form, "edRepeat", QStringLiteral("Remind every (min)"), QString::number(s.repeatMinutes));
    edAllClearAt = addFormField(this, form, "edAllClearAt", QStringLiteral("Daily all-clear at"),
                                s.allClearAt.isValid() ? s.allClearAt.toString(kTimeFormat) : QString());
    edAllClearAt->setPlaceholderText(QStringLiteral("hh:mm; empty: none"));
    auto *login = new QLabel(QStringLiteral("The login comes from ~/.netrc (mode 0600), never from here."), this);
    login->setWordWrap(true);
    form->addRow(login);

    btnTest = new QPushButton(QStringLiteral("Send test message"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    connect(btnTest, &QPushButton::clicked, this, &MailSettingsDialog::btnTestClick);
    lblTest = new QLabel(this);
    lblTest->setObjectName(QStringLiteral("lblTest"));
    lblTest->setWordWrap(true);
    lblTest->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblProblem = problemLabel(this);

    QDialogButtonBox *buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &MailSettingsDialog::btnOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(btnTest, 0, Qt::AlignLeft);
    layout->addWidget(lblTest);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
}

MailSettingsDialog::~MailSettingsDialog()
{
    if (m_test) {
        // Ends the transfer in flight; the thread finishes within moments.
        m_cancelTest->store(true);
        // The wait comes before the delete, so the QThread is never destroyed while it still runs.
        // A result it already posted goes away together with the dialog.
        m_test->wait();
        delete m_test;
    }
}

// A hidden label means the last check found no problem, so any old text left in it does not count.
QString MailSettingsDialog::problem() const { return lblProblem->isHidden() ? QString() : lblProblem->text(); }

QString MailSettingsDialog::testResult() const { return lblTest->text(); }

// Checks run in a fixed order: the minutes first, then the all-clear time, then
// mailSettingsProblem for the rest. The first failure sets `problem` and stops. For example, 25:00
// is refused at the time check, while an empty field gives an invalid time, which means no
// all-clear.
std::optional<MailSettings> MailSettingsDialog::readFields(QString &problem) const
{
    const std::optional<int> escalateAfter = minutesIn(edEscalateAfter);
    const std::optional<int> repeat = minutesIn(edRepeat);
    if (!escalateAfter || !repeat) {
        problem = QStringLiteral("Minutes must be a whole number from 0 to %1.").arg(MailSettings::kMaxMinutes);
        return std::nullopt;
    }
    MailSettings read;
    read.server = edServer->text().trimmed();
    read.tls = MailSettings::Tls(cbTls->currentIndex());
    read.caFile = edCaFile->text().trimmed();
    read.from = edFrom->text().trimmed();
    read.to = edTo->text().trimmed();
    read.escalateAfterMinutes = *escalateAfter;
    read.escalateTo = edEscalateTo->text().trimmed();
    read.repeatMinutes = *repeat;
    const QString allClearAt = edAllClearAt->text().trimmed();
    read.allClearAt = QTime::fromString(allClearAt, kTimeFormat);
    if (!allClearAt.isEmpty() && !read.allClearAt.isValid()) {
        problem = QStringLiteral("The daily all-clear time must be hh:mm, such as 07:30.");
        return std::nullopt;
    }
    problem = mailSettingsProblem(read);
    if (!problem.isEmpty())
        return std::nullopt;
    return read;
}

void MailSettingsDialog::showProblem(const QString &problem)
{
    lblProblem->setText(problem);
    lblProblem->setVisible(!problem.isEmpty());
}

void MailSettingsDialog::btnOKClick()
{
    QString problem;
    const std::optional<MailSettings> read = readFields(problem);
    // The save runs only for valid fields; a failed write becomes a message, and the dialog stays
    // open with the old settings.
    if (read && !saveMailSettings(IniFile(m_settingsFile), *read))
        problem = QStringLiteral("The settings file cannot be written.");
    showProblem(problem);
    // An empty problem means readFields returned settings and the save succeeded.
    if (!problem.isEmpty())
        return;
    // m_settings changes only after the file holds the new values.
    m_settings = *read;
    accept();
}

void MailSettingsDialog::btnTestClick()
{
    QString problem;
    const std::optional<MailSettings> read = readFields(problem);
    // A test uses the fields as they stand, saved or not. Valid fields with mail switched off are
    // refused, since no server is named.
    if (read && !read->isOn())
        problem = QStringLiteral("Name a server to send a test message.");
    showProblem(problem);
    if (!problem.isEmpty())
        return;
    // The button stays disabled until testEnded runs, so at most one test thread exists at a time.
    btnTest->setEnabled(false);
    lblTest->setText(QStringLiteral("Sending..."));
    const QStringList to = mailAddresses(read->to);
    const QDateTime now = QDateTime::currentDateTime();
    // The message id joins the milliseconds since the epoch with the station name, so each test
    // gets an id of its own.
    const QByteArray text =
        mailText(read->from, to, mailTestSubject(m_station),
                 QStringLiteral("This test message shows that alarm e-mail from %1 reaches you.\n").arg(m_station), now,
                 QStringLiteral("plova-test-%1@%2").arg(now.toMSecsSinceEpoch()).arg(m_station));
    // The lambda captures copies of the settings, recipients and text, and the shared pointer
    // keeps the cancel flag alive for the thread. `this` is used only to post the result back.
    m_test = QThread::create([this, settings = *read, to, text, cancel = m_cancelTest] {
        const MailResult result = sendMail(settings, to, text, cancel.get());
        const QString said = result.sent()
                                 ? QStringLiteral("Test message sent to %1.").arg(to.join(QStringLiteral(", ")))
                                 : result.reason;
        // The call is queued, so testEnded runs on the dialog's thread, where the widgets may be
        // touched.
        QMetaObject::invokeMethod(
            this, [this, said] { testEnded(said); }, Qt::QueuedConnection);
    });
    m_test->start();
}

void MailSettingsDialog::testEnded(const QString &result)
{
    // The thread posts its result just before it returns, so it may still be finishing. Waiting
    // first means the delete meets a finished thread, and setting the pointer to null keeps the
    // destructor from waiting again.
    m_test->wait();
    delete m_test;
    m_test = nullptr;
    lblTest->setText(result);
    btnTest->setEnabled(true);
    emit testFinished();
}

} // namespace plova
