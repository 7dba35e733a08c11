/*
 * Turns plova-monitor's command line into either the options to run with or an exit carrying the
 * text to print. A QCommandLineParser is set up with --reader, --tags, --verify and one optional
 * DATALOG argument. Its results are then checked in order: parse errors, --help, --version, stray
 * positionals, the reader key and the tag scope. Every rejection goes through badArguments, so it
 * ends with status 2 and a message on standard error; help and version end with status 0 on
 * standard output.
 */
#include "service/ServiceOptions.h"

#include "registry/ReaderStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace plova {

namespace {

// Shown as the --help description; the exit numbers listed here match the values of ExitStatus.
const char *const kDescription = "Polls one tag reader without any window and logs every reading of its\n"
                                 "registered tags to the data log, as \"Read TAG\" does, until SIGTERM or\n"
                                 "SIGINT. Prints one line per event (start, reader connected or lost,\n"
                                 "alarms, stop). The reader is locked while it is polled, so neither a\n"
                                 "second service nor the main window polls it at the same time. Files live\n"
                                 "in the documents folder under ORVEN/Temperature.\n"
                                 "\n"
                                 "Exit status:\n"
                                 "  0  stopped by SIGTERM or SIGINT\n"
                                 "  2  bad command line\n"
                                 "  3  unknown reader, or no reader given and none in use\n"
                                 "  4  no registered tags for the reader\n"
                                 "  5  the data log cannot be created or written\n"
                                 "  6  another program is polling the reader\n"
                                 "  7  the reader's serial port cannot be opened\n"
                                 "  8  --verify: a row of the data log was changed, inserted or removed\n"
                                 "\n"
                                 "With --verify, checks the data log (or DATALOG) against the chain of\n"
                                 "hashes written with its rows and prints \"intact: ...\" with what it\n"
                                 "covers and since when, and the rows from before the chain as \"not\n"
                                 "covered\"; or the first row changed, inserted or removed (status 8).\n"
                                 "A data log that cannot be read ends with status 5.";

ServiceExit badArguments(const QString &why)
{
    // The message is one line: "plova-monitor: ", the reason, then "; see --help".
    return ServiceExit{ExitStatus::BadArguments, QStringLiteral("plova-monitor: %1; see --help\n").arg(why), true};
}

} // namespace

std::variant<ServiceOptions, ServiceExit> parseServiceOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption reader(QStringLiteral("reader"),
                                    QStringLiteral("The reader to poll, by its key (NAME001 to NAME100). "
                                                   "Default: the reader in use."),
                                    QStringLiteral("KEY"));
    const QCommandLineOption tags(QStringLiteral("tags"),
                                  QStringLiteral("Which registered tags to read: those registered for the reader "
                                                 "(reader, the default) or all of them (all)."),
                                  QStringLiteral("reader|all"), QStringLiteral("reader"));
    const QCommandLineOption verify(QStringLiteral("verify"),
                                    QStringLiteral("Check that no row of the data log was changed, inserted or "
                                                   "removed, then end; reads DATALOG when given."));
    parser.addOption(reader);
    parser.addOption(tags);
    parser.addOption(verify);
    parser.addPositionalArgument(QStringLiteral("DATALOG"), QStringLiteral("The data log --verify checks."),
                                 QStringLiteral("[DATALOG]"));

    // Fails on an unknown option or on an option missing its value; errorText names which.
    if (!parser.parse(arguments))
        return badArguments(parser.errorText());
    // Help is checked before version, so when both are given only the help text is printed.
    if (parser.isSet(help))
        return ServiceExit{ExitStatus::Stopped, parser.helpText(), false};
    if (parser.isSet(version))
        return ServiceExit{ExitStatus::Stopped,
                           QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n',
                           false};
    const QStringList positional = parser.positionalArguments();
    // Only --verify takes a positional, and only one. "plova-monitor x" fails on 'x', and
    // "--verify a b" fails on 'b', the first one past the allowed count.
    const qsizetype allowed = parser.isSet(verify) ? 1 : 0;
    if (positional.size() > allowed)
        return badArguments(QStringLiteral("unexpected argument '%1'").arg(positional.at(allowed)));

    ServiceOptions options;
    options.verify = parser.isSet(verify);
    // value(0) is empty when there is no positional, which stands for the usual data log.
    options.verifyPath = positional.value(0);
    // The reader and tag options are still checked when --verify is set.
    if (parser.isSet(reader)) {
        // A number of 0 rejects the key. Otherwise the key is rebuilt from the number, so the
        // stored form comes from ReaderStore::keyFor rather than from the typed text.
        const int number = ReaderStore::numberOf(parser.value(reader));
        if (number == 0)
            return badArguments(
                QStringLiteral("--reader takes a key from NAME001 to NAME100, not '%1'").arg(parser.value(reader)));
        options.readerKey = ReaderStore::keyFor(number);
    }
    const QString scope = parser.value(tags);
    // Compared exactly, so "All" or "ALL" is rejected.
    if (scope == QLatin1String("all"))
        options.tags = ServiceOptions::TagScope::All;
    else if (scope != QLatin1String("reader"))
        return badArguments(QStringLiteral("--tags takes reader or all, not '%1'").arg(scope));
    return options;
}

} // namespace plova
