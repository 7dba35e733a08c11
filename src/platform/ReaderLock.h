#pragma once

#include <QString>
#include <memory>

namespace plova {

// One program polls a reader at a time: an advisory lock on a file per reader
// key in the data folder. The kernel drops it when the holder exits, however
// it ends, so a crashed poller never blocks the next one.
class ReaderLock
{
public:
    enum class Result {
        Taken,        // this object holds the lock
        HeldElsewhere // another open of the file (another program) holds it
    };

    ReaderLock(const QString &dataFolder, const QString &readerKey);
    ~ReaderLock();
    ReaderLock(const ReaderLock &) = delete;
    ReaderLock &operator=(const ReaderLock &) = delete;

    // Without waiting. Taking it writes the holder (program and process id) into the
    // file. A file that cannot be created counts as taken: with nowhere to
    // keep a lock there is no other poller to tell about either, and the
    // caller finds out about the folder on its own.
    Result tryTake(const QString &holderProgram);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    // What the holder wrote: "plova-monitor (process 1234)"; empty when
    // unknown.
    QString holder() const;
    const QString &path() const { return m_path; }

    // "NAME001" as the lock's file name: "NAME001.lock"; anything but ASCII
    // letters and digits becomes '_'.
    static QString fileName(const QString &readerKey);

private:
    QString m_path;
    int m_fd = -1;
};

// The message shown when the reader is polled by another program.
QString readerBusyText(const QString &readerKey, const QString &holder);

// The reader's lock for a run of holderProgram; nullptr, with the message
// that says who polls the reader, when another program holds it.
std::unique_ptr<ReaderLock> takeReaderLock(const QString &dataFolder, const QString &readerKey,
                                           const QString &holderProgram, QString *refusal);

} // namespace plova
