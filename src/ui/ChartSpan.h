#pragma once

#include <QObject>

namespace plova {

// The time span charts show within the whole span of their points, in
// milliseconds since the epoch. Every change keeps the span inside the whole
// and at least kMinimumMs wide (or the whole, when that is shorter).
class ChartSpan : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMinimumMs = 10000;

    explicit ChartSpan(QObject *parent = nullptr);

    // Sets the whole span and shows all of it, without a signal.
    void setWhole(double start, double end);

    double wholeStart() const { return m_wholeStart; }
    double wholeEnd() const { return m_wholeEnd; }
    double start() const { return m_start; }
    double end() const { return m_end; }
    bool isWhole() const { return m_start == m_wholeStart && m_end == m_wholeEnd; }

    void zoomTo(double start, double end);
    // Scales the span by `factor` (below 1 zooms in) keeping `at` where it is.
    void zoomAround(double at, double factor);
    // Moves the span by `deltaMs`; `settled` false while a drag goes on.
    void panBy(double deltaMs, bool settled);
    void showWhole();
    // Ends a drag of panBy(.., false) calls: signals the span it left.
    void settle();

signals:
    // `settled` is false while a drag moves the span: cheap work only.
    void changed(bool settled);

private:
    void show(double start, double end, bool settled);

    double m_wholeStart = 0, m_wholeEnd = 0;
    double m_start = 0, m_end = 0;
    bool m_unsettled = false;
};

} // namespace plova
