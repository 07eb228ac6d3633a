// One filing upload action: what the object "TolFiling.ActionContent" does for the data server
// (init, a parameter text, triggers, delete) and for the editor (the settings dialog), as a plain
// class. A trigger's file number picks a filing file; the node's filing data is uploaded into
// "<folder>/<name>.bin" from backup memory, the memory card or the flash memory, then turned into
// a workbook and/or a CSV set, and the ".bin" kept or deleted by the settings. Everything a trigger
// works with is kept per object. Calls come on one thread.
#pragma once

#include "actions/filing/card_kit.h"
#include "actions/filing/filing_context.h"
#include "actions/filing/filing_parameter.h"

#include "actions/common/range_set.h"
#include "actions/common/tol_easy.h"

#include "automation/variant.h"

#include <cstdint>
#include <string>

namespace actions::filing {

// WriteAction's results besides 0 and the conversion codes of data_mem.h.
inline constexpr int32_t kResultNoHandle = 9827;
inline constexpr int32_t kResultKindNotSupported = 9859;
inline constexpr int32_t kResultBadSource = 9800;
inline constexpr int32_t kResultUploadFailed = 9871;
inline constexpr int32_t kResultOutOfRange = 9880;

inline constexpr int16_t kDefaultAppKind = 2;
inline constexpr int16_t kActionType = 1;
// ParameterSheet's results.
inline constexpr int32_t kSheetAccepted = 1;
inline constexpr int32_t kSheetCancelled = 2;

// The dialog state of one settings sheet.
struct DialogFlags {
    bool continueFlag = true;  // cleared when the user gives up the folder question or chooser
    bool okFlag = false;       // set by OK, cleared by Cancel
    bool createFolder = false; // the folder chooser may create a folder
};

// What a trigger of this object works with; one per object, so two actions never share a folder,
// a tag or a source.
struct FilingRunState {
    std::string LogTag;
    std::string NodeName;
    std::string TriggerText;
    std::string NodeIp;
    int32_t NodeValue = 0;
    uint32_t ServerHandle = 0;
    DialogFlags dialog;
};

class FilingAction;

// Shows the settings form FormParam modally for the action's record (ShowParameterForm); sets the
// dialog flags as the user leaves it.
class ParameterForm {
public:
    virtual ~ParameterForm() = default;
    virtual void ShowParameterForm(FilingAction& action) = 0;
};

class FilingAction {
public:
    // `easy` and `cardKit` outlive the action.
    FilingAction(TolEasyApi& easy, CardKitApi& cardKit, OfficeFactory office = officeApplication());

    int32_t InitAction(int32_t hWyrCtrl, const std::string& actionName);
    void Parameter(const std::string& parameterText) { m_parameterText = parameterText; }
    int32_t ReadAction() const { return 0; }
    int32_t WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                        int16_t inDataCount);
    int16_t DefaultAppKind() const { return kDefaultAppKind; }
    int16_t ActionType() const { return kActionType; }
    int32_t DeleteAction();
    // 1 accepted (`out` the new text) or 2 cancelled (`out` the text handed in).
    int32_t ParameterSheet(const std::string& in, std::string& out, ParameterForm& form);

    // The upload of the record's source and the conversion: 0 or a result code (9800 for a
    // source outside 1-3).
    int32_t FilingWork();
    int32_t SRAM_Filing();
    int32_t CF_Filing();
    int32_t FROM_Filing();
    // The workbook and/or CSV set of the uploaded image: 0 or 9872-9875.
    int32_t ConvertFiling(bool excel, bool csv);

    FilingUploadParameter& record() { return m_record; }
    FilingRunState& state() { return m_state; }
    const std::string& parameterText() const { return m_parameterText; }
    uint32_t serverHandle() const { return m_serverHandle; }
    void setServerHandle(uint32_t handle) { m_serverHandle = handle; }
    TolEasyApi& easy() { return *m_easy; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The sheet password (a setting of the module; never logged).
    void setSheetPassword(std::string password) { m_sheetPassword = std::move(password); }
    // The image path of the record: folder (with a closing "/") + save name + ".bin".
    std::string imagePath();

private:
    void log(uint8_t level, const std::string& text);
    std::string codeText(int32_t code, bool sram, bool card);
    FilingContext context();

    TolEasyApi* m_easy;
    CardKitApi* m_cardKit;
    OfficeFactory m_office;
    Clock m_clock = systemLocalTime;
    std::string m_sheetPassword;
    std::string m_parameterText;
    FilingUploadParameter m_record;
    FilingRunState m_state;
    int32_t m_hWyrCtrl = 0;
    uint32_t m_serverHandle = 0;
};

// The sheet password setting: "SheetPassword" of section "TolFiling" in the user's settings,
// four digits; a missing or malformed value gives the default.
std::string sheetPasswordSetting();

}  // namespace actions::filing
