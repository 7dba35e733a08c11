/*
 * Encodes and decodes the byte stream behind a PointSeries. append writes each point as a record
 * relative to the last one written. removeFirst decodes the oldest record into the new origin
 * before dropping its bytes. The Points iterator replays records starting from that origin. A
 * follower writes no records of its own: it keeps y as runs and decodes x from its leader's
 * stream, skipping the leader's older points so both line up at the newest end.
 */
#include "monitor/PointSeries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plova {

namespace {

// How a record gives its y.
enum YForm : std::uint64_t {
    SameY = 0,       // as the point before
    HundredthsY = 1, // a varint: the change in hundredths (readings have two decimals)
    RawY = 2,        // the float's four bytes
};

using ByteIterator = Ring<std::uint8_t>::const_iterator;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Maps small magnitudes of either sign to small codes (0→0, -1→1, 1→2, -2→3) so the varint stays
// short; value >> 63 is all ones for negatives.
std::uint64_t zigZag(qint64 value) { return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63); }

qint64 unZigZag(std::uint64_t value) { return qint64(value >> 1) ^ -qint64(value & 1); }

// Wrapping arithmetic: a step or a change never overflows, and decoding
// undoes exactly what encoding did.
qint64 minus(qint64 a, qint64 b) { return qint64(std::uint64_t(a) - std::uint64_t(b)); }
qint64 plus(qint64 a, qint64 b) { return qint64(std::uint64_t(a) + std::uint64_t(b)); }

qint64 hundredthsOf(float y)
{
    const double scaled = double(y) * 100;
    // Non-finite or huge values give 0, keeping llround in range; such a y then fails the
    // round-trip test in encode and is stored raw.
    return std::isfinite(scaled) && std::fabs(scaled) < 1e15 ? std::llround(scaled) : 0;
}

float fromHundredths(qint64 hundredths) { return float(double(hundredths) / 100); }

// Seven bits a byte, low bits first, high bit set while more follow: 300 gives 0xAC 0x02, and 0
// gives one byte.
void writeVarint(Ring<std::uint8_t> &bytes, std::uint64_t value)
{
    do {
        const std::uint8_t low = value & 0x7F;
        value >>= 7;
        bytes.pushBack(value ? low | 0x80 : low);
    } while (value);
}

std::uint64_t readVarint(ByteIterator &at)
{
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

} // namespace

PointSeries::PointSeries(QString name, std::size_t capacity)
    : m_name(std::move(name)),
      m_capacity(capacity)
{
}

// One record: a varint of (zig-zag change of step) * 4 + the y form, then
// the y as that form gives it. x comes from a double, so the header fits.
void PointSeries::encode(Position point)
{
    // The header holds the change of step, so points at 1000, 2000, 3000 ms give a change of 0
    // after the second one, and the header is just the form.
    point.step = minus(point.x, m_last.x);
    YForm form = SameY;
    point.hundredths = m_last.hundredths;
    if (!sameBits(point.y, m_last.y)) {
        point.hundredths = hundredthsOf(point.y);
        // Hundredths only when they give back the exact float: 21.37f → 2137 round-trips, 21.375f
        // → 2138 → 21.38f does not, so it goes raw.
        form = sameBits(fromHundredths(point.hundredths), point.y) ? HundredthsY : RawY;
    }
    writeVarint(m_bytes, (zigZag(minus(point.step, m_last.step)) << 2) | form);
    if (form == HundredthsY) {
        writeVarint(m_bytes, zigZag(minus(point.hundredths, m_last.hundredths)));
    } else if (form == RawY) {
        std::uint8_t raw[sizeof(float)];
        std::memcpy(raw, &point.y, sizeof raw);
        for (const std::uint8_t byte : raw)
            m_bytes.pushBack(byte);
    }
    // Keeps the encoder's state equal to what decodeNext rebuilds; for a raw y both sides take
    // hundredthsOf(y).
    m_last = point;
}

