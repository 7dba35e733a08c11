/*
 * Prints a Qt chart on one landscape page through a single printer kept for the whole run.
 * printChart shows the print dialog for chartPrinter and then calls printChartOn. printChartOn
 * sets the orientation and document name, opens a painter and passes the page area inside the
 * margins to renderChart. renderChart lays the chart out at a screen-sized geometry, renders its
 * scene rectangle into that area and then restores the chart's geometry.
 */
#include "export/PrintChart.h"

#include <QApplication>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace plova {

namespace {

constexpr double kScreenDpi = 96;

// Lays the chart out at the size the page area would have on screen, so its
// texts and lines keep their proportions on paper, and draws it into
// `target`; then gives the chart its old geometry back.
void renderChart(QPainter &painter, QChart &chart, const QRectF &target, int deviceDpi)
{
    const QRectF oldGeometry = chart.geometry();
    // For example, a 6300 px wide area on a 600 dpi printer becomes 6300 × 96 / 600 = 1008 units,
    // the width the chart would have on a 96 dpi screen.
    const QSizeF pageSize = target.size() * (kScreenDpi / deviceDpi);
    std::unique_ptr<QGraphicsScene> ownScene;
    QGraphicsScene *scene = chart.scene();
    // Rendering goes through a scene, so a chart outside any scene is lent to a temporary one. It
    // is taken out again below so that destroying that scene does not also delete the chart.
    if (!scene) {
        ownScene = std::make_unique<QGraphicsScene>();
        ownScene->addItem(&chart);
        scene = ownScene.get();
    }
    chart.setGeometry(QRectF(oldGeometry.topLeft(), pageSize));
    // Activating the layout makes the new geometry take effect before rendering rather than on a
    // later event.
    if (chart.layout())
        chart.layout()->activate();
    scene->render(&painter, target, chart.mapRectToScene(chart.rect()), Qt::IgnoreAspectRatio);
    chart.setGeometry(oldGeometry);
    if (chart.layout())
        chart.layout()->activate();
    if (ownScene)
        ownScene->removeItem(&chart);
}

} // namespace

QPrinter &chartPrinter()
{
    static QPrinter *printer = nullptr;
    if (!printer) {
        printer = new QPrinter(QPrinter::HighResolution);
        // Gone with the application object, before the print system is.
        qAddPostRoutine([] {
            delete printer;
            printer = nullptr;
        });
    }
    return *printer;
}

bool printChartOn(QPrinter &printer, QChart &chart, const QString &title)
{
    const QPageLayout::Orientation oldOrientation = printer.pageLayout().orientation();
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        // The margin is 5 % of each side: a 7000 px wide page gives mx 350 and a 6300 px wide
        // target.
        const int mx = int(printer.width() * 5 * 0.01);
        const int my = int(printer.height() * 5 * 0.01);
        renderChart(painter, chart, QRectF(mx, my, printer.width() - 2 * mx, printer.height() - 2 * my),
                    printer.resolution());
        printed = painter.end();
        // When the painter cannot finish, the job is aborted.
        if (!printed)
            printer.abort();
    }
    printer.setPageOrientation(oldOrientation);
    return printed;
}

void printChart(QChart &chart, const QString &title, QWidget *parent)
{
    QPrinter &printer = chartPrinter();
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The wait cursor covers the whole render and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = printChartOn(printer, chart, title);
    QApplication::restoreOverrideCursor();
    if (!printed)
        QMessageBox::critical(parent, QStringLiteral("Message"), QStringLiteral("The chart could not be printed."));
}

} // namespace plova
