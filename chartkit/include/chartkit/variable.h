// CVariable, the growable byte buffer whose block carries the buffer's own words in front of the
// data, so a holder may keep just the data address and rebuild the buffer from it; and
// CPointerList, a list of owned object pointers kept in such a buffer.
#pragma once

#include "chartkit/export.h"
#include "platform/win_types.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace chartkit {

using platform::BYTE;
using platform::DWORD;

// The words in front of the data: capacity, the block's own address, used size. The block never
// leaves the process, so the address is held at full pointer width.
struct SVariableHeader {
    DWORD capacity;
    DWORD used;
    BYTE* block;
};
static_assert(sizeof(SVariableHeader) == 4 + 4 + sizeof(void*), "no padding in the header");

class CORVANE_CHARTKIT_EXPORT CVariable {
public:
    static constexpr DWORD kHeaderSize = sizeof(SVariableHeader);
    static constexpr DWORD kSlack = 256;  // grown beyond each request

    // A buffer with no block; `Attach` gives it one.
    CVariable() = default;
    // A block for `size` data bytes, none used. When the block cannot be allocated the object has
    // none, and every `Alloc` and `Add` reports failure.
    explicit CVariable(DWORD size);
    // No destructor of its own: the block belongs to whoever keeps the data address (`Free`).

    // Takes over the buffer whose data start at `data` (from `GetData` of some buffer); null
    // gives a buffer with no block.
    void Attach(void* data);

    // Reserves `size` bytes at the end of the data and returns their address; null when there is
    // no block or it cannot grow, in which case the old block and its data stay as they were.
    // The block may move: take `GetData` again afterwards.
    BYTE* Alloc(DWORD size);
    // Appends `size` bytes; false when `Alloc` fails (the data held stay).
    bool Add(const void* bytes, DWORD size);
    // Removes `size` bytes at `address` inside the data, moving the rest down.
    void Remove(BYTE* address, DWORD size);
    void Clear();
    void Free();

    BYTE* GetData() const { return m_block != nullptr ? m_block + kHeaderSize : nullptr; }
    DWORD GetSize() const { return m_used; }
    DWORD GetCapacity() const { return m_capacity; }
    BYTE* GetBlock() const { return m_block; }

    // Replaces realloc for the growth of every buffer; null restores it.
    using ReallocFunction = void* (*)(void*, size_t);
    static void SetReallocForTest(ReallocFunction function);

private:
    void writeHeader();

    DWORD m_capacity = 0;
    BYTE* m_block = nullptr;
    DWORD m_used = 0;
};

// A list of pointers to objects it owns (deleted by `DeleteAll` through their virtual destructor),
// kept as a count and the data address of a CVariable.
template <class T>
class CPointerList {
    static_assert(std::has_virtual_destructor_v<T>, "elements are deleted through their base");

public:
    static constexpr DWORD kInitialRoom = 10;

    CPointerList() {
        CVariable buffer(kInitialRoom * sizeof(T*));
        m_data = reinterpret_cast<T**>(buffer.GetData());
    }
    CPointerList(const CPointerList&) = delete;
    CPointerList& operator=(const CPointerList&) = delete;

    DWORD GetCount() const { return m_count; }
    T* GetAt(DWORD index) const { return index < m_count ? m_data[index] : nullptr; }

    // Appends `item`; false (the list unchanged, the item still the caller's) when the buffer
    // cannot grow.
    bool Add(T* item) {
        CVariable buffer;
        if (m_data == nullptr) {
            buffer = CVariable(kInitialRoom * sizeof(T*));
        } else {
            buffer.Attach(m_data);
        }
        if (!buffer.Add(&item, sizeof(T*))) {
            if (m_data == nullptr) buffer.Free();
            return false;
        }
        m_data = reinterpret_cast<T**>(buffer.GetData());
        ++m_count;
        return true;
    }

    // Takes the element at `index` out of the list (it is not deleted); false when out of range.
    bool RemoveAt(DWORD index) {
        if (index >= m_count) return false;
        CVariable buffer;
        buffer.Attach(m_data);
        buffer.Remove(reinterpret_cast<BYTE*>(m_data + index), sizeof(T*));
        --m_count;
        return true;
    }

    // Deletes every non-null element in index order and frees the buffer: the list has no data.
    void DeleteAll() {
        for (DWORD i = 0; i < m_count; ++i) delete m_data[i];
        m_count = 0;
        CVariable buffer;
        buffer.Attach(m_data);
        buffer.Clear();
        buffer.Free();
        m_data = nullptr;
    }

    T** GetData() const { return m_data; }

private:
    DWORD m_count = 0;
    T** m_data = nullptr;
};

}  // namespace chartkit
