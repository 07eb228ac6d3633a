// The cells of a work range: a row-major array of small slots, the texts of all text cells in one
// buffer (a slot holds its text's place and length), and the values of other kinds (as a
// worksheet read gives them) beside. A work range of a filing file holds a quarter of a million
// short texts; a variant per cell with its own text cost far more to make, fill and free than
// reading the file.
//
// Buffers are kept between uses: when a store is dropped, its slot array and text buffer (up to
// kKeptCellBytes) stay with the thread for the next store it makes, so a conversion that runs
// again does not pay for fresh pages each time.
#pragma once

#include "automation/variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace actions {

// The most bytes of slot array and text buffer a thread keeps for its next store.
inline constexpr size_t kKeptCellBytes = size_t{32} << 20;

class RangeCells {
public:
    RangeCells() = default;
    RangeCells(const RangeCells&) = default;
    RangeCells& operator=(const RangeCells&) = default;
    RangeCells(RangeCells&& other) noexcept = default;
    RangeCells& operator=(RangeCells&& other) noexcept = default;
    ~RangeCells();

    // `count` cells, none set; former cells dropped. Throws std::bad_alloc.
    void reset(size_t count);
    // Room for `bytes` of texts without growing (a hint: at most kKeptCellBytes are reserved,
    // and a reserve that finds no memory is skipped).
    void reserveTexts(size_t bytes) noexcept;
    // The cells of a `rows` x `columns` block laid out again as a block of `newRows` x
    // `newColumns` (not smaller); cells keep their row and column. Throws std::bad_alloc.
    void regrow(int32_t rows, int32_t columns, int32_t newRows, int32_t newColumns);
    size_t size() const { return m_slots.size(); }
    // Bytes the text buffer holds, live and dead, and value entries held (for checks of growth).
    size_t textBytes() const { return m_texts.size(); }
    size_t valueEntries() const { return m_values.size(); }

    // A text that fits in the cell's former text takes its place; otherwise it is appended, and
    // the buffer is packed once dead bytes outnumber live ones, so writing a cell again and
    // again does not grow the store. Throws std::bad_alloc when the texts would pass the
    // buffer's 32-bit reach.
    void setText(size_t cell, std::string_view text);
    // setText of `count` cells from `first`, the texts side by side in `texts`, text i ending at
    // `ends[i]`: cells none of which is set take the whole run in one append.
    void setTexts(size_t first, std::string_view texts, const uint32_t* ends, size_t count);
    // A text value goes into the text buffer, an empty one leaves the cell unset, any other is
    // kept as it is.
    void setValue(size_t cell, automation::Variant value);

    bool isSet(size_t cell) const { return m_slots[cell].at != kUnset; }
    bool isText(size_t cell) const { return m_slots[cell].at < kValue; }
    // The text of a text cell (valid until the next change of the store).
    std::string_view text(size_t cell) const {
        return std::string_view(m_texts.data() + m_slots[cell].at, m_slots[cell].size);
    }
    // The cell as a variant: empty when unset, a text for a text cell.
    automation::Variant value(size_t cell) const;
    // The cell's text as automation converts it.
    automation::HRESULT toText(size_t cell, std::string* out) const;

private:
    struct Slot {
        uint32_t at;    // place in m_texts, or kValue, or kUnset
        uint32_t size;  // length of the text, or index in m_values
    };
    static constexpr uint32_t kUnset = UINT32_MAX;
    static constexpr uint32_t kValue = UINT32_MAX - 1;
    struct Spare;  // the buffers a thread keeps
    static Spare* spare();
    // The cell's text bytes or value entry, given up as the cell takes something else.
    void release(size_t cell);
    // The live texts again side by side from the buffer's start.
    void packTexts();

    size_t m_deadBytes = 0;                // bytes of m_texts no slot points at
    std::vector<uint32_t> m_freeValues;   // entries of m_values no slot points at

    std::vector<Slot> m_slots;
    std::string m_texts;
    std::vector<automation::Variant> m_values;
};

}  // namespace actions
