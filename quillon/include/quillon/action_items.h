// The project's actions: CActionListItem ("Action List" in the tree, one per document) with one
// CActionItem per action. An action is a device of the PC's node (0xF000 + its position) carried
// out by an installed action module; its parameter text comes from the module's own settings
// sheet. The list is read from the server's action image at a load, written into the project
// file's Action table at a save, and changed by register, edit and delete.
#pragma once

#include "quillon/action_ui.h"
#include "quillon/context_menus.h"
#include "quillon/export.h"
#include "quillon/list_model.h"
#include "quillon/project_piece.h"

#include "planbase/npj_records.h"
#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolapi {
class ITollanAttachment;
class CLookCncAtt;
}  // namespace tolapi

namespace quillon {

class CQuillonApp;
class CQuillonDoc;
class CActionListItem;

inline constexpr platform::DWORD kFirstActionNo = 0xF000;
inline constexpr const char* kFirstDefaultActionName = "ACTION1";
inline constexpr size_t kMaxActionNameBytes = 31;
inline constexpr int kImageAction = 14;

// The commands of the action menus (2088 to 2091, quillon/context_menus.h).
inline constexpr uint32_t kCommandRegisterAction = 33100;
inline constexpr uint32_t kCommandEditAction = 33101;
inline constexpr uint32_t kCommandDeleteAction = 33102;

// Results of CreateModuleObject.
inline constexpr int kActionNotRegistered = 9422;  // "Used Action('%s') is not registration in Project File"
inline constexpr int kActionCannotStart = 9425;    // "Used Action('%s') cannot started"

// Access bits of a module record.
inline constexpr platform::DWORD kAccessRead = 1;
inline constexpr platform::DWORD kAccessWrite = 2;
inline constexpr platform::DWORD kAccessReadWrite = 3;

// The list texts of a module record's access bits ("Read", "Write", "Read/Write"); empty otherwise.
CORVANE_QUILLON_EXPORT std::string accessText(platform::DWORD access);
// The data-kind text of kinds 1 to 12 (11486..11497); empty otherwise.
CORVANE_QUILLON_EXPORT std::string dataKindText(platform::DWORD kind);
// The name that follows `name`: its text part and its trailing number plus one ("%s%d").
CORVANE_QUILLON_EXPORT std::string followingActionName(const std::string& name);
// The title of a module record (its Title field up to the terminator).
CORVANE_QUILLON_EXPORT std::string attachmentTitle(const tolapi::CAttachment& record);

class CORVANE_QUILLON_EXPORT CActionItem : public CNpjTreeItem {
public:
    CActionItem() = default;
    CActionItem(const planbase::CActionDB& record, const tolapi::CAttachment* module);

    // Edits the action on its list; kItemChanged when it changed.
    uint32_t OnEdit() override;
    bool CanDelete() override { return true; }

    // The module's record in the installed-modules table (a copy taken when the action was made:
    // the table lives in the server's block), or null when the module is not installed.
    const tolapi::CAttachment* Module() const { return m_module ? &*m_module : nullptr; }
    void SetModule(const tolapi::CAttachment* module);
    // The data kind (the module's DefaultAppKind).
    platform::WORD DataKind() const { return m_record.ExtraWord; }

    // The list row's texts: name, module title (7004 without a record), data kind, attribute,
    // parameter.
    std::vector<std::string> RowTexts(tolapi::CLookCncAtt* modules) const;

    planbase::CActionDB m_record;

private:
    std::optional<tolapi::CAttachment> m_module;
};

class CORVANE_QUILLON_EXPORT CActionListItem : public CActionTablePiece {
public:
    // `app` gives the busy state, the server control and the document; it outlives the item.
    explicit CActionListItem(CQuillonApp& app);
    ~CActionListItem() override;

    // Where the dialogs of register and edit show; null: none (register and edit do nothing).
    void SetUi(CActionUi* ui) { m_ui = ui; }
    CActionUi* Ui() const { return m_ui; }

    // Project piece.
    void ResetPiece() override;
    bool ReadFromServer(CServerControl& server) override { return ReadActionImage(server) == 1; }
    bool SaveToProject(const std::string& path) override { return WriteActionTable(path); }
    planbase::DeviceLookup ActionDeviceCheck() const override;
    void Renumber() override;

    // Tree item.
    uint32_t OnRegister() override;
    uint32_t OnDelete(CNpjTreeItem* child) override;
    bool CanDelete() override { return false; }
    void FillList() override;
    int OnListClickEmpty(CNpjListView* list) override;
    uint32_t GetTreeMenuId() override { return kMenuActionTree; }
    uint32_t GetListMenuIdOne() override { return kMenuActionOne; }
    uint32_t GetListMenuIdNone() override { return kMenuActionNone; }
    uint32_t GetListMenuIdMany() override { return kMenuActionMany; }

    // Registers a new action (null) or edits `action`: 1 when one was registered or changed.
    int RegisterOrEdit(CActionItem* action);
    // The action named `name` without regard to case, or null.
    CActionItem* FindByName(const std::string& name) const;
    // The action number and data kind of the action named `name` (without case); 0 when none.
    platform::DWORD ResolveActionName(const char* name, platform::WORD& kind) const;
    // Reads the actions from the server's action image: 1, or 0 when there is no image.
    int ReadActionImage(CServerControl& server);
    // Writes the actions into the project file's Action table (which it empties first).
    bool WriteActionTable(const std::string& path) const;
    // A driver bound to the module of `record`: 0, 9422 (no module record) or 9425 (not created).
    int CreateModuleObject(const planbase::CActionDB& record, std::unique_ptr<tolapi::ITollanAttachment>& out) const;

    const std::vector<std::unique_ptr<CActionItem>>& Actions() const { return m_actions; }
    // Appends an action made elsewhere (a load, a test); the caller renumbers.
    CActionItem& Append(const planbase::CActionDB& record, const tolapi::CAttachment* module);
    const std::string& DefaultActionName() const { return m_defaultName; }

    // The installed-modules table of the server control of the moment (null without one).
    tolapi::CLookCncAtt* Modules() const;
    // The record of installed module `number` (1-based), or null.
    const tolapi::CAttachment* ModuleRecord(platform::DWORD number) const;

    CQuillonApp& App() const { return m_app; }

private:
    CQuillonDoc* document() const;
    bool serverConnected() const;
    // One turn of the loop: the chosen module's sheet on `work`; the sheet's result, or the code
    // that kept it from opening. `kind` receives the data kind after a result of 1.
    int32_t runSheet(CActionItem& work, const std::string& name, platform::WORD& kind);

    CQuillonApp& m_app;
    CActionUi* m_ui = nullptr;
    std::vector<std::unique_ptr<CActionItem>> m_actions;
    std::string m_defaultName = kFirstDefaultActionName;
    uint32_t m_sortColumn = 0;
    CListLayout m_layout;
};

}  // namespace quillon
