#pragma once

#include "datalog/SqliteConnection.h"

#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace plova::test {

// Rows put into a data log in one transaction, as the program writes them:
// name, UID, date, time, temperature, humidity; IOStatus 2.
class LogRowWriter
{
public:
    explicit LogRowWriter(const QString &dataLogPath)
        : m_writer(dataLogPath, SqliteConnection::Mode::ReadWrite),
          m_insert(m_writer.database())
    {
        m_writer.exec(QStringLiteral("BEGIN"));
        m_insert.prepare(QStringLiteral("INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                                        " VALUES (?, ?, ?, ?, ?, ?, 2)"));
    }
    ~LogRowWriter() { m_writer.exec(QStringLiteral("COMMIT")); }

    bool add(std::initializer_list<QVariant> values)
    {
        for (const QVariant &value : values)
            m_insert.addBindValue(value);
        return m_insert.exec();
    }

private:
    SqliteConnection m_writer;
    QSqlQuery m_insert;
};

} // namespace plova::test
