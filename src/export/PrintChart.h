#pragma once

#include <QString>

class QPrinter;
class QWidget;
QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace plova {

// The printer chart printing uses, kept for the whole run so the operator's
// choices in the print dialog carry over from one print to the next.
QPrinter &chartPrinter();

// Prints `chart` on one landscape page of `printer`, inside 5 % margins, with
// `title` as the document name. The printer's own orientation is restored
// afterwards. False when the job could not be started or finished.
bool printChartOn(QPrinter &printer, QChart &chart, const QString &title);

// Shows the print dialog for chartPrinter() and prints the chart on OK. A
// cancelled dialog changes nothing; a failed job is reported in a message box.
void printChart(QChart &chart, const QString &title, QWidget *parent = nullptr);

} // namespace plova
