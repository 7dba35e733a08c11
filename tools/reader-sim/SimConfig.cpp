/*
 * Turns command-line arguments and scenario files into a SimConfig and, from it, the final tag
 * list. Each option lives once in kOptions with its argument label, help text and apply function.
 * parseArguments and applyScenario both look it up there and call apply, so a scenario line
 * behaves like the same option, and helpText lists the options from the same table. Apply
 * functions return an empty string or an error message, and parsing stops at the first message.
 * Checks that involve several options run after all arguments, and tagsOf then fills in generated
 * tags, UIDs, names and key rates.
 */
#include "SimConfig.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace plova::sim {

namespace {

// Upper bound for --delay and for --jitter, 600 000 ms each.
constexpr int kLongestDelayMs = 600000;
// Upper bound for both numbers of a time window, in seconds.
constexpr double kLongestTimeSeconds = 1e7;
// Length of a --restart given as AT alone.
constexpr double kDefaultRestartSeconds = 1;
// Number of generated tags when neither --tag nor --tags is given.
constexpr int kDefaultTagCount = 4;
constexpr int kMostTags = 1000;

using Apply = QString (*)(SimConfig &, const QString &);

// One option's table entry; apply writes the value into the config and returns an empty string, or
// else the error message.
struct Option
{
    const char *name;
    const char *argument; // nullptr: a switch without value
    const char *help;
    Apply apply;
};

// On a bad value the rate stays as it was and the message is returned; for example, '1.5' and
// 'abc' are both rejected.
QString parseRate(const QString &text, double &rate)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || value > 1)
        return QStringLiteral("a rate is a number from 0 to 1, not '%1'").arg(text);
    rate = value;
    return {};
}

QString parseMilliseconds(const QString &text, int &ms)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > kLongestDelayMs)
        return QStringLiteral("milliseconds from 0 to %1 expected, not '%2'").arg(kLongestDelayMs).arg(text);
    ms = value;
    return {};
}

// Gives nullopt for text that is not a number or lies outside 0 to kLongestTimeSeconds.
std::optional<double> seconds(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0 || value > kLongestTimeSeconds)
        return std::nullopt;
    return value;
}

// AT:SECONDS, or AT alone when a default length is given.
QString parseWindow(const QString &text, QList<TimeWindow> &windows, std::optional<double> defaultLength)
{
    // More than one colon gives more than two parts and is rejected, as with '5:2:1'. With no
    // default, AT alone yields no length and is rejected, so --silence 20 fails while --restart 20
    // means 20:1.
    const QStringList parts = text.split(QLatin1Char(':'));
    const std::optional<double> at = seconds(parts.value(0));
    const std::optional<double> length = parts.size() == 1 ? defaultLength : seconds(parts.value(1));
    if (parts.size() > 2 || !at || !length)
        return QStringLiteral("AT:SECONDS expected (seconds after start), not '%1'").arg(text);
    windows.append({*at, *length});
    return {};
}

// HOST:PORT, :PORT or PORT; an IPv6 host goes in brackets.
QString parseHostPort(const QString &text, SimConfig &config)
{
    // Matches an optional host, either bracketed or without colons, followed by a colon, then one
    // to five digits. '[::1]:4001' gives host ::1; ':4001' and '4001' give no host; '::1:4001'
    // fails because an unbracketed host may not contain a colon.
    static const QRegularExpression form(QStringLiteral(R"(^(?:(\[[^\]]+\]|[^:\[\]]*):)?(\d{1,5})$)"));
    const QRegularExpressionMatch match = form.match(text);
    // A failed match becomes 65536, so it takes the same error path as five-digit ports above
    // 65535 such as 99999.
    const uint port = match.hasMatch() ? match.captured(2).toUInt() : 65536;
    if (port > 65535)
        return QStringLiteral("--tcp wants HOST:PORT with a port from 0 to 65535, not '%1'").arg(text);
    QString host = match.captured(1);
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    // Without a host, the tcpHost already in the config is kept.
    if (!host.isEmpty())
        config.tcpHost = host;
    config.tcpPort = quint16(port);
    config.serveTcp = true;
    return {};
}

