// CWP: the codes of the access levels and the logon mode in the environment's settings, stored
// only in their protected form; setting them is all or nothing.
#include "tolapi/access_level.h"

#include "access_code_cipher.h"
#include "tolapi/environment.h"
#include "tolapi/pro_file.h"

#include "platform/registry.h"

#include <atomic>
#include <optional>
#include <vector>

namespace tolapi {

using platform::DWORD;

namespace {

constexpr const char* kSection = CEnvironment::kSection;
constexpr const char* kModeValue = "AppLogDef";

struct LevelValue {
    DWORD level;
    const char* name;
};
// In the order of comparison: the higher level wins a shared code.
constexpr LevelValue kLevelValues[] = {
    {AccessLevelAdministrator, "AppLogTheme1"},
    {AccessLevelReadWrite, "AppLogTheme2"},
    {AccessLevelReadOnly, "AppLogTheme3"},
    {AccessLevelProtected, "AppLogTheme4"},
};

const char* valueNameOf(DWORD level) {
    for (const LevelValue& v : kLevelValues) {
        if (v.level == level) return v.name;
    }
    return nullptr;
}

std::atomic<int> g_failWriteCountdown{0};

// True when the hook asks this write to fail.
bool writeFailsForTest() {
    int n = g_failWriteCountdown.load();
    while (n > 0) {
        if (g_failWriteCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

// A stored value as it was, to put back when a later write fails.
struct SavedValue {
    const char* name;
    bool existed = false;
    DWORD type = platform::REG_NONE;
    std::vector<platform::BYTE> data;
};

class SectionKey {
public:
    explicit SectionKey(CProFile* proFile)
        : m_key(proFile != nullptr ? proFile->OpenSectionKey(kSection) : 0) {}
    ~SectionKey() {
        if (m_key != 0) platform::RegCloseKey(m_key);
    }
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;
    platform::HKEY get() const { return m_key; }

private:
    platform::HKEY m_key;
};

bool saveValue(platform::HKEY key, const char* name, SavedValue& saved) {
    saved.name = name;
    DWORD size = 0;
    platform::LONG result = platform::RegQueryValueEx(key, name, &saved.type, nullptr, &size);
    if (result == platform::ERROR_FILE_NOT_FOUND) return true;
    if (result != platform::ERROR_SUCCESS) return false;
    saved.data.assign(size, 0);
    result = platform::RegQueryValueEx(key, name, &saved.type, saved.data.data(), &size);
    if (result != platform::ERROR_SUCCESS) return false;
    saved.data.resize(size);
    saved.existed = true;
    return true;
}

void restoreValue(platform::HKEY key, const SavedValue& saved) {
    if (!saved.existed) {
        platform::RegDeleteValue(key, saved.name);
    } else {
        platform::RegSetValueEx(key, saved.name, saved.type, saved.data.data(),
                                static_cast<DWORD>(saved.data.size()));
    }
}

enum class StoredCode { Restored, Unreadable };

}  // namespace

platform::UINT accessLevelNameId(DWORD level) {
    switch (level) {
        case AccessLevelAdministrator:
            return 7000;
        case AccessLevelReadWrite:
            return 7001;
        case AccessLevelReadOnly:
            return 7002;
        case AccessLevelProtected:
            return 7003;
        default:
            return 0;
    }
}

CWP::CWP(CEnvironment* environment)
    : m_proFile(environment != nullptr ? environment->GetProFile() : nullptr) {}

CWP::~CWP() = default;

void CWP::failWriteForTest(int n) {
    g_failWriteCountdown.store(n);
}

namespace {

// Reads a level's code, creating the value with the sealed empty code when it is missing.
StoredCode readCode(CProFile* proFile, const char* name, std::string& code) {
    code.clear();
    if (proFile == nullptr || name == nullptr) return StoredCode::Unreadable;
    const std::optional<std::string> sealedEmpty = access_code::seal("");
    std::string stored;
    proFile->GetString(stored, kSection, name, sealedEmpty ? sealedEmpty->c_str() : nullptr);
    if (stored.empty() && !sealedEmpty) return StoredCode::Unreadable;
    std::optional<std::string> opened = access_code::open(stored);
    if (!opened) return StoredCode::Unreadable;
    code = std::move(*opened);
    return StoredCode::Restored;
}

}  // namespace

std::string CWP::GetCodeRegistry(DWORD level) {
    std::string code;
    readCode(m_proFile, valueNameOf(level), code);
    return code;
}

DWORD CWP::GetCodeRegistryMode() {
    if (m_proFile == nullptr) return 0;
    const std::optional<DWORD> maskedZero = access_code::maskMode(0);
    if (!maskedZero) return 0;
    const DWORD stored = m_proFile->GetInt(kSection, kModeValue, *maskedZero);
    return access_code::unmaskMode(stored).value_or(0);
}

int CWP::SetCodeRegistry(const char* code15, const char* code7, const char* code3,
                         const char* code1, DWORD mode) {
    if (m_proFile == nullptr) return 0;
    const char* codes[] = {code15, code7, code3, code1};

    // Seal everything first: a key that cannot be made changes nothing.
    const std::optional<DWORD> maskedMode = access_code::maskMode(mode);
    if (!maskedMode) return 0;
    std::string sealed[4];
    for (int i = 0; i < 4; ++i) {
        std::optional<std::string> s = access_code::seal(codes[i] != nullptr ? codes[i] : "");
        if (!s) return 0;
        sealed[i] = std::move(*s);
    }

    SectionKey key(m_proFile);
    if (key.get() == 0) return 0;
    SavedValue saved[5];
    if (!saveValue(key.get(), kModeValue, saved[0])) return 0;
    for (int i = 0; i < 4; ++i) {
        if (!saveValue(key.get(), kLevelValues[i].name, saved[i + 1])) return 0;
    }

    // Mode first, then levels 15, 7, 3, 1; on a failure put back what was written before it.
    for (int step = 0; step < 5; ++step) {
        bool ok = !writeFailsForTest();
        if (ok) {
            ok = step == 0 ? m_proFile->WriteInt(kSection, kModeValue, *maskedMode)
                           : m_proFile->WriteString(kSection, kLevelValues[step - 1].name,
                                                    sealed[step - 1].c_str());
        }
        if (!ok) {
            for (int back = step - 1; back >= 0; --back) restoreValue(key.get(), saved[back]);
            return 0;
        }
    }
    return 1;
}

DWORD CWP::CompareCodeRegistry(const char* code) {
    const std::string typed = code != nullptr ? code : "";
    std::string stored[4];
    StoredCode state[4];
    bool anyCodeSet = false;
    for (int i = 0; i < 4; ++i) {
        state[i] = readCode(m_proFile, kLevelValues[i].name, stored[i]);
        // An unreadable value counts as a code that is set: it must never open the door.
        if (state[i] == StoredCode::Unreadable || !stored[i].empty()) anyCodeSet = true;
    }
    for (int i = 0; i < 4; ++i) {
        if (state[i] != StoredCode::Restored || stored[i] != typed) continue;
        if (stored[i].empty() && anyCodeSet) continue;
        return kLevelValues[i].level;
    }
    return 0;
}

}  // namespace tolapi
