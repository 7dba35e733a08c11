#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace plova {

// One row of the AuditTrail table: a change made through the program, who
// made it and from where, and the value before and after (texts; settings
// as the settings file stores them, empty for none).
struct AuditEntry
{
    qint64 number = 0; // given by the table, never reused
    QDateTime time;
    QString login;
    QString program; // "plova" or "plova-monitor"
    QString what;    // a short stable text, "tag limits", "reader added", ...
    QString subject; // the tag's UID or the reader's name; may be empty
    QString oldValue;
    QString newValue;
};

// The AuditTrail table of the data log file, beside RFIDIOData and
// AlarmEvent: one committed row per change, linked into the data log's chain
// in its own transaction. The table is made with its first row; the file
// never is.
class AuditTrail
{
public:
    explicit AuditTrail(QString dataLogPath);
    ~AuditTrail();
    AuditTrail(const AuditTrail &) = delete;
    AuditTrail &operator=(const AuditTrail &) = delete;

    // Entries that could not be written wait in memory, at most this many.
    static constexpr int kMaxWaiting = 100;

    // One row, committed at once. Never waits for a lock another program
    // holds: the entry waits in memory and goes in, in order, with the next
    // record(), writeWaiting() or close(). False when something is left
    // waiting.
    bool record(AuditEntry entry);
    // Tries again to write the entries that wait; true when none is left.
    bool writeWaiting();
    int waiting() const { return int(m_waiting.size()); }
    // Waits up to waitMs for a lock to write what waits, then closes the
    // connection; what is still left waits for the next record().
    void close(int waitMs = 0);

private:
    struct Writer;

    QString m_path;
    std::unique_ptr<Writer> m_writer;
    QList<AuditEntry> m_waiting;
};

// The rows from `from` to `to` (inclusive), of every subject or, with a
// subject, of that one; newest first. Empty when the file or the table is
// missing. Reads over a read-only connection closed before it returns.
QList<AuditEntry> queryAuditTrail(const QString &dataLogPath, const QDateTime &from, const QDateTime &to,
                                  const QString &subject = QString());

// The new value of the latest row of `what`; nothing when there is none.
std::optional<QString> lastAuditValue(const QString &dataLogPath, const QString &what);

} // namespace plova
