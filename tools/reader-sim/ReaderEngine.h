#pragma once

#include "SimConfig.h"
#include "VirtualTag.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

namespace plova::sim {

// What to do about one request.
struct ReplyPlan
{
    QList<QByteArray> pieces;     // written in order; none: no reply
    int delayMs = 0;              // before the first piece
    int gapMs = 0;                // between pieces
    bool closeConnection = false; // instead of a reply
    QByteArray countedUid;        // a sound reading of kind 1 to 3: count it once written in full
};

// The reader itself, without any transport: turns a request's command into
// the bytes to send back, with the configured faults mixed in.
class ReaderEngine
{
public:
    ReaderEngine(const SimConfig &config, const QList<TagSetup> &tags);

    // `seconds` since start drives the value profiles and the silences.
    ReplyPlan reply(const QByteArray &command, double seconds);

    // A reboot: tags report their start flag again, the turn restarts.
    void restart();

    const QList<VirtualTag> &tags() const { return m_tags; }
    // UIDs whose readings are counted: tags of kinds 1 to 3.
    QList<QByteArray> countedUids() const;

private:
    struct Draw; // the fault decisions for one request

    struct Answer; // a payload and what it carries
    Answer startAnswer() const;
    Answer pollAnswer(double seconds, bool extra);
    QByteArray burst();
    QByteArray replaceWordCharacter(const QByteArray &payload);
    static QByteArray withLetterInCheck(QByteArray payload);
    QByteArray noise();
    QList<QByteArray> split(const QByteArray &frame);
    bool inSilence(double seconds) const;

    SimConfig m_config;
    QList<VirtualTag> m_tags;
    qsizetype m_turn = 0;
    QRandomGenerator m_faultRng;  // one roll per fault and request, whatever is enabled
    QRandomGenerator m_detailRng; // lengths, positions and bytes of the faults that happen
};

} // namespace plova::sim
