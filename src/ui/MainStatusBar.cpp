/*
 * Lays out the status bar. The reader's text is a normal widget that stretches, the busy lamp and
 * the forwarding status are made alongside it, and permanent labels for notes are created the
 * first time they are needed. Data-log messages use QStatusBar's temporary message, which covers
 * the normal widgets but not the permanent ones, so the notes stay in view.
 */
#include "ui/MainStatusBar.h"

#include "ui/BusyLamp.h"
#include "ui/CentralStatus.h"

#include <QDateTime>
#include <QLabel>

namespace plova {

namespace {

void showWhole(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
    // Empty text hides the label, so a note takes no room until there is one.
    label->setVisible(!text.isEmpty());
}

} // namespace

MainStatusBar::MainStatusBar(const AppPaths &paths, QWidget *parent)
    : QStatusBar(parent),
      m_reader(new QLabel(this))
{
    setObjectName(QStringLiteral("sbMain"));
    m_reader->setObjectName(QStringLiteral("sbMainPanel"));
    // Plain text, so a reader's name is never read as markup.
    m_reader->setTextFormat(Qt::PlainText);
    addWidget(m_reader, 1);
    m_busyLamp = new BusyLamp(this);
    m_central = std::make_unique<CentralStatus>(this, paths);
}

MainStatusBar::~MainStatusBar() = default;

void MainStatusBar::showReader(const QString &text) { m_reader->setText(text); }

QString MainStatusBar::readerText() const { return m_reader->text(); }

void MainStatusBar::restartCentral(const CentralSettings &settings) { m_central->restart(settings); }

void MainStatusBar::showDataLogState(const QString &text)
{
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text);
}

// A lasting word beside the reader's text, which stays in view. It may be
// cut rather than widen the window past the screen; its tool tip holds it
// whole.
QLabel *MainStatusBar::addNoteLabel(const char *name)
{
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(1);
    addPermanentWidget(label);
    return label;
}

void MainStatusBar::showNote(const QString &text)
{
    // The label is created with the first note, so a bar that has never shown a note has no such
    // label.
    if (!m_note)
        m_note = addNoteLabel("sbMainNote");
    showWhole(m_note, text);
}

void MainStatusBar::showReaderLost(bool lost, const QDateTime &lastAnswer)
{
    // Made red and bold once, when the label is first needed.
    if (!m_readerLost) {
        m_readerLost = addNoteLabel("sbReaderLost");
        m_readerLost->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    }
    showWhole(m_readerLost,
              lost ? QStringLiteral("Reader not answering since ") + lastAnswer.toString(QStringLiteral("hh:mm:ss"))
                   : QString());
}

// False before the first call, when no label exists yet, and false while the label is hidden.
bool MainStatusBar::showsReaderLost() const { return m_readerLost && m_readerLost->isVisible(); }

void MainStatusBar::showBusyLamp(bool on) { m_busyLamp->showIn(on); }

void MainStatusBar::blinkBusyLamp() { m_busyLamp->blink(); }

} // namespace plova
