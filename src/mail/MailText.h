#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace plova {

// A message as it goes over SMTP (RFC 5322 with MIME): CRLF line ends, the
// subject as UTF-8 encoded words when it is not plain ASCII, the body as
// UTF-8 in base64 so no line is too long and nothing needs 8-bit transport.
// The message ID stays the same when the message is sent again, so a
// recipient's mail program can tell a copy.
QByteArray mailText(const QString &from, const QStringList &to, const QString &subject, const QString &body,
                    const QDateTime &date, const QString &messageId);

} // namespace plova
