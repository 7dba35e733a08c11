/*
 * Small stateless helpers that pull values out of raw HTTP parts (headers, a Cookie header,
 * form-encoded text) and build a session's Set-Cookie value; they can be called in any order.
 */
#include "web/HttpParts.h"

namespace plova {

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    // Names are compared ignoring case and the first match wins, so a repeated header yields its
    // first value.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray cookieValue(const QByteArray &cookieHeader, const QByteArray &name)
{
    for (const QByteArray &pair : cookieHeader.split(';')) {
        const QByteArray trimmed = pair.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        // equals > 0 skips pairs with no name; the first cookie with exactly this name wins, and
        // its value is returned as sent, undecoded.
        if (equals > 0 && trimmed.left(equals) == name)
            return trimmed.mid(equals + 1);
    }
    return {};
}

QUrlQuery formFields(const QByteArray &encoded)
{
    // A form encodes a space as '+' and a '+' as %2B; QUrlQuery reads '+' as itself.
    QByteArray spaced = encoded;
    // For example "a+b%2B" becomes "a%20b%2B", which decodes to "a b+".
    spaced.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(spaced));
}

QString formField(const QByteArray &encoded, const QString &name)
{
    const QUrlQuery query = formFields(encoded);
    if (!query.hasQueryItem(name))
        return QString();
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QByteArray sessionCookie(const QByteArray &name, const QByteArray &token)
{
    QByteArray cookie = name + '=' + token + "; Path=/; Secure; HttpOnly; SameSite=Strict";
    if (token.isEmpty())
        cookie += "; Max-Age=0";
    return cookie;
}

} // namespace plova
