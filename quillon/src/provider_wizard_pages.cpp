// The provider wizard's pages: each page's answers, its routing and its checks.
#include "quillon/provider_wizard_pages.h"

#include "quillon/message_boxes.h"
#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/provider_pages.h"
#include "quillon/strings.h"

#include "platform/message_box.h"

#include <algorithm>

namespace quillon {

namespace {

// The cyclic check of a touched screen button, whatever page 5 holds.
constexpr int kTouchedCycleMs = 1000;

// The limit of nine digits keeps std::stoi from overflowing: 999999999 still fits a 32-bit int.
// Signs, blanks and an empty text are refused as well, so std::stoi cannot throw on a text that
// passes.
bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The contract of the derived pages: OnWizardNext and OnWizardBack return the index of the page to
// show, or -1 to stay, and the sheet does the move. Pages reach each other's fields through
// m_sheet.
CProviderWizardPage::CProviderWizardPage(CProviderWizardPropSheet& sheet, int index, int dialogId, int titleControl)
    : m_sheet(sheet), m_index(index), m_dialogId(dialogId), m_titleControl(titleControl) {}

// Relies on the caption strings having consecutive ids in page order: index 2 takes the first
// caption's id plus 2.
std::string CProviderWizardPage::Caption() const {
    return quillonStrings().text(kStringFirstWizardPageCaption + static_cast<uint32_t>(m_index));
}

WizardTitleStyle CProviderWizardPage::TitleStyle() {
    WizardTitleStyle style;
    style.heightScale = style.widthScale = kWizardTitleScale;
    style.textColor = 0;
    style.backColor = 0xFFFFFF;
    style.fillColor = -1;
    style.textAlign = kWizardTitleAlign;
    return style;
}

CProviderWizardWelComePropPage::CProviderWizardWelComePropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageWelcome, 9008, 3131) {}

// ---- Page 2 ----------------------------------------------------------------------------------

CProviderWizardResourcePropPage::CProviderWizardResourcePropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageResource, 9009, 3132) {}

// Only an empty name is refused here. Whether the node exists in the project is found out later,
// on registering a symbol or building the sheet.
int CProviderWizardResourcePropPage::OnWizardNext() {
    if (providerNode.empty()) {
        ErrorBox(kStringEnterNodeName);
        return -1;
    }
    return kPageCondition;
}

// The sheet's filter mode packs two filters: the upper four bits are for this provider list, the
// lower four for the consumer list on page 8. A mode of 0x21 gives 2 here and 1 there.
std::vector<std::string> CProviderWizardResourcePropPage::DropDown() {
    entries = m_sheet.FillNodeCombo(m_sheet.NodeFilterMode() >> 4);
    return entries;
}

// ---- Page 3 ----------------------------------------------------------------------------------

CProviderWizardConditionPropPage::CProviderWizardConditionPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageCondition, 106, 3136) {}

// The trigger pages stand in the same order as the trigger kinds, so the kind is an offset from
// the touch page. The clamp sends a kind below or above the range to the first or last of them.
// The destination page uses this for its way back too, so both directions meet the same page.
int CProviderWizardConditionPropPage::TriggerPage() const {
    return kPageTouch + std::clamp(triggerKind, static_cast<int>(kTriggerTouched), static_cast<int>(kTriggerTime));
}

int CProviderWizardConditionPropPage::OnWizardNext() {
    return TriggerPage();
}

// ---- Pages 4, 5 and 6 ------------------------------------------------------------------------

CProviderWizardSymbolPage::CProviderWizardSymbolPage(CProviderWizardPropSheet& sheet, int index, int dialogId,
                                                     int titleControl, int registerButton, bool symbolRequired)
    : CProviderWizardPage(sheet, index, dialogId, titleControl), m_registerButton(registerButton),
      m_symbolRequired(symbolRequired) {}

