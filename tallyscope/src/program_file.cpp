// The program-file grammar and the folder reader: one head per "*.INI" file, sorted by the two
// unsigned keys with the order of discovery kept among equals.
#include "tallyscope/program_file.h"
#include "host_folder.h"

#include "platform/process.h"
#include "platform/utf8.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>

namespace tallyscope {
namespace {

// Turns program files into heads and sorts a folder's heads into one list. readProgramFolder picks
// the files, readProgramFile clears a head and feeds it the lines, parseProgramLine stores at most
// one value per line, and insertProgramHead finds the place for the finished head. Lines are
// applied in file order to the same head, so when a key is repeated the last line wins. The host's
// folder is one shared value behind a mutex, and programFolder derives its path from it on every
// call.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Takes an unsigned char because plain char may be signed, and bytes from 0x80 up would then be
// negative and fail the last test.
bool isKeyByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;  // the bytes of a multi-byte character count as a letter
}

int32_t parseNumber(std::string_view value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        negative = value[pos] == '-';
        ++pos;
    }
    int64_t number = 0;
    // One more than the largest int32_t, because the negative side reaches one further:
    // "-3000000000" is held at 2147483648 and negated to -2147483648, while "3000000000" is cut to
    // 2147483647 after the loop.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        // Holding the value in every round, not once at the end, keeps the multiplication by 10
        // inside 64 bits however many digits follow.
        number = std::min(number * 10 + (value[pos] - '0'), kLimit);
    }
    if (negative) number = -number;
    number = std::min<int64_t>(number, std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(number);
}

void setText(char (&field)[kHeadTextSize], std::string_view value) {
    platform::utf8CopyToField(field, kHeadTextSize, value);
}

bool keyIs(std::string_view key, const char* name) {
    return platform::asciiICompare(key, name) == 0;
}

}  // namespace

void parseProgramLine(std::string_view line, STallyScopeProgramHead& head,
                      platform::Language language) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos == line.size() || line[pos] == '\'') return;

    const size_t keyStart = pos;
    while (pos < line.size() && isKeyByte(static_cast<unsigned char>(line[pos]))) ++pos;
    // May be empty, as for the line "=5"; an empty key matches none of the names below, so the
    // line has no effect.
    const std::string_view key = line.substr(keyStart, pos - keyStart);
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    // Skips one "=" at most: "SortNo 5" and "SortNo = 5" both give "5", but "EnglishTitle == A"
    // gives "= A".
    if (pos < line.size() && line[pos] == '=') ++pos;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    const std::string_view value = line.substr(pos);

    const bool japanese = language == platform::Language::Japanese;
    if (keyIs(key, "JapaneseGroupTitle")) {
        if (japanese) setText(head.GroupTitle, value);
    } else if (keyIs(key, "JapaneseTitle")) {
        if (japanese) setText(head.Title, value);
    } else if (keyIs(key, "EnglishGroupTitle")) {
        if (!japanese) setText(head.GroupTitle, value);
    } else if (keyIs(key, "EnglishTitle")) {
        if (!japanese) setText(head.Title, value);
    } else if (keyIs(key, "ClassName")) {
        setText(head.ClassName, value);
    } else if (keyIs(key, "DLLName")) {
        setText(head.DLLName, value);
    } else if (keyIs(key, "MajorNo")) {
        head.MajorNo = parseNumber(value);
    } else if (keyIs(key, "MinorNo")) {
        head.MinorNo = parseNumber(value);
    } else if (keyIs(key, "GroupNo")) {
        head.GroupNo = parseNumber(value);
    } else if (keyIs(key, "SortNo")) {
        head.SortNo = parseNumber(value);
    }
}

bool readProgramFile(const std::filesystem::path& file, STallyScopeProgramHead& head,
                     platform::Language language) {
    // Cleared before the file is opened, so the head is all zero even when the result is false.
    std::memset(&head, 0, sizeof head);
    // Binary mode leaves the bytes unchanged; the CR of a CR/LF ending stays in the line and
    // parseProgramLine strips it.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) parseProgramLine(line, head, language);
    return true;
}

void insertProgramHead(std::vector<STallyScopeProgramHead>& heads,
                       const STallyScopeProgramHead& head) {
    const auto group = static_cast<uint32_t>(head.GroupNo);
    const auto sort = static_cast<uint32_t>(head.SortNo);
    auto at = heads.begin();
    for (; at != heads.end(); ++at) {
        const auto otherGroup = static_cast<uint32_t>(at->GroupNo);
        // Strictly greater, so a head goes behind those with equal keys: with (1,5) and (2,0) in
        // the list, another (1,5) lands between them. As unsigned, a GroupNo of -1 is 4294967295
        // and sorts last. The search relies on the list being sorted already.
        if (otherGroup > group || (otherGroup == group && static_cast<uint32_t>(at->SortNo) > sort))
            break;
    }
    heads.insert(at, head);
}

std::vector<STallyScopeProgramHead> readProgramFolder(
    const std::filesystem::path& folder, platform::Language language,
    void (*unreadable)(const std::filesystem::path& file)) {
    std::vector<STallyScopeProgramHead> heads;
    std::error_code error;
    // The overload with an error code reports a missing folder through it instead of throwing.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return heads;
    for (const auto& entry : entries) {
        if (platform::asciiICompare(entry.path().extension().string(), ".INI") != 0) continue;
        if (entry.is_directory(error)) continue;
        STallyScopeProgramHead head;
        if (!readProgramFile(entry.path(), head, language)) {
            if (unreadable != nullptr) unreadable(entry.path());
            continue;
        }
        insertProgramHead(heads, head);
    }
    return heads;
}

namespace {

struct HostFolder {
    std::mutex mutex;
    std::filesystem::path folder = std::filesystem::path(platform::programPath()).parent_path();
};

HostFolder& hostFolderState() {
    static HostFolder state;
    return state;
}

}  // namespace

std::filesystem::path hostFolder() {
    HostFolder& state = hostFolderState();
    std::lock_guard lock(state.mutex);
    // The copy is made while the lock is held; a returned reference could be read while
    // setHostFolder assigns.
    return state.folder;
}

void setHostFolder(const std::filesystem::path& folder) {
    HostFolder& state = hostFolderState();
    std::lock_guard lock(state.mutex);
    state.folder = folder;
}

std::filesystem::path programFolder() {
    return hostFolder() / "TallyScope";
}

}  // namespace tallyscope
