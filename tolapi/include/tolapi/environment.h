// CEnvironment: the settings every program of the system shares (install folder, drawing
// software folder, default times, start-up project, logon switches, shared log, installer
// hand-over), kept under HKEY_CURRENT_USER "Software\VANTARO\Corvane_Net\Environment", and the
// fixed paths of the installation derived from the install folder ("/"-separated).
#pragma once

#include "platform/win_types.h"
#include "tolapi/export.h"
#include "tolapi/pro_file.h"

#include <memory>
#include <string>

namespace tolapi {

class CORVANE_TOLAPI_EXPORT CEnvironment {
public:
    static constexpr const char* kCompany = "VANTARO";
    static constexpr const char* kApplication = "Corvane_Net";
    static constexpr const char* kSection = "Environment";
    static constexpr platform::DWORD kLSSize = 10000;

    // Default install folder: platform::installDir() + "/" (never the running program's folder,
    // which the first program would otherwise record for all later ones).
    CEnvironment();
    // `folder` is the default of "Dir"; null means none (nothing more is read when "Dir" is empty).
    explicit CEnvironment(const char* folder);
    ~CEnvironment();
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

    CProFile* GetProFile() { return m_proFile.get(); }

    // Every setter returns whether all it writes was stored (false when the settings store
    // cannot be written; the numbers held by this object change all the same).
    // Write "Dir" / "DraftwellDir"; the copies held by this object stay as they are.
    bool SetCorvaneDir(const char* folder);
    bool SetDraftwellDir(const char* folder);

    // Times in ms, read at construction; the setters keep the number and write it.
    platform::DWORD GetDefaultSamplingTime() const { return m_defaultSamplingTime; }
    platform::DWORD GetDivisionTime() const { return m_divisionTime; }
    platform::DWORD GetNetworkSampling() const { return m_networkSamplingTime; }
    platform::DWORD GetPopupInterval() const { return m_popupInterval; }
    bool SetDefaultSamplingTime(platform::DWORD ms);
    bool SetDivisionTime(platform::DWORD ms);
    bool SetNetworkSampling(platform::DWORD ms);

    // Setters of the switches write "SystemFlag" (auto-load bit 0, popup bit 1, logon bit 2,
    // logon mode bits 3 to 6); a switch is on when not 0, the logon mode is kept to 0 to 15.
    bool SetPopupInterval(platform::DWORD ms, int popupSwitch);
    bool SetAutoLoadPjctName(const char* projectName, int autoLoadSwitch);
    bool SetLogonMode(platform::DWORD mode, int logonSwitch);
    int GetPopupCheck() const { return m_popupCheck; }
    int GetAutoLoadPjctCheck() const { return m_autoLoadCheck; }
    platform::DWORD GetLogonMode() const { return m_logonMode; }
    int GetLogonCheck() const { return m_logonCheck; }
    platform::DWORD GetSystemFlag() const { return m_systemFlag; }
    // "ProjectName", read at each call.
    std::string GetAutoLoadPjctName();

    platform::DWORD GetLSSize() const { return kLSSize; }

    // The shared log's parameters; the file is the install folder + "LogFileName".
    bool SetLogParameter(int lines, int characters, bool save, platform::BYTE level);
    void GetLogParameter(int& lines, int& characters, bool& save, platform::BYTE& level, std::string& file);

    // The installer's hand-over values.
    void GetSetupApps(std::string& program, std::string& options, std::string& folder, int& step, int& message);
    bool SetSetupApps(const char* program, const char* options, const char* folder);
    bool SetSetupStep(int step);
    bool SetSetupWM(int message);

    // "SystemVariables", read at each call.
    platform::DWORD GetShowSystemVar();
    bool SetShowSystemVar(platform::DWORD show);

    // Derived paths (D the install folder, W the drawing software's folder, each ending in "/").
    std::string GetCorvaneDir() const { return m_corvaneDir; }
    std::string GetDraftwellDir();  // read again from the registry and kept
    std::string GetDraftwellDatabaseDir() const;
    std::string GetNpjDatabaseDir() const;
    std::string GetDraftwellLadderTabDir() const;
    std::string GetTolLadderTabDir() const;
    std::string BaseNPJ() const;
    std::string CorvaneServer() const;
    std::string CorvaneStudio() const;
    std::string GetCoreIDFile() const;
    std::string GetTempNpjFile() const;
    std::string GetAttachmentDir() const;
    std::string GetTolEasyH() const;
    std::string GetTolEasyTXT() const;

private:
    void CEnvironmentInit(const char* folder);
    platform::DWORD readInt(const char* key, platform::DWORD defaultValue);
    std::string readString(const char* key, const char* defaultValue);
    bool writeInt(const char* key, platform::DWORD value);
    bool writeString(const char* key, const char* value);
    bool writeSystemFlag();

    std::string m_corvaneDir;
    std::unique_ptr<CProFile> m_proFile;
    std::string m_draftwellDir;
    platform::DWORD m_defaultSamplingTime = 0;
    platform::DWORD m_divisionTime = 0;
    platform::DWORD m_networkSamplingTime = 0;
    platform::DWORD m_popupInterval = 0;
    platform::DWORD m_logonMode = 0;
    int m_popupCheck = 0;
    int m_autoLoadCheck = 0;
    int m_logonCheck = 0;
    platform::DWORD m_systemFlag = 0;
};

}  // namespace tolapi
