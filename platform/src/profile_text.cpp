// Reading and editing the lines of a profile file. Only the lines an edit concerns change: every
// comment, blank line and the order of everything else stay as they were.
#include "profile_text.h"

namespace platform::profile {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The name of a "[section]" line ("[name" without its bracket counts too, as on Windows).
std::optional<std::string_view> sectionOf(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty() || text.front() != '[') return std::nullopt;
    text.remove_prefix(1);
    size_t close = text.find(']');
    // Without a "]" the position is npos and substr takes the rest of the line. Text after the
    // bracket is ignored: "[ Main ] x" names "Main". "[]" gives an empty name, which still ends
    // the section before it.
    return trim(text.substr(0, close));
}

std::optional<Entry> entryOf(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') return std::nullopt;
    // Only the first "=" splits, so "url = a=b" has the key "url" and the value "a=b". A line
    // without "=" is no entry, but edits to other lines keep it.
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(text.substr(0, equals));
    if (key.empty()) return std::nullopt;
    return Entry{std::string(key), std::string(trim(text.substr(equals + 1)))};
}

// Only ASCII letters fold, whatever the locale. Bytes of other letters must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string unquote(const std::string& raw) {
    // The size test keeps a lone quote from being taken for both ends. The quotes must be of the
    // same kind, and just one pair goes: ""a"" becomes "a" with its inner quotes left on.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        return raw.substr(1, raw.size() - 2);
    }
    return raw;
}

ProfileText::ProfileText(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        m_byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_lines.emplace_back(line);
        // The last line may lack its newline. "a\nb" and "a\nb\n" both give two lines, as a final
        // newline starts no further empty line.
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
}

std::string ProfileText::text() const {
    std::string out;
    if (m_byteOrderMark) out += kByteOrderMark;
    for (const auto& line : m_lines) {
        out += line;
        out += '\n';
    }
    return out;
}

// The range runs from the header up to the next header of whatever name, or to the end of the
// file. It holds indices into m_lines, so it is stale once lines are inserted or erased. Lines
// above the first header belong to no section and are not found through here.
std::optional<ProfileText::Range> ProfileText::findSection(std::string_view section, size_t from) const {
    std::string_view wanted = trim(section);
    for (size_t i = from; i < m_lines.size(); ++i) {
        auto name = sectionOf(m_lines[i]);
        if (!name || !namesEqual(*name, wanted)) continue;
        size_t end = i + 1;
        while (end < m_lines.size() && !sectionOf(m_lines[end])) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::vector<std::string> ProfileText::sectionNames() const {
    std::vector<std::string> names;
    for (const auto& line : m_lines) {
        auto name = sectionOf(line);
        if (!name) continue;
        bool seen = false;
        // Names that differ only in case are one section: "[Main]" followed by "[MAIN]" yields
        // just "Main", the first spelling.
        for (const auto& known : names) seen = seen || namesEqual(known, *name);
        if (!seen) names.emplace_back(*name);
    }
    return names;
}

std::vector<Entry> ProfileText::entries(std::string_view section) const {
    std::vector<Entry> result;
    auto range = findSection(section);
    if (!range) return result;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        auto entry = entryOf(m_lines[i]);
        if (!entry) continue;
        bool seen = false;
        // Skipping later duplicates keeps this list in step with rawValue, which also stops at the
        // first match.
        for (const auto& known : result) seen = seen || namesEqual(known.key, entry->key);
        if (!seen) result.push_back(std::move(*entry));
    }
    return result;
}

// An empty string means the key exists with nothing after "="; nullopt means the section or the
// key is missing. Quotes are still on, and callers take them off with unquote.
std::optional<std::string> ProfileText::rawValue(std::string_view section, std::string_view key) const {
    auto range = findSection(section);
    if (!range) return std::nullopt;
    std::string_view wanted = trim(key);
    for (size_t i = range->header + 1; i < range->end; ++i) {
        auto entry = entryOf(m_lines[i]);
        if (entry && namesEqual(entry->key, wanted)) return entry->value;
    }
    return std::nullopt;
}

bool ProfileText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string_view wantedKey = trim(key);
    auto range = findSection(section);
    if (!range) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!m_lines.empty() && !trim(m_lines.back()).empty()) m_lines.emplace_back();
        m_lines.push_back("[" + std::string(trim(section)) + "]");
        m_lines.push_back(std::string(wantedKey) + "=" + std::string(value));
        return true;
    }
    // Starting at the header makes the insert below work for a section without entries: the new
    // line then goes right under the header. Otherwise it follows the last entry, ahead of
    // trailing blank lines and comments. With "[a]" at 0, "x=1" at 1 and a blank line at 2, the
    // new entry lands at 2.
    size_t lastEntry = range->header;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        auto entry = entryOf(m_lines[i]);
        if (!entry) continue;
        if (namesEqual(entry->key, wantedKey)) {
            // An equal value leaves the line (and its spacing) alone; the key keeps its spelling.
            if (entry->value == trim(value)) return false;
            // The line is built anew, so its spacing is lost: "Size = 1" set to 2 becomes
            // "Size=2".
            m_lines[i] = entry->key + "=" + std::string(value);
            return true;
        }
        lastEntry = i;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                   std::string(wantedKey) + "=" + std::string(value));
    return true;
}

bool ProfileText::deleteKey(std::string_view section, std::string_view key) {
    auto range = findSection(section);
    if (!range) return false;
    std::string_view wanted = trim(key);
    bool changed = false;
    // Going backwards means an erase does not shift the lines still to be visited. The comparison
    // uses i before it is lowered, so with the header at 3 and the end at 6 the loop visits 5 and
    // 4 and leaves the header alone. It does not stop at the first match, as a later duplicate
    // would otherwise become the key's value.
    for (size_t i = range->end; i-- > range->header + 1;) {
        auto entry = entryOf(m_lines[i]);
        if (entry && namesEqual(entry->key, wanted)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    return changed;
}

bool ProfileText::deleteSection(std::string_view section) {
    bool changed = false;
    // Every section of that name goes, so none shows up again after the delete.
    while (auto range = findSection(section)) {
        // The comments and blank lines inside the section go with it. The erase makes the range
        // stale, so the loop searches again from the top.
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
        changed = true;
    }
    return changed;
}

}  // namespace platform::profile