PointSeries::Position PointSeries::decodeNext(ByteIterator &at, Position before)
{
    const std::uint64_t header = readVarint(at);
    Position point = before;
    // SameY falls through to default, keeping before's y and hundredths.
    point.step = plus(before.step, unZigZag(header >> 2));
    point.x = plus(before.x, point.step);
    switch (header & 3) {
    case HundredthsY:
        point.hundredths = plus(before.hundredths, unZigZag(readVarint(at)));
        point.y = fromHundredths(point.hundredths);
        break;
    case RawY: {
        std::uint8_t raw[sizeof(float)];
        for (std::uint8_t &byte : raw)
            byte = *at++;
        std::memcpy(&point.y, raw, sizeof raw);
        point.hundredths = hundredthsOf(point.y);
        break;
    }
    default:
        break;
    }
    return point;
}

void PointSeries::followX(const PointSeries &leader)
{
    clear();
    m_leader = &leader;
}

void PointSeries::append(double x, double y)
{
    if (m_capacity != 0 && m_size >= m_capacity)
        removeFirst();
    const Position point{qint64(std::llround(x)), 0, float(y), 0};
    if (m_leader) {
        // A new run starts when y's bits differ or the count would pass UINT32_MAX.
        if (m_runs.empty() || !sameBits(m_runs.back().y, point.y) || m_runs.back().count == UINT32_MAX)
            m_runs.push_back(YRun{point.y, 0});
        ++m_runs.back().count;
        m_last = point;
    } else {
        encode(point);
    }
    ++m_size;
    ++m_revision;
}

void PointSeries::removeFirst()
{
    if (m_size == 0)
        return;
    if (m_leader) {
        if (--m_runs.front().count == 0)
            m_runs.erase(m_runs.begin());
    } else {
        // The oldest record decodes against the origin and becomes the new origin, so the next
        // record still decodes; only the bytes it used are dropped.
        auto at = m_bytes.cbegin();
        m_origin = decodeNext(at, m_origin);
        m_bytes.popFront(at.index());
    }
    --m_size;
    ++m_revision;
}

void PointSeries::clear()
{
    if (m_size == 0)
        return;
    m_bytes.clear();
    m_runs = {};
    m_origin = m_last = Position();
    m_size = 0;
    ++m_revision;
}

PointSeries::Points::const_iterator &PointSeries::Points::const_iterator::operator++()
{
    // The last point stops here without decoding further; m_left 0 then equals end().
    if (--m_left == 0)
        return *this;
    m_point = decodeNext(m_next, m_point);
    if (m_follows && --m_runLeft == 0)
        m_runLeft = (++m_run)->count;
    return *this;
}

std::size_t PointSeries::Points::size() const
{
    // A follower shows no more points than its leader has x for.
    return m_series.m_leader ? std::min(m_series.m_size, m_series.m_leader->m_size) : m_series.m_size;
}

PointSeries::Points::const_iterator PointSeries::Points::begin() const
{
    const_iterator first;
    first.m_left = size();
    if (first.m_left == 0)
        return first;
    const PointSeries &xs = m_series.m_leader ? *m_series.m_leader : m_series;
    first.m_next = xs.m_bytes.cbegin();
    first.m_point = decodeNext(first.m_next, xs.m_origin);
    // A leader with 10 points and a follower with 4 skips the leader's first 6, giving its points
    // 7 to 10 as x.
    for (std::size_t skip = xs.m_size - first.m_left; skip > 0; --skip)
        first.m_point = decodeNext(first.m_next, first.m_point);
    if (m_series.m_leader) {
        first.m_follows = true;
        first.m_run = m_series.m_runs.cbegin();
        // A follower longer than its leader skips its own oldest y values, whole runs first, then
        // part of one.
        std::size_t skip = m_series.m_size - first.m_left;
        while (skip >= first.m_run->count)
            skip -= (first.m_run++)->count;
        first.m_runLeft = first.m_run->count - std::uint32_t(skip);
    }
    return first;
}

} // namespace plova
