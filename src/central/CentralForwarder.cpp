#include "central/CentralForwarder.h"

#include "central/CentralBatch.h"
#include "central/CentralSchema.h"
#include "central/LocalOutbox.h"
#include "central/PgConnection.h"
#include "central/StationContact.h"
#include "datalog/LogRange.h"
#include "platform/ReaderLock.h"

#include <QDateTime>
#include <QFileInfo>

#include <future>
#include <memory>

namespace plova {

namespace {

const QString kLockKey = QStringLiteral("CentralForwarder");

} // namespace

// What one run of the thread keeps between passes.
struct CentralForwarder::Run
{
    CentralForwarder &owner;
    LocalOutbox outbox;
    ReaderLock lock;
    std::unique_ptr<PgConnection> server;
    std::unique_ptr<CentralSchema> schema;
    ForwarderState state;
    bool told = false;
    int retryMs = kFirstRetryMs;

    explicit Run(CentralForwarder &forwarder)
        : owner(forwarder),
          outbox(forwarder.m_dataLogPath),
          lock(forwarder.m_dataFolder, kLockKey)
    {
    }

    void tell(const ForwarderState &next)
    {
        if (told && next == state)
            return;
        state = next;
        told = true;
        owner.m_sink(state);
    }

    void fail(const QString &reason, qint64 waiting) { tell({ForwarderState::Kind::Error, waiting, reason}); }

    QString connect()
    {
        QString failure;
        server = PgConnection::open(owner.m_settings, &failure);
        if (!server)
            return failure;
        schema = std::make_unique<CentralSchema>(*server);
        const QString problem = schema->ensure();
        if (!problem.isEmpty()) {
            disconnect();
            return problem;
        }
        return QString();
    }

    void disconnect()
    {
        schema.reset();
        server.reset();
    }

    // The batch of rows after rowNumber; nothing when the data log cannot be read.
    std::optional<CentralBatch> readBatch(LocalOutbox::Table table, qint64 rowNumber)
    {
        return CentralBatch::read(outbox, table, owner.m_settings.station, rowNumber, kBatchRows);
    }

    // Sends every waiting row of a table, batch after batch until a batch is
    // not full or the forwarder stops; how many rows went, or nothing on a
    // failure (with *reason).
    std::optional<int> forward(LocalOutbox::Table table, QString *reason)
    {
        int sent = 0;
        std::optional<CentralBatch> batch = readBatch(table, outbox.position(table));
        while (batch && batch->rowCount() > 0) {
            // The next batch is read while the server takes this one; the data
            // log is touched here again only once it is read.
            const bool full = batch->rowCount() >= kBatchRows;
            std::future<std::optional<CentralBatch>> next;
            if (full)
                next = std::async(std::launch::async,
                                  [this, table, last = batch->lastRowNumber()] { return readBatch(table, last); });
            if (table == LocalOutbox::Table::Readings)
                batch->noteContact(lagAfter(batch->lastRowNumber()));
            const bool delivered = batch->send(*server, *schema, reason);
            std::optional<CentralBatch> following = full ? next.get() : std::nullopt;
            if (!delivered)
                return std::nullopt;
            // Lost here, the batch is sent again and ignored by the server.
            if (!outbox.advance(table, batch->lastRowNumber())) {
                *reason = QStringLiteral("The forwarding position cannot be kept: %1").arg(outbox.lastError());
                return std::nullopt;
            }
            sent += batch->rowCount();
            if (!full || owner.isStopping())
                return sent;
            tellWaiting(outbox.waiting(LocalOutbox::Table::Readings));
            batch = std::move(following);
        }
        if (!batch) {
            *reason = QStringLiteral("The data log cannot be read: %1").arg(outbox.lastError());
            return std::nullopt;
        }
        return sent;
    }

    void tellWaiting(qint64 waiting)
    {
        tell(waiting > 0 ? ForwarderState{ForwarderState::Kind::Waiting, waiting, QString()}
                         : ForwarderState{ForwarderState::Kind::UpToDate, 0, QString()});
    }

