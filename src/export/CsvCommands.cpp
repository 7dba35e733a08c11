/*
 * Runs the main window's Save, Load and File commands over a set of prompts that can be swapped
 * out. platformCsvPrompts fills those prompts with Qt's file dialogs. A CsvCommands object keeps
 * the current file name and, for each dialog, where it opens next. Save and Load both pass the
 * operator's choice through chooseCsvName, which stores the raw answer as the dialog's next start
 * and the fixed name as the current file. Save then asks before overwriting and writes the grid's
 * rows through writeCsvFile; Load reads the file's lines and hands them to appendCsvLines.
 */
#include "export/CsvCommands.h"

#include "export/CsvFile.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace plova {

namespace {

const QString kCsvFilter = QStringLiteral("Excel CSV files (*.csv)");

QString folderOf(const QString &path) { return QFileInfo(path).path(); }

bool isFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Picks where a dialog opens: the folder alone when no name is remembered, otherwise the name
// placed in that folder. QDir::filePath returns an absolute name unchanged, so a remembered full
// path opens exactly there.
QString dialogStart(const FileDialogState &dialog)
{
    return dialog.fileName.isEmpty() ? dialog.folder : QDir(dialog.folder).filePath(dialog.fileName);
}

} // namespace

CsvPrompts platformCsvPrompts(QWidget *parent, std::function<bool(const QString &)> askYesNo,
                              WriteFailureReport reportWriteFailure)
{
    CsvPrompts prompts;
    // The command asks before it overwrites, so the dialog must not ask too.
    prompts.askSaveName = [parent](const FileDialogState &dialog) {
        return QFileDialog::getSaveFileName(parent, QString(), dialogStart(dialog), kCsvFilter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    prompts.askOpenName = [parent](const FileDialogState &dialog) {
        return QFileDialog::getOpenFileName(parent, QString(), dialogStart(dialog), kCsvFilter);
    };
    prompts.confirmOverwrite = std::move(askYesNo);
    prompts.reportWriteFailure = std::move(reportWriteFailure);
    return prompts;
}

CsvCommands::CsvCommands(const QString &defaultCsv, const QString &dataFolder, CsvPrompts prompts)
    : m_prompts(std::move(prompts)),
      m_currentFile(defaultCsv),
      m_saveDialog{dataFolder, QString()},
      m_openDialog{dataFolder, QString()}
{
}

// An empty answer (a cancel) changes nothing. Otherwise the raw answer becomes the dialog's next
// start, and the answer after fixCsvFileName becomes the current file, e.g. "logs/day1" becomes
// "logs/day1.CSV".
QString CsvCommands::chooseCsvName(const std::function<QString(const FileDialogState &)> &ask, FileDialogState &dialog)
{
    const QString chosen = ask(dialog);
    if (chosen.isEmpty())
        return QString();
    dialog.fileName = chosen;
    m_currentFile = fixCsvFileName(chosen);
    return m_currentFile;
}

bool CsvCommands::save(const QAbstractItemModel &rows, const QString &readerName, const QDate &today)
{
    if (rows.rowCount() == 0)
        return false;
    // The dialog moves to the current file's folder, with a fresh reader_yyyyMMdd name, only while
    // that file exists; otherwise it opens where it was last left.
    if (isFile(m_currentFile))
        m_saveDialog = {folderOf(m_currentFile), proposedSaveName(readerName, today)};
    const QString path = chooseCsvName(m_prompts.askSaveName, m_saveDialog);
    if (path.isEmpty())
        return false;
    // The check runs on the fixed name, so choosing "out" asks about "out.CSV".
    if (QFileInfo::exists(path) && !m_prompts.confirmOverwrite(QStringLiteral("File Exists , cover it ?")))
        return false;
    QString reason;
    if (writeCsvFile(path, gridRows(rows), &reason))
        return true;
    if (m_prompts.reportWriteFailure)
        m_prompts.reportWriteFailure(path, reason);
    return false;
}

CsvAppended CsvCommands::load(TagListModel &tags, QItemSelectionModel &selection)
{
    if (isFile(m_currentFile))
        m_openDialog = {folderOf(m_currentFile), proposedLoadName(m_currentFile)};
    const QString path = chooseCsvName(m_prompts.askOpenName, m_openDialog);
    // The name was fixed first, so choosing "log.txt" looks for "log.txt.CSV". A missing file, an
    // unreadable file or a file without lines returns the default CsvAppended, with linesRead
    // false, and leaves the tag list untouched.
    if (path.isEmpty() || !isFile(path))
        return {};
    const std::optional<QStringList> lines = readCsvLines(path);
    if (!lines || lines->isEmpty())
        return {};
    return appendCsvLines(tags, selection, *lines);
}

void CsvCommands::chooseFile()
{
    // The dialog opens on the current file itself, so a cancel keeps that name and the current
    // file stays as it was. Unlike Save and Load, this path takes the chosen name without
    // fixCsvFileName.
    m_saveDialog = {folderOf(m_currentFile), m_currentFile};
    const QString chosen = m_prompts.askSaveName(m_saveDialog);
    if (!chosen.isEmpty())
        m_saveDialog.fileName = chosen;
    if (!m_saveDialog.fileName.isEmpty())
        m_currentFile = m_saveDialog.fileName;
}

} // namespace plova
