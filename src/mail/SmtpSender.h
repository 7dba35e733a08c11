#pragma once

#include "mail/MailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace plova {

// Why a message did not go, in the words an operator can act on.
enum class MailFailure { None, Settings, Unreachable, Tls, Login, Recipient, Other };

struct MailResult
{
    MailFailure failure = MailFailure::None;
    QString reason; // empty when sent

    bool sent() const { return failure == MailFailure::None; }
};

// Sends one message (as mailText() makes it) to the server of the settings
// through libcurl, the certificate always checked, the login from ~/.netrc.
// Returns once the server took it or refused it; cancel, when given and set,
// ends the transfer early. Safe to call on any thread.
MailResult sendMail(const MailSettings &settings, const QStringList &recipients, const QByteArray &text,
                    const std::atomic_bool *cancel = nullptr);

} // namespace plova
