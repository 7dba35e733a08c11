#pragma once

#include "VirtualTag.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace plova::sim {

// A period in seconds after start.
struct TimeWindow
{
    double at = 0;
    double seconds = 0;
};

// Chances per reply, 0 to 1.
struct FaultRates
{
    double badCheck = 0;
    double lowerCheck = 0;
    double badHex = 0;
    double noise = 0;
    double split = 0;
    double burst = 0;
    double noReply = 0;
    double drop = 0;
    double extra = 0.05;
};

struct SimConfig
{
    bool serveTcp = false;
    QString tcpHost = QStringLiteral("127.0.0.1");
    quint16 tcpPort = 4001;
    bool servePty = false;
    QString linkPath;

    QList<TagSetup> tags;   // from --tag, in order
    int generatedTags = -1; // --tags; -1: four when no --tag was given
    double keyRate = 0.05;  // for generated tags
    quint32 seed = 1;

    int delayMs = 0;
    int jitterMs = 0;
    FaultRates faults;
    QList<TimeWindow> silences;
    QList<TimeWindow> refusals;
    QList<TimeWindow> restarts;

    QString countFile;
    bool printCounts = false;
};

struct ParsedArguments
{
    SimConfig config;
    bool help = false;
    bool version = false;
    QString error; // non-empty: the arguments were refused
};

// Options in order; a scenario file's lines take effect where --scenario stands.
ParsedArguments parseArguments(const QStringList &arguments);

// Every tag the simulator serves: the --tag ones, then the generated ones.
QList<TagSetup> tagsOf(const SimConfig &config);

QString helpText();

} // namespace plova::sim
