#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;

namespace plova {

// What the viewer's Alarms and Audit Trail pages share: a read-only grid of
// rows of texts, and their export as CSV.

// A grid under the given titles: read-only, whole rows selected, every
// column in sight (a cut text shows in full in its tool tip).
QTableWidget *listGrid(const QString &objectName, const QStringList &titles);
// Shows the rows, their control characters made visible; the export keeps
// them as stored.
void showRows(QTableWidget &grid, const QList<QStringList> &rows);
// The header and the rows as CSV lines ending in CR LF, each field through
// `field`; the file appears only once complete. False when it cannot be
// written.
bool writeCsvRows(const QString &path, const QByteArray &header, const QList<QStringList> &rows,
                  QString (*field)(const QString &));

} // namespace plova
