// The growable buffer: every change of its three members is written into the block's header too.
#include "chartkit/variable.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace chartkit {
namespace {

// Keeps a byte buffer in one heap block: a header of kHeaderSize bytes, then the data. The header
// repeats the capacity, the used size and the block's address, so Attach can rebuild the object
// from the data pointer alone. Alloc may move the block, so addresses obtained before it must not
// be used afterwards.
CVariable::ReallocFunction g_realloc = nullptr;

void* reallocBlock(void* block, size_t size) {
    return g_realloc != nullptr ? g_realloc(block, size) : std::realloc(block, size);
}

}  // namespace

void CVariable::SetReallocForTest(ReallocFunction function) {
    g_realloc = function;
}

CVariable::CVariable(DWORD size) {
    m_block = static_cast<BYTE*>(std::malloc(size_t{size} + kHeaderSize));
    if (m_block == nullptr) return;
    m_capacity = size;
    m_used = 0;
    writeHeader();
}

// data must lie exactly kHeaderSize bytes past a header that writeHeader filled; null gives an
// empty object.
void CVariable::Attach(void* data) {
    if (data == nullptr) {
        m_capacity = 0;
        m_block = nullptr;
        m_used = 0;
        return;
    }
    SVariableHeader header;
    std::memcpy(&header, static_cast<BYTE*>(data) - kHeaderSize, sizeof(header));
    m_capacity = header.capacity;
    m_block = header.block;
    m_used = header.used;
}

BYTE* CVariable::Alloc(DWORD size) {
    if (m_block == nullptr) return nullptr;
    // The capacity is a 32-bit word: a request that cannot be expressed in it fails.
    constexpr DWORD kMax = std::numeric_limits<DWORD>::max() - kSlack;
    // Subtracting avoids the wrap that m_used + size could have, and kMax leaves room for kSlack.
    if (size > kMax - m_used) return nullptr;
    DWORD newUsed = m_used + size;
    if (newUsed > m_capacity) {
        // With 100 bytes used of 100, a request for 20 makes the capacity 120 + kSlack.
        DWORD newCapacity = newUsed + kSlack;
        void* grown = reallocBlock(m_block, size_t{newCapacity} + kHeaderSize);
        if (grown == nullptr) return nullptr;  // realloc left the old block and its data intact
        m_block = static_cast<BYTE*>(grown);
        m_capacity = newCapacity;
    }
    DWORD oldUsed = m_used;
    m_used = newUsed;
    // Needed after each growth, since the header must hold the block's new address.
    writeHeader();
    return m_block + kHeaderSize + oldUsed;
}

bool CVariable::Add(const void* bytes, DWORD size) {
    BYTE* at = Alloc(size);
    if (at == nullptr) return false;
    if (size != 0) std::memcpy(at, bytes, size);
    return true;
}

void CVariable::Remove(BYTE* address, DWORD size) {
    BYTE* data = GetData();
    if (data == nullptr || address < data || address > data + m_used) return;
    DWORD offset = static_cast<DWORD>(address - data);
    // Clipped to the tail: with 10 used, removing 5 at offset 8 removes 2.
    if (size > m_used - offset) size = m_used - offset;
    std::memmove(address, address + size, m_used - offset - size);
    m_used -= size;
    writeHeader();
}

void CVariable::Clear() {
    m_used = 0;
    if (m_block != nullptr) writeHeader();
}

void CVariable::Free() {
    std::free(m_block);
    m_block = nullptr;
    m_capacity = 0;
    m_used = 0;
}

void CVariable::writeHeader() {
    SVariableHeader header{m_capacity, m_used, m_block};
    std::memcpy(m_block, &header, sizeof(header));
}

}  // namespace chartkit
