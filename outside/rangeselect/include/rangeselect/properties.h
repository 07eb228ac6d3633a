// The action-area control's properties and their packed text: the 21 properties by name and kind,
// with the values a new control starts with, and PropertySet, the `Name=value` lines the control
// keeps in its carrier's text (format: doc/formats/action-area-properties.md).
#pragma once

#include "rangeselect/export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside::rangeselect {

enum class PropertyKind { Integer, Text };

struct PropertyInfo {
    const char* name;
    PropertyKind kind;
    const char* initial;  // the value of a new control, as text
};

// The 21 properties in their documented order.
CORVANE_RANGESELECT_EXPORT const std::vector<PropertyInfo>& propertyTable();
// The property of that name, letter case ignored; null for others.
CORVANE_RANGESELECT_EXPORT const PropertyInfo* findProperty(std::string_view name);

inline constexpr const char* kGroupInOrder = "GroupInOrder";

// The lines of a packed text. Lines keep their order; lines of names this control does not know
// are kept as they were. A property without a line reads as its initial value.
class CORVANE_RANGESELECT_EXPORT PropertySet {
public:
    // Every property at its initial value.
    static PropertySet initial();
    // Reads a packed text. Never fails as a whole: a damaged line fails only the read of its own
    // property.
    static PropertySet parse(const std::string& packed);
    std::string pack() const;

    bool empty() const { return m_lines.empty(); }

    // The value of a known property: nullopt when its line is damaged (a bad escape, or not a
    // 32-bit whole number for an integer property).
    std::optional<std::string> text(const PropertyInfo& property) const;
    std::optional<int32_t> integer(const PropertyInfo& property) const;
    // Sets a known property's value (a whole number as decimal text for integer properties).
    void set(const PropertyInfo& property, const std::string& value);
    void setInteger(const PropertyInfo& property, int32_t value) {
        set(property, std::to_string(value));
    }

private:
    struct Line {
        std::string name;   // empty for a line without "="
        std::string raw;    // the line as stored (escaped value)
    };
    const Line* lineOf(const PropertyInfo& property) const;
    std::vector<Line> m_lines;
};

// Escaping of a value: "\" → "\\", line feed → "\n", carriage return → "\r".
CORVANE_RANGESELECT_EXPORT std::string escapeValue(const std::string& value);
// False for a bad escape (a "\" before another character, or at the end).
CORVANE_RANGESELECT_EXPORT bool unescapeValue(const std::string& escaped, std::string* value);

}  // namespace outside::rangeselect
