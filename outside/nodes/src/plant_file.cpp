// Reader of the plant file: "[node NAME]" sections of "key = value" lines, repeatable keys for
// card files, flash files and generators. Every field is bounded; errors name the line.
#include "nodes/plant_file.h"

#include <arpa/inet.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace outside::nodes {

namespace {

// Turns the plant text into a PlantConfig and computes the values that generators give over time.
// readPlantFile loads the bytes and hands them to readPlantText, which walks the lines, opens a
// NodeConfig at each section head and sends compound values through parseContentLine,
// parseLoggedData and parseGenerator. The first error ends the reading; the output may then hold
// the nodes read so far, so it is to be used only on true. generatorValue and randomWalkAdvance
// depend on nothing but their arguments, so equal inputs give equal values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Decimal or 0x hexadecimal, optionally negative, within [lo, hi].
bool parseNumber(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    // The sign comes before the prefix: "-0x10" gives -16, while "0x-10" fails at the minus.
    s = trim(s);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and is refused at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s.size() > 18) return false;
    int64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
    }
    if (negative) v = -v;
    // out is written only after the range check, so a failure leaves the caller's value as it was.
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// Splits at runs of spaces and tabs, so no word is empty. The views point into the text behind s,
// which must outlive them.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

namespace {

// csv and jpeg count only for card files; a flash line that names them fails as an unknown kind.
bool parseContent(std::string_view word, bool card, CardContent& out) {
    const std::string w = lower(word);
    if (card && w == "csv") out = CardContent::Csv;
    else if (card && w == "jpeg") out = CardContent::Jpeg;
    else if (w == "hex") out = CardContent::Hex;
    else if (w == "text") out = CardContent::Text;
    else if (w == "file") out = CardContent::File;
    else return false;
    return true;
}

// "<kind> <argument...>": the rest of the line after the kind is the argument.
bool parseContentLine(std::string_view rest, bool card, CardContent& content, std::string& argument,
                      std::string& error) {
    rest = trim(rest);
    const size_t space = rest.find_first_of(" \t");
    const std::string_view kind = rest.substr(0, space);
    if (!parseContent(kind, card, content)) {
        error = "unknown content kind \"" + std::string(kind) + "\"";
        return false;
    }
    // Inner blanks stay in the argument: "text two words" gives "two words". A kind with nothing
    // after it gives an empty argument, which csv and file refuse below.
    argument = space == std::string_view::npos ? std::string() : std::string(trim(rest.substr(space)));
    if (content == CardContent::Csv) {
        int64_t rows = 0;
        if (!parseNumber(argument, 1, 10000, rows)) {
            error = "csv needs a row count 1-10000";
            return false;
        }
    } else if (content == CardContent::Hex) {
        // Two digits make a byte, so the limit of 131072 digits is 65536 bytes. An empty argument
        // passes.
        if (argument.size() % 2 != 0 || argument.size() > 2 * size_t(65536)) {
            error = "hex needs an even number of hexadecimal digits";
            return false;
        }
        for (char c : argument)
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                error = "hex needs an even number of hexadecimal digits";
                return false;
            }
    } else if (content == CardContent::File) {
        if (argument.empty()) {
            error = "file needs a path";
            return false;
        }
    }
    return true;
}

