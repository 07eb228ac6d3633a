// The sampling-method dialog's model: pages filled from the settings, the method choice, the
// saving-method dialog and text, and the OK flow.
#include "chartkit/dlg_method_setting.h"

#include "chartkit/field_property.h"
#include "chartkit/strings.h"
#include "chartkit/system_error_codes.h"

#include "platform/message_box.h"
#include "platform/text_format.h"
#include "tolapi/message_boxes.h"

#include <algorithm>

namespace chartkit {
namespace {

// Holds the sampling-method dialog apart from its window. CDlgMethodSetting copies the settings
// into page members, the view edits those copies, and OnOK writes them back after the lock test
// and, unless the user goes on with locked settings, a check of the chosen page. m_button counts
// the methods from 0, with -1 for none, while page numbers and stored method codes are one higher.
// CDlgSaveMethod edits the file-size property directly in its own OnOK; RefreshSavingText builds
// the text for it.
constexpr DWORD kMinFileSize = 1;
constexpr DWORD kMaxFileSize = 4095;
constexpr DWORD kShownDefaultSize = 1024;

std::string text(platform::UINT id) {
    return chartkitStrings().text(id);
}

void TopmostBox(const std::string& message) {
    platform::MessageBox(0, message, "", platform::MB_OK | platform::MB_TOPMOST);
}

// A combo list that only collects the texts and their item data.
class CollectingList : public ComboBoxList {
public:
    std::vector<std::pair<std::string, DWORD>> items;
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::string GetItemText(int index) const override { return items[index].first; }
    // Returns the index of the new entry, which SetItemData then needs; until that call its data
    // is 0.
    int AddItem(const std::string& t) override {
        items.emplace_back(t, 0);
        return GetCount() - 1;
    }
    void SetItemData(int index, DWORD data) override { items[index].second = data; }
    void SetCurSel(int) override {}
};

}  // namespace

// Matches the whole code, not its bits: 3 has an entry of its own and gives 217, while 5 has none
// and gives 0.
platform::UINT GetMethodStringTemplateID(DWORD code) {
    static constexpr std::pair<DWORD, platform::UINT> kTable[] = {
        {1, 209}, {2, 210}, {4, 211}, {8, 212}, {16, 213},
        {32, 214}, {64, 215}, {128, 216}, {3, 217}};
    for (const auto& [c, id] : kTable) {
        if (c == code) return id;
    }
    return 0;
}

std::string SavingMethodText(CFileMaxSizeProperty& size) {
    switch (size.GetLimitation()) {
        case 1:
            return text(226);
        case 2: {
            static constexpr platform::UINT kCases[] = {229, 230, 292};
            // The sub-method counts from 1 and the table from 0, so 3 picks string 292. A number
            // outside 1 to 3 leaves that part of the sentence empty.
            const DWORD c = size.GetSubMethod(2);
            const std::string over = c >= 1 && c <= 3 ? text(kCases[c - 1]) : std::string();
            return platform::formatText(text(227), {platform::TextArg(static_cast<int>(size.GetMaxFileSize())),
                                                    platform::TextArg(over)});
        }
        case 3: {
            const DWORD r = size.GetSubMethod(3);
            const std::string every = r == 1 ? text(231) : r == 2 ? text(232) : std::string();
            return platform::formatText(text(228), {platform::TextArg(every)});
        }
        // An unknown limitation gives no text at all, rather than a sentence with gaps.
        default:
            return {};
    }
}

// Lets the routine that fills a combo box fill a plain list instead. conditionIndex is a position
// in this list, and the DWORD beside each text is the code that gets stored.
std::vector<std::pair<std::string, DWORD>> SDeviceChangePage::ChangeTypes() {
    CollectingList list;
    CDeviceChangeProperty::GetChangeTypesToComboBox(list);
    return list.items;
}

std::vector<std::string> SDeviceChangePage::DataTypes() {
    std::vector<std::string> types;
    // The table ends at an entry without text. An entry's position plus 1 is the type number used
    // in the settings.
    for (const SCodeText* e = CFieldPropertyDeviceDataType::GetTable(); e != nullptr && e->text != nullptr; ++e)
        types.push_back(e->text);
    return types;
}

// ---- saving method

CDlgSaveMethod::CDlgSaveMethod(CFileMaxSizeProperty& size) : m_size(size) {
    const DWORD l = size.GetLimitation();
    // Stored numbers out of range fall back to the first choice, here and for the two sub-methods,
    // so the dialog opens with a valid selection.
    limitation = l >= 1 && l <= 3 ? l : 1;
    const DWORD c = size.GetSubMethod(2);
    overCase = c >= 1 && c <= 3 ? c : 1;
    const DWORD r = size.GetSubMethod(3);
    regular = r == 2 ? 2 : 1;
    const DWORD mb = size.GetMaxFileSize();
    // A stored size of 0 is shown as 1024, which reaches the settings only through OnOK.
    sizeText = std::to_string(mb == 0 ? kShownDefaultSize : mb);
}

bool CDlgSaveMethod::OnOK(IPageFocus* focus) {
    const DWORD mb = CScheduleTimePage::Number(sizeText);
    // Both bounds are allowed: 1 and 4095 pass, 0 and 4096 do not. The size is checked for each
    // limitation, and before the first write, so a refusal leaves the property unchanged.
    if (mb < kMinFileSize || mb > kMaxFileSize) {
        TopmostBox(text(kMsgBadFileSize));
        if (focus != nullptr) focus->SetFocus(kCtlSaveSize);
        return false;
    }
    m_size.SetLimitation(limitation);
    // The sub-methods of the limitations not chosen are stored as well, so they are still there
    // when the user switches later.
    m_size.SetSubMethod(2, overCase);
    m_size.SetMaxFileSize(mb);
    m_size.SetSubMethod(3, regular);
    m_size.EnableToAbandonData(overCase == 3);
    return true;
}

// ---- the dialog

CDlgMethodSetting::CDlgMethodSetting(const std::string& path, CGatheringProperty* settings,
                                     int fileChoice)
    : m_fileChoice(fileChoice), m_path(path) {
    m_access.InitGPAccess(settings);
    // A copy by value: edits of the schedule stay here until StorePages assigns it back.
    // InitGPAccess has to come first, since m_schedule is read through m_access.
    schedule = *m_access.m_schedule;
}

void CDlgMethodSetting::OnInitDialog(const std::vector<std::string>& sheets) {
    const CAlwaysGatherProperty& a = *m_access.m_always;
    always.interval = a.GetGatheringInterval();
    always.cache = a.IsUsingCache();

    const CGatheringOnRecvProvideProperty& p = *m_access.m_provide;
    provide.sheets = sheets;
    // Stays -1 when the stored sheet is not in the list, and CheckPage then asks the user to
    // choose one.
    provide.selected = -1;
    const auto found = std::find(sheets.begin(), sheets.end(), p.GetProvideName());
    if (found != sheets.end()) provide.selected = static_cast<int>(found - sheets.begin());
    provide.intro = p.GetIntroPriorityTime();
    provide.back = p.GetBackPriorityTime();
    // A stored interval of 0 is raised to 1, so the page does not open with a zero period.
    provide.interval = std::max<DWORD>(1, p.GetPollingInterval());
    provide.cache = p.IsUsingCache();

    const CDeviceChangeProperty& d = *m_access.m_deviceChange;
    change.node = d.GetNodeName();
    change.device = d.GetDeviceName();
    const int types = static_cast<int>(SDeviceChangePage::DataTypes().size());
    // Type numbers start at 1 and list positions at 0, so type 1 is index 0. A number beyond the
    // list gives -1, nothing chosen.
    change.typeIndex = d.GetDeviceType() >= 1 && d.GetDeviceType() <= types ? d.GetDeviceType() - 1 : -1;
    change.conditionIndex = -1;
    const auto conditions = SDeviceChangePage::ChangeTypes();
    // Searched by code, because the settings hold the code and not the position; an unknown code
    // leaves -1.
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (conditions[i].second == d.GetChangeType()) change.conditionIndex = static_cast<int>(i);
    }
    change.check = d.GetIntervalToCheck();
    change.gather = d.GetIntervalToGather();
    change.intro = d.GetIntroPriorityTime();
    change.back = d.GetBackPriorityTime();
    change.cache = d.IsUsingCache();

