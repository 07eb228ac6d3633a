// CDlgMethodSetting, the "Sampling method" dialog (25066): the gathering method of a sampling
// database with its four method pages (always 25069, provide 25070, schedule 25056, device
// change 25068), the settings file and the saving method (dialog 259, CDlgSaveMethod). The
// models hold the pages' values, their checks in order with the focus, and the OK flow (lock
// test, checks, all four pages stored, method from the button, saving); the Qt forms
// (ShowMethodSettingDialog) bind to them inside a help-pane host.
#pragma once

#include "chartkit/export.h"
#include "chartkit/gathering_property.h"
#include "chartkit/schedule_sheet.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace chartkit {

constexpr platform::UINT kDlgMethodSetting = 25066;
constexpr platform::UINT kDlgAlwaysPage = 25069;
constexpr platform::UINT kDlgProvidePage = 25070;
constexpr platform::UINT kDlgDeviceChangePage = 25068;
constexpr platform::UINT kDlgSaveMethod = 259;
// Main dialog.
constexpr platform::UINT kCtlMethodAlways = 3167;
constexpr platform::UINT kCtlMethodSchedule = 3168;
constexpr platform::UINT kCtlMethodChange = 3169;
constexpr platform::UINT kCtlMethodProvide = 3170;
constexpr platform::UINT kCtlMethodFrame = 3174;
constexpr platform::UINT kCtlMethodFileChange = 3045;
constexpr platform::UINT kCtlMethodFilePath = 3044;
constexpr platform::UINT kCtlMethodSaving = 3118;
constexpr platform::UINT kCtlMethodSavingText = 3139;
// Always page.
constexpr platform::UINT kCtlAlwaysInterval = 3175;
constexpr platform::UINT kCtlUseCache = 3210;
// Provide page.
constexpr platform::UINT kCtlProvideSheet = 3108;
constexpr platform::UINT kCtlIntro = 3172;
constexpr platform::UINT kCtlBack = 3129;
constexpr platform::UINT kCtlProvideInterval = 3179;
// Device-change page.
constexpr platform::UINT kCtlChangeNode = 3101;
constexpr platform::UINT kCtlChangeDevice = 3103;
constexpr platform::UINT kCtlChangeDeviceInput = 3171;
constexpr platform::UINT kCtlChangeType = 3112;
constexpr platform::UINT kCtlChangeCondition = 3325;
constexpr platform::UINT kCtlChangeCheck = 3107;
constexpr platform::UINT kCtlChangeGather = 3109;
// Saving-method dialog.
constexpr platform::UINT kCtlSaveUnlimited = 3155;
constexpr platform::UINT kCtlSaveLimited = 3156;
constexpr platform::UINT kCtlSavePeriodic = 3160;
constexpr platform::UINT kCtlSaveSize = 3157;
constexpr platform::UINT kCtlSaveNext = 3158;
constexpr platform::UINT kCtlSaveRing = 3159;
constexpr platform::UINT kCtlSaveStop = 3163;
constexpr platform::UINT kCtlSaveDaily = 3161;
constexpr platform::UINT kCtlSaveMonthly = 3162;
// Messages.
constexpr platform::UINT kMsgSetMethod = 271;
constexpr platform::UINT kMsgNoSchedule = 276;
constexpr platform::UINT kMsgNoNode = 277;
constexpr platform::UINT kMsgNoDevice = 278;
constexpr platform::UINT kMsgNoCheckPeriod = 279;
constexpr platform::UINT kMsgNoPollingPeriod = 280;
constexpr platform::UINT kMsgNoDeviceType = 281;
constexpr platform::UINT kMsgNoChange = 282;
constexpr platform::UINT kMsgSettingsAccess = 284;
constexpr platform::UINT kMsgSettingsWrite = 285;
constexpr platform::UINT kMsgLockedChoose = 286;
constexpr platform::UINT kMsgNoProvider = 293;
constexpr platform::UINT kMsgLocked = 317;
constexpr platform::UINT kMsgBadFileSize = 25198;
constexpr platform::UINT kMsgNodeNotSet = 264;
constexpr const char* kHelpMethodSetting = "./TallyScope/UnitScope/IDD_METHOD_SETTING.htm";
constexpr const char* kHelpSaveMethod = "./TallyScope/UnitScope/IDD_SET_MAX_FILESIZE.htm";

// The string id of a schedule code (first match; 0 when none).
CORVANE_CHARTKIT_EXPORT platform::UINT GetMethodStringTemplateID(DWORD code);
// The saving-method text of static 3139.
CORVANE_CHARTKIT_EXPORT std::string SavingMethodText(CFileMaxSizeProperty& size);

struct SAlwaysPage {
    DWORD interval = 1;
    bool cache = true;
};

