// CEnvironment: the shared settings under the environment key and the installation's paths.
#include "tolapi/environment.h"

#include "platform/system_home.h"

namespace tolapi {
namespace {

using platform::DWORD;

// Loads shared settings from a profile store when an object is made, keeps the frequently used
// ones in members and builds the installation's file paths from them. The value setters update the
// member and write the store, while the log, setup and project name settings go to the store on
// each call. Four settings share one stored flag value, which is unpacked at load and packed again
// whenever one of them changes. Paths are formed by plain joining, so the folder values must end
// with a separator.
constexpr DWORD kDefaultSystemFlag = 2;  // popups on
constexpr DWORD kDefaultSamplingTime = 1000;
constexpr DWORD kDefaultDivisionTime = 100;
constexpr DWORD kDefaultNetworkSamplingTime = 5000;
constexpr DWORD kDefaultPopupInterval = 10000;
constexpr DWORD kDefaultLogLines = 500;
constexpr DWORD kDefaultLogCharacters = 200;
constexpr DWORD kDefaultLogLevel = 63;
constexpr const char* kDefaultLogFile = "System.log";

std::string ladderTabPattern(const std::string& folder) { return folder + "LadderTab" + "/*." + "TBL"; }

}  // namespace

// The slash is added because the path getters put none between folder and name. The temporary
// string lives until the other constructor has returned, so the pointer stays valid while it is
// used.
CEnvironment::CEnvironment() : CEnvironment((platform::installDir().string() + "/").c_str()) {}

CEnvironment::CEnvironment(const char* folder) { CEnvironmentInit(folder); }

CEnvironment::~CEnvironment() = default;

void CEnvironment::CEnvironmentInit(const char* folder) {
    // The profile object must exist before the first read, since the read and write helpers use it
    // without a check.
    m_proFile = std::make_unique<CProFile>();
    m_proFile->Init(kCompany, kApplication, true);
    // A null folder has no default to record: an empty "Dir" would be taken as the install
    // folder by every later object.
    m_corvaneDir = readString("Dir", folder);
    // With neither a stored folder nor a given one, loading ends here and the remaining settings
    // are not read.
    if (m_corvaneDir.empty() && folder == nullptr) return;

    m_systemFlag = readInt("SystemFlag", kDefaultSystemFlag);
    m_defaultSamplingTime = readInt("DefaultSamplingTime", kDefaultSamplingTime);
    m_divisionTime = readInt("DivisionTime", kDefaultDivisionTime);
    m_networkSamplingTime = readInt("NetworkSamplingTime", kDefaultNetworkSamplingTime);
    m_popupInterval = readInt("PopupInterval", kDefaultPopupInterval);
    // This has to follow the read of "Dir", because the folder found there is the default.
    m_draftwellDir = readString("DraftwellDir", m_corvaneDir.c_str());

    // Bit 0 is auto load, bit 1 popups, bit 2 logon, and bits 3 to 6 hold the logon mode. A stored
    // 29 means auto load on, popups off, logon on and mode 3; the default 2 turns on popups alone.
    m_autoLoadCheck = (m_systemFlag & 1) != 0;
    m_popupCheck = (m_systemFlag & 2) != 0;
    m_logonCheck = (m_systemFlag & 4) != 0;
    m_logonMode = (m_systemFlag >> 3) & 0x0F;
}

DWORD CEnvironment::readInt(const char* key, DWORD defaultValue) {
    return m_proFile->GetInt(kSection, key, defaultValue);
}

std::string CEnvironment::readString(const char* key, const char* defaultValue) {
    std::string value;
    m_proFile->GetString(value, kSection, key, defaultValue);
    return value;
}

// The result tells whether the store took the value; setters that also change a member do so
// before this call, so the member has the new value even if the write fails.
bool CEnvironment::writeInt(const char* key, DWORD value) { return m_proFile->WriteInt(kSection, key, value); }

bool CEnvironment::writeString(const char* key, const char* value) {
    // A null text would delete the value; the setters store an empty text instead.
    return m_proFile->WriteString(kSection, key, value != nullptr ? value : "");
}

// Only the store changes. This object goes on building its paths from the folder it loaded, and a
// new object reads the new one.
bool CEnvironment::SetCorvaneDir(const char* folder) { return writeString("Dir", folder); }
// The cached folder stays as it was until GetDraftwellDir reads the store again.
bool CEnvironment::SetDraftwellDir(const char* folder) { return writeString("DraftwellDir", folder); }

bool CEnvironment::SetDefaultSamplingTime(DWORD ms) {
    m_defaultSamplingTime = ms;
    return writeInt("DefaultSamplingTime", ms);
}

bool CEnvironment::SetDivisionTime(DWORD ms) {
    m_divisionTime = ms;
    return writeInt("DivisionTime", ms);
}

bool CEnvironment::SetNetworkSampling(DWORD ms) {
    m_networkSamplingTime = ms;
    return writeInt("NetworkSamplingTime", ms);
}

bool CEnvironment::writeSystemFlag() {
    // Packs the members in the layout that CEnvironmentInit unpacks: popups on with mode 3 and the
    // rest off gives 2 + 24 = 26. The mode must stay within 0 to 15 or it would spill past its
    // four bits, which is why both places that set it mask it.
    m_systemFlag = static_cast<DWORD>(m_logonCheck) * 4 | static_cast<DWORD>(m_popupCheck) * 2 | m_logonMode * 8 |
                   static_cast<DWORD>(m_autoLoadCheck);
    return writeInt("SystemFlag", m_systemFlag);
}

bool CEnvironment::SetPopupInterval(DWORD ms, int popupSwitch) {
    m_popupInterval = ms;
    m_popupCheck = popupSwitch != 0;
    const bool interval = writeInt("PopupInterval", ms);
    // The flag write stands on the left of && so that it runs even when the interval could not be
    // stored.
    return writeSystemFlag() && interval;
}

bool CEnvironment::SetAutoLoadPjctName(const char* projectName, int autoLoadSwitch) {
    m_autoLoadCheck = autoLoadSwitch != 0;
    const bool name = writeString("ProjectName", projectName);
    // As in SetPopupInterval, the flags are written whether or not the name was stored.
    return writeSystemFlag() && name;
}

bool CEnvironment::SetLogonMode(DWORD mode, int logonSwitch) {
    // Only the low four bits fit the flag value, so a mode of 0x13 becomes 3.
    m_logonMode = mode & 0x0F;
    m_logonCheck = logonSwitch != 0;
    return writeSystemFlag();
}

// The name has no member, so each call reads the store; an unset name comes back empty.
std::string CEnvironment::GetAutoLoadPjctName() { return readString("ProjectName", ""); }

bool CEnvironment::SetLogParameter(int lines, int characters, bool save, platform::BYTE level) {
    bool ok = writeInt("LogLineMax", static_cast<DWORD>(lines));
    // Each write comes before "&& ok", so one failure does not skip the later writes but still
    // makes the result false.
    ok = writeInt("LogCharMax", static_cast<DWORD>(characters)) && ok;
    ok = writeInt("LogLevel", level) && ok;
    return writeInt("LogSave", save ? 1 : 0) && ok;
}

void CEnvironment::GetLogParameter(int& lines, int& characters, bool& save, platform::BYTE& level,
                                   std::string& file) {
    lines = static_cast<int>(readInt("LogLineMax", kDefaultLogLines));
    characters = static_cast<int>(readInt("LogCharMax", kDefaultLogCharacters));
    // The stored number is cut to its low byte to fit the level type.
    level = static_cast<platform::BYTE>(readInt("LogLevel", kDefaultLogLevel));
    save = readInt("LogSave", 0) != 0;
    // The stored log file name is taken relative to the installation folder and joined to it
    // directly.
    file = m_corvaneDir + readString("LogFileName", kDefaultLogFile);
}

void CEnvironment::GetSetupApps(std::string& program, std::string& options, std::string& folder, int& step,
                                int& message) {
    program = readString("SetupApp", "");
    options = readString("SetupOpt", "");
    folder = readString("SetupDir", "");
    step = static_cast<int>(readInt("SetupStep", 0));
    message = static_cast<int>(readInt("SetupWM", 0));
}

bool CEnvironment::SetSetupApps(const char* program, const char* options, const char* folder) {
    bool ok = writeString("SetupApp", program);
    ok = writeString("SetupOpt", options) && ok;
    return writeString("SetupDir", folder) && ok;
}

// A negative step is stored as its unsigned bit pattern, and GetSetupApps casts it back to int.
bool CEnvironment::SetSetupStep(int step) { return writeInt("SetupStep", static_cast<DWORD>(step)); }
bool CEnvironment::SetSetupWM(int message) { return writeInt("SetupWM", static_cast<DWORD>(message)); }

DWORD CEnvironment::GetShowSystemVar() { return readInt("SystemVariables", 0); }
bool CEnvironment::SetShowSystemVar(DWORD show) { return writeInt("SystemVariables", show); }

std::string CEnvironment::GetDraftwellDir() {
    // Reading again picks up a value stored since loading. It also refreshes the member, so the
    // path getters that use this folder follow from then on.
    m_draftwellDir = readString("DraftwellDir", m_corvaneDir.c_str());
    return m_draftwellDir;
}

// This and the const getters below use the cached folders and do not touch the store or check that
// the path exists.
std::string CEnvironment::GetDraftwellDatabaseDir() const { return m_draftwellDir + "Database"; }
std::string CEnvironment::GetNpjDatabaseDir() const { return m_corvaneDir + "NpjDatabase"; }
std::string CEnvironment::GetDraftwellLadderTabDir() const { return ladderTabPattern(m_draftwellDir); }
std::string CEnvironment::GetTolLadderTabDir() const { return ladderTabPattern(m_corvaneDir); }
std::string CEnvironment::BaseNPJ() const { return m_corvaneDir + "BaseNPJ.CVB"; }
std::string CEnvironment::CorvaneServer() const { return m_corvaneDir + "TOLLAN" + ".EXE"; }
std::string CEnvironment::CorvaneStudio() const { return m_corvaneDir + "Quillon" + ".EXE"; }
std::string CEnvironment::GetCoreIDFile() const { return m_corvaneDir + "CORE.ID"; }
std::string CEnvironment::GetTempNpjFile() const { return m_corvaneDir + "TEMPNPJ.$PJ"; }
std::string CEnvironment::GetAttachmentDir() const { return m_corvaneDir + "Content"; }
std::string CEnvironment::GetTolEasyH() const { return m_corvaneDir + "Tol-SDK/VC/Public/TolEasy.h"; }
std::string CEnvironment::GetTolEasyTXT() const { return m_corvaneDir + "Tol-SDK/VB/Api/TolEasy.TXT"; }

}  // namespace tolapi
