#pragma once

#include <QAction>

namespace plova {

struct AppContext;
class LimitBars;

// The "Sub-zero temperatures" option: temperatures at and below 0 count as
// readings, and the temperature limit bars reach down to -60, while it is
// on. Kept in the settings file.
class SubZeroOption : public QAction
{
    Q_OBJECT
public:
    SubZeroOption(AppContext &context, LimitBars &limits, QWidget *parent);

private:
    void set(bool on);

    AppContext &m_context;
    LimitBars &m_limits;
    QWidget *m_parent;
};

} // namespace plova
