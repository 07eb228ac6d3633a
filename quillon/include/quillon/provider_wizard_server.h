// The provider wizard's automation object "Quillon.ProviderWizardServer" as a model: other
// programs of the system run the wizard, open dialog 3200 on a named sheet, delete a sheet, put a
// command text into a sheet and rename the action that sheets consume, all on the editor's open
// document. Errors travel as (code, description); the Qt program's dispatch object
// (quillon_qt/provider_wizard_object.h) raises them as automation errors.
#pragma once

#include "quillon/export.h"
#include "quillon/provider_wizard.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillon {

class CQuillonApp;
class CProviderTableItem;

inline constexpr const char* kProviderWizardProgId = "Quillon.ProviderWizardServer";
inline constexpr const char* kProviderWizardClassId = "{B7FCB72E-C3A1-453E-95F4-B362DE4B71A9}";
inline constexpr const char* kProviderWizardInterfaceId = "{71C2BA65-11E5-4667-AF93-7C1EB31DBB5D}";
inline constexpr const char* kNoDocumentText = "Can not Create Document object";
inline constexpr int32_t kNoDocumentResult = -1;

// An error a member raises: 0 when none.
struct WizardServerError {
    int32_t code = 0;
    std::string description;
};

// Runs the wizard modally: kWizardFinished when it ended with Finish (the sheet's Finish check
// passed), anything else when cancelled. Installed by the Qt program; tests drive the model.
using ProviderWizardPresenter = std::function<int(CProviderWizardPropSheet&)>;
CORVANE_QUILLON_EXPORT void SetProviderWizardPresenter(ProviderWizardPresenter presenter);
// The TolEasy questions the wizard asks (installed by the Qt program).
CORVANE_QUILLON_EXPORT void SetWizardSources(CWizardSources* sources);
CORVANE_QUILLON_EXPORT CWizardSources* WizardSources();

// Objects that keep the editor running while they live (the application lock).
CORVANE_QUILLON_EXPORT int WizardServerObjectCount();

class CORVANE_QUILLON_EXPORT CProviderWizardServer {
public:
    explicit CProviderWizardServer(CQuillonApp& app);
    ~CProviderWizardServer();
    CProviderWizardServer(const CProviderWizardServer&) = delete;
    CProviderWizardServer& operator=(const CProviderWizardServer&) = delete;

    // Members in dispatch order (ids 1 to 8).
    const std::string& ActionName() const { return m_data.actionName; }
    void SetActionName(const std::string& name) { m_data.actionName = name; }
    const std::string& EditedNewPvdSheetName() const { return m_edited; }
    void SetEditedNewPvdSheetName(const std::string& name) { m_edited = name; }
    // The new sheet's name, "" when cancelled; 62107 / 62101 raised as "%d : " and the text.
    std::string ProviderWizardStart(WizardServerError& error);
    int32_t SetCommandStyring(const std::string& commandText, const std::string& sheetName, WizardServerError& error);
    int32_t CreateProviderSheetDlg(const std::string& sheetName, WizardServerError& error);
    int32_t DeleteProviderSheet(const std::string& sheetName, WizardServerError& error);
    int32_t AllActionRename(const std::string& oldActionName, WizardServerError& error);
    int32_t ActionRename(const std::string& oldActionName, const std::string& sheetName, WizardServerError& error);

    const ProviderWizardData& Data() const { return m_data; }

private:
    // The table of the open document, or null after the "no document" box.
    CProviderTableItem* documentTable();
    // False after raising 9370 when the access level is below administrator.
    bool checkRight(CProviderTableItem& table, WizardServerError& error);
    static void raise(WizardServerError& error, uint32_t id, bool withCode);
    void refresh(CProviderTableItem& table);

    CQuillonApp& m_app;
    ProviderWizardData m_data;
    std::string m_edited;
    platform::BYTE m_filterMode = 0;
};

}  // namespace quillon
