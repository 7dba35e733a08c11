/*
 * Builds the bytes of one plain-text alarm message: headers with CR and LF flattened, a subject
 * encoded only when it needs to be, and a UTF-8 body in base64 lines of 76 characters.
 */
#include "mail/MailText.h"

namespace plova {

namespace {

// Encoded words of at most 75 characters (RFC 2047), never splitting a
// character, folded onto lines of their own.
QByteArray encodedSubject(const QString &subject)
{
    const QByteArray utf8 = subject.toUtf8();
    bool plain = true;
    for (char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7f;
    if (plain)
        return utf8;
    QByteArrayList words;
    QByteArray chunk;
    for (char32_t codePoint : subject.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        // 45 bytes become 60 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring that to
        // 72, within the 75 limit; only whole code points are added, so no character is split.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    words << chunk;
    QByteArray text;
    for (const QByteArray &word : words) {
        if (!text.isEmpty())
            text += "\r\n ";
        text += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return text;
}

QByteArray headerText(const QString &text)
{
    // A line break in a header would start a header of its own.
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.toUtf8();
}

} // namespace

QByteArray mailText(const QString &from, const QStringList &to, const QString &subject, const QString &body,
                    const QDateTime &date, const QString &messageId)
{
    QByteArray text;
    text += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "From: " + headerText(from) + "\r\n";
    text += "To: " + headerText(to.join(QStringLiteral(", "))) + "\r\n";
    // The subject is flattened before encoding, so a line break cannot reach the plain-ASCII path.
    text += "Subject: " + encodedSubject(headerText(subject)) + "\r\n";
    text += "Message-ID: <" + headerText(messageId) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    QString crlfBody = body;
    // Line ends become CRLF without doubling: "a\r\nb\nc" becomes "a\nb\nc" and then
    // "a\r\nb\r\nc".
    crlfBody.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray encoded = crlfBody.toUtf8().toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        text += encoded.mid(at, 76) + "\r\n";
    return text;
}

} // namespace plova