// Reads "DEVICE KIND key=value ...", for example "D100 counter start=10 step=5 period-ms=500".
// Options not given leave the fields of g as they came in, and a repeated option overrides the
// earlier one.
bool parseGenerator(std::string_view value, GeneratorConfig& g, std::string& error) {
    auto w = words(value);
    if (w.size() < 2) {
        error = "generator needs a device and a kind";
        return false;
    }
    g.device = std::string(w[0]);
    const std::string kind = lower(w[1]);
    if (kind == "constant") g.kind = GeneratorKind::Constant;
    else if (kind == "counter") g.kind = GeneratorKind::Counter;
    else if (kind == "sine") g.kind = GeneratorKind::Sine;
    else if (kind == "random-walk") g.kind = GeneratorKind::RandomWalk;
    else if (kind == "toggle") g.kind = GeneratorKind::Toggle;
    else {
        error = "unknown generator kind \"" + std::string(w[1]) + "\"";
        return false;
    }
    constexpr int64_t kBig = int64_t(1) << 40;
    bool hasMin = false, hasMax = false;
    for (size_t i = 2; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string_view::npos) {
            error = "generator option \"" + std::string(w[i]) + "\" is not key=value";
            return false;
        }
        const std::string key = lower(w[i].substr(0, eq));
        const std::string_view v = w[i].substr(eq + 1);
        int64_t n = 0;
        bool ok = true;
        // value and start set the same field, which serves as the constant, the counter's first
        // value and the start of a walk. Options are not matched against the kind: a constant with
        // a step passes, and generatorValue does not read the step.
        if (key == "value" || key == "start") ok = parseNumber(v, -kBig, kBig, g.value);
        else if (key == "step") ok = parseNumber(v, -kBig, kBig, g.step);
        else if (key == "amplitude") ok = parseNumber(v, -kBig, kBig, g.amplitude);
        else if (key == "offset") ok = parseNumber(v, -kBig, kBig, g.offset);
        else if (key == "min") ok = hasMin = parseNumber(v, -kBig, kBig, g.minimum);
        else if (key == "max") ok = hasMax = parseNumber(v, -kBig, kBig, g.maximum);
        else if (key == "seed") { ok = parseNumber(v, 0, 0xFFFFFFFF, n); g.seed = static_cast<uint32_t>(n); }
        else if (key == "period-ms") { ok = parseNumber(v, 1, 86400000, n); g.periodMs = static_cast<uint32_t>(n); }
        else {
            error = "unknown generator option \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = "generator option \"" + key + "\" has a bad value";
            return false;
        }
    }
    // Checked after the loop because the options may come in any order. Without start, the value g
    // came in with must lie within the bounds too.
    if (g.kind == GeneratorKind::RandomWalk) {
        if (!hasMin || !hasMax || g.minimum > g.maximum || g.value < g.minimum || g.value > g.maximum) {
            error = "random-walk needs min <= start <= max";
            return false;
        }
    }
    return true;
}

// "KIND ROWS" of a logged-data line.
bool parseLoggedData(std::string_view value, LoggedDataConfig& d, std::string& error) {
    static constexpr std::pair<std::string_view, uint16_t> kKinds[] = {
        {"logging", 2},     {"trend", 3},         {"sampling", 4},
        {"alarm-block", 5}, {"alarm-history", 6}, {"alarm-log", 7}};
    const auto w = words(value);
    if (w.size() != 2) {
        error = "logged-data needs a kind and a row count";
        return false;
    }
    const std::string kind = lower(w[0]);
    for (const auto& [name, number] : kKinds)
        if (kind == name) d.kind = number;
    // Zero stands for no match, so d must come in with kind 0 and no entry of the table may use
    // that number.
    if (d.kind == 0) {
        error = "unknown logged-data kind \"" + std::string(w[0]) + "\"";
        return false;
    }
    int64_t rows = 0;
    if (!parseNumber(w[1], 1, kMaxLoggedRows, rows)) {
        error = "logged-data rows must be 1-10000";
        return false;
    }
    d.rows = static_cast<int>(rows);
    return true;
}

