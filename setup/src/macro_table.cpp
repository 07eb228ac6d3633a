// Macro definition and the one-pass substitution of script lines and copied text lines.
#include "setup/macro_table.h"

namespace setup {

// Redefining a name replaces its value in place, so it works even when the table is full. False
// means that a new name found no room.
bool SetupMacroTable::define(const std::string& name, const std::string& value) {
    for (Macro& macro : m_macros) {
        if (macro.name == name) {
            macro.value = value;
            return true;
        }
    }
    if (m_macros.size() >= kMaxMacros) return false;
    m_macros.push_back({name, value});
    return true;
}

const std::string* SetupMacroTable::find(const std::string& name) const {
    for (const Macro& macro : m_macros)
        if (macro.name == name) return &macro.value;
    return nullptr;
}

// At each position the macro defined first wins. Inserted values are not scanned again, so a macro
// name inside a value stays as it is and definitions cannot loop.
std::string SetupMacroTable::substitute(const std::string& text) const {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const Macro* hit = nullptr;
        for (const Macro& macro : m_macros) {
            // An empty name would match everywhere without moving i forward, and the loop would
            // never end.
            if (!macro.name.empty() && text.compare(i, macro.name.size(), macro.name) == 0) {
                hit = &macro;
                break;
            }
        }
        if (hit != nullptr) {
            out += hit->value;
            i += hit->name.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace setup
