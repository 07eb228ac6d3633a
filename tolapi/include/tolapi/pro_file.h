// CProFile: one settings store over a registry key (Software/<company>/<application>/<section> of
// HKEY_CURRENT_USER) or an INI file (<application>.INI in the install folder). A value that is
// read but missing is written with its default, so later readers find it.
#pragma once

#include "platform/registry.h"
#include "platform/win_types.h"
#include "tolapi/export.h"

#include <filesystem>
#include <string>

namespace tolapi {

class CORVANE_TOLAPI_EXPORT CProFile {
public:
    static constexpr size_t kCompanySize = 32;
    static constexpr size_t kApplicationSize = 64;
    static constexpr size_t kIniSuffixBytes = 4;  // ".INI"
    // Longest text GetString gives in INI mode.
    static constexpr size_t kMaxIniText = 511;

    CProFile() = default;

    // Keeps both names and the mode. Names longer than 31 bytes (company) or 63 bytes
    // (application; 59 in INI mode, where ".INI" is appended), null or empty names are refused:
    // false, and every later read gives its default and every write fails.
    bool Init(const char* company, const char* application, bool useRegistry);

    // The stored number; when it is missing (or the key cannot be opened) the default, which is
    // then written. In registry mode the value's first 4 bytes are taken whatever its type.
    platform::DWORD GetInt(const char* section, const char* key, platform::DWORD defaultValue);

    // The stored text; when it is missing the default (empty for null), which is then written
    // unless it is null. INI texts are cut to kMaxIniText bytes, never inside a character.
    void GetString(std::string& out, const char* section, const char* key, const char* defaultValue);

    // Registry: a 4-byte DWORD value; INI: the value as signed decimal text. False on failure.
    bool WriteInt(const char* section, const char* key, platform::DWORD value);

    // A null key deletes the whole section, a null text deletes the value; otherwise the text is
    // stored. False on failure.
    bool WriteString(const char* section, const char* key, const char* text);

    // HKEY_CURRENT_USER\Software\<company>\<application> (and \<section>), opened and created
    // when missing; 0 on failure. The caller closes the key with platform::RegCloseKey.
    platform::HKEY OpenAppKey();
    platform::HKEY OpenSectionKey(const char* section);

    bool usesRegistry() const { return m_useRegistry != 0; }
    // The INI file of INI mode: <install folder>/<application>.INI.
    std::filesystem::path iniPath() const;

private:
    bool valid() const { return m_company[0] != '\0' && m_application[0] != '\0'; }

    char m_company[kCompanySize] = {};
    char m_application[kApplicationSize] = {};
    platform::BYTE m_useRegistry = 0;
};

}  // namespace tolapi