    // How far the central readings trail the station once the rows up to
    // rowNumber are there: the age of the oldest reading after it on the
    // station's clock, 0 when none waits (or its time cannot be read).
    double lagAfter(qint64 rowNumber)
    {
        const auto waiting = outbox.readingTimeAfter(rowNumber);
        if (!waiting)
            return 0;
        const QDate day = LogRange::storedDate(waiting->first);
        const int seconds = LogRange::secondsOfDay(waiting->second);
        if (!day.isValid() || seconds < 0)
            return 0;
        LocalClock clock;
        return std::max(0.0, double(QDateTime::currentMSecsSinceEpoch() - clock.msecsAt(day, seconds)) / 1000);
    }

    // Every waiting row of each table, and the station's contact (with the
    // readings, or on its own when none went); false on a failure (with
    // *reason).
    bool pass(QString *reason)
    {
        const std::optional<int> readings = forward(LocalOutbox::Table::Readings, reason);
        if (!readings)
            return false;
        if (*readings == 0
            && !noteStationContact(*server, owner.m_settings.station,
                                   lagAfter(outbox.position(LocalOutbox::Table::Readings)))) {
            *reason = QStringLiteral("The central database refused the station's contact: %1").arg(server->lastError());
            return false;
        }
        return forward(LocalOutbox::Table::Events, reason) && forward(LocalOutbox::Table::Audit, reason);
    }

    // Sleeps as long as the next step needs; false when stopping.
    bool step()
    {
        if (!lock.isHeld() && lock.tryTake(QStringLiteral("forwarder")) != ReaderLock::Result::Taken) {
            tell({ForwarderState::Kind::Elsewhere, 0, QString()});
            return owner.sleepFor(kLongestRetryMs);
        }
        if (!server) {
            const QString failure = connect();
            if (!failure.isEmpty()) {
                fail(failure, waitingReadings());
                return retryLater();
            }
        }
        // Nothing logged yet, nothing to send.
        if (!QFileInfo::exists(owner.m_dataLogPath)) {
            tell({ForwarderState::Kind::UpToDate, 0, QString()});
            return owner.sleepFor(kPollMs);
        }
        QString reason;
        if (!outbox.open(&reason)) {
            fail(reason, 0);
            return retryLater();
        }
        const bool passed = pass(&reason);
        const qint64 waiting = outbox.waiting(LocalOutbox::Table::Readings);
        outbox.close();
        if (!passed) {
            if (server->isBroken()) {
                reason = QStringLiteral("The connection to the central database was lost.");
                disconnect();
            }
            fail(reason, waiting);
            return retryLater();
        }
        retryMs = kFirstRetryMs;
        tellWaiting(waiting);
        return owner.sleepFor(kPollMs);
    }

    // For a state without a connection: what the data log holds unsent.
    qint64 waitingReadings()
    {
        if (!QFileInfo::exists(owner.m_dataLogPath) || !outbox.open(nullptr))
            return 0;
        const qint64 waiting = outbox.waiting(LocalOutbox::Table::Readings);
        outbox.close();
        return waiting;
    }

    bool retryLater()
    {
        const int delay = retryMs;
        retryMs = std::min(retryMs * 2, kLongestRetryMs);
        return owner.sleepFor(delay);
    }
};

CentralForwarder::CentralForwarder(QString dataFolder, QString dataLogPath, CentralSettings settings, StateSink sink)
    : m_dataFolder(std::move(dataFolder)),
      m_dataLogPath(std::move(dataLogPath)),
      m_settings(std::move(settings)),
      m_sink(std::move(sink))
{
}

CentralForwarder::~CentralForwarder() { stop(); }

void CentralForwarder::start()
{
    if (m_thread.joinable())
        return;
    if (!m_settings.isOn()) {
        m_sink(ForwarderState{});
        return;
    }
    {
        std::lock_guard guard(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this] { run(); });
}

void CentralForwarder::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    m_thread.join();
}

void CentralForwarder::wake()
{
    {
        std::lock_guard guard(m_mutex);
        m_woken = true;
    }
    m_wakeUp.notify_all();
}

bool CentralForwarder::isStopping()
{
    std::lock_guard guard(m_mutex);
    return m_stopping;
}

bool CentralForwarder::sleepFor(int ms)
{
    std::unique_lock guard(m_mutex);
    m_wakeUp.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stopping || m_woken; });
    m_woken = false;
    return !m_stopping;
}

void CentralForwarder::run()
{
    Run current(*this);
    while (current.step()) {
        std::lock_guard guard(m_mutex);
        if (m_stopping)
            break;
    }
}

} // namespace plova
