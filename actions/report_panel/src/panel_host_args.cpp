// The host program's arguments.
#include "report_panel/panel_host_args.h"

#include <charconv>
#include <cstdint>

namespace report_panel {

namespace {

// Turns a runtime panel's description into command-line words and back again. The writer emits
// each option followed by a fixed number of values, and the parser consumes the same number, so
// the two must change together. Parsing is strict: an unknown word, a missing value or a malformed
// number rejects the whole list.
bool toInt(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

// Parses wide first and then checks the range, so 2147483648 is refused rather than wrapped. The
// output stays untouched on failure.
bool toInt(const std::string& text, int& out) {
    long long value = 0;
    if (!toInt(text, value) || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::vector<std::string> PanelHostArguments(const RuntimePanelSpec& spec) {
    std::vector<std::string> args = {"--creator",  std::to_string(spec.creator),
                                     "--ready-fd", std::to_string(spec.readyFd),
                                     "--name",     spec.actionName,
                                     "--position", std::to_string(spec.x),
                                     std::to_string(spec.y),
                                     "--grid",     std::to_string(spec.columns),
                                     std::to_string(spec.rows)};
    // Each cell repeats its option with five values, even when some are empty strings, because the
    // parser counts words.
    for (const RuntimePanelCell& cell : spec.cells) {
        for (const std::string& value :
             {std::string("--cell"), std::to_string(cell.column), std::to_string(cell.row),
              cell.name, cell.command, cell.providerName})
            args.push_back(value);
    }
    return args;
}

// A repeated single option overwrites the earlier value, while cells accumulate in order. An empty
// list yields a default spec.
std::optional<RuntimePanelSpec> ParsePanelHostArguments(const std::vector<std::string>& args) {
    RuntimePanelSpec spec;
    size_t i = 0;
    // Counts from the word after the option. For "--grid 4" one word is left where two are needed,
    // so the option falls through to the final refusal.
    const auto take = [&](size_t count) { return i + count <= args.size(); };
    while (i < args.size()) {
        const std::string& word = args[i++];
        if (word == "--creator" && take(1)) {
            long long pid = 0;
            if (!toInt(args[i++], pid) || pid <= 0 || pid > INT32_MAX) return std::nullopt;
            spec.creator = static_cast<pid_t>(pid);
        } else if (word == "--ready-fd" && take(1)) {
            if (!toInt(args[i++], spec.readyFd)) return std::nullopt;
        } else if (word == "--name" && take(1)) {
            spec.actionName = args[i++];
        } else if (word == "--position" && take(2)) {
            if (!toInt(args[i], spec.x) || !toInt(args[i + 1], spec.y)) return std::nullopt;
            i += 2;
        } else if (word == "--grid" && take(2)) {
            if (!toInt(args[i], spec.columns) || !toInt(args[i + 1], spec.rows))
                return std::nullopt;
            i += 2;
        } else if (word == "--cell" && take(5)) {
            RuntimePanelCell cell;
            if (!toInt(args[i], cell.column) || !toInt(args[i + 1], cell.row)) return std::nullopt;
            // Texts are taken by position and never inspected, so a cell named "--grid" survives
            // the round trip.
            cell.name = args[i + 2];
            cell.command = args[i + 3];
            cell.providerName = args[i + 4];
            spec.cells.push_back(std::move(cell));
            i += 5;
        } else {
            return std::nullopt;
        }
    }
    return spec;
}

}  // namespace report_panel
