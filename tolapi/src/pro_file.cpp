// CProFile over the registry stand-in and the private-profile calls of the platform layer.
#include "tolapi/pro_file.h"

#include "platform/profile.h"
#include "platform/system_home.h"
#include "platform/utf8.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tolapi {
namespace {

using platform::DWORD;
using platform::HKEY;
using platform::LONG;

// Opens (creating) one level below `parent`; 0 on failure.
HKEY createKey(HKEY parent, const std::string& name) {
    // The zero start value matters only to readers of the code: a failed create returns 0
    // explicitly, the one value that KeyCloser and the callers take as no key.
    HKEY key = 0;
    return platform::RegCreateKeyEx(parent, name, &key) == platform::ERROR_SUCCESS ? key : 0;
}

// Closes a key when it goes out of scope.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : m_key(key) {}
    ~KeyCloser() {
        if (m_key != 0) platform::RegCloseKey(m_key);
    }
    // Copying is barred because two closers holding one handle would close it twice.
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key;
};

std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

// Both names are emptied before the checks, so a rejected call leaves no earlier pair behind.
// Empty, null and overlong names are refused, never shortened.
bool CProFile::Init(const char* company, const char* application, bool useRegistry) {
    m_company[0] = '\0';
    m_application[0] = '\0';
    m_useRegistry = useRegistry ? 1 : 0;
    // One byte is set aside for the terminator and, in file mode, kIniSuffixBytes more for the
    // ".INI" that strcat appends below. Without that reserve the longest accepted name would run
    // past m_application.
    size_t applicationLimit = kApplicationSize - 1 - (useRegistry ? 0 : kIniSuffixBytes);
    if (company == nullptr || application == nullptr) return false;
    size_t companyLength = std::strlen(company), applicationLength = std::strlen(application);
    if (companyLength == 0 || companyLength > kCompanySize - 1) return false;
    if (applicationLength == 0 || applicationLength > applicationLimit) return false;
    std::memcpy(m_company, company, companyLength + 1);
    std::memcpy(m_application, application, applicationLength + 1);
    if (!useRegistry) std::strcat(m_application, ".INI");
    return true;
}

std::filesystem::path CProFile::iniPath() const { return platform::installDir() / m_application; }

// Walks HKEY_CURRENT_USER, "Software", company, application, one level per call because createKey
// adds a single level. The parent handles close on return; the last one is handed over open, and
// the caller must close it.
HKEY CProFile::OpenAppKey() {
    if (!valid()) return 0;
    KeyCloser software(createKey(platform::HKEY_CURRENT_USER, "Software"));
    if (software.get() == 0) return 0;
    KeyCloser company(createKey(software.get(), m_company));
    if (company.get() == 0) return 0;
    return createKey(company.get(), m_application);
}

// Creates the section if it is missing, so even a read through GetInt or GetString leaves the key
// behind. The caller owns the returned handle.
HKEY CProFile::OpenSectionKey(const char* section) {
    if (section == nullptr || *section == '\0') return 0;
    KeyCloser app(OpenAppKey());
    if (app.get() == 0) return 0;
    return createKey(app.get(), section);
}

// A missing setting is not just answered with the default: the default is also stored, so a read
// can write. Null names return the default and store nothing.
DWORD CProFile::GetInt(const char* section, const char* key, DWORD defaultValue) {
    if (!valid() || section == nullptr || key == nullptr) return defaultValue;
    if (usesRegistry()) {
        KeyCloser sectionKey(OpenSectionKey(section));
        if (sectionKey.get() != 0) {
            // Zeroed because a stored value may be shorter than 4 bytes: the two bytes 34 12 then
            // read as 0x1234. The value's type is not asked for.
            platform::BYTE buffer[4] = {};
            DWORD size = sizeof buffer;
            LONG result = platform::RegQueryValueEx(sectionKey.get(), key, nullptr, buffer, &size);
            if (result == platform::ERROR_SUCCESS) {
                // Lowest byte first, as WriteInt stores it: 10 27 00 00 gives 0x2710, which is
                // 10000. The top byte is cast before its shift because 0x80 << 24 does not fit a
                // signed int.
                return static_cast<DWORD>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16)) |
                       (static_cast<DWORD>(buffer[3]) << 24);
            }
            // A value that is there but longer than 4 bytes is the user's: keep it.
            if (result != platform::ERROR_FILE_NOT_FOUND) return defaultValue;
        }
        // Reached when the section key could not be opened or the value does not exist.
        WriteInt(section, key, defaultValue);
        return defaultValue;
    }
    // The file call cannot tell a missing key from one that holds the default. Both give
    // defaultValue and end in the write below, which in the second case stores the same number
    // again.
    DWORD value = platform::GetPrivateProfileInt(section, key, static_cast<int>(defaultValue), iniPath());
    if (value != defaultValue) return value;
    WriteInt(section, key, defaultValue);
    return defaultValue;
}

