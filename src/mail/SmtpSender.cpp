/*
 * Sends one finished message over SMTP with libcurl and sorts any failure into a MailFailure with
 * readable words. sendMail checks the settings first. It then sets up a transfer that streams the
 * text from memory, records the server's last 4xx or 5xx reply through the debug callback, and
 * lets the cancel flag abort through the progress callback. The reason for a failure combines its
 * kind, libcurl's message and what the server said.
 */
#include "mail/SmtpSender.h"

#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace plova {

namespace {

// 20 s to connect and 120 s for the whole transfer.
constexpr long kConnectTimeoutMs = 20000;
constexpr long kTransferTimeoutMs = 120000;

struct Upload
{
    // A reference, so the text must outlive the transfer; it does, because sendMail's parameter
    // lasts until curl_easy_perform returns.
    const QByteArray &text;
    qsizetype at = 0;
};

size_t readText(char *buffer, size_t size, size_t count, void *data)
{
    auto *upload = static_cast<Upload *>(data);
    const size_t left = size_t(upload->text.size() - upload->at);
    // For a 1000-byte text and a 640-byte buffer this gives 640, then 360, then 0, and the 0 tells
    // libcurl the upload is done.
    const size_t chunk = std::min(left, size * count);
    std::memcpy(buffer, upload->text.constData() + upload->at, chunk);
    upload->at += qsizetype(chunk);
    return chunk;
}

// The server's last refusal, which says more than libcurl's code (the
// QUIT that follows it is answered too).
int noteRefusal(CURL *, curl_infotype type, char *data, size_t size, void *lastRefusal)
{
    // Only server lines whose reply code starts with 4 or 5 are kept, each one replacing the one
    // before.
    if (type == CURLINFO_HEADER_IN && size > 0 && (data[0] == '4' || data[0] == '5'))
        *static_cast<QByteArray *>(lastRefusal) = QByteArray(data, qsizetype(size)).trimmed();
    return 0;
}

int progress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(data);
    // A non-zero return makes libcurl abort the transfer; a null cancel never aborts.
    return cancel && cancel->load() ? 1 : 0;
}

MailFailure failureOf(CURLcode code, long reply, const QString &detail, const QString &serverSaid)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return MailFailure::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return MailFailure::Tls;
    case CURLE_LOGIN_DENIED:
        return MailFailure::Login;
    default:
        break;
    }
    // 530: the server wants TLS or a login first; 535: it refused the login.
    if (reply == 530 && serverSaid.contains(QLatin1String("STARTTLS"), Qt::CaseInsensitive))
        return MailFailure::Tls;
    if (reply == 530 || reply == 535)
        return MailFailure::Login;
    // An error text starting with "RCPT failed" marks a refused recipient.
    if (detail.startsWith(QLatin1String("RCPT failed")))
        return MailFailure::Recipient;
    return MailFailure::Other;
}

QString failureWords(MailFailure failure)
{
    switch (failure) {
    case MailFailure::Unreachable:
        return QStringLiteral("Host unreachable");
    case MailFailure::Tls:
        return QStringLiteral("TLS failed");
    case MailFailure::Login:
        return QStringLiteral("Login refused");
    case MailFailure::Recipient:
        return QStringLiteral("Recipient refused");
    // Of the values failureOf returns, only Other reaches here.
    default:
        return QStringLiteral("Not sent");
    }
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

MailResult sendMail(const MailSettings &settings, const QStringList &recipients, const QByteArray &text,
                    const std::atomic_bool *cancel)
{
    const QString problem = mailSettingsProblem(settings);
    // A settings problem is returned before libcurl is touched; with mail off, the reason says no
    // server is set.
    if (!settings.isOn() || !problem.isEmpty())
        return {MailFailure::Settings, problem.isEmpty() ? QStringLiteral("No mail server is set.") : problem};
    static std::once_flag initialised;
    // call_once runs the global init only once, even when sends run on several threads.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return {MailFailure::Other, QStringLiteral("libcurl could not start.")};
    std::unique_ptr<curl_slist, ListDeleter> to;
    for (const QString &recipient : recipients) {
        curl_slist *longer = curl_slist_append(to.get(), ('<' + recipient.toUtf8() + '>').constData());
        if (!longer)
            return {MailFailure::Other, QStringLiteral("Out of memory.")};
        // Once the list is not empty, curl_slist_append returns the same head. Calling release
        // before reset keeps reset from freeing the list that longer still heads. If append fails,
        // the old list stays owned by to and is freed on return.
        to.release();
        to.reset(longer);
    }
    const QByteArray url = settings.server.toUtf8();
    // Validation allows exactly one From address, so the first is the only one.
    const QByteArray from = '<' + mailAddresses(settings.from).value(0).toUtf8() + '>';
    const QByteArray caFile = settings.caFile.toUtf8();
    Upload upload{text};
    char error[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, to.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readText);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(text.size()));
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     settings.tls == MailSettings::Tls::StartTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // The login for the host is taken from ~/.netrc when it has one; otherwise the transfer goes
    // ahead without a login.
    curl_easy_setopt(c, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
    // Stops libcurl from using signals for its timeouts, which is needed when transfers run off
    // the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    QByteArray lastRefusal;
    // libcurl calls the debug callback only when verbose is on.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, noteRefusal);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lastRefusal);
    // Progress calls are off by default; this turns them on so the cancel flag is checked.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, cancel);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return {};
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    // The error buffer holds the fuller text when libcurl filled it; otherwise the code's generic
    // text is used.
    const QString detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    const QString serverSaid = QString::fromUtf8(lastRefusal);
    const MailFailure failure = failureOf(code, reply, detail, serverSaid);
    QString reason = QStringLiteral("%1: %2").arg(failureWords(failure), detail);
    if (!serverSaid.isEmpty())
        reason += QStringLiteral(" (the server said \"%1\")").arg(serverSaid);
    return {failure, reason};
}

} // namespace plova
