#pragma once

#include "datalog/SqliteDb.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace plova::test {

// The rows a statement gives, each value as text (a null string for NULL,
// numbers in their shortest form); nothing when the statement fails.
inline std::optional<QList<QStringList>> sqlRows(const SqliteDb &db, const QString &sql)
{
    SqliteStatement statement(db, sql);
    if (!statement.isValid())
        return std::nullopt;
    QList<QStringList> rows;
    int result = SQLITE_ROW;
    while ((result = statement.step()) == SQLITE_ROW) {
        QStringList row;
        for (int column = 0; column < statement.columnCount(); ++column) {
            const QByteArray text = statement.valueText(column);
            row << (text.isNull() ? QString() : text.isEmpty() ? QStringLiteral("") : QString::fromUtf8(text));
        }
        rows << row;
    }
    if (result != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

// The same over a read-only connection of its own, which never creates the
// file.
inline std::optional<QList<QStringList>> sqlRows(const QString &path, const QString &sql)
{
    return sqlRows(SqliteDb(path, SqliteDb::Mode::ReadOnly), sql);
}

// The first value of the first row; a null string when there is none.
inline QString sqlValue(const QString &path, const QString &sql)
{
    const std::optional<QList<QStringList>> rows = sqlRows(path, sql);
    return rows && !rows->isEmpty() && !rows->front().isEmpty() ? rows->front().front() : QString();
}

} // namespace plova::test
