// The control's property table and packed text.
#include "rangeselect/properties.h"

#include "automation/dispatch.h"

#include <charconv>

namespace outside::rangeselect {

// Defines the control's properties and keeps their values as text lines of the form name=value.
// parse splits the packed text into lines and pack joins them again, so lines that no property
// claims survive a round trip. Reading looks up the line, undoes the escapes and, for integers,
// converts the text; setting escapes the value and replaces or appends the line. A missing line
// means the initial value, while an unreadable one gives no value, and callers rely on that
// difference.
const std::vector<PropertyInfo>& propertyTable() {
    // Initial values are the template editor's (what it assumes before its first read); the
    // group number of a new control is set from its book when it is placed.
    static const std::vector<PropertyInfo> table = {
        {"AreaCellRange1", PropertyKind::Text, "A1"},
        {"AreaCellRange2", PropertyKind::Text, "A1"},
        {"CellClear", PropertyKind::Integer, "0"},
        {"RawSpace", PropertyKind::Integer, "0"},
        {"ColumnSpace", PropertyKind::Integer, "0"},
        {"FileNumberApoint", PropertyKind::Integer, "0"},
        {"EndTimeStamp", PropertyKind::Integer, "0"},
        {"HeaderTimeStamp", PropertyKind::Integer, "1"},
        {"DeviceNumber", PropertyKind::Integer, "1"},
        {"DeviceType", PropertyKind::Integer, "1"},
        {"DeviceName", PropertyKind::Text, ""},
        {"NodeName", PropertyKind::Text, ""},
        {"WriteDataType", PropertyKind::Integer, "0"},
        {"WritePattern", PropertyKind::Integer, "0"},
        {"WriteMethod", PropertyKind::Integer, "0"},
        {kGroupInOrder, PropertyKind::Integer, "0"},
        {"GroupName", PropertyKind::Text, "GROUP1"},
        {"JpegNumber", PropertyKind::Integer, "1"},
        {"FileNumber", PropertyKind::Integer, "0"},
        {"ItemNameUse", PropertyKind::Integer, "1"},
        {"ColorIndex", PropertyKind::Integer, "0"},
    };
    return table;
}

// Returns null for an unknown name. The pointer refers to the static table and stays valid while
// the program runs.
const PropertyInfo* findProperty(std::string_view name) {
    for (const PropertyInfo& p : propertyTable())
        if (automation::sameName(p.name, name)) return &p;
    return nullptr;
}

// Line breaks are escaped because pack ends each property with one. The backslash is doubled so
// that a typed backslash followed by n is not read back as a line break.
std::string escapeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool unescapeValue(const std::string& escaped, std::string* value) {
    value->clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            *value += escaped[i];
            continue;
        }
        // A backslash at the very end has no partner, so the text counts as damaged, as does an
        // unknown escape below. The output may then hold a partial value.
        if (++i == escaped.size()) return false;
        switch (escaped[i]) {
        case '\\': *value += '\\'; break;
        case 'n': *value += '\n'; break;
        case 'r': *value += '\r'; break;
        default: return false;
        }
    }
    return true;
}

PropertySet PropertySet::initial() {
    PropertySet set;
    for (const PropertyInfo& p : propertyTable()) set.set(p, p.initial);
    return set;
}

PropertySet PropertySet::parse(const std::string& packed) {
    PropertySet set;
    size_t start = 0;
    while (start < packed.size()) {
        size_t end = packed.find('\n', start);
        // The last line may lack its line break.
        if (end == std::string::npos) end = packed.size();
        std::string raw = packed.substr(start, end - start);
        // Accepts lines ending in CR LF; pack writes them back with LF alone.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        start = end + 1;
        if (raw.empty()) continue;
        const size_t eq = raw.find('=');
        // A line without "=" gets an empty name: lookups skip it, but its raw text is kept for
        // pack.
        set.m_lines.push_back(Line{eq == std::string::npos ? std::string() : raw.substr(0, eq), raw});
    }
    return set;
}

std::string PropertySet::pack() const {
    std::string out;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

const PropertySet::Line* PropertySet::lineOf(const PropertyInfo& property) const {
    // The first matching line wins. set replaces that same line, so with duplicates a value just
    // set is the one read back.
    for (const Line& line : m_lines)
        if (!line.name.empty() && automation::sameName(line.name, property.name)) return &line;
    return nullptr;
}

std::optional<std::string> PropertySet::text(const PropertyInfo& property) const {
    const Line* line = lineOf(property);
    if (line == nullptr) return std::string(property.initial);
    std::string value;
    // The 1 skips the "=". A named line has it right after the name, since both parse and set
    // build lines that way.
    if (!unescapeValue(line->raw.substr(line->name.size() + 1), &value)) return std::nullopt;
    return value;
}

std::optional<int32_t> PropertySet::integer(const PropertyInfo& property) const {
    const std::optional<std::string> value = text(property);
    if (!value || value->empty()) return std::nullopt;
    int32_t number = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, number);
    // The whole text must be a number within 32 bits: "-3" is taken, while "12a", "+5", " 5" and
    // "3000000000" give no value.
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

void PropertySet::set(const PropertyInfo& property, const std::string& value) {
    const std::string raw = std::string(property.name) + "=" + escapeValue(value);
    for (Line& line : m_lines) {
        if (!line.name.empty() && automation::sameName(line.name, property.name)) {
            // Replacing in place keeps the order of the lines and writes the name in the table's
            // spelling.
            line = Line{property.name, raw};
            return;
        }
    }
    m_lines.push_back(Line{property.name, raw});
}

}  // namespace outside::rangeselect
