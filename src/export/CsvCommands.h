#pragma once

#include "export/CsvGrid.h"
#include "platform/FileReplace.h"

#include <QString>

#include <functional>

class QAbstractItemModel;
class QDate;
class QItemSelectionModel;
class QWidget;

namespace plova {

class TagListModel;

// Where a file dialog opens and the name it proposes (a bare name, or a full
// path that then also gives the folder).
struct FileDialogState
{
    QString folder;
    QString fileName;
};

// The questions the CSV commands put to the operator. The window answers
// them with the platform's dialogs; tests answer them from a script.
struct CsvPrompts
{
    // The chosen path; empty when the dialog was cancelled.
    std::function<QString(const FileDialogState &)> askSaveName;
    std::function<QString(const FileDialogState &)> askOpenName;
    // The overwrite question; true for Yes.
    std::function<bool(const QString &question)> confirmOverwrite;
    // Tells the operator that a file could not be written, and why.
    WriteFailureReport reportWriteFailure;
};

// The platform's save and open dialogs with the CSV filter; askYesNo puts the
// overwrite question and reportWriteFailure a failed save in the program's
// message box.
CsvPrompts platformCsvPrompts(QWidget *parent, std::function<bool(const QString &)> askYesNo,
                              WriteFailureReport reportWriteFailure);

// The main window's Save, Load and File commands with the current file name
// and what each dialog remembers between uses.
class CsvCommands
{
public:
    CsvCommands(const QString &defaultCsv, const QString &dataFolder, CsvPrompts prompts);

    const QString &currentFile() const { return m_currentFile; }

    // Writes the tag rows to a chosen file; nothing without tag rows. False
    // when nothing was written (cancelled, declined or failed).
    bool save(const QAbstractItemModel &rows, const QString &readerName, const QDate &today);
    // Appends the rows of a chosen file to the tag list, selecting as
    // appendCsvLines does.
    CsvAppended load(TagListModel &tags, QItemSelectionModel &selection);
    // Only chooses the current file name.
    void chooseFile();

private:
    QString chooseCsvName(const std::function<QString(const FileDialogState &)> &ask, FileDialogState &dialog);

    CsvPrompts m_prompts;
    QString m_currentFile;
    FileDialogState m_saveDialog;
    FileDialogState m_openDialog;
};

} // namespace plova
