#pragma once

#include <QValidator>

class QWidget;

namespace plova {

// Refuses a comma in a name or address: stored values are unquoted
// comma-separated fields, so a comma would shift every field after it.
// The refused key press is explained in a tooltip under the input instead
// of being dropped without a word.
class NoCommaValidator : public QValidator
{
public:
    // input: the widget the explanation points at; it also owns the validator.
    explicit NoCommaValidator(QWidget *input);

    State validate(QString &text, int &position) const override;

    static QString refusalText();

private:
    QWidget *m_input;
};

} // namespace plova
