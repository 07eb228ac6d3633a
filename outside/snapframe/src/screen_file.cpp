// Reading and writing compiled screens.
#include "snapframe/screen_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace outside::snapframe {
namespace {

// Converts compiled screens to and from lines of tab-separated fields, and stores each in a file
// named after its number. WriteScreenFile joins ScreenFileName and WriteScreenText;
// ReadScreenFolder accepts the same name pattern and passes each file's text to ReadScreenText.
// The number comes from the file name, since the text does not hold it. Splitting keeps empty
// fields, so a line with n tabs gives n + 1 fields, and the reader relies on exact field counts.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The whole field must be a number: "12a" and an empty field fail, and "-1" parses but falls to
// the range test.
bool readCoordinate(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= 0 && value <= kMaxCoordinate;
}

bool cleanText(const std::string& text) {
    return text.size() <= kMaxItemText && text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

// Number 7 gives "S0007.kxs", the nine-character form that ReadScreenFolder looks for.
std::string ScreenFileName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "S%04d.kxs", number);
    return name;
}

std::string WriteScreenText(const CompiledScreen& screen) {
    std::ostringstream out;
    out << kScreenMagic << '\t' << kScreenVersion << '\n';
    out << "TITLE\t" << screen.title << '\n';
    for (const ScreenItem& item : screen.items) {
        if (item.kind == ScreenItem::Kind::Text)
            out << "TEXT\t" << item.x << '\t' << item.y << '\t' << item.text << '\n';
        else
            out << "VALUE\t" << item.x << '\t' << item.y << '\t' << item.device << '\n';
    }
    return out.str();
}

// All or nothing: the lines go into a local screen, and the caller's screen changes only once the
// whole text has passed. error may be null.
bool ReadScreenText(const std::string& text, int number, CompiledScreen& screen,
                    std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (text.size() > kMaxScreenFileBytes) return fail("file too large");
    if (number < kMinScreenNo || number > kMaxScreenNo) return fail("screen number out of range");
    CompiledScreen read;
    read.number = number;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Files with CRLF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto fields = splitTabs(line);
        if (first) {
            // The version is compared as text, so a leading zero is refused.
            if (fields.size() != 2 || fields[0] != kScreenMagic ||
                fields[1] != std::to_string(kScreenVersion))
                return fail("not a compiled screen");
            first = false;
            continue;
        }
        // Blank lines are skipped only after the header; a blank first line fails the header test.
        // They still count in the line numbers of messages.
        if (line.empty()) continue;
        const std::string where = " at line " + std::to_string(lineNo);
        if (fields[0] == "TITLE") {
            if (fields.size() != 2 || !cleanText(fields[1])) return fail("bad title" + where);
            read.title = fields[1];
        } else if (fields[0] == "TEXT" || fields[0] == "VALUE") {
            ScreenItem item;
            item.kind = fields[0] == "TEXT" ? ScreenItem::Kind::Text : ScreenItem::Kind::Value;
            if (fields.size() != 4 || !readCoordinate(fields[1], item.x) ||
                !readCoordinate(fields[2], item.y) || !cleanText(fields[3]))
                return fail("bad item" + where);
            if (item.kind == ScreenItem::Kind::Text) {
                item.text = fields[3];
            } else {
                // A text item may be empty, but a value item needs a device to read.
                if (fields[3].empty()) return fail("value without device" + where);
                item.device = fields[3];
            }
            // Tested before the item is added, so exactly kMaxScreenItems items are accepted.
            if (read.items.size() >= kMaxScreenItems) return fail("too many items");
            read.items.push_back(std::move(item));
        }
        // Other records belong to later versions of the compiler: skipped.
    }
    // Still set only when there was no line at all.
    if (first) return fail("empty file");
    screen = std::move(read);
    return true;
}

// An error from creating the folder is not looked at here: the stream then fails to open, and the
// flush at the end reports false.
bool WriteScreenFile(const std::filesystem::path& folder, const CompiledScreen& screen) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / ScreenFileName(screen.number), std::ios::binary | std::ios::trunc);
    out << WriteScreenText(screen);
    return static_cast<bool>(out.flush());
}

// Gives the readable screens in ascending number. A missing folder gives an empty list, and a file
// that does not parse is left out without a message.
std::vector<CompiledScreen> ReadScreenFolder(const std::filesystem::path& folder) {
    std::vector<CompiledScreen> screens;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        int number = 0;
        // Nine characters are 'S', four for the number and ".kxs".
        if (name.size() != 9 || name[0] != 'S' || name.substr(5) != ".kxs") continue;
        // The number must use up all four characters: "S12a4.kxs" stops at the 'a' and is skipped.
        if (std::from_chars(name.data() + 1, name.data() + 5, number).ptr != name.data() + 5) continue;
        // The size is tested before the file is loaded into memory.
        if (!entry.is_regular_file(error) || entry.file_size(error) > kMaxScreenFileBytes) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        CompiledScreen screen;
        if (ReadScreenText(text.str(), number, screen, nullptr)) screens.push_back(std::move(screen));
    }
    // The viewer's next and previous steps search this list in order and depend on the sorting.
    std::sort(screens.begin(), screens.end(),
              [](const CompiledScreen& a, const CompiledScreen& b) { return a.number < b.number; });
    return screens;
}

}  // namespace outside::snapframe
