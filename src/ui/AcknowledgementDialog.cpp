/*
 * Builds the one-line text of an alarm and asks the operator for an acknowledgement comment.
 * acknowledgementComment either skips the dialog, giving an empty comment, or runs it modally and
 * returns the comment only when the operator accepts. Inside the dialog, commentEdited keeps OK
 * disabled until the comment holds more than blanks.
 */
#include "ui/AcknowledgementDialog.h"

#include "platform/VisibleText.h"
#include "settings/TagLimits.h"
#include "ui/SettingsForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace plova {

QString acknowledgedAlarmText(Quantity quantity, LimitSide side, std::optional<double> limit,
                              const QList<AlarmedTag> &tags)
{
    const QString unit = quantity == Quantity::Temperature ? QStringLiteral("°C") : QStringLiteral("%RH");
    const auto withUnit = [&unit](double value) { return limitText(value) + QLatin1Char(' ') + unit; };
    // Temperature, the high side, limit 8 and a tag Fridge at 9.3 give "Temperature above the high
    // limit 8 °C: Fridge 9.3 °C".
    QString text = QStringLiteral("%1 %2").arg(
        quantity == Quantity::Temperature ? QStringLiteral("Temperature") : QStringLiteral("Humidity"),
        side == LimitSide::Low ? QStringLiteral("below the low limit") : QStringLiteral("above the high limit"));
    // Without a limit, the text stops after the side.
    if (limit)
        text += QLatin1Char(' ') + withUnit(*limit);
    QStringList raisers;
    for (const AlarmedTag &tag : tags)
        raisers << visibleText(tag.name) + (tag.value ? QLatin1Char(' ') + withUnit(*tag.value) : QString());
    // With no tags, no colon is added.
    if (!raisers.isEmpty())
        text += QStringLiteral(": ") + raisers.join(QStringLiteral(", "));
    return text;
}

AcknowledgementDialog::AcknowledgementDialog(const QString &alarmText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAcknowledge"));
    setWindowTitle(QStringLiteral("Acknowledge Alarm"));
    auto *alarm = new QLabel(alarmText, this);
    alarm->setObjectName(QStringLiteral("lblAlarm"));
    // Plain text, so tag names are shown as they are and never read as markup.
    alarm->setTextFormat(Qt::PlainText);
    alarm->setWordWrap(true);
    QFont bold = alarm->font();
    bold.setBold(true);
    alarm->setFont(bold);
    auto *prompt = new QLabel(QStringLiteral("Comment (why it is acknowledged, what is done):"), this);
    edComment = new QLineEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(kMaxCommentLength);
    m_buttons = okCancelButtons(this);
    // Enter in the comment gives it.
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(edComment, &QLineEdit::textChanged, this, &AcknowledgementDialog::commentEdited);
    // Called once here so that OK starts disabled while the comment is empty.
    commentEdited();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(alarm);
    layout->addWidget(prompt);
    layout->addWidget(edComment);
    layout->addWidget(m_buttons);
    resize(460, sizeHint().height());
    edComment->setFocus();
}

// simplified() trims the text and collapses inner runs of whitespace, so a comment of blanks alone
// counts as empty.
QString AcknowledgementDialog::comment() const { return edComment->text().simplified(); }

void AcknowledgementDialog::commentEdited()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!comment().isEmpty());
}

std::optional<QString> acknowledgementComment(bool ask, const QString &alarmText, QWidget *parent)
{
    // When no comment is asked for, the acknowledgement goes ahead with an empty comment.
    if (!ask)
        return QString();
    AcknowledgementDialog dialog(alarmText, parent);
    // Any result other than Accepted, such as closing the window, gives nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.comment();
}

} // namespace plova