bool isUid(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    return form.match(text).hasMatch();
}

QString parseTag(const QString &text, SimConfig &config)
{
    TagSetup tag;
    tag.keyRate = -1; // the --key-rate in force when the tags are built
    bool hasSecond = false;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // Fields may be separated by any mix of commas and blanks, and empty fields from doubled
    // separators are skipped.
    for (const QString &field : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        // Only the key is lowercased, so 'UID=' works and values keep their case; a field without
        // '=' gives equals -1 and is rejected below.
        const QString key = field.left(equals).toLower();
        const QString value = equals < 0 ? QString() : field.mid(equals + 1);
        bool ok = true;
        if (equals < 0) {
            ok = false;
        } else if (key == QLatin1String("uid")) {
            ok = isUid(value);
            // The UID keeps the case it was typed in; checkUniqueUids and tagsOf compare it
            // upper-cased.
            tag.uid = value.toLatin1();
        } else if (key == QLatin1String("kind")) {
            tag.kind = value.toInt(&ok);
            ok = ok && tag.kind >= 0 && tag.kind <= 3;
        } else if (key == QLatin1String("name")) {
            tag.name = value;
        } else if (key == QLatin1String("t")) {
            const auto profile = ValueProfile::parse(value);
            ok = profile.has_value();
            if (ok)
                tag.temperature = *profile;
        } else if (key == QLatin1String("h") || key == QLatin1String("t2")) {
            const auto profile = ValueProfile::parse(value);
            ok = profile.has_value();
            if (ok) {
                tag.second = *profile;
                hasSecond = true;
            }
        } else if (key == QLatin1String("rssi") || key == QLatin1String("lqi")) {
            const int number = value.toInt(&ok);
            ok = ok && number >= 0 && number <= 255;
            (key == QLatin1String("rssi") ? tag.rssi : tag.lqi) = number;
        } else if (key == QLatin1String("battery")) {
            tag.battery = value.toInt(&ok);
            ok = ok && tag.battery >= 0 && tag.battery <= 15;
        } else if (key == QLatin1String("key")) {
            ok = parseRate(value, tag.keyRate).isEmpty();
        } else {
            ok = false;
        }
        // The first bad field rejects the whole tag, which is then not appended.
        if (!ok)
            return QStringLiteral("bad tag field '%1' (see --help, \"Tags\")").arg(field);
    }
    // A kind 3 tag without h= or t2= gets a steady 20 degrees as its second temperature.
    if (!hasSecond && tag.kind == 3)
        tag.second = ValueProfile::steady(20);
    config.tags.append(tag);
    return {};
}