    const DWORD method = m_access.m_property->GetGatheringMethod();
    // Methods 1 to 4 become buttons 0 to 3. Any other number gives -1, for which page 0 is shown.
    m_button = method >= 1 && method <= 4 ? static_cast<int>(method) - 1 : -1;
    RefreshSavingText();
    if (m_view) m_view->ShowPage(m_button + 1);
}

void CDlgMethodSetting::ChooseMethod(int button) {
    m_button = button >= 0 && button <= 3 ? button : -1;
    if (m_view) m_view->ShowPage(m_button + 1);
}

std::string CDlgMethodSetting::GetHelpURL() const {
    if (m_button < 0) return kHelpMethodSetting;
    // Help pages count from 1: button 2 opens the one ending in _3.
    return "./TallyScope/UnitScope/IDD_METHOD_SETTING_" + std::to_string(m_button + 1) + ".htm";
}

void CDlgMethodSetting::RefreshSavingText() {
    m_savingText = SavingMethodText(*m_access.m_fileSize);
    if (m_view) m_view->Refresh();
}

void CDlgMethodSetting::focus(platform::UINT control) {
    if (m_view) m_view->SetFocus(control);
}

// Returns IDOK when the settings are accepted and 0 when the user has to go on editing or has
// declined.
int CDlgMethodSetting::OnOK() {
    CGatheringProperty& settings = *m_access.m_property;
    bool locked = false;
    const bool known = settings.IsLocked(m_path.c_str(), &locked) == 0;
    bool skipCheckAndSave = false;
    if (!known) {
        // A failed lock query ends the attempt only for file choice 0. Otherwise it goes on as if
        // unlocked, and a failed write is still reported below.
        if (m_fileChoice == 0) {
            tolapi::ResErrorBox(chartkitStrings(), kMsgSettingsAccess, m_path);
            return 0;
        }
        locked = false;
    } else if (locked) {
        if (m_fileChoice == 0) {
            TopmostBox(text(kMsgLocked));
            return 0;
        }
        const int answer = platform::MessageBox(
            0, text(kMsgLockedChoose), "",
            platform::MB_YESNO | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
        if (answer != platform::IDYES) return 0;
        // Yes takes the pages into the settings object only: they are not checked, and the locked
        // file is not written.
        skipCheckAndSave = true;
    }
    if (!skipCheckAndSave && !CheckPage()) return 0;
    StorePages();
    settings.SetGatheringMethod(m_button >= 0 ? static_cast<DWORD>(m_button) + 1 : kGatheringNone);
    // By now the pages are in the settings object, and a failed write does not take them out
    // again.
    if (!skipCheckAndSave && settings.SavePermancenc(m_path.c_str()) != 0) {
        tolapi::ResErrorBox(chartkitStrings(), kMsgSettingsWrite, m_path);
        return 0;
    }
    return platform::IDOK;
}

// Looks only at the chosen page, so a half-filled hidden page does not block OK. With no method
// chosen there is nothing to check.
bool CDlgMethodSetting::CheckPage() {
    auto refuse = [this](platform::UINT id, platform::UINT control) {
        TopmostBox(text(id));
        if (control != 0) focus(control);
        return false;
    };
    switch (m_button + 1) {
        case kGatheringAlways:
            if (always.interval == 0) return refuse(kMsgNoPollingPeriod, kCtlAlwaysInterval);
            return true;
        case kGatheringSchedule:
            if (schedule.GetScheduleCount() == 0) return refuse(kMsgNoSchedule, kCtlScheduleList);
            return true;
        case kGatheringDeviceChange:
            if (change.node.empty()) return refuse(kMsgNoNode, kCtlChangeNode);
            if (change.device.empty()) return refuse(kMsgNoDevice, kCtlChangeDevice);
            if (change.typeIndex < 0) return refuse(kMsgNoDeviceType, kCtlChangeType);
            if (change.conditionIndex < 0) return refuse(kMsgNoChange, kCtlChangeCondition);
            if (change.check == 0) return refuse(kMsgNoCheckPeriod, kCtlChangeCheck);
            if (change.gather == 0) return refuse(kMsgNoPollingPeriod, kCtlChangeGather);
            // The settings keep 31 bytes of each name: a longer one is refused, not cut.
            if (change.node.size() >= static_cast<size_t>(CDeviceChangeProperty::kNameFieldSize))
                return refuse(kErrorTooManyCharacters, kCtlChangeNode);
            if (change.device.size() >= static_cast<size_t>(CDeviceChangeProperty::kNameFieldSize))
                return refuse(kErrorTooManyCharacters, kCtlChangeDevice);
            return true;
        case kGatheringOnProvide:
            if (provide.selected < 0) return refuse(kMsgNoProvider, kCtlProvideSheet);
            // The interval matters only when both priority times are set: with either of them 0,
            // an interval of 0 passes.
            if (provide.intro != 0 && provide.back != 0 && provide.interval == 0)
                return refuse(kMsgNoPollingPeriod, kCtlProvideInterval);
            return true;
        default:
            return true;
    }
}

// Writes the pages of all methods, not just the chosen one, so their input is kept for a later
// switch.
void CDlgMethodSetting::StorePages() {
    CGatheringOnRecvProvideProperty& p = *m_access.m_provide;
    // Guards the index into the sheet list; without a selection the stored provider name is empty.
    const bool chosen = provide.selected >= 0 && provide.selected < static_cast<int>(provide.sheets.size());
    p.SetProvideName(chosen ? provide.sheets[provide.selected].c_str() : "");
    p.SetIntroPriorityTime(provide.intro);
    p.SetBackPriorityTime(provide.back);
    p.SetPollingInterval(provide.interval);
    p.SetCacheUse(provide.cache);

    CDeviceChangeProperty& d = *m_access.m_deviceChange;
    const auto conditions = SDeviceChangePage::ChangeTypes();
    // Turns the list position back into its code, with 0 for no choice. The type below works
    // alike, where index -1 plus 1 gives 0.
    const DWORD code = change.conditionIndex >= 0 && change.conditionIndex < static_cast<int>(conditions.size())
                           ? conditions[change.conditionIndex].second
                           : 0;
    // Names too long for the settings were refused when this page was checked; a hidden page
    // keeps the stored names rather than cut ones.
    d.SetData(change.node.c_str(), change.device.c_str(), static_cast<WORD>(change.typeIndex + 1), code,
              change.check, change.gather);
    d.SetPriorityGatheringTime(change.intro, change.back);
    d.SetCacheUse(change.cache);

    *m_access.m_schedule = schedule;

    CAlwaysGatherProperty& a = *m_access.m_always;
    a.SetGatheringInterval(always.interval);
    a.SetCacheUse(always.cache);
}

void CDlgMethodSetting::OnDeviceInput(int32_t result, const std::string& device, WORD type) {
    if (result == 0) {
        change.device = device;
        const int types = static_cast<int>(SDeviceChangePage::DataTypes().size());
        // A type outside the list keeps the former selection, though the device name is taken over
        // all the same.
        if (type >= 1 && type <= types) change.typeIndex = type - 1;
        if (m_view) m_view->Refresh();
        return;
    }
    // Result 1 leaves the page as it was without a message; values other than 0 and 1 are
    // reported.
    if (result == 1) return;
    tolapi::ResErrorBox(chartkitStrings(), kMsgNodeNotSet);
}

}  // namespace chartkit