// inet_pton takes only the full dotted form; host names and short forms such as "10.1" fail.
bool validAddress(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// Checks the form only. Capital digits are refused, so the caller lowers the text first.
bool validSha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

// The order of lines matters: a key belongs to the nearest section head above it, and card-time
// must follow the card-file line it refers to.
bool readPlantText(std::string_view text, PlantConfig& out, std::string& error) {
    out.nodes.clear();
    if (text.size() > kMaxPlantFileBytes) {
        error = "plant file larger than 1 MiB";
        return false;
    }
    // Points into out.nodes and is set anew after each emplace_back, since growth of the vector
    // may move the nodes.
    NodeConfig* node = nullptr;
    std::set<std::string> names, addresses;
    int lineNo = 0;
    size_t pos = 0;
    // Returns false so that callers can write "return fail(...)"; lineNo is captured by reference
    // and so is the current line at the time of the call.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        // Steps over the newline. For a last line without one this lands beyond size() and ends
        // the loop.
        pos = end + 1;
        ++lineNo;
        // Only whole lines are comments: a # or ; after a value is part of that value.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("section head without \"]\"");
            auto w = words(line.substr(1, line.size() - 2));
            if (w.size() != 2 || lower(w[0]) != "node") return fail("expected \"[node NAME]\"");
            const std::string name(w[1]);
            if (name.size() > kMaxNodeName) return fail("node name longer than 31 bytes");
            // Names are compared without case, so "Press" and "PRESS" collide, though the node
            // keeps the spelling given.
            if (!names.insert(lower(name)).second) return fail("node \"" + name + "\" given twice");
            if (out.nodes.size() >= kMaxNodes) return fail("more than 256 nodes");
            out.nodes.emplace_back();
            node = &out.nodes.back();
            node->name = name;
            node->line = lineNo;
            continue;
        }
        // The first = ends the key; later ones belong to the value, as in "generator = D100
        // counter step=5".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected \"key = value\"");
        if (!node) return fail("key outside a \"[node NAME]\" section");
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string_view value = trim(line.substr(eq + 1));
        int64_t n = 0;
        std::string why;
        if (key == "address") {
            node->address = std::string(value);
            if (!validAddress(node->address)) return fail("address \"" + node->address + "\" is not an IPv4 address");
            if (!addresses.insert(node->address).second) return fail("address " + node->address + " given twice");
        } else if (key == "port") {
            if (!parseNumber(value, 0, 65535, n)) return fail("port must be 0-65535");
            node->port = static_cast<uint16_t>(n);
        } else if (key == "type") {
            if (!parseNumber(value, 0, 0xFFFF, n)) return fail("type must be a number 0-0xFFFF");
            node->type = static_cast<uint16_t>(n);
        } else if (key == "password-sha256") {
            node->passwordSha256 = lower(value);
            if (!validSha256(node->passwordSha256)) return fail("password-sha256 must be 64 hexadecimal digits");
        } else if (key == "backup-size") {
            if (!parseNumber(value, 0, kMaxBackupSize, n)) return fail("backup-size must be 0-16777216");
            node->backupSize = static_cast<uint32_t>(n);
        } else if (key == "card-file") {
            if (node->cardFiles.size() >= kMaxCardFiles) return fail("more than 256 card files");
            CardFileConfig c;
            const size_t space = value.find_first_of(" \t");
            const std::string given(value.substr(0, space));
            auto path = canonicalCardPath(given);
            if (!path) return fail("card file name \"" + given + "\" is not valid");
            c.name = *path;
            for (const auto& other : node->cardFiles)
                if (lower(other.name) == lower(c.name)) return fail("card file " + c.name + " given twice");
            // Tested before value.substr(space), which would throw out_of_range for npos.
            if (space == std::string_view::npos) return fail("card-file needs a content kind");
            if (!parseContentLine(value.substr(space), true, c.content, c.argument, why)) return fail(why);
            node->cardFiles.push_back(std::move(c));
        } else if (key == "card-time") {
            const size_t space = value.find_first_of(" \t");
            const std::string given(value.substr(0, space));
            auto path = canonicalCardPath(given);
            CardFileConfig* file = nullptr;
            // At most one entry can match, as card-file refuses duplicates by the same comparison.
            // An invalid path matches none and gets the same error.
            for (auto& other : node->cardFiles)
                if (path && lower(other.name) == lower(*path)) file = &other;
            if (!file) return fail("card-time names no card file given before: \"" + given + "\"");
            auto time = space == std::string_view::npos ? std::nullopt : parseDosTime(trim(value.substr(space)));
            if (!time) return fail("card-time needs a time \"YYYY-MM-DD hh:mm:ss\" of 1980-2107");
            file->time = time;
        } else if (key == "symbol-date") {
            if (!parseNumber(value, 0, 0xFFFFFFFF, n)) return fail("symbol-date must be a number 0-0xFFFFFFFF");
            node->symbolDate = static_cast<uint32_t>(n);
        } else if (key == "online-upload" || key == "protection-info") {
            const std::string v = lower(value);
            if (v != "yes" && v != "no") return fail(key + " must be yes or no");
            (key == "online-upload" ? node->onlineUpload : node->protectionInfo) = v == "yes";
        } else if (key == "capture-busy") {
            if (!parseNumber(value, 0, 100, n)) return fail("capture-busy must be 0-100");
            node->captureBusy = static_cast<uint32_t>(n);
        } else if (key == "capture-fail") {
            const std::string v(value);
            if (v.size() != 1 || !((v[0] >= '1' && v[0] <= '7') || (v[0] >= 'a' && v[0] <= 'c')))
                return fail("capture-fail must be one of 1-7, a, b, c");
            node->captureFailure = v[0];
        } else if (key == "flash") {
            FlashFileConfig f;
            const size_t space = value.find_first_of(" \t");
            // Without a blank, space is npos and substr takes the whole value; the missing content
            // kind is reported further down.
            if (!parseNumber(value.substr(0, space), 1, kMaxFlashFile, n)) return fail("flash file number must be 1-64");
            f.number = static_cast<uint16_t>(n);
            for (const auto& other : node->flashFiles)
                if (other.number == f.number) return fail("flash file " + std::to_string(n) + " given twice");
            if (space == std::string_view::npos) return fail("flash needs a content kind");
            if (!parseContentLine(value.substr(space), false, f.content, f.argument, why)) return fail(why);
            node->flashFiles.push_back(std::move(f));
        } else if (key == "logged-data") {
            LoggedDataConfig d;
            if (!parseLoggedData(value, d, why)) return fail(why);
            for (const auto& other : node->loggedData)
                if (other.kind == d.kind) return fail("logged-data of one kind given twice");
            node->loggedData.push_back(d);
        } else if (key == "generator") {
            if (node->generators.size() >= kMaxGenerators) return fail("more than 256 generators");
            GeneratorConfig g;
            g.line = lineNo;
            if (!parseGenerator(value, g, why)) return fail(why);
            node->generators.push_back(std::move(g));
        } else {
            // Unknown keys are errors, so a misspelled one cannot pass unnoticed and leave its
            // default in force.
            return fail("unknown key \"" + key + "\"");
        }
    }
    if (out.nodes.empty()) {
        error = "the plant has no node";
        return false;
    }
    // The address may stand anywhere in its section, so its absence shows only now. The message
    // takes the node's own line, because lineNo is already at the end of the text.
    for (const auto& nd : out.nodes) {
        if (nd.address.empty()) {
            error = "line " + std::to_string(nd.line) + ": node \"" + nd.name + "\" has no address";
            return false;
        }
    }
    return true;
}