void CProFile::GetString(std::string& out, const char* section, const char* key, const char* defaultValue) {
    // Set first so that each early return already delivers the default. A null default gives an
    // empty text and is never written back.
    out = text(defaultValue);
    if (!valid() || section == nullptr || key == nullptr) return;
    if (usesRegistry()) {
        KeyCloser sectionKey(OpenSectionKey(section));
        if (sectionKey.get() != 0) {
            // The first query asks only for the length, the second fetches the data into a buffer
            // of that size.
            DWORD size = 0;
            if (platform::RegQueryValueEx(sectionKey.get(), key, nullptr, nullptr, &size) == platform::ERROR_SUCCESS) {
                // The extra zero byte keeps the buffer non-empty for a value of length 0 and ends
                // a text stored without a terminator.
                std::vector<platform::BYTE> data(size + 1u, 0);
                if (platform::RegQueryValueEx(sectionKey.get(), key, nullptr, data.data(), &size) ==
                    platform::ERROR_SUCCESS) {
                    // The text up to its terminator (a value of another type up to its first 0).
                    out.assign(reinterpret_cast<const char*>(data.data()),
                               strnlen(reinterpret_cast<const char*>(data.data()), size));
                    return;
                }
            }
        }
        if (defaultValue != nullptr) WriteString(section, key, defaultValue);
        return;
    }
    // Here out still holds the default and serves as the fallback. A result equal to it means
    // missing or identical, and both lead to the write at the end.
    std::string value = platform::GetPrivateProfileString(section, key, out, iniPath());
    value = platform::utf8Truncate(value, kMaxIniText);
    if (value != out) {
        out = value;
        return;
    }
    if (defaultValue != nullptr) WriteString(section, key, defaultValue);
}

bool CProFile::WriteInt(const char* section, const char* key, DWORD value) {
    if (!valid() || section == nullptr || key == nullptr) return false;
    if (usesRegistry()) {
        KeyCloser sectionKey(OpenSectionKey(section));
        if (sectionKey.get() == 0) return false;
        // Split by shifts so that the stored order does not depend on the host: 10000 becomes 10
        // 27 00 00, which GetInt puts together again.
        const platform::BYTE bytes[4] = {static_cast<platform::BYTE>(value), static_cast<platform::BYTE>(value >> 8),
                                         static_cast<platform::BYTE>(value >> 16),
                                         static_cast<platform::BYTE>(value >> 24)};
        return platform::RegSetValueEx(sectionKey.get(), key, platform::REG_DWORD, bytes, 4) ==
               platform::ERROR_SUCCESS;
    }
    char decimal[16];
    // Written as signed text, so 0xFFFFFFFF becomes "-1". The longest result, "-2147483648", takes
    // 12 bytes with its terminator and fits the buffer.
    std::snprintf(decimal, sizeof decimal, "%" PRId32, static_cast<int32_t>(value));
    return platform::WritePrivateProfileString(section, key, decimal, iniPath()) != platform::FALSE_VALUE;
}

// Also the way to delete: in the registry a null key removes the whole section and a null value
// removes that one key. An empty section name is refused, whichever store is in use.
bool CProFile::WriteString(const char* section, const char* key, const char* value) {
    if (!valid() || section == nullptr || *section == '\0') return false;
    if (usesRegistry()) {
        // Handled before OpenSectionKey, which would create the very section that is to be
        // deleted.
        if (key == nullptr) {
            KeyCloser app(OpenAppKey());
            return app.get() != 0 && platform::RegDeleteTree(app.get(), section) == platform::ERROR_SUCCESS;
        }
        KeyCloser sectionKey(OpenSectionKey(section));
        if (sectionKey.get() == 0) return false;
        if (value == nullptr) return platform::RegDeleteValue(sectionKey.get(), key) == platform::ERROR_SUCCESS;
        // The length includes the terminator, so "abc" is stored as 4 bytes and an empty text as
        // 1.
        return platform::RegSetValueEx(sectionKey.get(), key, platform::REG_SZ,
                                       reinterpret_cast<const platform::BYTE*>(value),
                                       static_cast<DWORD>(std::strlen(value) + 1)) == platform::ERROR_SUCCESS;
    }
    return platform::WritePrivateProfileString(section, key, value, iniPath()) != platform::FALSE_VALUE;
}

}  // namespace tolapi
