// A first-in first-out list of a queue's waiting messages that keeps its room: taking from the
// front only moves an index, and the room is reused once the list is empty, so a queue that
// carries one message at a time allocates nothing after its first messages (a std::deque frees
// and allocates a block every few dozen messages).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace platform::detail {

template <class T>
class MessageFifo {
public:
    using iterator = typename std::vector<T>::iterator;

    bool empty() const { return m_head == m_items.size(); }
    size_t size() const { return m_items.size() - m_head; }
    T& front() { return m_items[m_head]; }
    iterator begin() { return m_items.begin() + static_cast<std::ptrdiff_t>(m_head); }
    iterator end() { return m_items.end(); }

    void push_back(T item) {
        // Taken items in front are dropped once they are the larger part, so a list that never
        // runs empty does not grow without end.
        if (m_head != 0 && m_head >= m_items.size() - m_head) compact();
        m_items.push_back(std::move(item));
    }
    void pop_front() {
        m_items[m_head] = T{};  // releases what the item holds
        if (++m_head == m_items.size()) clear();
    }
    iterator erase(iterator it) {
        iterator next = m_items.erase(it);
        if (empty()) {
            clear();
            return end();
        }
        return next;
    }
    template <class Pred>
    void erase_if(Pred pred) {
        for (iterator it = begin(); it != end();) it = pred(*it) ? erase(it) : std::next(it);
    }
    void clear() {
        m_items.clear();
        m_head = 0;
    }

private:
    void compact() {
        m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }

    std::vector<T> m_items;
    size_t m_head = 0;
};

}  // namespace platform::detail