// Reloads the list on each activation, because the provider node may have been changed on page 2
// in the meantime.
void CProviderWizardSymbolPage::OnSetActive() {
    // Without page 6's empty entry: the stored symbol shows as it is.
    entries = m_sheet.FillSymbolCombo(m_sheet.Resource().providerNode);
}

std::vector<std::string> CProviderWizardSymbolPage::DropDown() {
    entries = m_sheet.FillSymbolCombo(m_sheet.Resource().providerNode);
    return entries;
}

// An empty symbol goes on only where it is optional, as on the interval page; the other two pages
// ask for a device and stay. A symbol that was entered has to be in the provider node's list in
// either case, and CheckSymbolRegistered shows the message if it is not.
int CProviderWizardSymbolPage::OnWizardNext() {
    if (symbol.empty()) {
        if (!m_symbolRequired) return kPageDest;
        ErrorBox(kStringWizardNoDevice);
        return -1;
    }
    return m_sheet.CheckSymbolRegistered(m_sheet.Resource().providerNode, symbol) == 0 ? kPageDest : -1;
}

uint32_t CProviderWizardSymbolPage::OnRegisterSymbol() {
    return m_sheet.RegisterSymbolOnNode(m_sheet.Resource().providerNode);
}

CProviderWizardCndTouchPropPage::CProviderWizardCndTouchPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardSymbolPage(sheet, kPageTouch, 107, 3140, 3052, true) {}

// Going back usually means choosing another trigger, so the symbol is handed to the other two
// symbol pages and need not be entered again. It is not checked here; the next OnWizardNext does
// that.
int CProviderWizardCndTouchPropPage::OnWizardBack() {
    m_sheet.BitOn().symbol = m_sheet.IntervalPage().symbol = symbol;
    return kPageCondition;
}

void CProviderWizardCndTouchPropPage::CollectData(ProviderWizardData& data) const {
    data.symbol = symbol;
    data.intervalMs = kTouchedCycleMs;
}

CProviderWizardCndBitonPropPage::CProviderWizardCndBitonPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardSymbolPage(sheet, kPageBitOn, 9010, 3144, 3148, true) {}

// Besides the symbol, this page shares its interval with the interval page, which hands it back in
// its own OnWizardBack. The touch page has no interval to pass on.
int CProviderWizardCndBitonPropPage::OnWizardBack() {
    m_sheet.Touch().symbol = m_sheet.IntervalPage().symbol = symbol;
    m_sheet.IntervalPage().interval = checkInterval;
    return kPageCondition;
}

void CProviderWizardCndBitonPropPage::CollectData(ProviderWizardData& data) const {
    data.intervalMs = checkInterval;
    data.symbol = symbol;
}

CProviderWizardCndIntervalPropPage::CProviderWizardCndIntervalPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardSymbolPage(sheet, kPageInterval, 9011, 3152, 3158, false) {}

// Lets the base class reload the list, then adds the empty entry unless one already leads it. An
// empty list stays empty.
std::vector<std::string> CProviderWizardCndIntervalPropPage::DropDown() {
    CProviderWizardSymbolPage::DropDown();
    // The interval may go without a symbol: an empty entry first.
    if (!entries.empty() && !entries.front().empty()) entries.insert(entries.begin(), std::string());
    return entries;
}

int CProviderWizardCndIntervalPropPage::OnWizardBack() {
    m_sheet.Touch().symbol = m_sheet.BitOn().symbol = symbol;
    m_sheet.BitOn().checkInterval = interval;
    return kPageCondition;
}

// Records the missing symbol as a flag of its own, which BuildSheet uses to choose between the
// plain interval trigger and the one bound to a symbol.
void CProviderWizardCndIntervalPropPage::CollectData(ProviderWizardData& data) const {
    data.intervalMs = interval;
    data.symbol = symbol;
    data.noSymbol = symbol.empty() ? 1 : 0;
}

// ---- Page 7 ----------------------------------------------------------------------------------

