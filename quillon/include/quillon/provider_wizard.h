// The provider wizard as a model: nine pages that build one provider sheet for the common case
// (a provider node sends "#New Book" to an action on a PC node when a trigger fires). The sheet
// owns the pages (each with its data and rules), fills the combos through TolEasy's questions
// (CWizardSources) and, on Finish, collects the pages' answers and builds the sheet through a
// hidden dialog 3200. The Qt wizard (quillon_qt/provider_forms.h) shows the pages.
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CQuillonDoc;
class CProviderTableItem;

// The wizard's answers (also the automation object's record).
class CORVANE_QUILLON_EXPORT ProviderWizardData {
public:
    virtual ~ProviderWizardData() = default;
    std::string actionName;
    std::string providerNode;
    int triggerKind = 0;  // 0 touched, 1 device ON, 2 interval, 3 time of day
    int noSymbol = 0;
    std::string symbol;
    int intervalMs = 500;
    std::string consumerNode;
    std::string sheetName;
    platform::BYTE hour = 0;
    platform::BYTE minute = 0;
};

// What the wizard asks of TolEasy: the node names, a node's type, a node's symbols, and the text
// of a result code. The editor answers through TolEasy (quillon_qt), tests through a table.
class CORVANE_QUILLON_EXPORT CWizardSources {
public:
    virtual ~CWizardSources() = default;
    // GetAllNodesNameToCmb: the server table's node names; 0 or a code.
    virtual int NodeNames(std::vector<std::string>& out) = 0;
    // EasyGetIPAdr's node type (255 for a PC); 0 or a code.
    virtual int NodeType(const std::string& node, int32_t& type) = 0;
    // GetAllSymbolsNameToCmb / the symbol information in index order; 0, 9353 or a code.
    virtual int SymbolNames(const std::string& node, std::vector<std::string>& out) = 0;
    // LoadErrorMessage.
    virtual std::string ErrorText(int code) = 0;
    // GetSpecifiedNodeName: 0 and the index-th node name of the server table, or a code. This
    // default reads it from NodeNames.
    virtual int NodeName(uint16_t index, std::string& name);
};

enum WizardPage : int {
    kPageWelcome, kPageResource, kPageCondition, kPageTouch, kPageBitOn, kPageInterval, kPageSchedule,
    kPageDest, kPageDataAdd, kWizardPageCount
};
enum WizardTrigger : int { kTriggerTouched, kTriggerDeviceOn, kTriggerInterval, kTriggerTime };

inline constexpr uint32_t kStringWizardCaption = 62100;
inline constexpr uint32_t kStringWizardCannotStart = 62101;
inline constexpr uint32_t kStringWizardNodeNotInProject = 62104;
inline constexpr uint32_t kStringWizardNoDevice = 62105;
inline constexpr uint32_t kStringWizardNoName = 62106;
inline constexpr uint32_t kStringWizardNoDocument = 62107;
inline constexpr uint32_t kStringWizardSymbolNotRegistered = 62109;
inline constexpr uint32_t kStringEnterNodeName = 40011;
inline constexpr uint32_t kStringFirstWizardPageCaption = 62120;  // 62120 .. 62128: the nine captions
inline constexpr uint32_t kStringFirstWizardTrigger = 62130;      // 62130 .. 62133: the trigger radios
inline constexpr uint32_t kStringFirstWizardPageText = 62140;     // 62140 .. 62148: the pages' guidance
inline constexpr int32_t kWizardPcNodeType = 255;
inline constexpr int kWizardFinished = 12325;  // the wizard's Finish command
inline constexpr const char* kWizardCommandText = "#New Book";
inline constexpr platform::BYTE kFilterAllButPc = 1;
inline constexpr platform::BYTE kFilterOnlyPc = 2;
inline constexpr platform::BYTE kFilterAll = 3;
inline constexpr platform::BYTE kAutomationFilterMode = 0x32;

// Sheet buttons a page shows.
inline constexpr int kWizardBack = 1;
inline constexpr int kWizardNext = 2;
inline constexpr int kWizardFinish = 4;

// The title label's drawing: scales, colours (0x00BBGGRR) and the text alignment; every page
// sets 1.15, black on white, the 3D-face fill and 30 (centred on the point, baseline).
struct WizardTitleStyle {
    double heightScale = 1.0;
    double widthScale = 1.0;
    uint32_t textColor = 0;
    uint32_t backColor = 0xFFFFFF;
    int32_t fillColor = -1;  // -1: the window's 3D-face colour
    uint32_t textAlign = 0;
};
inline constexpr double kWizardTitleScale = 1.15;
inline constexpr int kWizardTitleWeight = 800;
inline constexpr uint32_t kWizardTitleAlign = 30;

