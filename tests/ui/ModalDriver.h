#pragma once

// Drives modal windows from a test: a modal dialog runs its own event loop,
// so the test hands over what to do with it before the dialog opens.

#include <QApplication>
#include <QColor>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void printTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void printTo(const QColor &colour, std::ostream *os) { *os << colour.name().toStdString(); }

namespace plova::test {

// Runs action on the modal window of type T once it is the active modal
// window; the test fails when none shows up within the bound.
template<class T>
void whenModal(std::function<void(T *)> action, int maxPolls = 2000)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, action, maxPolls] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(window);
            return;
        }
        if (++*polls > maxPolls) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " appeared";
        }
    });
    timer->start();
}

struct SeenMessage
{
    QString caption;
    QString text;
    bool seen = false;
};

// Answers the next message box with the given button and records it.
inline std::shared_ptr<SeenMessage> answerMessage(QMessageBox::StandardButton answer, std::function<void()> then = {})
{
    auto seen = std::make_shared<SeenMessage>();
    whenModal<QMessageBox>([seen, answer, then](QMessageBox *box) {
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->seen = true;
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->reject();
        if (then)
            then();
    });
    return seen;
}

// Presses Enter in the next message box, as a stray key press would, and
// records it; what that answers is the box's default button.
inline std::shared_ptr<SeenMessage> pressEnterInMessage()
{
    auto seen = std::make_shared<SeenMessage>();
    whenModal<QMessageBox>([seen](QMessageBox *box) {
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->seen = true;
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible())
            box->reject();
    });
    return seen;
}

// Clicks the child button of the given object name.
template<class W>
void click(W *window, const char *buttonName)
{
    auto *button = window->template findChild<QPushButton *>(QString::fromLatin1(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    button->click();
}

} // namespace plova::test
