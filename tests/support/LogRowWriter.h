#pragma once

#include "datalog/SqliteDb.h"

#include <QDate>
#include <QVariant>

#include <initializer_list>

namespace plova::test {

// Rows put into a data log in one transaction, as the program writes them:
// name, UID, date, time, temperature, humidity; IOStatus 2. Numbers go in as
// numbers, dates as ISO text, null values as NULL.
class LogRowWriter
{
public:
    explicit LogRowWriter(const QString &dataLogPath)
        : m_writer(dataLogPath, SqliteDb::Mode::ReadWrite),
          m_insert(m_writer, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                             " VALUES (?, ?, ?, ?, ?, ?, 2)")
    {
        m_writer.exec("BEGIN");
    }
    ~LogRowWriter() { m_writer.exec("COMMIT"); }

    bool add(std::initializer_list<QVariant> values)
    {
        int index = 0;
        for (const QVariant &value : values)
            bind(++index, value);
        return m_insert.run();
    }

private:
    void bind(int index, const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Double:
            m_insert.bind(index, value.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            m_insert.bind(index, value.toLongLong());
            break;
        case QMetaType::QDate:
            if (value.toDate().isValid())
                m_insert.bind(index, value.toDate().toString(Qt::ISODate).toUtf8());
            else
                m_insert.bindNull(index);
            break;
        default:
            m_insert.bindText(index, value.toString());
        }
    }

    // Declaration order matters: the statement goes before its connection.
    SqliteDb m_writer;
    SqliteStatement m_insert;
};

} // namespace plova::test
