/*
 * Binds the main window's hidden buttons and menu entries, found by object name, to CSV save, load
 * and file choice, the tag report and chart printing. A CsvCommands object does the file work, and
 * each command afterwards shows the current file name in the window's file box. Load also scrolls
 * the grid and fills two spin boxes with the first and last appended numbers.
 */
#include "ui/HiddenCommands.h"

#include "export/PrintChart.h"
#include "monitor/TagListModel.h"
#include "settings/AppContext.h"
#include "ui/MessageBoxes.h"
#include "ui/TagGrid.h"

#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>

namespace plova {

namespace {

// Searches the window's descendants by object name and returns null when none matches.
template<typename Child>
Child *childOf(const QWidget &window, const char *name)
{
    return window.findChild<Child *>(QString::fromLatin1(name));
}

} // namespace

HiddenCommands::HiddenCommands(QMainWindow &window, AppContext &context, TagGrid &grid, TagListModel &tags,
                               QChart &chart)
    : QObject(&window),
      m_window(window),
      m_context(context),
      m_grid(grid),
      m_tags(tags),
      m_chart(chart),
      m_fileBox(childOf<QLineEdit>(window, "edFile")),
      m_firstLoaded(childOf<QSpinBox>(window, "UpMin")),
      m_lastLoaded(childOf<QSpinBox>(window, "UpMax")),
      m_commandColumn(childOf<QWidget>(window, "pnlFun"))
{
    // The CSV commands start from the configured default file and the data folder. Their prompts
    // open over this window, with yes/no questions going through askYesNo.
    m_csv = std::make_unique<CsvCommands>(context.paths.defaultCsv, context.paths.dataFolder,
                                          platformCsvPrompts(
                                              &window,
                                              [this](const QString &question) { return askYesNo(&m_window, question); },
                                              writeFailureBox(&window)));

    // Each name that finds its button is connected to its command. A name with no match is
    // skipped, so a missing button leaves that command unbound.
    const std::pair<const char *, void (HiddenCommands::*)()> buttons[] = {
        {"btnSave", &HiddenCommands::save},
        {"btnLoad", &HiddenCommands::load},
        {"btnFile", &HiddenCommands::chooseFile},
        {"btnReport", &HiddenCommands::report},
        // Both chart pages' print buttons print the temperature chart.
        {"btnPrintT", &HiddenCommands::printChart},
        {"btnPrintH", &HiddenCommands::printChart},
    };
    for (const auto &[name, command] : buttons)
        if (auto *button = childOf<QPushButton>(window, name))
            connect(button, &QPushButton::clicked, this, command);
    const std::pair<const char *, void (HiddenCommands::*)()> entries[] = {
        {"mnuReport", &HiddenCommands::report},
        {"mnuSave", &HiddenCommands::save},
        {"mnuLoad", &HiddenCommands::load},
    };
    // Menu actions are searched for only under the window's menu bar.
    for (const auto &[name, command] : entries)
        if (auto *action = window.menuBar()->findChild<QAction *>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, command);
}

HiddenCommands::~HiddenCommands() = default;

void HiddenCommands::save()
{
    // The file is written from the whole tag list and stamped with the reader's name and today's
    // date.
    m_csv->save(m_tags, m_context.reader.name, QDate::currentDate());
    m_fileBox->setText(m_csv->currentFile());
    bringToFront(&m_window);
}

void HiddenCommands::load()
{
    const CsvAppended appended = m_csv->load(m_tags, *m_grid.selectionModel());
    // The grid scrolls to the top only when the file gave at least one line.
    if (appended.linesRead)
        m_grid.scrollToTop();
    m_fileBox->setText(m_csv->currentFile());
    // The spin boxes keep their values unless the load reports a first number above zero.
    if (appended.first > 0) {
        m_firstLoaded->setValue(appended.first);
        m_lastLoaded->setValue(appended.last);
    }
    bringToFront(&m_window);
}

void HiddenCommands::chooseFile()
{
    m_csv->chooseFile();
    m_fileBox->setText(m_csv->currentFile());
}

// The report is told whether the command column is enabled.
void HiddenCommands::report() { m_report.run(m_window, m_commandColumn->isEnabled(), m_tags, m_reportTitle); }

void HiddenCommands::printChart()
{
    // With no tags listed, printing does nothing.
    if (m_tags.rowCount() > 0)
        plova::printChart(m_chart, m_reportTitle, &m_window);
}

} // namespace plova
