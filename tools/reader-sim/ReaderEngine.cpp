/*
 * Turns a start or poll command into a ReplyPlan: either an acknowledgement with the reader
 * identity, or the next tag's report in turn. Each such request first draws all nine fault
 * decisions and the jitter from m_faultRng, so which faults hit which request depends only on the
 * seed and the request count. The sizes, positions and bytes of the faults that do happen come
 * from m_detailRng. The payload is damaged, framed, and then given check, noise or split faults,
 * and a reading is counted only when its frame is sound.
 */
#include "ReaderEngine.h"

#include "codec/FrameCodec.h"
#include "protocol/TagReport.h"

#include <algorithm>

namespace plova::sim {

namespace {

constexpr char kAckMark = 'A';
constexpr char kPollAckMark = 'C';
// The reader's identity in its acknowledgement of the start command.
constexpr char kReaderIdentity[] = "PLOVA-SIM-V1.0.0";
// The no-tag acknowledgement is 'C', 'R' and 21 zeros: 23 characters, or 27 once framed with STX,
// check digits and CR.
constexpr int kPollAckFiller = 21;
// A reading's first sensor word starts after the mark, the UID, RSSI, LQI and DI.
constexpr int kWord1Offset = 1 + 16 + 6;
constexpr char kNonHex[] = "GHKXZ";
// bounded(kBurstSpread) gives 0 to 400, so a burst frame is 1100 to 1500 bytes.
constexpr int kShortestBurst = 1100;
constexpr int kBurstSpread = 401;
constexpr int kMostNoiseBytes = 8;
constexpr int kMostPieces = 4;

bool isHexLetter(char c) { return c >= 'A' && c <= 'F'; }

// The check a payload gets once framed: the XOR over STX and the payload, which is the same span
// reply() checks, everything before the last three bytes.
QByteArray checkOf(const QByteArray &payload)
{
    const QByteArray head = kStx + payload;
    return hexDigits(xorCheck(head.constData(), int(head.size())));
}

} // namespace

struct ReaderEngine::Answer
{
    QByteArray payload;
    bool hasWords = false; // a two- or single-word report, reading or not
    QByteArray readingUid; // set for a reading of kind 1 to 3
};

struct ReaderEngine::Draw
{
    bool noReply, drop, burst, badCheck, lowerCheck, badHex, noise, split, extra;
};

// The detail generator and each tag get seeds derived from the configured seed, so their streams
// differ but repeat with the same seed.
ReaderEngine::ReaderEngine(const SimConfig &config, const QList<TagSetup> &tags)
    : m_config(config),
      m_faultRng(config.seed),
      m_detailRng(config.seed ^ 0x5A5A5A5Au)
{
    for (int i = 0; i < tags.size(); ++i)
        m_tags.append(VirtualTag(tags[i], config.seed * 7919u + quint32(i) * 104729u + 1u));
}

QList<QByteArray> ReaderEngine::countedUids() const
{
    QList<QByteArray> uids;
    for (const VirtualTag &tag : m_tags) {
        if (tag.setup().kind >= 1 && tag.setup().kind <= 3)
            uids.append(tag.setup().uid);
    }
    return uids;
}

void ReaderEngine::restart()
{
    m_turn = 0;
    for (VirtualTag &tag : m_tags)
        tag.restart();
}

// Windows are half-open: silence 20:3 covers 20 s up to, but not including, 23 s.
bool ReaderEngine::inSilence(double seconds) const
{
    return std::any_of(m_config.silences.cbegin(), m_config.silences.cend(),
                       [seconds](const TimeWindow &w) { return seconds >= w.at && seconds < w.at + w.seconds; });
}

ReplyPlan ReaderEngine::reply(const QByteArray &command, double seconds)
{
    const bool isStart = command == kStartCommand;
    if (!isStart && command != kPollCommand)
        return {};

    // generateDouble lies in [0, 1), so a rate of 0 never fires and a rate of 1 always does; every
    // roll happens even for disabled faults, which keeps later requests' draws in step.
    auto roll = [this](double rate) { return m_faultRng.generateDouble() < rate; };
    const FaultRates &f = m_config.faults;
    Draw draw;
    draw.noReply = roll(f.noReply);
    draw.drop = roll(f.drop);
    draw.burst = roll(f.burst);
    draw.badCheck = roll(f.badCheck);
    draw.lowerCheck = roll(f.lowerCheck);
    draw.badHex = roll(f.badHex);
    draw.noise = roll(f.noise);
    draw.split = roll(f.split);
    draw.extra = roll(f.extra);
    const int jitter = int(m_faultRng.bounded(m_config.jitterMs + 1));

    ReplyPlan plan;
    if (inSilence(seconds) || draw.noReply)
        return plan;
    if (draw.drop) {
        plan.closeConnection = true;
        return plan;
    }
    plan.delayMs = m_config.delayMs + jitter;

    // The answer is built before the burst check, so a burst still uses up the tag's report and
    // moves the turn on.
    const Answer answer = isStart ? startAnswer() : pollAnswer(seconds, draw.extra);
    if (draw.burst) {
        plan.pieces.append(burst());
        return plan;
    }
    QByteArray payload = answer.payload;
    // Start and extra answers have no sensor words, so a drawn bad-hex fault is dropped for them.
    const bool badHex = draw.badHex && answer.hasWords;
    if (badHex)
        payload = replaceWordCharacter(payload);
    if (draw.lowerCheck)
        payload = withLetterInCheck(payload);

    QByteArray frame = buildReply(payload);
    const qsizetype check = frame.size() - 3;
    if (draw.badCheck) {
        // XOR with 1 to 255, never 0, so the digits always differ from the true check.
        const uint8_t wrong = uint8_t(xorCheck(frame.constData(), int(check)) ^ (1 + m_detailRng.bounded(255)));
        frame.replace(check, 2, hexDigits(wrong));
    }
    if (draw.lowerCheck)
        frame.replace(check, 2, frame.mid(check, 2).toLower());
    if (draw.noise)
        frame.prepend(noise());
    if (draw.split) {
        plan.pieces = split(frame);
        plan.gapMs = 2 + int(m_detailRng.bounded(9));
    } else {
        plan.pieces.append(frame);
    }

    // A burst returns earlier; noise and splitting leave the frame intact, so only these three
    // faults stop a reading from being counted.
    if (!badHex && !draw.lowerCheck && !draw.badCheck)
        plan.countedUid = answer.readingUid;
    return plan;
}

ReaderEngine::Answer ReaderEngine::startAnswer() const
{
    return {kAckMark + QByteArray("I") + kReaderIdentity, false, {}};
}

ReaderEngine::Answer ReaderEngine::pollAnswer(double seconds, bool extra)
{
    const QByteArray noTag = kPollAckMark + QByteArray("R") + QByteArray(kPollAckFiller, '0');
    if (m_tags.isEmpty())
        return {noTag, false, {}};
    // The tag in turn transmits even for an extra answer, but the turn only moves on for a real
    // report, so after an extra the same tag answers the next poll.
    VirtualTag &tag = m_tags[m_turn];
    const Transmission t = tag.transmit(seconds);
    if (extra) {
        switch (m_detailRng.bounded(4)) {
        case 0:
            return startAnswer();
        case 1:
            return {noTag, false, {}};
        case 2:
            return {tag.plainPayload(t), false, {}};
        default:
            return {tag.keyPayload(t), false, {}};
        }
    }
    m_turn = (m_turn + 1) % m_tags.size();
    const bool reading = tag.setup().kind >= 1 && tag.setup().kind <= 3;
    return {tag.reportPayload(t), true, reading ? tag.setup().uid : QByteArray()};
}

QByteArray ReaderEngine::burst()
{
    const int size = kShortestBurst + int(m_detailRng.bounded(kBurstSpread));
    QByteArray payload;
    payload.reserve(size);
    for (int i = 0; i < size - 4; ++i)
        payload.append(char('A' + m_detailRng.bounded(26)));
    return buildReply(payload);
}

QByteArray ReaderEngine::replaceWordCharacter(const QByteArray &payload)
{
    QByteArray spoilt = payload;
    spoilt[kWord1Offset + int(m_detailRng.bounded(4))] = kNonHex[m_detailRng.bounded(int(sizeof kNonHex) - 1)];
    return spoilt;
}

// Position 2 is free, so it is chosen to give the check a letter digit,
// which is what makes lowercase digits wrong. 'A' to 'P' run through every
// low half, so one of them does.
QByteArray ReaderEngine::withLetterInCheck(QByteArray payload)
{
    auto hasLetter = [](const QByteArray &p) {
        const QByteArray check = checkOf(p);
        return isHexLetter(check[0]) || isHexLetter(check[1]);
    };
    char mark = 'A';
    while (!hasLetter(payload))
        payload[0] = mark++;
    return payload;
}

QByteArray ReaderEngine::noise()
{
    QByteArray noise;
    const int length = 1 + int(m_detailRng.bounded(kMostNoiseBytes));
    while (noise.size() < length) {
        const char byte = char(m_detailRng.bounded(256));
        if (byte != kStx)
            noise.append(byte);
    }
    return noise;
}

QList<QByteArray> ReaderEngine::split(const QByteArray &frame)
{
    const int pieces = std::min(2 + int(m_detailRng.bounded(kMostPieces - 1)), int(frame.size()));
    QList<int> cuts;
    while (cuts.size() < pieces - 1) {
        // Cuts are distinct and lie in 1 to size-1, so every piece is non-empty; for example, cuts
        // 5 and 20 of a 31-byte frame give pieces of 5, 15 and 11 bytes.
        const int cut = 1 + int(m_detailRng.bounded(int(frame.size()) - 1));
        if (!cuts.contains(cut))
            cuts.append(cut);
    }
    std::sort(cuts.begin(), cuts.end());
    QList<QByteArray> parts;
    int from = 0;
    for (const int cut : cuts) {
        parts.append(frame.mid(from, cut - from));
        from = cut;
    }
    parts.append(frame.mid(from));
    return parts;
}

} // namespace plova::sim
