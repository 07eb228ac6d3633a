// SetupMacroTable: the script's replacement words ("$$SETUPDIR$$" and those of "#define").
#pragma once

#include <string>
#include <vector>

namespace setup {

class SetupMacroTable {
public:
    // At most this many names; the 51st is refused.
    static constexpr size_t kMaxMacros = 50;

    // An existing name (byte for byte) gets the new value; a new one is appended. False when the
    // table is full. Names and values are kept whole, however long.
    bool define(const std::string& name, const std::string& value);

    // Scans `text` from the start: at each position the names are tried in the order they were
    // defined, the first that matches is replaced by its value and the scan goes on behind it in
    // the input (values are not scanned again); elsewhere the byte is copied. An empty name
    // matches nowhere.
    std::string substitute(const std::string& text) const;

    size_t size() const { return m_macros.size(); }
    const std::string* find(const std::string& name) const;

private:
    struct Macro {
        std::string name;
        std::string value;
    };
    std::vector<Macro> m_macros;
};

}  // namespace setup
