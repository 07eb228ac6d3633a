// The private-profile calls over profile_text: reading a file whole, and changing it under a lock
// file with an atomic replace.
#include "platform/profile.h"

#include "file_replace.h"
#include "profile_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The message in readProfile spells this limit out as 16 MiB, so the two have to change together.
constexpr size_t kMaxProfileBytes = 16u * 1024 * 1024;

// The file to read and replace: a symbolic link is followed, so replacing keeps the link.
std::filesystem::path realTarget(const std::filesystem::path& file) {
    // The error_code forms keep a missing file or a failed lookup from throwing. If the link
    // cannot be resolved, the path is used as it was given.
    std::error_code ec;
    if (std::filesystem::is_symlink(file, ec)) {
        auto target = std::filesystem::weakly_canonical(file, ec);
        if (!ec) return target;
    }
    return file;
}

// "conf/app.ini" gives "conf/.app.ini.lock". The lock is a separate file because the profile
// itself gets replaced: a lock held on the old file would not stop a writer that opens the new
// one. Pass the resolved target, so that writers coming through a link and writers naming the file
// directly meet at the same lock.
std::filesystem::path lockPathFor(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

// The file's text; "" when it does not exist. nullopt when it exists but cannot be read whole.
std::optional<std::string> readProfile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a missing directory on the way to it, counts as empty text, so a
        // first write can start from nothing. Other failures, such as a denied permission, must
        // stay distinct from that.
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        return std::nullopt;
    }
    std::string text;
    int error = readWholeFile(fd, kMaxProfileBytes, &text);
    ::close(fd);
    if (error != 0) {
        fprintf(stderr, "profile: cannot read %s: %s\n", file.c_str(),
                error == EFBIG ? "larger than 16 MiB" : strerror(error));
        return std::nullopt;
    }
    return text;
}

// The readers take no lock and parse the file anew on each call. A file that cannot be read looks
// empty to them, so lookups end in their defaults; the writer calls readProfile itself because it
// must tell the two cases apart.
profile::ProfileText load(const std::filesystem::path& file) {
    return profile::ProfileText(readProfile(realTarget(file)).value_or(std::string()));
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string_view trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Names and values that would read back as something else are refused rather than written.
bool writable(const std::string& section, const char* key, const char* value) {
    std::string_view name = trimmed(section);
    // sectionOf ends a name at the first "]", so "a]b" would come back as "a".
    if (name.empty() || hasLineBreak(section) || name.find(']') != std::string_view::npos) return false;
    if (key != nullptr) {
        std::string_view k = trimmed(key);
        // entryOf splits at the first "=": key "a=b" with value "1" would come back as key "a"
        // with value "b=1".
        if (k.empty() || hasLineBreak(k) || k.find('=') != std::string_view::npos) return false;
        // entryOf skips lines that start with one of these, so such a key could be written but not
        // found again.
        if (k.front() == '[' || k.front() == ';' || k.front() == '#') return false;
    }
    return value == nullptr || !hasLineBreak(value);
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::filesystem::path& file) {
    // An empty optional means the section or key is missing. A key stored as "name=" therefore
    // yields "" and not the default.
    auto raw = load(file).rawValue(section, key);
    return raw ? profile::unquote(*raw) : defaultValue;
}

UINT GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                          const std::filesystem::path& file) {
    auto raw = load(file).rawValue(section, key);
    // Here an empty stored value counts as missing and gives the default, unlike in
    // GetPrivateProfileString. A value of just two quotes passes this test and gives 0 below.
    if (!raw || raw->empty()) return static_cast<UINT>(defaultValue);
    std::string text = profile::unquote(*raw);
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    unsigned base = 10;
    // Setting bit 0x20 lowers a letter and leaves digits alone, so "0X1F" is read in base 16 as
    // 31. A leading zero by itself does not mean octal: "010" is 10.
    if (i + 1 < text.size() && text[i] == '0') {
        char prefix = static_cast<char>(text[i + 1] | 0x20);
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) i += 2;
    }
    UINT number = 0;  // wraps like the 32-bit Windows result
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit = (c >= '0' && c <= '9')   ? static_cast<unsigned>(c - '0')
                         : (c >= 'a' && c <= 'f') ? static_cast<unsigned>(c - 'a' + 10)
                         : (c >= 'A' && c <= 'F') ? static_cast<unsigned>(c - 'A' + 10)
                                                  : 99u;
        // The first character that is no digit of the base ends the number: "12abc" gives 12 and
        // "abc" gives 0.
        if (digit >= base) break;
        number = number * base + digit;
    }
    // Unsigned negation wraps, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - number : number;
}

BOOL WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::filesystem::path& file) {
    if (!writable(section, key, value)) return FALSE_VALUE;
    std::filesystem::path target = realTarget(file);
    std::error_code ec;
    // The lock file lies beside the target, so the directory has to exist before the lock is
    // taken.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    ExclusiveFileLock lock(lockPathFor(target));
    if (!lock.locked()) return FALSE_VALUE;

    // The read has to come after the lock: text read earlier could miss another writer's edit, and
    // the replace would then undo it.
    auto text = readProfile(target);
    if (!text) return FALSE_VALUE;  // never replace a file we could not read whole
    profile::ProfileText lines(*text);
    bool changed = key == nullptr     ? lines.deleteSection(section)
                   : value == nullptr ? lines.deleteKey(section, key)
                                      : lines.setValue(section, key, value);
    // Setting the value already stored, or deleting something that is not there, succeeds without
    // touching the file.
    if (!changed) return TRUE_VALUE;
    return replaceFileAtomically(target, lines.text(), 0644) ? TRUE_VALUE : FALSE_VALUE;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& file) {
    return load(file).sectionNames();
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::filesystem::path& file) {
    std::vector<std::string> keys;
    for (auto& entry : load(file).entries(section)) keys.push_back(std::move(entry.key));
    return keys;
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& section,
                                                                          const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::string>> result;
    for (auto& entry : load(file).entries(section)) {
        result.emplace_back(std::move(entry.key), profile::unquote(entry.value));
    }
    return result;
}

}  // namespace platform
