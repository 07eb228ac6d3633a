// The editor's provider wizard object ("Quillon.ProviderWizardServer") called by member id, and
// the delete of a provider sheet that TolPrPnl_DeleteProviderSheet offers.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/result_codes.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report_panel {

inline constexpr const char* kProviderWizardProgId = "Quillon.ProviderWizardServer";
// The editor's answer for a provider sheet its project does not hold.
inline constexpr int32_t kNoSuchProviderSheet = 62110;
// A member's result when the editor has no open project document.
inline constexpr int32_t kNoEditorDocument = -1;

// Member ids of the editor's object, fixed by its member order.
enum ProviderWizardMember : automation::DISPID {
    kMemberActionName = 1,
    kMemberEditedNewPvdSheetName = 2,
    kMemberProviderWizardStart = 3,
    kMemberSetCommandStyring = 4,
    kMemberCreateProviderSheetDlg = 5,
    kMemberDeleteProviderSheet = 6,
};

// One use of the editor's object: created, called, released. Every call returns S_OK or the
// failure (DISP_E_EXCEPTION with error() filled for an error the editor raised).
class CProviderWizardDriver {
public:
    // Creates the editor's object; the editor is started when registered and not running.
    automation::HRESULT Create();
    bool created() const { return static_cast<bool>(m_object); }
    void Release() { m_object = automation::DispatchPtr(); }

    automation::HRESULT SetActionName(const std::string& name);
    automation::HRESULT GetEditedNewPvdSheetName(std::string* name);
    automation::HRESULT ProviderWizardStart(std::string* sheetName);
    automation::HRESULT SetCommandStyring(const std::string& command, const std::string& sheet,
                                          int32_t* result);
    automation::HRESULT CreateProviderSheetDlg(const std::string& sheet, int32_t* result);
    automation::HRESULT DeleteProviderSheet(const std::string& sheet, int32_t* result);

    const automation::ErrorInfo& error() const { return m_error; }
    // Whether the last failure was the editor's "no such provider sheet" error.
    bool lastErrorWasNoSuchSheet() const;

private:
    automation::HRESULT invoke(ProviderWizardMember id, uint16_t kind,
                               std::vector<automation::Variant> args, automation::Variant* result);
    automation::HRESULT invokeNumber(ProviderWizardMember id, std::vector<automation::Variant> args,
                                     int32_t* result);

    automation::DispatchPtr m_object;
    automation::ErrorInfo m_error;
    automation::HRESULT m_lastResult = automation::S_OK;
};

// Deletes a provider sheet through the editor: true when the editor deleted it (0) or did not
// hold it (62110; no message); false when the object could not be created (message 30 shown
// once) or the editor failed otherwise (-1 without a document, any other error).
bool DeleteProviderSheetThroughEditor(const std::string& sheetName);

}  // namespace report_panel
