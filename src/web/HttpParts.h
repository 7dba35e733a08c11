#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace plova {

// A request header's value by its name, ignoring case; empty when absent.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name);

// The value of cookie `name` in a Cookie header; empty when absent.
QByteArray cookieValue(const QByteArray &cookieHeader, const QByteArray &name);

// The fields of an application/x-www-form-urlencoded text (a form's body, or
// a query as URLSearchParams writes it), where '+' is a space.
QUrlQuery formFields(const QByteArray &encoded);

// A field of such a text, decoded; a null string when absent.
QString formField(const QByteArray &encoded, const QString &name);

// The Set-Cookie value of a session: Secure, HttpOnly, SameSite=Strict, for
// the whole site, gone when the browser closes. An empty token ends it.
QByteArray sessionCookie(const QByteArray &name, const QByteArray &token);

} // namespace plova
