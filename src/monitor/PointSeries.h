#pragma once

#include "monitor/ReadingTitles.h"
#include "monitor/Ring.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <iterator>
#include <vector>

namespace plova {

// The points of one chart line, kept in the model so that the hot path never
// touches a drawn series. x is the time in whole milliseconds since the
// epoch; y is kept as a float. Every change bumps revision(), so a window
// pushes only what changed.
//
// A monitoring run keeps millions of points, so they are stored as a byte
// stream, one record a point: how much its step in x differs from the step
// before (readings come at a steady pace, so mostly one byte), and y only
// where it changed, as the change in hundredths (readings have two
// decimals: a byte or two) or else as the float itself. A limit line costs
// about a byte a point, a value line two to four.
class PointSeries
{
public:
    class Points;

    // capacity 0: unbounded; otherwise the oldest points give way.
    explicit PointSeries(QString name = QString(), std::size_t capacity = 0);

    const QString &name() const { return m_name; }
    QString title() const { return m_title.text(); }
    void setTitle(const QString &title) { m_title.set(title, m_revision); }
    void setTitle(const ExtremesTitle &title) { m_title.set(title, m_revision); }

    // From now on this line's points sit at the x of the leader's latest
    // points, one for each (a limit line drawn along its value line), and
    // only its y is kept, as runs of equal values. The leader outlives this
    // series and gains a point with each one appended here.
    void followX(const PointSeries &leader);

    void append(double x, double y);
    // No effect on an empty series.
    void removeFirst();
    void clear();

    // The points, oldest first, decoded as they are read.
    Points points() const;
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    quint64 revision() const { return m_revision; }

private:
    // A decoded point: the state every record is relative to.
    struct Position
    {
        qint64 x = 0;
        qint64 step = 0; // x minus the x before
        float y = 0;
        qint64 hundredths = 0; // y in hundredths, rounded
    };

    // A follower's y, for `count` points in a row.
    struct YRun
    {
        float y;
        std::uint32_t count;
    };

    static Position decodeNext(Ring<std::uint8_t>::const_iterator &at, Position before);
    void encode(Position point);

    QString m_name;
    LazyTitle<ExtremesTitle> m_title;
    std::size_t m_capacity;
    const PointSeries *m_leader = nullptr;
    // A follower's points, mostly a single run: a vector, since a deque would
    // take half a kilobyte for it.
    std::vector<YRun> m_runs;
    Ring<std::uint8_t> m_bytes;
    Position m_origin; // what the first record is relative to
    Position m_last;
    std::size_t m_size = 0;
    quint64 m_revision = 0;
};

// A read-only view of a series' points, valid until the series changes.
class PointSeries::Points
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QPointF;
        using difference_type = std::ptrdiff_t;
        using pointer = const QPointF *;
        using reference = QPointF;

        const_iterator() = default;
        QPointF operator*() const { return QPointF(double(m_point.x), double(m_follows ? m_run->y : m_point.y)); }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_left == other.m_left; }

    private:
        friend class Points;
        Ring<std::uint8_t>::const_iterator m_next;
        Position m_point;
        std::size_t m_left = 0; // points from this one to the end
        bool m_follows = false;
        std::vector<YRun>::const_iterator m_run;
        std::uint32_t m_runLeft = 0; // points of m_run from this one on
    };

    explicit Points(const PointSeries &series)
        : m_series(series)
    {
    }

    const_iterator begin() const;
    const_iterator end() const { return const_iterator(); }
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Not on an empty series.
    QPointF front() const { return *begin(); }
    QPointF back() const { return QPointF(double(m_series.m_last.x), double(m_series.m_last.y)); }

private:
    const PointSeries &m_series;
};

inline PointSeries::Points PointSeries::points() const { return Points(*this); }

} // namespace plova
