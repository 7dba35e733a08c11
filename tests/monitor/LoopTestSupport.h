#pragma once

// Shared by the loop tests here and the main window loop tests in ui/.

#include "link/Pump.h"
#include "platform/Tone.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <vector>

namespace plova::test {

// Every tone with the pump's time at which it started.
class RecordingTone : public Tone
{
public:
    struct Call
    {
        int hz;
        int ms;
        qint64 at;
        bool operator==(const Call &) const = default;
    };

    explicit RecordingTone(Pump &pump)
        : m_pump(pump)
    {
    }
    void play(int frequencyHz, int durationMs) override { calls.push_back({frequencyHz, durationMs, m_pump.now()}); }
    int count(int hz, int ms) const
    {
        int n = 0;
        for (const Call &call : calls)
            n += call.hz == hz && call.ms == ms;
        return n;
    }

    std::vector<Call> calls;

private:
    Pump &m_pump;
};

// One row of the data log, as stored.
struct LoggedRow
{
    QString name;
    QString uid;
    QString time;
    QString no1;
    QString no2;
    QString no3;
    QString no4;
    QString status;
};

inline std::vector<LoggedRow> readLog(const QString &path)
{
    std::vector<LoggedRow> rows;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Read-only: looking must never create a data log that the program
        // under test is about to create.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "SELECT RFIDName, RFIDUid, IOTime, No1, No2, No3, No4, IOStatus FROM RFIDIOData ORDER BY DataNo"));
            while (query.next()) {
                LoggedRow row;
                QString *fields[] = {&row.name, &row.uid, &row.time, &row.no1,
                                     &row.no2,  &row.no3, &row.no4,  &row.status};
                for (int i = 0; i < 8; ++i)
                    *fields[i] = query.value(i).toString();
                rows.push_back(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace plova::test
