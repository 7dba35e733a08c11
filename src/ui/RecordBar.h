#pragma once

#include <QWidget>

class QLabel;
class QScrollBar;

namespace plova {

struct MonitorSettings;

// The strip above the main window's pages: "Max Record :" with its value
// panel and the bar that sets it, at the right; and the old form's hidden
// file controls ("edFile", "btnFile", "btnTagLog").
class RecordBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 33;

    RecordBar(MonitorSettings &settings, const QString &csvFile, QWidget *parent);

    // The bar at the settings' record count.
    void showSettings();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void recordCountChanged();

    MonitorSettings &m_settings;
    QLabel *m_label;
    QLabel *m_panel;
    QScrollBar *m_bar;
};

} // namespace plova