CProviderWizardCndScheduleTimePropPage::CProviderWizardCndScheduleTimePropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageSchedule, 9014, 3169) {}

// Accepts 0 to 23 and 0 to 59, with or without a leading zero: "7" and "07" both give 7, while
// "24" is refused. The digit checks stand first in the condition, since std::stoi throws on text
// without a number. On failure, hour and minute keep their earlier values.
bool CProviderWizardCndScheduleTimePropPage::CheckTime() {
    const bool valid = allDigits(hourText) && allDigits(minuteText) && std::stoi(hourText) <= 23 &&
                       std::stoi(minuteText) <= 59;
    if (!valid) {
        platform::MessageBox(0, quillonStrings().text(kStringIllegalTime), "",
                             platform::MB_ICONERROR | platform::MB_TOPMOST);
        return false;
    }
    // The range check above guarantees that both numbers fit a byte.
    hour = static_cast<platform::BYTE>(std::stoi(hourText));
    minute = static_cast<platform::BYTE>(std::stoi(minuteText));
    return true;
}

int CProviderWizardCndScheduleTimePropPage::OnWizardNext() {
    return CheckTime() ? kPageDest : -1;
}

// Unlike the symbol pages, this one checks on the way back too: an illegal time has to be
// corrected before the page can be left in either direction.
int CProviderWizardCndScheduleTimePropPage::OnWizardBack() {
    return CheckTime() ? kPageCondition : -1;
}

void CProviderWizardCndScheduleTimePropPage::CollectData(ProviderWizardData& data) const {
    data.hour = hour;
    data.minute = minute;
}

// ---- Page 8 ----------------------------------------------------------------------------------

CProviderWizardDestPropPage::CProviderWizardDestPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageDest, 9012, 3159) {}

int CProviderWizardDestPropPage::OnWizardNext() {
    if (consumerNode.empty()) {
        ErrorBox(kStringEnterNodeName);
        return -1;
    }
    return kPageDataAdd;
}

// Asks the condition page instead of remembering where the user came from, so the answer follows
// the trigger kind that is selected now.
int CProviderWizardDestPropPage::OnWizardBack() {
    return m_sheet.Condition().TriggerPage();
}

// Takes the lower four bits of the filter mode; page 2 uses the upper ones.
std::vector<std::string> CProviderWizardDestPropPage::DropDown() {
    entries = m_sheet.FillNodeCombo(m_sheet.NodeFilterMode() & 0x0F);
    return entries;
}

// ---- Page 9 ----------------------------------------------------------------------------------

CProviderWizardDataAddPropPage::CProviderWizardDataAddPropPage(CProviderWizardPropSheet& sheet)
    : CProviderWizardPage(sheet, kPageDataAdd, 9013, 3163) {}

// Runs once, from the sheet's Prepare, so a name the user has typed is not replaced when the page
// is shown again.
void CProviderWizardDataAddPropPage::OnInitDialog() {
    sheetName = m_sheet.ProposedName();
}

// Tests the cheap conditions first and stops at the first failure with its message. A true result
// only means that the name may be used; nothing has been created yet.
bool CProviderWizardDataAddPropPage::OnWizardFinish() {
    if (sheetName.empty()) {
        ErrorBox(kStringWizardNoName);
        return false;
    }
    // The limit counts bytes, so a name with multi-byte characters reaches it with fewer
    // characters.
    if (sheetName.size() > kMaxTitleBytes) {
        ErrorBox(kStringProviderNameLength);
        return false;
    }
    CProviderTableItem* providers = m_sheet.ProviderTable();
    // Without a provider table there is nothing to collide with, and the test for duplicates is
    // skipped.
    if (providers != nullptr && providers->FindSS(sheetName.c_str()) != nullptr) {
        ErrorBox(kStringSheetNameRegistered);
        return false;
    }
    return true;
}

}  // namespace quillon