bool readPlantFile(const std::filesystem::path& path, PlantConfig& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open plant file " + path.string();
        return false;
    }
    // One byte above the limit: a larger file fills the buffer and is refused by the size check in
    // readPlantText, without being read whole.
    std::string text(kMaxPlantFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut to the bytes really read; otherwise the rest of the buffer would be parsed as NUL
    // characters.
    text.resize(static_cast<size_t>(in.gcount()));
    if (!readPlantText(text, out, error)) {
        error = path.filename().string() + ": " + error;
        return false;
    }
    // The server's start() passes this folder on when it creates the nodes. For a bare file name
    // it is empty.
    out.folder = path.parent_path();
    return true;
}

namespace {
// Scrambles the bits of x in unsigned arithmetic, where overflow wraps. The constants shape the
// random walks: changing one changes the values that a given seed produces.
uint64_t splitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

// Walks from fromStep, where the value is fromValue, up to and including toStep. Each direction
// depends only on the seed and the step number, so going from 0 to 5 and then from 5 to 10 ends
// where 0 to 10 does, and a caller can go on from a stored point. If toStep is not above fromStep,
// fromValue comes back unchanged.
int64_t randomWalkAdvance(const GeneratorConfig& g, int64_t fromStep, int64_t fromValue,
                          int64_t toStep) {
    int64_t v = fromValue;
    for (int64_t i = fromStep + 1; i <= toStep; ++i) {
        // The seed goes into the upper 32 bits, so walks with different seeds get different inputs
        // at the same step. The remainder 0, 1 or 2 becomes -1, 0 or 1.
        const int64_t dir = static_cast<int64_t>(splitMix((uint64_t(g.seed) << 32) ^ uint64_t(i)) % 3) - 1;
        v += dir * g.step;
        // Clamped at each step, not once at the end, so the next step starts from the clamped
        // value. With maximum 10 and step 4, going up from 8 gives 10, and going down after that
        // gives 6, not 8.
        if (v < g.minimum) v = g.minimum;
        if (v > g.maximum) v = g.maximum;
    }
    return v;
}

// Time is cut into periods of periodMs, which must not be 0. A counter with value 10, step 5 and
// period 500 has n = 3 at 1700 ms and gives 25.
int64_t generatorValue(const GeneratorConfig& g, int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t n = ms / g.periodMs;
    switch (g.kind) {
    case GeneratorKind::Constant: return g.value;
    case GeneratorKind::Counter: return g.value + g.step * n;
    // Starts at 0 and changes every period, so a full cycle takes two periods.
    case GeneratorKind::Toggle: return n % 2;
    case GeneratorKind::Sine: {
        // The remainder is taken in integers, so the phase stays below one turn and keeps its
        // precision over long runs. With period 1000, offset 50 and amplitude 20, 250 ms is a
        // quarter turn and gives 70.
        const double phase = 2.0 * M_PI * static_cast<double>(ms % g.periodMs) / g.periodMs;
        return g.offset + static_cast<int64_t>(std::llround(static_cast<double>(g.amplitude) * std::sin(phase)));
    }
    // Replays the walk from its beginning on each call; a caller holding an earlier step and value
    // can use randomWalkAdvance directly.
    case GeneratorKind::RandomWalk: return randomWalkAdvance(g, 0, g.value, n);
    }
    return 0;
}

}  // namespace outside::nodes
