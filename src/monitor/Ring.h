#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace plova {

// A queue of plain values in one block that wraps around: appending at the
// back and dropping from the front allocate nothing once the block is large
// enough, so a history kept at its cap stays the same size for weeks. (A
// deque frees and takes blocks as it slides and now and then enlarges its
// map of them.)
template<typename T>
class Ring
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t kLeastGrowth = std::max<std::size_t>(1, 64 / sizeof(T));

public:
    class const_iterator
    {
    public:
        const_iterator() = default;
        const T &operator*() const { return (*m_ring)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        // Counted from the front.
        std::size_t index() const { return m_index; }
        bool operator==(const const_iterator &other) const = default;

    private:
        friend class Ring;
        const_iterator(const Ring *ring, std::size_t index)
            : m_ring(ring),
              m_index(index)
        {
        }
        const Ring *m_ring = nullptr;
        std::size_t m_index = 0;
    };

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    const T &operator[](std::size_t index) const { return m_data[slot(index)]; }
    const_iterator cbegin() const { return const_iterator(this, 0); }

    void pushBack(const T &value)
    {
        // Growing by an eighth leaves at most an eighth unused; the copies
        // that costs are few next to the readings that fill it.
        if (m_size == m_capacity)
            reallocate(m_capacity + std::max(kLeastGrowth, m_capacity / 8));
        m_data[slot(m_size)] = value;
        ++m_size;
    }

    void popFront(std::size_t count)
    {
        count = std::min(count, m_size);
        m_head = m_size == count ? 0 : slot(count);
        m_size -= count;
    }

    // Frees the block.
    void clear() { *this = Ring(); }

private:
    std::size_t slot(std::size_t index) const
    {
        const std::size_t at = m_head + index;
        return at < m_capacity ? at : at - m_capacity;
    }

    void reallocate(std::size_t capacity)
    {
        std::unique_ptr<T[]> data(new T[capacity]);
        for (std::size_t i = 0; i < m_size; ++i)
            data[i] = (*this)[i];
        m_data = std::move(data);
        m_capacity = capacity;
        m_head = 0;
    }

    std::unique_ptr<T[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace plova
