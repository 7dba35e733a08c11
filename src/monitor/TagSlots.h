#pragma once

#include "monitor/Extremes.h"
#include "monitor/PointSeries.h"
#include "monitor/Quantity.h"
#include "monitor/ReadingTable.h"
#include "monitor/TagChartView.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace plova {

// A tag's readings of one quantity behind its line on the main chart.
struct TagTrack
{
    ReadingTable table;
    PointSeries *series = nullptr; // owned by the main chart of the quantity
};

// Everything the monitoring loop keeps for one selected tag.
struct TagSlot
{
    QString uid;
    QString name; // from the first grid row that carries the UID
    std::unique_ptr<TagTrack> temperature;
    std::unique_ptr<TagTrack> humidity;
    Extremes temperatureExtremes;
    Extremes humidityExtremes;
    std::unique_ptr<TagChartView> window;
    // The tag's limits from the settings file, when it has its own.
    std::optional<TagLimits> ownLimits;
    // The side of its own limits the grid shows the tag beyond.
    std::optional<LimitSide> shownBeyond;
    // False once the Clear command has released the tag: its window is kept
    // until the next loop start, but nothing leads to it any more.
    bool windowListed = false;

    TagTrack *track(Quantity quantity) { return (quantity == Quantity::Temperature ? temperature : humidity).get(); }
    std::unique_ptr<TagTrack> &trackHolder(Quantity quantity)
    {
        return quantity == Quantity::Temperature ? temperature : humidity;
    }
    Extremes &extremes(Quantity quantity)
    {
        return quantity == Quantity::Temperature ? temperatureExtremes : humidityExtremes;
    }
};

// The selected tags of a monitoring loop in selection order, each at a fixed
// slot; a UID is found without regard to case.
class TagSlots
{
public:
    static constexpr int kCapacity = 1001;

    // Slot of the UID, or -1.
    int find(const QString &uid) const;
    // Adds a tag at the next slot; -1 when the UID is already there or all
    // slots are taken.
    int add(const QString &uid, const QString &name);

    int size() const { return int(m_slots.size()); }
    TagSlot &at(int slot) { return m_slots[std::size_t(slot)]; }
    const TagSlot &at(int slot) const { return m_slots[std::size_t(slot)]; }
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }
    auto begin() const { return m_slots.begin(); }
    auto end() const { return m_slots.end(); }

    // Slot of the UID when it has a line of that quantity, else -1.
    int trackSlot(const QString &uid, Quantity quantity) const;
    // The tag's chart window while it is listed; nullptr otherwise.
    TagChartView *window(const QString &uid) const;

    // Destroys every slot with its window and tables.
    void clear();

private:
    std::vector<TagSlot> m_slots;
    QHash<QString, int> m_index; // upper-case UID -> slot
};

} // namespace plova
