// The work range's cells (see range_cells.h).
#include "actions/common/range_cells.h"

#include <algorithm>
#include <new>
#include <utility>

namespace actions {

struct RangeCells::Spare {
    std::vector<Slot> slots;
    std::string texts;
};

namespace {

// The owner of a thread's spare buffers. The pointer and the flag are trivial thread-locals, so a
// store dropped while its thread ends (or a static store at exit, after the main thread's
// thread-locals) finds the spare gone instead of touching a destroyed object.
thread_local void* t_spare = nullptr;
thread_local bool t_spareGone = false;

template <class Spare>
struct SpareOwner {
    ~SpareOwner() {
        delete static_cast<Spare*>(t_spare);
        t_spare = nullptr;
        t_spareGone = true;
    }
};

}  // namespace

RangeCells::Spare* RangeCells::spare() {
    if (t_spareGone) return nullptr;
    if (t_spare == nullptr) {
        thread_local SpareOwner<Spare> owner;
        (void)&owner;
        t_spare = new Spare;
    }
    return static_cast<Spare*>(t_spare);
}

RangeCells::~RangeCells() {
    const size_t bytes = m_slots.capacity() * sizeof(Slot) + m_texts.capacity();
    if (bytes == 0 || bytes > kKeptCellBytes) return;
    Spare* kept = spare();
    if (kept == nullptr) return;
    // The larger buffers stay: they serve the next store without growing.
    if (m_slots.capacity() > kept->slots.capacity()) {
        m_slots.clear();
        kept->slots.swap(m_slots);
    }
    if (m_texts.capacity() > kept->texts.capacity()) {
        m_texts.clear();
        kept->texts.swap(m_texts);
    }
}

void RangeCells::reset(size_t count) {
    if (m_slots.capacity() < count || m_texts.capacity() == 0) {
        if (Spare* kept = spare()) {
            if (kept->slots.capacity() > m_slots.capacity()) m_slots.swap(kept->slots);
            if (kept->texts.capacity() > m_texts.capacity()) m_texts.swap(kept->texts);
        }
    }
    m_slots.assign(count, Slot{kUnset, 0});
    m_texts.clear();
    m_values.clear();
    m_deadBytes = 0;
    m_freeValues.clear();
}

void RangeCells::reserveTexts(size_t bytes) noexcept {
    bytes = std::min(bytes, kKeptCellBytes);
    if (bytes <= m_texts.capacity()) return;
    try {
        m_texts.reserve(bytes);
    } catch (const std::bad_alloc&) {
        // Only a hint: the texts grow as they come.
    }
}

void RangeCells::regrow(int32_t rows, int32_t columns, int32_t newRows, int32_t newColumns) {
    std::vector<Slot> grown(static_cast<size_t>(newRows) * static_cast<size_t>(newColumns),
                            Slot{kUnset, 0});
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            grown[static_cast<size_t>(r) * newColumns + c] = m_slots[static_cast<size_t>(r) * columns + c];
    m_slots.swap(grown);
}

void RangeCells::release(size_t cell) {
    Slot& slot = m_slots[cell];
    if (slot.at == kValue) {
        m_values[slot.size] = automation::Variant();
        m_freeValues.push_back(slot.size);
    } else if (slot.at != kUnset) {
        m_deadBytes += slot.size;
    }
    slot = Slot{kUnset, 0};
}

void RangeCells::packTexts() {
    std::string packed;
    packed.reserve(m_texts.size() - m_deadBytes);
    for (Slot& slot : m_slots) {
        if (slot.at >= kValue) continue;
        const uint32_t at = static_cast<uint32_t>(packed.size());
        packed.append(m_texts, slot.at, slot.size);
        slot.at = at;
    }
    m_texts.swap(packed);
    m_deadBytes = 0;
}

void RangeCells::setText(size_t cell, std::string_view text) {
    Slot& slot = m_slots[cell];
    if (slot.at < kValue && text.size() <= slot.size) {
        // The former text's place holds the new one; its tail is dead.
        if (!text.empty()) m_texts.replace(slot.at, text.size(), text);
        m_deadBytes += slot.size - text.size();
        slot.size = static_cast<uint32_t>(text.size());
        return;
    }
    release(cell);
    // Small buffers are not worth packing; past that, packing when dead bytes pass live ones
    // costs at most as much as the appends that made them.
    constexpr size_t kPackFrom = 4096;
    if (m_deadBytes > kPackFrom && m_deadBytes > m_texts.size() - m_deadBytes) packTexts();
    // Places up to kValue are free for texts.
    if (text.size() > kValue - m_texts.size()) {
        if (m_deadBytes > 0) packTexts();
        if (text.size() > kValue - m_texts.size()) throw std::bad_alloc();
    }
    m_slots[cell] = Slot{static_cast<uint32_t>(m_texts.size()), static_cast<uint32_t>(text.size())};
    m_texts.append(text);
}

void RangeCells::setTexts(size_t first, std::string_view texts, const uint32_t* ends, size_t count) {
    bool fresh = texts.size() <= kValue - m_texts.size();
    for (size_t i = 0; i < count && fresh; ++i) fresh = m_slots[first + i].at == kUnset;
    if (!fresh) {
        uint32_t begin = 0;
        for (size_t i = 0; i < count; ++i) {
            setText(first + i, texts.substr(begin, ends[i] - begin));
            begin = ends[i];
        }
        return;
    }
    const uint32_t base = static_cast<uint32_t>(m_texts.size());
    m_texts.append(texts);
    uint32_t begin = 0;
    for (size_t i = 0; i < count; ++i) {
        m_slots[first + i] = Slot{base + begin, ends[i] - begin};
        begin = ends[i];
    }
}

void RangeCells::setValue(size_t cell, automation::Variant value) {
    if (!value.isByRef() && !value.isArray()) {
        if (value.type() == automation::VarType::Text) return setText(cell, value.asText());
        if (value.type() == automation::VarType::Empty) {
            release(cell);
            return;
        }
    }
    if (m_slots[cell].at == kValue) {
        m_values[m_slots[cell].size] = std::move(value);
        return;
    }
    // An entry a former value left serves first.
    if (!m_freeValues.empty()) {
        const uint32_t entry = m_freeValues.back();
        m_values[entry] = std::move(value);
        m_freeValues.pop_back();
        release(cell);
        m_slots[cell] = Slot{kValue, entry};
        return;
    }
    m_values.push_back(std::move(value));
    release(cell);
    m_slots[cell] = Slot{kValue, static_cast<uint32_t>(m_values.size() - 1)};
}

automation::Variant RangeCells::value(size_t cell) const {
    const Slot& slot = m_slots[cell];
    if (slot.at == kUnset) return automation::Variant();
    if (slot.at == kValue) return m_values[slot.size];
    return automation::Variant(std::string(text(cell)));
}

automation::HRESULT RangeCells::toText(size_t cell, std::string* out) const {
    const Slot& slot = m_slots[cell];
    if (slot.at == kValue) return m_values[slot.size].toText(out);
    if (slot.at == kUnset) return automation::Variant().toText(out);
    out->assign(text(cell));
    return automation::S_OK;
}

}  // namespace actions
