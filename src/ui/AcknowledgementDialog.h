#pragma once

#include "monitor/Quantity.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QDialogButtonBox;
class QLineEdit;

namespace plova {

// A tag whose reading raised the alarm being acknowledged.
struct AlarmedTag
{
    QString name;
    std::optional<double> value;
};

// "temperature above its high limit 8 °C: Fridge 9.3 °C": the alarm as the
// operator acknowledges it.
QString acknowledgedAlarmText(Quantity quantity, LimitSide side, std::optional<double> limit,
                              const QList<AlarmedTag> &tags);

// "Acknowledge Alarm": shows the alarm and asks why it is acknowledged; OK
// only once a comment is given.
class AcknowledgementDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxCommentLength = 500;

    AcknowledgementDialog(const QString &alarmText, QWidget *parent = nullptr);

    QString comment() const;

private:
    void commentEdited();

    QLineEdit *edComment = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

// The comment for an acknowledgement: empty without asking when `ask` is
// off; nothing when the operator cancels, and then nothing is acknowledged.
std::optional<QString> acknowledgementComment(bool ask, const QString &alarmText, QWidget *parent);

} // namespace plova
