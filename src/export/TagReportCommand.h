#pragma once

#include "export/TagListReport.h"

#include <functional>

class QAbstractItemModel;
class QWidget;

namespace plova {

// The main window's Report command. A report exists only while it runs; the
// main window is disabled meanwhile and enabled again in every case.
class TagReportCommand
{
public:
    using Preview = std::function<void(const TagListReport &)>;
    explicit TagReportCommand(Preview preview = &TagListReport::preview);

    // Nothing when the commands are disabled, a report is in progress or
    // there is no tag row. Columns used: "NO", "Name", "Date", "Time",
    // "Temperature" of the eight-column tag list.
    void run(QWidget &mainWindow, bool commandsEnabled, const QAbstractItemModel &rows, const QString &title);
    bool inProgress() const { return m_inProgress; }

private:
    Preview m_preview;
    bool m_inProgress = false;
};

} // namespace plova
