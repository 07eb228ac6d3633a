// The lines of one profile (INI) file and the edits the profile calls make to them: pure text work,
// so reading and changing can be tested without files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

struct Entry {
    std::string key;
    std::string value;  // trimmed, quotes still on
};

class ProfileText {
public:
    // Splits text into lines; "\r\n" and "\n" both end a line, a UTF-8 byte order mark is kept aside.
    explicit ProfileText(std::string_view text);

    // The file again, "\n" after every line (and the byte order mark it had).
    std::string text() const;

    std::vector<std::string> sectionNames() const;
    // Entries of the first section with that name, in order (first of each key only).
    std::vector<Entry> entries(std::string_view section) const;
    std::optional<std::string> rawValue(std::string_view section, std::string_view key) const;

    // The edits; each returns whether the text changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);

private:
    struct Range {
        size_t header;  // index of the "[section]" line
        size_t end;     // one past the section's last line
    };
    std::optional<Range> findSection(std::string_view section, size_t from = 0) const;

    std::vector<std::string> m_lines;
    bool m_byteOrderMark = false;
};

// Windows' reading of a stored value: one pair of enclosing double or single quotes removed.
std::string unquote(const std::string& raw);

bool namesEqual(std::string_view a, std::string_view b);

}  // namespace platform::profile
