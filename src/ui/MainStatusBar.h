#pragma once

#include <QStatusBar>
#include <memory>

class QDateTime;
class QLabel;

namespace plova {

class BusyLamp;
class CentralStatus;
struct AppPaths;
struct CentralSettings;

// The main window's status bar: the reader in use at the left, with the busy
// lamp over its start while a loop runs; what the data log could not take
// over it; the forwarding's state and the lasting notes at the right.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    MainStatusBar(const AppPaths &paths, QWidget *parent);
    ~MainStatusBar() override;

    void showReader(const QString &text);
    QString readerText() const;
    // Forwards with these settings from now on (or stops, when they are off).
    void restartCentral(const CentralSettings &settings);

    // Over the reader's text while there is something to say; empty brings
    // the reader's text back.
    void showDataLogState(const QString &text);
    // A lasting note; empty to remove it.
    void showNote(const QString &text);
    // In red, "Reader not answering since hh:mm:ss", until the reader answers.
    void showReaderLost(bool lost, const QDateTime &lastAnswer);
    bool showsReaderLost() const;

    void showBusyLamp(bool on);
    void blinkBusyLamp();

private:
    QLabel *addNoteLabel(const char *name);

    QLabel *m_reader;
    BusyLamp *m_busyLamp;
    std::unique_ptr<CentralStatus> m_central;
    QLabel *m_note = nullptr;
    QLabel *m_readerLost = nullptr;
};

} // namespace plova
