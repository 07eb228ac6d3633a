// The nine pages of the provider wizard. Each page holds its own answers and its own rules: the
// buttons it shows, what it does when it becomes active, where Next and Back go (-1 stays, after
// a message), what its combo offers when dropped down, and its part of the collected answers.
// The sheet (quillon/provider_wizard.h) owns them, in this order; the Qt wizard only shows them.
#pragma once

#include "quillon/export.h"
#include "quillon/provider_wizard.h"

#include <string>
#include <vector>

namespace quillon {

class CORVANE_QUILLON_EXPORT CProviderWizardPage {
public:
    CProviderWizardPage(CProviderWizardPropSheet& sheet, int index, int dialogId, int titleControl);
    virtual ~CProviderWizardPage() = default;
    CProviderWizardPage(const CProviderWizardPage&) = delete;
    CProviderWizardPage& operator=(const CProviderWizardPage&) = delete;

    int Index() const { return m_index; }
    int DialogId() const { return m_dialogId; }
    // The control the page's title label is subclassed onto, and the title's text.
    int TitleControl() const { return m_titleControl; }
    std::string Caption() const;
    // Every page's title: 1.15 both ways, black on white, the 3D-face fill, alignment 30.
    static WizardTitleStyle TitleStyle();

    // The sheet's buttons while the page shows: Back and Next unless the page says otherwise.
    virtual int Buttons() const { return kWizardBack | kWizardNext; }
    // Once, when the sheet is prepared (the document is known).
    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    // The page gone to, or -1 to stay.
    virtual int OnWizardNext() { return -1; }
    virtual int OnWizardBack() { return -1; }
    // The page's part of the wizard's answers.
    virtual void CollectData(ProviderWizardData& /*data*/) const {}

protected:
    CProviderWizardPropSheet& m_sheet;

private:
    int m_index;
    int m_dialogId;
    int m_titleControl;
};

// Page 1 (9008): the welcome text; Next only.
class CORVANE_QUILLON_EXPORT CProviderWizardWelComePropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardWelComePropPage(CProviderWizardPropSheet& sheet);
    int Buttons() const override { return kWizardNext; }
    int OnWizardNext() override { return kPageResource; }
};

// Page 2 (9009): the provider node (combo 3135, the filter mode's high four bits).
class CORVANE_QUILLON_EXPORT CProviderWizardResourcePropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardResourcePropPage(CProviderWizardPropSheet& sheet);
    // 40011 without a node.
    int OnWizardNext() override;
    int OnWizardBack() override { return kPageWelcome; }
    void CollectData(ProviderWizardData& data) const override { data.providerNode = providerNode; }
    std::vector<std::string> DropDown();

    std::string providerNode;
    std::vector<std::string> entries;  // the combo's last fill
};

// Page 3 (106): the trigger kind (radios 3138 ..); Next goes to that trigger's page.
class CORVANE_QUILLON_EXPORT CProviderWizardConditionPropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardConditionPropPage(CProviderWizardPropSheet& sheet);
    int OnWizardNext() override;
    int OnWizardBack() override { return kPageResource; }
    void CollectData(ProviderWizardData& data) const override { data.triggerKind = triggerKind; }
    // The page of the chosen trigger (touched, device ON, interval, time).
    int TriggerPage() const;

    int triggerKind = kTriggerTouched;
};

// What pages 4, 5 and 6 share: a symbol of the provider node, refilled from the node's symbols
// each time the page becomes active, checked against them on Next; Next goes to page 8.
class CORVANE_QUILLON_EXPORT CProviderWizardSymbolPage : public CProviderWizardPage {
public:
    CProviderWizardSymbolPage(CProviderWizardPropSheet& sheet, int index, int dialogId, int titleControl,
                              int registerButton, bool symbolRequired);
    void OnSetActive() override;
    int OnWizardNext() override;
    // The symbol combo dropped down: the provider node's symbols.
    virtual std::vector<std::string> DropDown();
    // "Register Symbol": the provider node's symbol registration (62104 when the node is not in
    // the project).
    uint32_t OnRegisterSymbol();
    int RegisterButton() const { return m_registerButton; }

