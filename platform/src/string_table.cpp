// Lookups in a library's string table.
#include "platform/string_table.h"

namespace platform {

const StringEntry* StringTable::entry(uint32_t id) const {
    // Tables hold a few hundred entries and are read for messages only: a scan is enough.
    for (const StringEntry& e : *this) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

const char* StringTable::find(uint32_t id, Language language) const {
    const StringEntry* e = entry(id);
    if (e == nullptr) return nullptr;
    return language == Language::Japanese ? e->japanese : e->english;
}

std::string StringTable::text(uint32_t id) const {
    const char* found = find(id);
    return found != nullptr ? std::string(found) : std::string();
}

}  // namespace platform
