#pragma once

#include "export/CsvCommands.h"
#include "export/TagReportCommand.h"

#include <QObject>
#include <memory>

class QChart;
class QLineEdit;
class QMainWindow;
class QSpinBox;

namespace plova {

struct AppContext;
class TagGrid;
class TagListModel;

// The old form's commands that its buttons and menu no longer show: CSV
// export and import of the tag grid, the printed tag list and printing the
// temperature chart. They stay bound to their hidden buttons and menu
// entries, found in the window by name.
class HiddenCommands : public QObject
{
    Q_OBJECT
public:
    // chart is the one both chart pages' Print buttons print.
    HiddenCommands(QMainWindow &window, AppContext &context, TagGrid &grid, TagListModel &tags, QChart &chart);
    ~HiddenCommands() override;

    void save();
    // Appends the rows of a CSV file to the tag list.
    void load();
    void chooseFile();
    void report();
    void printChart();

private:
    QMainWindow &m_window;
    AppContext &m_context;
    TagGrid &m_grid;
    TagListModel &m_tags;
    QChart &m_chart;
    QLineEdit *m_fileBox;
    QSpinBox *m_firstLoaded;
    QSpinBox *m_lastLoaded;
    QWidget *m_commandColumn;
    std::unique_ptr<CsvCommands> m_csv;
    TagReportCommand m_report;
    // The report title: nothing sets it, so it stays empty.
    QString m_reportTitle;
};

} // namespace plova
