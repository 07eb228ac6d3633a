// A library's string table: every text the system shows, by id, in English and Japanese.
// Each library defines one table as a static array and looks texts up in the user's language.
#pragma once

#include "platform/export.h"
#include "platform/language.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct StringEntry {
    uint32_t id;
    const char* english;
    const char* japanese;
};

class CORVANE_PLATFORM_EXPORT StringTable {
public:
    // The entries stay owned by the caller (normally a static array) and must outlive the table.
    constexpr StringTable(const StringEntry* entries, size_t count) : m_entries(entries), m_count(count) {}

    // The entry of `id`, or nullptr when the table has none.
    const StringEntry* entry(uint32_t id) const;

    // The text of `id` in `language` (the current language by default); nullptr when missing.
    const char* find(uint32_t id, Language language) const;
    const char* find(uint32_t id) const { return find(id, currentLanguage()); }

    // The same as a string; empty when missing.
    std::string text(uint32_t id) const;

    size_t size() const { return m_count; }
    const StringEntry* begin() const { return m_entries; }
    const StringEntry* end() const { return m_entries + m_count; }

private:
    const StringEntry* m_entries;
    size_t m_count;
};

}  // namespace platform
