#pragma once

#include "monitor/Extremes.h"
#include "monitor/Quantity.h"

#include <QString>
#include <variant>

namespace plova {

// Titles that name a tag's latest values. A thousand tags retitle their
// lines and charts with every reading, so the models keep these numbers and
// make the texts only when a window draws them.

// A value line's: "name  Min:25.00  Max:26.00".
struct ExtremesTitle
{
    QString name;
    Quantity quantity = Quantity::Temperature;
    Extremes extremes;

    QString text() const;
    bool operator==(const ExtremesTitle &) const = default;
};

// A tag chart's: "name yyyy/mm/dd hh:nn:ss   [value]     [lowest][highest]".
struct ReadingTitle
{
    QString name;
    Moment now;
    Quantity quantity = Quantity::Temperature;
    double value = 0;
    Extremes extremes;

    QString text() const;
    bool operator==(const ReadingTitle &) const = default;
};

// A title that is a plain text or one of the above, made into text when it
// is read.
template<typename Numbers>
class LazyTitle
{
public:
    QString text() const
    {
        const auto *plain = std::get_if<QString>(&m_title);
        return plain ? *plain : std::get<Numbers>(m_title).text();
    }

    // Bumps revision when the title changes.
    template<typename Title>
    void set(const Title &title, quint64 &revision)
    {
        if (const auto *same = std::get_if<Title>(&m_title); same && *same == title)
            return;
        m_title = title;
        ++revision;
    }

private:
    std::variant<QString, Numbers> m_title;
};

} // namespace plova
