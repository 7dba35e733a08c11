#pragma once

#include "service/ExitStatus.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace plova {

// What plova-monitor is asked to do.
struct ServiceOptions
{
    enum class TagScope { Reader, All };

    QString readerKey; // empty: the reader in use
    TagScope tags = TagScope::Reader;
    // --verify: check the data log's chain instead of polling; an empty
    // path stands for the usual data log.
    bool verify = false;
    QString verifyPath = {};
};

// The end of the program before anything runs: --help, --version or a bad
// command line, with what to print and where.
struct ServiceExit
{
    ExitStatus status;
    QString text;
    bool toStandardError;
};

// Parses the command line (program name first).
std::variant<ServiceOptions, ServiceExit> parseServiceOptions(const QStringList &arguments);

} // namespace plova
