#pragma once

#include <QPointF>
#include <QString>
#include <deque>

namespace plova {

// The points of one chart line, kept in the model so that the hot path never
// touches a drawn series. x is the time in milliseconds since the epoch.
// Every change bumps revision(), so a window pushes only what changed.
class PointSeries
{
public:
    // capacity 0: unbounded; otherwise the oldest points give way.
    explicit PointSeries(QString name = QString(), std::size_t capacity = 0);

    const QString &name() const { return m_name; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);

    void append(double x, double y);
    // No effect on an empty series.
    void removeFirst();
    void clear();

    const std::deque<QPointF> &points() const { return m_points; }
    std::size_t size() const { return m_points.size(); }
    bool isEmpty() const { return m_points.empty(); }
    quint64 revision() const { return m_revision; }

private:
    QString m_name;
    QString m_title;
    std::size_t m_capacity;
    std::deque<QPointF> m_points;
    quint64 m_revision = 0;
};

} // namespace plova