    std::string symbol;
    std::vector<std::string> entries;  // the combo's last fill

private:
    int m_registerButton;
    bool m_symbolRequired;
};

// Page 4 (107): the screen button's symbol (combo 3143); the cycle is always 1000 ms.
class CORVANE_QUILLON_EXPORT CProviderWizardCndTouchPropPage : public CProviderWizardSymbolPage {
public:
    explicit CProviderWizardCndTouchPropPage(CProviderWizardPropSheet& sheet);
    // Back carries the symbol to pages 5 and 6.
    int OnWizardBack() override;
    void CollectData(ProviderWizardData& data) const override;
};

// Page 5 (9010): the check interval (edit 3150) and the device's symbol (combo 3147).
class CORVANE_QUILLON_EXPORT CProviderWizardCndBitonPropPage : public CProviderWizardSymbolPage {
public:
    explicit CProviderWizardCndBitonPropPage(CProviderWizardPropSheet& sheet);
    // Back carries the symbol to pages 4 and 6 and the check interval to page 6's interval.
    int OnWizardBack() override;
    void CollectData(ProviderWizardData& data) const override;

    int checkInterval = 500;
};

// Page 6 (9011): the interval (edit 3155) and an optional symbol (combo 3157, an empty first
// entry when dropped down).
class CORVANE_QUILLON_EXPORT CProviderWizardCndIntervalPropPage : public CProviderWizardSymbolPage {
public:
    explicit CProviderWizardCndIntervalPropPage(CProviderWizardPropSheet& sheet);
    std::vector<std::string> DropDown() override;
    // Back carries the symbol to pages 4 and 5 and the interval to page 5's check interval.
    int OnWizardBack() override;
    void CollectData(ProviderWizardData& data) const override;

    int interval = 500;
};

// Page 7 (9014): the time of day (edits 3171 and 3172, spins 0..23 and 0..59), checked on Next
// and on Back (61487, error icon).
class CORVANE_QUILLON_EXPORT CProviderWizardCndScheduleTimePropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardCndScheduleTimePropPage(CProviderWizardPropSheet& sheet);
    int OnWizardNext() override;
    int OnWizardBack() override;
    void CollectData(ProviderWizardData& data) const override;
    // The edits hold decimal digits only, hour <= 23, minute <= 59: hour and minute take them.
    bool CheckTime();

    std::string hourText = "0";
    std::string minuteText = "0";
    platform::BYTE hour = 0;
    platform::BYTE minute = 0;
};

// Page 8 (9012): the consumer node (combo 3162, the filter mode's low four bits).
class CORVANE_QUILLON_EXPORT CProviderWizardDestPropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardDestPropPage(CProviderWizardPropSheet& sheet);
    // 40011 without a node.
    int OnWizardNext() override;
    // Back to the chosen trigger's page.
    int OnWizardBack() override;
    void CollectData(ProviderWizardData& data) const override { data.consumerNode = consumerNode; }
    std::vector<std::string> DropDown();

    std::string consumerNode;
    std::vector<std::string> entries;  // the combo's last fill
};

// Page 9 (9013): the new sheet's name (edit 3166), proposed from the table's last sheet; Back and
// Finish.
class CORVANE_QUILLON_EXPORT CProviderWizardDataAddPropPage : public CProviderWizardPage {
public:
    explicit CProviderWizardDataAddPropPage(CProviderWizardPropSheet& sheet);
    int Buttons() const override { return kWizardBack | kWizardFinish; }
    void OnInitDialog() override;
    int OnWizardBack() override { return kPageDest; }
    // 62106 empty, 61449 over 31 bytes, 62108 a sheet of that name: false and stays.
    bool OnWizardFinish();
    void CollectData(ProviderWizardData& data) const override { data.sheetName = sheetName; }

    std::string sheetName;
};

}  // namespace quillon
