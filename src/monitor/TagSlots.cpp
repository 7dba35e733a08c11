/*
 * Keeps the loop's tags in a vector in selection order and finds them through a hash keyed by the
 * upper-cased UID, while each slot keeps the UID as it was given.
 */
#include "monitor/TagSlots.h"

namespace plova {

int TagSlots::find(const QString &uid) const { return m_index.value(uid.toUpper(), -1); }

int TagSlots::add(const QString &uid, const QString &name)
{
    const QString key = uid.toUpper();
    // A duplicate in any case, such as "ab12" after "AB12", is refused, and so is a 1002nd tag.
    if (m_index.contains(key) || size() >= kCapacity)
        return -1;
    TagSlot slot;
    slot.uid = uid;
    slot.name = name;
    m_slots.push_back(std::move(slot));
    m_index.insert(key, size() - 1);
    return size() - 1;
}

int TagSlots::trackSlot(const QString &uid, Quantity quantity) const
{
    const int slot = find(uid);
    if (slot < 0)
        return -1;
    const TagSlot &tag = at(slot);
    return (quantity == Quantity::Temperature ? tag.temperature : tag.humidity) ? slot : -1;
}

TagChartView *TagSlots::window(const QString &uid) const
{
    const int slot = find(uid);
    // A released slot still owns its window but no longer hands it out.
    return slot >= 0 && at(slot).windowListed ? at(slot).window.get() : nullptr;
}

void TagSlots::clear()
{
    m_slots.clear();
    m_index.clear();
}

} // namespace plova