struct SProvidePage {
    std::vector<std::string> sheets;  // every provide sheet of the server
    int selected = -1;
    DWORD intro = 0, back = 0, interval = 1;
    bool cache = true;
};

struct SDeviceChangePage {
    std::string node;
    std::string device;
    int typeIndex = -1;       // position in the data type list; the type is position + 1
    int conditionIndex = -1;  // position in the change-type list
    DWORD check = 1, gather = 1, intro = 0, back = 0;
    bool cache = true;
    // The change-type list: texts and codes in list order.
    static std::vector<std::pair<std::string, DWORD>> ChangeTypes();
    // The data type list of the field model.
    static std::vector<std::string> DataTypes();
};

// The saving-method dialog (259).
class CORVANE_CHARTKIT_EXPORT CDlgSaveMethod {
public:
    explicit CDlgSaveMethod(CFileMaxSizeProperty& size);
    DWORD limitation = 1;  // 1 unlimited, 2 a maximum size, 3 periodic files
    DWORD overCase = 1;    // 1 next file, 2 ring, 3 stop
    std::string sizeText;
    DWORD regular = 1;     // 1 daily, 2 monthly
    bool AreSizeControlsEnabled() const { return limitation == 2; }
    bool AreRegularControlsEnabled() const { return limitation == 3; }
    // OK: a size from 1 to 4095 stores every value in the settings; else 25198 and focus on
    // the size (false).
    bool OnOK(IPageFocus* focus);

private:
    CFileMaxSizeProperty& m_size;
};

// What the dialog asks of its window.
class IMethodSettingView : public IPageFocus {
public:
    // The page of the method (1 to 4) shown, 0 none.
    virtual void ShowPage(DWORD method) = 0;
    virtual void Refresh() = 0;
};

class CORVANE_CHARTKIT_EXPORT CDlgMethodSetting {
public:
    CDlgMethodSetting(const std::string& path, CGatheringProperty* settings, int fileChoice);

    // Fills the pages from the settings; `sheets` are the server's provide sheets.
    void OnInitDialog(const std::vector<std::string>& sheets);
    // The radios 3167 to 3170 (button 0 to 3).
    void ChooseMethod(int button);
    bool IsOkEnabled() const { return m_button >= 0; }
    bool IsFileChangeEnabled() const { return m_fileChoice != 0; }
    int GetMethodButton() const { return m_button; }
    std::string GetHelpURL() const;
    const std::string& GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& GetSavingText() const { return m_savingText; }
    // The saving-method dialog's model on the edited settings; after its OK, RefreshSavingText.
    CDlgSaveMethod MakeSaveMethod() { return CDlgSaveMethod(*m_access.m_fileSize); }
    void RefreshSavingText();
    // OK: IDOK when the dialog ends, 0 when it stays.
    int OnOK();
    // The device input dialog's result for the device-change page (TolEasy's DevNameInputDlg):
    // 0 takes the name and type, 1 nothing, else 264.
    void OnDeviceInput(int32_t result, const std::string& device, WORD type);

    SAlwaysPage always;
    SProvidePage provide;
    SDeviceChangePage change;
    CGatheringScheduleProperty schedule;  // the working copy
    void SetView(IMethodSettingView* view) { m_view = view; }
    CGatheringProperty* GetSettings() const { return m_access.m_property; }

private:
    bool CheckPage();
    void StorePages();
    void focus(platform::UINT control);

    CGPropertyAccess m_access;
    int m_fileChoice;
    std::string m_path;
    std::string m_savingText;
    int m_button = -1;
    IMethodSettingView* m_view = nullptr;
};

// Which help-pane host shows the dialog: its dialog resource and caption. The framework's own
// host is dialog 25055 with ChartKit's caption (an empty caption); a library with a host of its
// own (the sampling engine's 25035) names it.
struct MethodSettingHost {
    platform::UINT templateId = 25055;
    std::string caption;
};

// The dialog in a modal help-pane host; the host's end code (1 OK, 2 Cancel). `path` is the
// settings file, changed when the user chose another one.
CORVANE_CHARTKIT_EXPORT int ShowMethodSettingDialog(std::string& path, CGatheringProperty& settings,
                                                    int fileChoice, QWidget* parent = nullptr,
                                                    const MethodSettingHost& host = {});
// What CChartKit::EditDBSettting (and the engine's EditSettings) runs when no hook is set: the
// dialog in `host` when the process has a widget application, else IDCANCEL.
CORVANE_CHARTKIT_EXPORT int RunDefaultMethodSetting(std::string& path, CGatheringProperty& settings,
                                                    int fileChoice,
                                                    const MethodSettingHost& host = {});

}  // namespace chartkit
