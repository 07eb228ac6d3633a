// Parsing and writing the text form of a registry hive. One item per line: a header, "key" lines
// with the full path of each key (parents before children), "value" lines for the key above them,
// and an "end" line that tells a complete file from a truncated one.
#include "registry_hive.h"

#include <cstdio>

namespace platform::hive {

namespace {

// parse compares the whole first line with this, so changing it makes existing hive files
// unreadable.
constexpr std::string_view kHeader = "corvane-registry-hive 1";
constexpr std::string_view kEnd = "end";

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Text is written between double quotes; control bytes, '"', '%' and DEL are written as %XX so
// every item stays on one line and the file stays readable.
void appendQuoted(std::string& out, std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    out += '"';
    // The bytes must be unsigned: as signed chars, those from 0x80 up would be negative, pass the
    // test for control bytes and index digits out of range. As it is, UTF-8 text goes through
    // unchanged, and 50%" is written as 50%25%22.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '%') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Takes both cases: appendQuoted writes capitals, while serializeKey writes number and binary data
// in small letters.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one quoted text from the front of `rest` and removes it (with one following space, if any).
bool takeQuoted(std::string_view& rest, size_t maxBytes, std::string* out) {
    // On failure rest is left as it was, but *out may already hold part of the text.
    if (rest.empty() || rest.front() != '"') return false;
    out->clear();
    size_t i = 1;
    for (;;) {
        if (i >= rest.size()) return false;
        char c = rest[i];
        if (c == '"') break;
        if (c == '%') {
            // Both digits must lie within the line, so a "%" too near its end is damage.
            if (i + 2 >= rest.size()) return false;
            int hi = hexDigit(rest[i + 1]);
            int lo = hexDigit(rest[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 3;
        } else {
            out->push_back(c);
            ++i;
        }
        // Counts decoded bytes, so a %XX counts as one. Checking inside the loop stops an overlong
        // text early.
        if (out->size() > maxBytes) return false;
    }
    rest.remove_prefix(i + 1);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return true;
}

// Without a space the whole remainder is the word, and rest becomes empty.
std::string_view takeWord(std::string_view& rest) {
    size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    return word;
}

bool parseValueData(std::string_view kind, std::string_view rest, Value* value) {
    if (kind == "sz") {
        std::string text;
        if (!takeQuoted(rest, kMaxValueBytes, &text) || !rest.empty()) return false;
        // Text is stored without its NUL, which callerBytes adds later. A %00 in the file would
        // end the text early for the reader, so it is refused.
        if (text.find('\0') != std::string::npos) return false;
        value->type = 1;  // REG_SZ
        value->data.assign(text.begin(), text.end());
        return true;
    }
    if (kind == "dword") {
        // Exactly eight digits fill 32 bits, so the sum below cannot overflow. "0000012c" gives
        // 300, kept as 2C 01 00 00.
        if (rest.size() != 8) return false;
        DWORD number = 0;
        for (char c : rest) {
            int d = hexDigit(c);
            if (d < 0) return false;
            number = number * 16 + static_cast<DWORD>(d);
        }
        value->type = 4;  // REG_DWORD, kept little-endian as on Windows
        value->data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                       static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        return true;
    }
    if (kind == "binary" || kind == "none") {
        // Each byte takes two digits, so an odd count is damage. No digits at all is a valid empty
        // value.
        if (rest.size() % 2 != 0 || rest.size() / 2 > kMaxValueBytes) return false;
        value->type = kind == "binary" ? 3 : 0;
        value->data.clear();
        value->data.reserve(rest.size() / 2);
        for (size_t i = 0; i < rest.size(); i += 2) {
            int hi = hexDigit(rest[i]);
            int lo = hexDigit(rest[i + 1]);
            if (hi < 0 || lo < 0) return false;
            value->data.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        return true;
    }
    return false;
}

// Splits a stored key path at "\"; the root is "". Empty levels are damage.
bool splitStoredPath(const std::string& path, std::vector<std::string>* levels) {
    levels->clear();
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t sep = path.find('\\', start);
        std::string level = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        // The same limits as splitPath in registry.cpp applies; if they differed, a key could be
        // created that does not load again.
        if (level.empty() || level.size() > kMaxKeyNameBytes) return false;
        levels->push_back(std::move(level));
        if (levels->size() > kMaxDepth) return false;
        if (sep == std::string::npos) return true;
        start = sep + 1;
    }
}

// Writes the key, then its values, then its subkeys. parse depends on this order: it attaches
// values to the latest key line and wants each parent before its children.
void serializeKey(const Key& key, const std::string& path, std::string& out) {
    out += "key ";
    appendQuoted(out, path);
    out += '\n';
    char number[16];
    for (const Value& value : key.values) {
        out += "value ";
        appendQuoted(out, value.name);
        if (value.type == 1) {
            out += " sz ";
            appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        } else if (value.type == 4 && value.data.size() == 4) {
            DWORD n = static_cast<DWORD>(value.data[0]) | static_cast<DWORD>(value.data[1]) << 8 |
                      static_cast<DWORD>(value.data[2]) << 16 | static_cast<DWORD>(value.data[3]) << 24;
            snprintf(number, sizeof(number), "%08x", static_cast<unsigned>(n));
            out += " dword ";
            out += number;
        } else {
            out += value.type == 0 ? " none " : " binary ";
            for (BYTE b : value.data) {
                snprintf(number, sizeof(number), "%02x", static_cast<unsigned>(b));
                out += number;
            }
        }
        out += '\n';
    }
    for (const auto& child : key.keys) {
        // The root adds no separator, as splitStoredPath refuses an empty first level: below ""
        // comes "Software", and below that "Software\App".
        serializeKey(*child, path.empty() ? child->name : path + "\\" + child->name, out);
    }
}

}  // namespace

bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The Key returned still belongs to this one. Its address survives additions to the list, but not
// its own removal.
Key* Key::findKey(std::string_view child) const {
    for (const auto& k : keys) {
        if (namesEqual(k->name, child)) return k.get();
    }
    return nullptr;
}

// Points into the vector of values, so adding or erasing a value can leave the pointer dangling.
Value* Key::findValue(std::string_view valueName) {
    for (auto& v : values) {
        if (namesEqual(v.name, valueName)) return &v;
    }
    return nullptr;
}

const Value* Key::findValue(std::string_view valueName) const {
    return const_cast<Key*>(this)->findValue(valueName);
}

// Copies the whole subtree. The copy shares no nodes with the original, so either can be changed
// without affecting the other.
std::unique_ptr<Key> Key::clone() const {
    auto copy = std::make_unique<Key>();
    copy->name = name;
    copy->values = values;
    copy->keys.reserve(keys.size());
    for (const auto& k : keys) copy->keys.push_back(k->clone());
    return copy;
}

// An empty path gives the root, so the result is null only when some level is missing.
const Key* walk(const Key& root, const std::vector<std::string>& path) {
    const Key* key = &root;
    for (const auto& level : path) {
        key = key->findKey(level);
        if (key == nullptr) return nullptr;
    }
    return key;
}

Key* walk(Key& root, const std::vector<std::string>& path) {
    // Casting const away is fine here, because the root came in as non-const.
    return const_cast<Key*>(walk(static_cast<const Key&>(root), path));
}

// On failure root holds the part read up to the bad line, so the caller must not use it as a
// complete hive. *error is written only on failure.
bool parse(std::string_view text, Key* root, std::string* error) {
    root->name.clear();
    root->values.clear();
    root->keys.clear();
    auto fail = [&](size_t lineNumber, const char* what) {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    if (text.size() > kMaxFileBytes) return fail(0, "file too large");

    // The key that the following value lines belong to; null until the first key line.
    Key* current = nullptr;
    size_t lineNumber = 0;
    bool sawHeader = false;
    size_t pos = 0;
    std::vector<std::string> levels;
    while (pos < text.size()) {
        ++lineNumber;
        size_t newline = text.find('\n', pos);
        // The end line needs its newline too, so a file cut by a single byte is noticed.
        if (newline == std::string_view::npos) return fail(lineNumber, "line without its end (file truncated)");
        std::string_view line = text.substr(pos, newline - pos);
        pos = newline + 1;

        if (!sawHeader) {
            if (line != kHeader) return fail(lineNumber, "not a registry hive (header missing)");
            sawHeader = true;
            continue;
        }
        if (line == kEnd) {
            if (pos != text.size()) return fail(lineNumber + 1, "text after the end line");
            return true;
        }
        std::string_view rest = line;
        std::string_view word = takeWord(rest);
        if (word == "key") {
            std::string path;
            if (!takeQuoted(rest, kMaxKeyNameBytes * (kMaxDepth + 1), &path) || !rest.empty())
                return fail(lineNumber, "bad key line");
            if (!splitStoredPath(path, &levels)) return fail(lineNumber, "bad key path");
            if (levels.empty()) {
                // A current key means some key line has come before, so the root's line has to be
                // the first of them, as serialize writes it.
                if (current != nullptr) return fail(lineNumber, "root key listed twice");
                current = root;
                continue;
            }
            // For "A\B\C" this leaves "C" as the new name and "A\B" as the path to its parent.
            std::string last = std::move(levels.back());
            levels.pop_back();
            Key* parent = walk(*root, levels);
            if (parent == nullptr) return fail(lineNumber, "key listed before its parent");
            // The lookup ignores case, so "App" and "APP" under one parent clash. Two such keys
            // would leave the second unreachable by name.
            if (parent->findKey(last) != nullptr) return fail(lineNumber, "key listed twice");
            auto child = std::make_unique<Key>();
            child->name = std::move(last);
            current = child.get();
            parent->keys.push_back(std::move(child));
        } else if (word == "value") {
            if (current == nullptr) return fail(lineNumber, "value outside a key");
            Value value;
            if (!takeQuoted(rest, kMaxValueNameBytes, &value.name)) return fail(lineNumber, "bad value name");
            std::string_view kind = takeWord(rest);
            if (!parseValueData(kind, rest, &value)) return fail(lineNumber, "bad value data");
            if (current->findValue(value.name) != nullptr) return fail(lineNumber, "value listed twice");
            current->values.push_back(std::move(value));
        } else {
            return fail(lineNumber, "unknown line");
        }
    }
    // A complete file returns from inside the loop at its end line, so arriving here means that
    // line never came.
    return fail(lineNumber, sawHeader ? "end line missing (file truncated)" : "empty file");
}

// The root is written with an empty path and its name is left out; parse clears that name in turn.
// Keys and values keep their order through writing and reading.
std::string serialize(const Key& root) {
    std::string out(kHeader);
    out += '\n';
    serializeKey(root, "", out);
    out += kEnd;
    out += '\n';
    return out;
}

}  // namespace platform::hive