// The table order is the order shown in --help. The lambdas capture nothing, so they convert to
// the Apply function pointer.
const Option kOptions[] = {
    {"tcp", "HOST:PORT",
     "Serve TCP there. HOST defaults to 127.0.0.1 (write :PORT or PORT);\n"
     "an IPv6 host goes in brackets. Port 0 takes a free port, printed\n"
     "as \"tcp: HOST:PORT\". Without --tcp and --pty: --tcp 127.0.0.1:4001.",
     [](SimConfig &c, const QString &v) { return parseHostPort(v, c); }},
    {"pty", nullptr,
     "Serve a pseudo-terminal in raw mode; its device is printed as\n"
     "\"pty: /dev/pts/N\".",
     [](SimConfig &c, const QString &) {
         c.servePty = true;
         return QString();
     }},
    {"link", "PATH",
     "With --pty: keep a symbolic link PATH to the pty device (moved to\n"
     "the new device after a restart, removed on exit).",
     [](SimConfig &c, const QString &v) {
         c.linkPath = v;
         // Whether --pty is also given is checked only after all arguments, so the two options may
         // come in any order.
         return v.isEmpty() ? QStringLiteral("--link needs a path") : QString();
     }},
    {"tags", "N",
     "Add N generated tags (kinds 1, 2, 3 in turn, drifting values, UIDs\n"
     "from the seed, names Sim0001...). Default: 4 when no --tag is given.",
     [](SimConfig &c, const QString &v) {
         bool ok = false;
         // Any accepted value, even 0, replaces the default count that tagsOf applies when no
         // --tag is given.
         c.generatedTags = v.toInt(&ok);
         return ok && c.generatedTags >= 0 && c.generatedTags <= kMostTags
                    ? QString()
                    : QStringLiteral("--tags wants 0 to %1").arg(kMostTags);
     }},
    {"tag", "FIELDS", "Add one tag (repeatable); FIELDS under \"Tags\" below.",
     [](SimConfig &c, const QString &v) { return parseTag(v, c); }},
    {"key-rate", "RATE",
     "Chance per report that a tag's key gets pressed (status bit 0\n"
     "becomes 0 for 1 to 3 reports); for tags without key=. Default 0.05.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.keyRate); }},
    {"seed", "N",
     "Seed of every random choice (default 1): the same seed, options and\n"
     "requests give the same replies, apart from values that follow time.",
     [](SimConfig &c, const QString &v) {
         bool ok = false;
         c.seed = v.toUInt(&ok);
         return ok ? QString() : QStringLiteral("--seed wants an unsigned number");
     }},
    {"delay", "MS", "Wait MS milliseconds before each reply (default 0).",
     [](SimConfig &c, const QString &v) { return parseMilliseconds(v, c.delayMs); }},
    {"jitter", "MS", "Add 0 to MS random milliseconds to each reply's delay.",
     [](SimConfig &c, const QString &v) { return parseMilliseconds(v, c.jitterMs); }},
    {"extra", "RATE",
     "Chance that a poll is answered by an acknowledgement (22 or 27\n"
     "characters) or by a 27- or 28-character report of the tag in turn,\n"
     "instead of its reading. Default 0.05.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.extra); }},
    {"bad-check", "RATE", "Chance that a reply carries wrong check digits.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.badCheck); }},
    {"lower-check", "RATE",
     "Chance that a reply's check digits are sent in lowercase (the reply\n"
     "is shaped so that its check has a letter).",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.lowerCheck); }},
    {"bad-hex", "RATE",
     "Chance that a reading carries a non-hexadecimal character in its\n"
     "first sensor word, with correct check digits.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.badHex); }},
    {"noise", "RATE", "Chance that 1 to 8 noise bytes go out before a reply's STX.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.noise); }},
    {"split", "RATE", "Chance that a reply is written in 2 to 4 parts, 2 to 10 ms apart.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.split); }},
    {"burst", "RATE",
     "Chance that a reply is replaced by a burst of 1100 to 1500 bytes: a\n"
     "frame too long for any reply buffer, with a correct check.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.burst); }},
    {"no-reply", "RATE", "Chance that a request gets no reply at all.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.noReply); }},
    {"silence", "AT:SECONDS", "Answer nothing from AT to AT+SECONDS seconds after start (repeatable).",
     [](SimConfig &c, const QString &v) { return parseWindow(v, c.silences, std::nullopt); }},
    {"drop", "RATE", "TCP: chance that a request makes it close the connection instead.",
     [](SimConfig &c, const QString &v) { return parseRate(v, c.faults.drop); }},
    {"refuse", "AT:SECONDS",
     "TCP: from AT seconds after start, close every connection and refuse\n"
     "new ones for SECONDS, then listen on the same port again (repeatable).",
     [](SimConfig &c, const QString &v) { return parseWindow(v, c.refusals, std::nullopt); }},
    {"restart", "AT[:SECONDS]",
     "Reboot AT seconds after start: close every connection and the pty,\n"
     "stay down SECONDS (default 1), then serve again with the tags'\n"
     "start flags set and the turn back at the first tag. The pty comes\n"
     "back as a new device: \"pty: ...\" is printed again and --link is\n"
     "moved to it. Repeatable.",
     [](SimConfig &c, const QString &v) { return parseWindow(v, c.restarts, kDefaultRestartSeconds); }},
    {"count-file", "PATH",
     "On SIGINT or SIGTERM write a JSON object there: each UID of a tag of\n"
     "kind 1 to 3 -> the number of its readings written in full to a peer\n"
     "(faulty replies made on purpose are not counted).",
     [](SimConfig &c, const QString &v) {
         c.countFile = v;
         return v.isEmpty() ? QStringLiteral("--count-file needs a path") : QString();
     }},
    {"print-counts", nullptr, "On SIGINT or SIGTERM print that JSON object on stdout as \"counts: {...}\".",
     [](SimConfig &c, const QString &) {
         c.printCounts = true;
         return QString();
     }},
};

// A linear search by exact name; scenario, help and version are not in the table and give nullptr.
const Option *findOption(const QString &name)
{
    for (const Option &option : kOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

QString applyScenario(const QString &path, SimConfig &config)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read scenario file '%1'").arg(path);
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        ++lineNumber;
        QString line = in.readLine();
        // Everything from the first '#' on is dropped; with no '#', indexOf gives -1 and left(-1)
        // keeps the whole line.
        line = line.left(line.indexOf(QLatin1Char('#'))).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString name = blank < 0 ? line : line.left(blank);
        // The value is the rest of the line after the first blank, so tag lines may hold blanks
        // between fields.
        const QString value = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        // Only table options are found, so a scenario file cannot name help, version or another
        // scenario.
        const Option *option = findOption(name);
        QString error;
        if (!option)
            error = QStringLiteral("unknown setting '%1'").arg(name);
        else if (option->argument && value.isEmpty())
            error = QStringLiteral("'%1' needs a value").arg(name);
        else if (!option->argument && !value.isEmpty())
            error = QStringLiteral("'%1' takes no value").arg(name);
        else
            error = option->apply(config, value);
        // The first failing line ends the file with PATH:LINE: message, and settings from earlier
        // lines stay applied to the config.
        if (!error.isEmpty())
            return QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(error);
    }
    return {};
}

QString checkUniqueUids(const SimConfig &config)
{
    // UIDs are compared upper-cased, so two tags whose UIDs differ only in case collide. Tags
    // without a UID are skipped, and only the --tag tags are seen here, since tagsOf adds the
    // generated ones later.
    QSet<QString> seen;
    for (const TagSetup &tag : config.tags) {
        const QString uid = QString::fromLatin1(tag.uid).toUpper();
        if (uid.isEmpty())
            continue;
        if (seen.contains(uid))
            return QStringLiteral("UID %1 is given twice").arg(uid);
        seen.insert(uid);
    }
    return {};
}

} // namespace

ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    // The loop stops at the first error; help and version only set flags and parsing goes on.
    for (int i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        QString name = arguments[i];
        if (!name.startsWith(QLatin1String("--"))) {
            parsed.error = QStringLiteral("unexpected argument '%1'").arg(name);
            break;
        }
        // '--NAME=VALUE' splits at the first '=', so the value may itself contain '='; '--tcp='
        // gives an empty value, which apply then judges.
        name = name.mid(2);
        std::optional<QString> value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (name == QLatin1String("help")) {
            parsed.help = true;
            continue;
        }
        if (name == QLatin1String("version")) {
            parsed.version = true;
            continue;
        }
        const bool isScenario = name == QLatin1String("scenario");
        const Option *option = findOption(name);
        if (!option && !isScenario) {
            parsed.error = QStringLiteral("unknown option --%1").arg(name);
            break;
        }
        // option is null here only for --scenario, and isScenario is tested first, so the null
        // pointer is not dereferenced.
        const bool wantsValue = isScenario || option->argument;
        if (wantsValue && !value) {
            if (i + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("--%1 needs a value").arg(name);
                break;
            }
            // The next argument is taken as the value whatever it is, even if it starts with '--'.
            value = arguments[++i];
        } else if (!wantsValue && value) {
            parsed.error = QStringLiteral("--%1 takes no value").arg(name);
            break;
        }
        // Switches get an empty string. A scenario file applies its settings into the same config
        // at this point, so it overrides earlier options and later ones override it.
        parsed.error =
            isScenario ? applyScenario(*value, parsed.config) : option->apply(parsed.config, value.value_or(QString()));
    }
    if (parsed.error.isEmpty())
        parsed.error = checkUniqueUids(parsed.config);
    if (parsed.error.isEmpty() && !parsed.config.linkPath.isEmpty() && !parsed.config.servePty)
        parsed.error = QStringLiteral("--link needs --pty");
    // With neither transport chosen, TCP is served using whatever host and port the config holds.
    if (!parsed.config.serveTcp && !parsed.config.servePty)
        parsed.config.serveTcp = true;
    return parsed;
}

QList<TagSetup> tagsOf(const SimConfig &config)
{
    // tagsOf uses a generator of its own, seeded from the seed, so generated values and UIDs
    // repeat with the seed and do not depend on the engine's draws.
    QRandomGenerator rng(config.seed ^ 0x7A65u);
    QSet<QByteArray> used;
    // Explicit UIDs are reserved upper-cased, matching the uppercase fresh UIDs, so a generated
    // UID never repeats one of them.
    for (const TagSetup &tag : config.tags)
        used.insert(tag.uid.toUpper());
    auto freshUid = [&] {
        QByteArray uid;
        do {
            uid =
                "E004" + QByteArray::number(rng.generate64() & 0xFFFFFFFFFFFFull, 16).toUpper().rightJustified(12, '0');
        } while (used.contains(uid));
        used.insert(uid);
        return uid;
    };

    QList<TagSetup> tags = config.tags;
    // --tags wins when given, and a negative generatedTags counts as not given; otherwise 4 tags
    // are generated only if there are no --tag tags.
    const int generated = config.generatedTags >= 0 ? config.generatedTags : (tags.isEmpty() ? kDefaultTagCount : 0);
    for (int i = 0; i < generated; ++i) {
        TagSetup tag;
        // Kinds run 1, 2, 3, 1, and so on. Temperature drifts around a base of 18 to 30, and the
        // second value around 40 to 60 for kind 2 and 2 to 10 otherwise.
        tag.kind = 1 + i % 3;
        tag.temperature = ValueProfile::drift(18 + rng.bounded(12.0), 1.5);
        tag.second = tag.kind == 2 ? ValueProfile::drift(40 + rng.bounded(20.0), 4)
                                   : ValueProfile::drift(2 + rng.bounded(8.0), 1);
        // bounded excludes its bound, so RSSI is 120 to 229 and LQI is 150 to 249.
        tag.rssi = 120 + int(rng.bounded(110));
        tag.lqi = 150 + int(rng.bounded(100));
        // Every fifth generated tag gets battery 15, and the others get 3 to 14.
        tag.battery = i % 5 == 4 ? 15 : 3 + int(rng.bounded(12));
        tags.append(tag);
    }
    // Generated tags follow the --tag ones, so default names count all tags: a third tag without a
    // name becomes Sim0003.
    for (int i = 0; i < tags.size(); ++i) {
        TagSetup &tag = tags[i];
        if (tag.uid.isEmpty())
            tag.uid = freshUid();
        if (tag.name.isEmpty())
            tag.name = QStringLiteral("Sim%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        // Generated tags, and --tag tags without key=, which carry -1, take the --key-rate in
        // force after all parsing.
        if (tag.keyRate < 0 || i >= config.tags.size())
            tag.keyRate = config.keyRate;
    }
    return tags;
}

QString helpText()
{
    QString text = QStringLiteral("Usage: plova-reader-sim [OPTION]...\n"
                                  "\n"
                                  "Plays an active-tag reader for Plova Temperature over TCP and/or a\n"
                                  "pseudo-terminal. It answers each request frame (SOH, command, two\n"
                                  "uppercase check digits, CR) with one reply frame (STX, payload, check\n"
                                  "digits, CR): \"A0\" with a 22-character acknowledgement, \"C\" with the\n"
                                  "next report of its tags in turn (31 characters for kind 1, 35 for\n"
                                  "kinds 2, 3 and 0). A request with a wrong check, an unknown command\n"
                                  "or stray bytes gets no reply. Runs until SIGINT or SIGTERM, then\n"
                                  "exits with status 0.\n"
                                  "\n"
                                  "Options (also --NAME=VALUE; later ones override earlier ones):\n");
    // Each head line is indented two spaces and each help line under it six.
    auto add = [&text](const QString &head, const QString &help) {
        text += QStringLiteral("  %1\n").arg(head);
        for (const QString &line : help.split(QLatin1Char('\n')))
            text += QStringLiteral("      %1\n").arg(line);
    };
    // The option list comes from kOptions in table order; scenario, help and version are added by
    // hand, since they are not in the table.
    for (const Option &option : kOptions) {
        const QString head =
            QStringLiteral("--%1").arg(QLatin1String(option.name))
            + (option.argument ? QStringLiteral(" %1").arg(QLatin1String(option.argument)) : QString());
        add(head, QLatin1String(option.help));
    }
    add(QStringLiteral("--scenario FILE"), QStringLiteral("Apply the settings in FILE here (format below)."));
    add(QStringLiteral("--help"), QStringLiteral("Show this text and exit."));
    add(QStringLiteral("--version"), QStringLiteral("Show the version and exit."));
    text += QStringLiteral("\n"
                           "Tags (--tag, and the scenario's tag lines): fields KEY=VALUE separated\n"
                           "by commas or blanks:\n"
                           "  uid=HEX16     the UID, 16 hexadecimal characters (default: from the seed)\n"
                           "  kind=K        1: one 1/32-degree word (31 characters)\n"
                           "                2: temperature and humidity words (35 characters)\n"
                           "                3: two 1/32-degree words (35 characters)\n"
                           "                0: two words whose top bits 01 carry no reading\n"
                           "                (default 1)\n"
                           "  name=NAME     shown in the \"tag:\" line (default Sim0001, ...)\n"
                           "  t=PROFILE     temperature, degrees Celsius (default 25)\n"
                           "  h=PROFILE     humidity in percent, kind 2 (default 50)\n"
                           "  t2=PROFILE    second temperature, kind 3 (default 20)\n"
                           "  rssi=N lqi=N  centres of the varying RSSI and LQI, 0-255 (180, 200)\n"
                           "  battery=N     battery level in the status byte, 0-14; 15 = none (10)\n"
                           "  key=RATE      this tag's key press chance (default --key-rate)\n"
                           "Values are rounded to what the words carry (1/32 degree; 0.01 degree\n"
                           "and about 0.03 % for kind 2) and clamped to their ranges (-256 to\n"
                           "255.97; -40 to 123.83 and -4 to 114.9 for kind 2).\n"
                           "\n"
                           "Value profiles (t is seconds since start; any number may be negative):\n"
                           "  V | steady:V              always V\n"
                           "  drift:BASE[:SPAN]         slow random walk within BASE +- SPAN (default 2)\n"
                           "  sine:MID:AMP[:PERIOD]     MID + AMP sin(2 pi t / PERIOD), PERIOD 60 s\n"
                           "  step:BEFORE:AFTER:AT      BEFORE, then AFTER from AT seconds on\n"
                           "  ramp:START:PER_SECOND[:END]  START + PER_SECOND t, held at END\n"
                           "\n"
                           "Scenario file: one setting per line, an option name without \"--\",\n"
                           "blanks, then its value; '#' starts a comment. For example:\n"
                           "  # two tags, one of them crossing 30 degrees after ten seconds\n"
                           "  seed 7\n"
                           "  tag uid=E004015000000001 kind=2 name=Fridge t=drift:25:1 h=sine:50:8:30\n"
                           "  tag uid=E004015000000002 kind=1 name=Oven t=step:25:35:10 key=0.2\n"
                           "  tags 2\n"
                           "  delay 5\n"
                           "  bad-check 0.02\n"
                           "  silence 20:3\n"
                           "\n"
                           "Status byte of a reading: bits 7-4 battery level, bit 3 = 0 on a tag's\n"
                           "first report after start or restart, bit 2 = 1, bit 1 = 0 now and then\n"
                           "(sensor flag), bit 0 = 0 while the key is pressed.\n"
                           "\n"
                           "Standard output, one line each, flushed: \"tcp: HOST:PORT\", \"pty: DEVICE\",\n"
                           "\"tag: UID KIND NAME\" for every tag, then \"ready\" once it serves.\n");
    return text;
}

} // namespace plova::sim