class CProviderWizardPage;
class CProviderWizardWelComePropPage;
class CProviderWizardResourcePropPage;
class CProviderWizardConditionPropPage;
class CProviderWizardCndTouchPropPage;
class CProviderWizardCndBitonPropPage;
class CProviderWizardCndIntervalPropPage;
class CProviderWizardCndScheduleTimePropPage;
class CProviderWizardDestPropPage;
class CProviderWizardDataAddPropPage;

// The wizard's sheet: its nine pages (quillon/provider_wizard_pages.h, made by Prepare), the
// node filter, the helpers the pages use, and Finish.
class CORVANE_QUILLON_EXPORT CProviderWizardPropSheet {
public:
    CProviderWizardPropSheet(CWizardSources& sources, CQuillonDoc* document);
    ~CProviderWizardPropSheet();
    CProviderWizardPropSheet(const CProviderWizardPropSheet&) = delete;
    CProviderWizardPropSheet& operator=(const CProviderWizardPropSheet&) = delete;

    void SetNodeFilterMode(platform::BYTE mode) { m_filterMode = mode; }
    platform::BYTE NodeFilterMode() const { return m_filterMode; }
    // Makes the nine pages (62101 when one cannot be made), then takes the document (62107
    // without one); the error is recorded as "%d : " and its text. 0 when ready.
    int Prepare();
    int errorCode = 0;
    std::string errorText;

    // The pages, in the sheet's order (null before Prepare).
    CProviderWizardPage* Page(int index) const;
    CProviderWizardWelComePropPage& Welcome() const;
    CProviderWizardResourcePropPage& Resource() const;
    CProviderWizardConditionPropPage& Condition() const;
    CProviderWizardCndTouchPropPage& Touch() const;
    CProviderWizardCndBitonPropPage& BitOn() const;
    CProviderWizardCndIntervalPropPage& IntervalPage() const;
    CProviderWizardCndScheduleTimePropPage& Schedule() const;
    CProviderWizardDestPropPage& Dest() const;
    CProviderWizardDataAddPropPage& DataAdd() const;

    // Navigation from the current page by the page's own rule: the page gone to (it becomes
    // active), or -1 (stayed, a message shown).
    int Next();
    int Back();
    // Finish on the last page: true when the name passes (62106, 61449, 62108 otherwise).
    bool Finish();
    int Current() const { return m_current; }
    // The buttons of a page: kWizardBack | kWizardNext | kWizardFinish.
    int Buttons(int page) const;

    // Helpers of the pages. Node names by filter mode (1 all but PCs, 2 PCs only, 3 all; any
    // other mode nothing); a node's symbols (9353 silent, another code shown).
    std::vector<std::string> FillNodeCombo(int mode);
    std::vector<std::string> FillSymbolCombo(const std::string& node);
    // 0 when the node has the symbol (byte-exact); 1 after 62109; a code after its text.
    int CheckSymbolRegistered(const std::string& node, const std::string& symbol);
    // "Register Symbol": 62104 when `providerNode` is not in the project, else the node's symbol
    // registration (the views follow a change). "Register Node": the node list's registration.
    uint32_t RegisterSymbolOnNode(const std::string& providerNode);
    uint32_t RegisterNode();
    // "Search Active Node" (its buttons are hidden): the document's Search Active Node command;
    // the views follow an Entry. The command's result.
    int SearchActiveNode();
    // The last sheet's name numbered on, or "Sheet1".
    std::string ProposedName() const;
    CProviderTableItem* ProviderTable() const;

    // Asks the pages for the answers: 1, 2, 3, 8, 9, then the chosen trigger's page.
    void CollectData(ProviderWizardData& data) const;
    // Builds the sheet through a hidden dialog 3200; false when a node is not in the project.
    bool BuildSheet(const ProviderWizardData& data);

private:
    void fail(uint32_t code);
    // A TolEasy result shown with its text (exclamation, top-most).
    void showError(int code);
    int go(int target);

    CWizardSources& m_sources;
    CQuillonDoc* m_document;
    std::vector<std::unique_ptr<CProviderWizardPage>> m_pages;
    platform::BYTE m_filterMode = 0;
    int m_current = kPageWelcome;
};

}  // namespace quillon
