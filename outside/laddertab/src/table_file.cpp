// Reader of the "*.TBL" text files: sections [type], [bit], [word], [system]; key = value lines in
// [type], seven columns per device line. Input is untrusted: every field is bounded and checked.
#include "laddertab/table_file.h"

#include "laddertab/laddertab.h"

#include "platform/system_home.h"
#include "platform/utf8.h"

#include <charconv>
#include <fstream>
#include <set>
#include <vector>

namespace outside::laddertab {

namespace {

// Returns a view into the caller's text, so nothing is copied and the result lives only as long as
// that text. A string of blanks alone comes back empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return is cut only at the back, so that a line ending in CR LF reads like one
    // ending in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A decimal or "0x" hexadecimal number no larger than `max`.
bool parseNumber(std::string_view s, uint32_t max, uint32_t& out) {
    int base = 10;
    // A bare "0x" does not enter this branch: it stays decimal, the conversion stops at the 'x'
    // and the check of the end position refuses it.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Ten digits at most keep the value far inside 64 bits in either base, so an oversized number
    // is caught by the comparison with `max` and cannot wrap.
    if (s.empty() || s.size() > 10) return false;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The conversion must use up the whole field, so "12a" fails although "12" was read. A sign
    // fails too, as from_chars takes no minus for unsigned types. `out` is written only on
    // success.
    if (ec != std::errc() || end != s.data() + s.size() || value > max) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool isPlainText(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    // Every byte must belong to a well-formed UTF-8 character.
    for (size_t pos = 0; pos < s.size();) {
        size_t len = platform::utf8CharLength(s, pos);
        // A length of 1 on a byte of 0x80 or above marks a byte that starts no well-formed
        // character, since a one-byte UTF-8 character is ASCII.
        if (len == 1 && static_cast<unsigned char>(s[pos]) >= 0x80) return false;
        pos += len;
    }
    return true;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    // Collecting ends at the ninth field. The caller wants exactly seven, so nine already prove
    // the line wrong and a long line cannot grow the vector further.
    while (pos < line.size() && fields.size() <= 8) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
        // Blanks at the end of a line leave `pos` equal to `start`, which must not count as an
        // empty field.
        if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

// These names are refused for devices by readDevice, although their five capital letters would
// otherwise pass.
bool isMark(std::string_view name) {
    return name == "ENDBD" || name == "ENDWD" || name == "ENDSY";
}

enum class Section { None, Type, Bit, Word, System };

// Holds the state of one pass over one text: the current section and the sections and keys already
// met. read() clears the table but not this state, so each text needs a new Reader, as
// readTableText makes it.
class Reader {
public:
    explicit Reader(ControllerTable& table) : m_table(table) {}

    bool read(std::string_view text, std::string& error) {
        // The caller's table is emptied before anything is checked. After a failure it holds
        // whatever was read up to the bad line, so it must not be used then.
        m_table = ControllerTable{};
        if (text.size() > kMaxTableFileBytes) return fail(0, "file larger than 64 KiB", error);
        size_t lineNo = 0;
        while (!text.empty()) {
            ++lineNo;
            size_t nl = text.find('\n');
            std::string_view line = text.substr(0, nl);
            // The last line may come without a newline; then the whole rest is taken, which also
            // ends the loop.
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
            // Measured before trimming, so leading blanks and a carriage return count towards the
            // limit.
            if (line.size() > kMaxLineBytes) return fail(lineNo, "line too long", error);
            line = trim(line);
            // A '#' starts a comment only at the front of a line. Further on it belongs to the
            // value or the field.
            if (line.empty() || line.front() == '#') continue;
            std::string why;
            if (!readLine(line, why)) return fail(lineNo, why, error);
        }
        std::string why;
        // The sections may come in any order, so rules that join several of them can be checked
        // only after the last line. Line number 0 leaves the "line N" prefix out of the message.
        if (!finish(why)) return fail(0, why, error);
        return true;
    }

private:
    static bool fail(size_t lineNo, std::string_view why, std::string& error) {
        error =
            lineNo ? "line " + std::to_string(lineNo) + ": " + std::string(why) : std::string(why);
        return false;
    }

    bool readLine(std::string_view line, std::string& why) {
        // front() needs a non-empty line, which read() ensures by skipping empty ones.
        if (line.front() == '[') return readSectionHead(line, why);
        switch (m_section) {
            case Section::Type:
                return readTypeKey(line, why);
            case Section::Bit:
                return readDevice(line, m_table.bitDevices, true, why);
            case Section::Word:
                return readDevice(line, m_table.wordDevices, false, why);
            case Section::System:
                return readDevice(line, m_table.systemDevices, false, why);
            case Section::None:
                break;
        }
        why = "text before the first section";
        return false;
    }

    bool readSectionHead(std::string_view line, std::string& why) {
        static const std::pair<std::string_view, Section> kHeads[] = {
            {"[type]", Section::Type},
            {"[bit]", Section::Bit},
            {"[word]", Section::Word},
            {"[system]", Section::System}};
        for (const auto& [head, section] : kHeads) {
            // The whole line must match exactly, so "[Type]" or a head followed by a remark is an
            // unknown section.
            if (line != head) continue;
            if (!m_seen.insert(static_cast<int>(section)).second) {
                why = "section " + std::string(head) + " given twice";
                return false;
            }
            m_section = section;
            return true;
        }
        // Only the first 32 bytes are quoted, which keeps the message short whatever the line
        // holds.
        why = "unknown section " + std::string(line.substr(0, 32));
        return false;
    }

    bool readTypeKey(std::string_view line, std::string& why) {
        // The first '=' separates key and value, so a value may contain more of them: "comment =
        // a=b" gives "a=b".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            why = "expected key = value";
            return false;
        }
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        // The key is noted before its value is checked. That does no harm to finish(), which
        // relies on this set, because a bad value ends the whole read.
        if (!m_keys.insert(std::string(key)).second) {
            why = "key given twice";
            return false;
        }
        uint32_t number = 0;
        if (key == "type") {
            if (!parseNumber(value, 0xFFFF, number)) return bad("type", why);
            m_table.type = static_cast<uint16_t>(number);
        } else if (key == "comment" || key == "comment-ja") {
            // The limit counts bytes, not characters: 29 bytes hold nine three-byte characters.
            if (value.empty() || value.size() > kMaxCommentBytes || !isPlainText(value)) {
                why = std::string(key) + " must be 1 to 29 bytes of UTF-8 text";
                return false;
            }
            (key == "comment" ? m_table.comment : m_table.localizedComment) = std::string(value);
        } else if (key == "extended-chg-asci") {
            if (!parseNumber(value, 0xFF, number)) return bad("extended-chg-asci", why);
            m_table.extendedChgAscii = static_cast<uint8_t>(number);
        } else if (key == "stations") {
            size_t dash = value.find('-');
            uint32_t lo = 0, hi = 0;
            // "1-31" splits at the first dash into 1 and 31. "-5" fails because nothing stands
            // before the dash, while "4-4" is a valid range of one station.
            if (dash == std::string_view::npos ||
                !parseNumber(trim(value.substr(0, dash)), kMaxStation, lo) ||
                !parseNumber(trim(value.substr(dash + 1)), kMaxStation, hi) || lo > hi) {
                why = "stations must be lowest-highest within 0-63";
                return false;
            }
            // The mode follows from the presence of this key; finish() compares it with the type
            // number, which may be given later.
            m_table.machineMode = true;
            m_table.minStation = static_cast<uint16_t>(lo);
            m_table.maxStation = static_cast<uint16_t>(hi);
        } else {
            why = "unknown key " + std::string(key.substr(0, 32));
            return false;
        }
        return true;
    }

    static bool bad(std::string_view what, std::string& why) {
        why = "bad " + std::string(what);
        return false;
    }

    bool readDevice(std::string_view line, std::vector<DeviceEntry>& into, bool bitSection,
                    std::string& why) {
        auto f = splitFields(line);
        if (f.size() != 7) {
            why = "a device line has 7 fields: name class sub type attr lowest highest";
            return false;
        }
        // Checked before the entry is built, so a section can be filled up to the limit but not
        // past it.
        if (into.size() >= kMaxDevicesPerSection) {
            why = "too many devices in one section";
            return false;
        }
        DeviceEntry e;
        // A "-" leaves the name empty, for an area whose addresses are written as digits alone.
        // The check for used names below allows one such device per section.
        if (f[0] != "-") {
            if (f[0].size() > 5 || isMark(f[0])) return bad("device name", why);
            for (char c : f[0])
                if (c < 'A' || c > 'Z') return bad("device name (letters A-Z)", why);
            e.name = std::string(f[0]);
        }
        uint32_t cls = 0, sub = 0, type = 0, attr = 0, lo = 0, hi = 0;
        // Class 0x10 passes, 0x11 does not. Odd classes are refused because the lowest bit of the
        // class is ignored when an address is turned into text, so 0x11 would mean the same device
        // as 0x10.
        if (!parseNumber(f[1], 0xFE, cls) || cls == 0 || (cls & 1) || (cls & 0xFE) == 0x40)
            return bad("device class (even, 2-0xFE, not 0x40)", why);
        if (!parseNumber(f[2], 7, sub)) return bad("sub-code (0-7)", why);
        if (!parseNumber(f[3], 0xFF, type)) return bad("device type", why);
        if (!parseNumber(f[4], 0xFF, attr)) return bad("attribute", why);
        // Equal limits are allowed and describe a device with a single address.
        if (!parseNumber(f[5], 0xFFFF, lo) || !parseNumber(f[6], 0xFFFF, hi) || lo > hi)
            return bad("address range (0-0xFFFF, lowest first)", why);
        e.deviceClass = static_cast<uint8_t>(cls);
        e.subCode = static_cast<int8_t>(sub);
        e.deviceType = static_cast<uint8_t>(type);
        e.attribute = static_cast<uint8_t>(attr);
        e.lowest = lo;
        e.highest = hi;
        // Applies to [word] only; an entry in [system] may carry a bit device type.
        if (!bitSection && m_section == Section::Word && isBitDeviceType(e.deviceType))
            return bad("device type (a word device cannot have a bit device type)", why);
        // Class and name must be unique within their own section only. The same device may stand
        // in [bit] and [word], as D does when its words can also be read bit by bit.
        for (const auto& other : into) {
            if (other.deviceClass == e.deviceClass) return bad("device class (already used)", why);
            if (other.name == e.name) return bad("device name (already used)", why);
        }
        into.push_back(std::move(e));
        return true;
    }

    // Two names of one section where the longer one reads as the shorter one plus an address
    // would make device texts ambiguous.
    static bool ambiguous(const std::vector<DeviceEntry>& devices, std::string& why) {
        for (const auto& a : devices)
            for (const auto& b : devices) {
                // Goes on only when `a` is a true prefix of `b`. Equal lengths are skipped, which
                // also keeps a device from being compared with itself.
                if (a.name.size() >= b.name.size() || b.name.compare(0, a.name.size(), a.name) != 0)
                    continue;
                bool allDigits = true;
                for (size_t i = a.name.size(); i < b.name.size(); ++i) {
                    char c = b.name[i];
                    // With hexadecimal addresses, names "W" and "WA" clash, because "WA" could be
                    // W at address 0xA. "W" and "WL" do not, as L is no digit.
                    bool digit = (c >= '0' && c <= '9') || (a.hexAddress() && c >= 'A' && c <= 'F');
                    allDigits = allDigits && digit;
                }
                if (allDigits) {
                    why = "device names \"" + a.name + "\" and \"" + b.name + "\" are ambiguous";
                    return true;
                }
            }
        return false;
    }

    bool finish(std::string& why) {
        // Asked of the key set and not of the values, since a type number of 0 is allowed and
        // looks like an unset one. A text without any [type] section fails here too.
        if (!m_keys.count("type") || !m_keys.count("comment")) {
            why = "[type] needs type and comment";
            return false;
        }
        // Works both ways: a machine-mode type without stations fails, and so do stations on any
        // other type.
        if (isMachineModeType(m_table.type) != m_table.machineMode) {
            why = "stations are given exactly for types whose number has the bits 0xA000";
            return false;
        }
        // System devices are left out of both the name check and the address check.
        for (const auto* section : {&m_table.bitDevices, &m_table.wordDevices}) {
            if (ambiguous(*section, why)) return false;
            // The station number sits above the ten address bits. Address 1024 would be 1 << 10
            // and so read as address 0 of the next station.
            for (const auto& e : *section)
                if (m_table.machineMode && e.highest > LTAB_STATION_ADDRESS_MASK) {
                    why =
                        "device " + e.name + " reaches beyond address 1023 of a machine-mode type";
                    return false;
                }
        }
        return true;
    }

    // The caller's object, filled in place; it must outlive the Reader.
    ControllerTable& m_table;
    Section m_section = Section::None;
    // Section values stored as int, used to refuse a second head of the same section.
    std::set<int> m_seen;
    std::set<std::string> m_keys;
};

}  // namespace

bool readTableText(std::string_view text, ControllerTable& out, std::string& error) {
    return Reader(out).read(text, error);
}

// Leaves `out` untouched when the file cannot be opened or is too large, but a file that fails in
// parsing has already overwritten it.
bool readTableFile(const std::filesystem::path& path, ControllerTable& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // One byte more than the limit is enough to notice a larger file without reading all of it.
    std::string text(kMaxTableFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A shorter file ends the read early, so gcount() and not the buffer size tells how much text
    // there is.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxTableFileBytes) {
        error = path.filename().string() + ": file larger than 64 KiB";
        return false;
    }
    if (!readTableText(text, out, error)) {
        error = path.filename().string() + ": " + error;
        return false;
    }
    return true;
}

std::filesystem::path tableFolder() {
    return platform::installDir() / "LadderTab";
}

}  // namespace outside::laddertab
