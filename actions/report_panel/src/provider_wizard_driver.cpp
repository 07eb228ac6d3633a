// The editor's provider wizard object, called by member id.
#include "report_panel/provider_wizard_driver.h"

#include "report_panel/panel_texts.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "platform/message_box.h"

namespace report_panel {

using namespace automation;

// Leaves the driver either holding an object or plainly without one; invoke relies on that to
// answer E_POINTER. The result is kept in m_lastResult as well as returned.
HRESULT CProviderWizardDriver::Create() {
    m_error = {};
    m_lastResult = createObject(kProviderWizardProgId, &m_object, &m_error);
    if (FAILED(m_lastResult)) m_object = DispatchPtr();
    return m_lastResult;
}

// The calls below all pass through here, so m_lastResult and m_error describe the same, latest
// call. m_error is cleared first; otherwise an older exception could be read as the reason for a
// new failure.
HRESULT CProviderWizardDriver::invoke(ProviderWizardMember id, uint16_t kind,
                                      std::vector<Variant> args, Variant* result) {
    m_error = {};
    if (!m_object) return m_lastResult = E_POINTER;
    DispParams params;
    params.args = std::move(args);
    return m_lastResult = m_object->Invoke(id, kind, params, result, &m_error);
}

HRESULT CProviderWizardDriver::invokeNumber(ProviderWizardMember id, std::vector<Variant> args,
                                            int32_t* result) {
    Variant value;
    const HRESULT hr = invoke(id, DISPATCH_METHOD, std::move(args), &value);
    if (FAILED(hr)) return hr;
    int32_t number = 0;
    // An answer that is no number counts as a failed call. The caller's variable is not written
    // then and keeps its preset.
    if (FAILED(value.toI4(&number))) return m_lastResult = DISP_E_TYPEMISMATCH;
    if (result != nullptr) *result = number;
    return S_OK;
}

HRESULT CProviderWizardDriver::SetActionName(const std::string& name) {
    return invoke(kMemberActionName, DISPATCH_PROPERTYPUT, {Variant(name)}, nullptr);
}

HRESULT CProviderWizardDriver::GetEditedNewPvdSheetName(std::string* name) {
    Variant value;
    const HRESULT hr = invoke(kMemberEditedNewPvdSheetName, DISPATCH_PROPERTYGET, {}, &value);
    if (FAILED(hr)) return hr;
    return value.toText(name);
}

HRESULT CProviderWizardDriver::ProviderWizardStart(std::string* sheetName) {
    Variant value;
    const HRESULT hr = invoke(kMemberProviderWizardStart, DISPATCH_METHOD, {}, &value);
    if (FAILED(hr)) return hr;
    // An empty value is a success without a sheet. The name is cleared so that the caller sees an
    // empty text, not what its string held before.
    if (value.isEmpty()) {
        sheetName->clear();
        return S_OK;
    }
    return value.toText(sheetName);
}

HRESULT CProviderWizardDriver::SetCommandStyring(const std::string& command,
                                                 const std::string& sheet, int32_t* result) {
    return invokeNumber(kMemberSetCommandStyring, {Variant(command), Variant(sheet)}, result);
}

HRESULT CProviderWizardDriver::CreateProviderSheetDlg(const std::string& sheet, int32_t* result) {
    return invokeNumber(kMemberCreateProviderSheetDlg, {Variant(sheet)}, result);
}

HRESULT CProviderWizardDriver::DeleteProviderSheet(const std::string& sheet, int32_t* result) {
    return invokeNumber(kMemberDeleteProviderSheet, {Variant(sheet)}, result);
}

// The code counts only after DISP_E_EXCEPTION. Masking the low 16 bits covers the second form: for
// 62110, which is 0xF29E, the code 0x800AF29E matches too.
bool CProviderWizardDriver::lastErrorWasNoSuchSheet() const {
    // Raised as the plain number or as a run-time error code carrying it.
    return m_lastResult == DISP_E_EXCEPTION &&
           (m_error.code == kNoSuchProviderSheet ||
            (static_cast<uint32_t>(m_error.code) & 0xFFFFu) == kNoSuchProviderSheet);
}

bool DeleteProviderSheetThroughEditor(const std::string& sheetName) {
    CProviderWizardDriver driver;
    if (FAILED(driver.Create())) {
        PanelMessageBoxRes(kTextNoProviderWizard, platform::MB_TOPMOST);
        return false;
    }
    int32_t result = kNoEditorDocument;
    const HRESULT hr = driver.DeleteProviderSheet(sheetName, &result);
    // The editor can report a missing sheet as its answer or as a raised error. Both count as
    // deleted, since the sheet is gone either way; another answer or failure gives false.
    const bool deleted = SUCCEEDED(hr) ? (result == 0 || result == kNoSuchProviderSheet)
                                       : driver.lastErrorWasNoSuchSheet();
    // The outcome is worked out before this, because lastErrorWasNoSuchSheet reads the driver's
    // state.
    driver.Release();
    return deleted;
}

}  // namespace report_panel
