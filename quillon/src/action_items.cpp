// The action list and its actions: list rows, numbering, lookups, the action image, the Action
// table and the register/edit loop through the module's settings sheet.
#include "quillon/action_items.h"

#include "quillon/action_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/module_registration.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/text_functions.h"

#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include "tolapi/action_content.h"
#include "tolapi/error_texts.h"
#include "tolapi/look_tables.h"
#include "tolapi/mbcs.h"
#include "tolapi/tollan_attachment.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

namespace ac = tolapi::action_content;

// OnDelete's answer: the project changed (bit 0) and the deleted row is gone (bit 3).
constexpr uint32_t kActionDeleted = 9;
// Highest data kind that has a text; dataKindText returns an empty string above it.
constexpr int kLastDataKind = 12;

// The list whose ResolveActionName the provider checks reach (their lookup takes no context; the
// checks run on the editor's one thread while the list is set).
const CActionListItem* g_resolvingList = nullptr;

// Plain function for checks that can carry no list pointer. The kind is zeroed first because
// ResolveActionName leaves it untouched when the name is unknown.
platform::DWORD resolveThroughCurrentList(const char* name, platform::WORD& kind) {
    kind = 0;
    return g_resolvingList != nullptr ? g_resolvingList->ResolveActionName(name, kind) : 0;
}

// Compares instead of subtracting: the numbers are unsigned, so 1 - 2 would wrap to a huge value
// rather than turn negative.
int compareNumbers(platform::DWORD a, platform::DWORD b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sort keys of the columns.
int compareActions(const CNpjTreeItem* first, const CNpjTreeItem* second, int column) {
    const auto* a = dynamic_cast<const CActionItem*>(first);
    const auto* b = dynamic_cast<const CActionItem*>(second);
    // A row that is not an action compares as equal, so the casts never lead to a null access.
    if (a == nullptr || b == nullptr) return 0;
    switch (column) {
        case 0: return std::strcmp(a->m_record.ActionName.c_str(), b->m_record.ActionName.c_str());
        case 1: return compareNumbers(a->m_record.AttachmentNo, b->m_record.AttachmentNo);
        case 2: return compareNumbers(a->DataKind(), b->DataKind());
        case 3: {
            // An action without a module record sorts after one with.
            if (a->Module() == nullptr || b->Module() == nullptr)
                return compareNumbers(a->Module() == nullptr ? 1 : 0, b->Module() == nullptr ? 1 : 0);
            return compareNumbers(a->Module()->Access, b->Module()->Access);
        }
        case 4: return std::strcmp(a->m_record.Parameter.c_str(), b->m_record.Parameter.c_str());
        default: return 0;
    }
}

}  // namespace

std::string accessText(platform::DWORD access) {
    switch (access) {
        case kAccessRead: return quillonStrings().text(kStringAttributeRead);
        case kAccessWrite: return quillonStrings().text(kStringAttributeWrite);
        case kAccessReadWrite: return quillonStrings().text(kStringAttributeReadWrite);
        default: return {};
    }
}

std::string dataKindText(platform::DWORD kind) {
    // Kinds 1 to 12 use consecutive string numbers: kind 1 takes kStringFirstDataKind itself, kind
    // 12 the one 11 further on. The check also keeps kind 0 from reaching the number before the
    // first.
    if (kind < 1 || kind > kLastDataKind) return {};
    return quillonStrings().text(kStringFirstDataKind + kind - 1);
}

// Proposes the next name by adding one to the trailing number and writing it back without leading
// zeros.
std::string followingActionName(const std::string& name) {
    std::string prefix;
    uint32_t number = 0;
    SplitTrailingNumber(name, prefix, number);
    // Widened before the addition, so 4294967295 is followed by 4294967296 instead of wrapping to
    // 0.
    return prefix + std::to_string(static_cast<uint64_t>(number) + 1);
}

// The length is bounded by the field size, so a title that fills the field without a terminating
// zero is still read correctly.
std::string attachmentTitle(const tolapi::CAttachment& record) {
    return std::string(record.Title, strnlen(record.Title, sizeof(record.Title)));
}

// ---- CActionItem ----

CActionItem::CActionItem(const planbase::CActionDB& record, const tolapi::CAttachment* module) : m_record(record) {
    SetModule(module);
}

// Keeps a copy of the record rather than the pointer, so the item does not depend on how long the
// module table's entry lives. Null drops the copy.
void CActionItem::SetModule(const tolapi::CAttachment* module) {
    if (module != nullptr)
        m_module = *module;
    else
        m_module.reset();
}

// Works only while the parent is an action list, which Append sets. The list does the edit on this
// same item; a cancelled or failed edit reports no change.
uint32_t CActionItem::OnEdit() {
    auto* list = dynamic_cast<CActionListItem*>(m_pParent);
    if (list == nullptr) return 0;
    return list->RegisterOrEdit(this) == 1 ? kItemChanged : 0;
}

// Texts in column order: name, title, data kind, access, parameter. The title comes from the table
// when there is one and from the item's own copy otherwise; without a module record a fixed text
// stands in.
std::vector<std::string> CActionItem::RowTexts(tolapi::CLookCncAtt* modules) const {
    std::string title;
    if (Module() == nullptr) {
        title = tolapi::tolapiStrings().text(7004);
    } else if (modules != nullptr) {
        modules->GetAttachmentTitle(m_record.AttachmentNo, title);
    } else {
        title = attachmentTitle(*Module());
    }
    return {m_record.ActionName, title, dataKindText(DataKind()),
            Module() != nullptr ? accessText(Module()->Access) : std::string(), m_record.Parameter};
}

// ---- CActionListItem ----

namespace {

// The order of these columns is shared by three places: this table, the texts from RowTexts and
// the case numbers in compareActions. Moving a column means changing all three.
ListColumnEntry g_actionColumns[] = {
    {kStringColumnAction, kSortAsCompared},    {kStringColumnActionContents, kSortAsCompared},
    {kStringColumnDataType, kSortAsCompared},  {kStringColumnAttribute, kSortAsCompared},
    {kStringColumnParameter, kSortAsCompared}, {0, 0},
};

}  // namespace

CActionListItem::CActionListItem(CQuillonApp& app) : m_app(app) {
    m_actions.reserve(10);
}

CActionListItem::~CActionListItem() {
    // The global pointer must not outlive the list, or a later name check would call into a
    // destroyed object. Another list's registration is left alone.
    if (g_resolvingList == this) g_resolvingList = nullptr;
}

CQuillonDoc* CActionListItem::document() const {
    return dynamic_cast<CQuillonDoc*>(m_pParent);
}

tolapi::CLookCncAtt* CActionListItem::Modules() const {
    return m_app.m_pServerControl != nullptr ? m_app.m_pServerControl->GetLookAtt() : nullptr;
}

// Null covers three cases alike: no table, number 0 and a number the table has no record for.
// Callers treat each as an unregistered module.
const tolapi::CAttachment* CActionListItem::ModuleRecord(platform::DWORD number) const {
    tolapi::CLookCncAtt* modules = Modules();
    return modules != nullptr && number != 0 ? modules->GetAttachment(number) : nullptr;
}

// Destroys the actions and starts the name proposals over; pointers to items held elsewhere become
// invalid.
void CActionListItem::ResetPiece() {
    m_actions.clear();
    m_defaultName = kFirstDefaultActionName;
}

// Makes this list the one that the returned function searches. The last call wins, so with several
// lists this must be called again before checking against a different one.
planbase::DeviceLookup CActionListItem::ActionDeviceCheck() const {
    g_resolvingList = this;
    return &resolveThroughCurrentList;
}

// Numbers follow position without gaps, starting at kFirstActionNo. An action's number can
// therefore change whenever one before it is deleted.
void CActionListItem::Renumber() {
    platform::DWORD number = kFirstActionNo;
    for (auto& action : m_actions) action->m_record.ActionNo = static_cast<planbase::LONG>(number++);
}

// Each item has its own allocation, so the returned reference stays valid when the vector grows.
// The action number is taken over from the record as it is; callers renumber afterwards.
CActionItem& CActionListItem::Append(const planbase::CActionDB& record, const tolapi::CAttachment* module) {
    if (m_actions.size() == m_actions.capacity()) m_actions.reserve(m_actions.size() + 10);
    auto item = std::make_unique<CActionItem>(record, module);
    // OnEdit finds its list through this pointer, and an item without it cannot be edited.
    item->m_pParent = this;
    m_actions.push_back(std::move(item));
    return *m_actions.back();
}

// Returns the first match in list order or null. RegisterOrEdit uses the same comparison to decide
// on a rename, so both agree on when two names are equal.
CActionItem* CActionListItem::FindByName(const std::string& name) const {
    for (const auto& action : m_actions)
        if (tolapi::MbsICmp(action->m_record.ActionName.c_str(), name.c_str()) == 0) return action.get();
    return nullptr;
}

// Returns the action's number, with 0 for a null or unknown name. The kind is written only on
// success, so callers set it beforehand.
platform::DWORD CActionListItem::ResolveActionName(const char* name, platform::WORD& kind) const {
    const CActionItem* action = name != nullptr ? FindByName(name) : nullptr;
    if (action == nullptr) return 0;
    kind = action->DataKind();
    return static_cast<platform::DWORD>(action->m_record.ActionNo);
}

// Appends the server's actions to those already held; it clears nothing itself. Returns 0 without
// an image and 1 after reading, even if the image held no records.
int CActionListItem::ReadActionImage(CServerControl& server) {
    size_t size = 0;
    const tolapi::CProgramACTImage* image = server.AttachActionImage(&size);
    if (image == nullptr) return 0;
    ForEachActionRecord(image, size, [&](const tolapi::CAction& record) {
        planbase::CActionDB row;
        CDBActionBinToDB(&row, &record);
        // The module is looked up by number while reading. An action whose module has no record is
        // still added, just without a module copy.
        Append(row, ModuleRecord(row.AttachmentNo));
    });
    if (!m_actions.empty()) m_defaultName = followingActionName(m_actions.back()->m_record.ActionName);
    // The image belongs to the server object and is given back only after the loop has turned each
    // record into an action of the list's own.
    server.ReleaseActionImage();
    Renumber();
    return 1;
}

// True only if opening, each record and closing succeed. A failure midway returns at once and does
// not remove what has been written.
bool CActionListItem::WriteActionTable(const std::string& path) const {
    NpjTableHandle handle = nullptr;
    if (!CDBActionWriteOpen(&handle, path.c_str())) return false;
    for (const auto& action : m_actions) {
        if (!CDBActionRecordWrite(handle, &action->m_record)) return false;  // the handle is already freed
    }
    return CDBActionClose(handle) != 0;
}

// Returns 0 with the object in out, or a code with out empty. The codes travel on through runSheet
// to RegisterOrEdit, which shows them as message numbers.
int CActionListItem::CreateModuleObject(const planbase::CActionDB& record,
                                        std::unique_ptr<tolapi::ITollanAttachment>& out) const {
    out.reset();
    const tolapi::CAttachment* module = ModuleRecord(record.AttachmentNo);
    if (module == nullptr) return kActionNotRegistered;
    auto driver = std::make_unique<tolapi::ITollanAttachment>();
    // The object is still local here, so a failed start destroys it and the caller never receives
    // a half-made one.
    if (driver->CreateObjectInterface(module) == 0) return kActionCannotStart;
    out = std::move(driver);
    return 0;
}

// ---- tree item ----

uint32_t CActionListItem::OnRegister() {
    const int registered = RegisterOrEdit(nullptr);
    Renumber();
    return registered == 1 ? kItemChanged : 0;
}

uint32_t CActionListItem::OnDelete(CNpjTreeItem* child) {
    auto found = std::find_if(m_actions.begin(), m_actions.end(),
                              [child](const auto& action) { return action.get() == child; });
    // The list owns its items, so erasing destroys the action and the child pointer must not be
    // used afterwards. Renumbering then closes the gap.
    if (found != m_actions.end()) m_actions.erase(found);
    Renumber();
    return kActionDeleted;
}

void CActionListItem::FillList() {
    CQuillonDoc* doc = document();
    if (doc == nullptr || doc->Frame() == nullptr) return;
    CNpjListModel& list = doc->Frame()->List();
    // The layout is saved only if the list already shows this item; otherwise the widths and order
    // on screen belong to a different owner. Saving has to come before SetListContent replaces the
    // content, restoring after the rows are in.
    const bool keepLayout = list.IsOwner(this);
    if (keepLayout) m_layout.Save(list, 0);
    list.SetListContent(&compareActions, this, &m_sortColumn, g_actionColumns);
    tolapi::CLookCncAtt* modules = Modules();
    for (const auto& action : m_actions) list.AddRow(action.get(), action->RowTexts(modules), kImageAction);
    if (keepLayout && m_layout.saved()) m_layout.Restore(list, 0);
    doc->Frame()->ListChanged();
}

int CActionListItem::OnListClickEmpty(CNpjListView*) {
    if (CNpjItemHost* host = Host()) host->ShowPopupMenu(GetListMenuIdNone());
    return 0;
}

// ---- register and edit ----

bool CActionListItem::serverConnected() const {
    CServerControl* control = m_app.m_pServerControl;
    // Evaluated left to right: the server is asked for a sign of life only if the control exists
    // and is initialised.
    return control != nullptr && control->IsInitialised() && control->CheckServerAlive();
}

// Returns the sheet's result or, if the module's object could not be made, the code of
// CreateModuleObject. The parameter and kind change only on confirmation, so a cancelled sheet
// leaves the working copy as it was.
int32_t CActionListItem::runSheet(CActionItem& work, const std::string& name, platform::WORD& kind) {
    std::unique_ptr<tolapi::ITollanAttachment> driver;
    if (const int code = CreateModuleObject(work.m_record, driver); code != 0) return code;
    std::string newParameter;
    // Only the second form of the sheet receives the action's name; modules without it get the
    // parameters alone.
    const int32_t result =
        driver->IsParameterSheet2Spport()
            ? driver->ParameterSheet2(work.m_record.Parameter.c_str(), &newParameter, name.c_str())
            : driver->ParameterSheet(work.m_record.Parameter.c_str(), &newParameter);
    if (result == ac::kSheetConfirmed) {
        kind = static_cast<platform::WORD>(ac::acceptedAppKind(driver->GetDefaultAppKind()));
        work.m_record.Parameter = newParameter;
    }
    // The module's object goes on every path, also after a cancelled or failed sheet.
    driver.reset();
    return result;
}

// Registers a new action when the argument is null, otherwise edits the given one. All input goes
// into a working copy, and the list is touched only after both dialog and sheet are confirmed.
// Returns 1 for a change, 0 for anything else.
int CActionListItem::RegisterOrEdit(CActionItem* action) {
    if (m_ui == nullptr) return 0;
    // 1. One register or edit at a time; the busy state shows its own message.
    if (m_app.EnterBusyState(kBusyActionSettings) != kBusyIdle) return 0;
    // 2. The working copy.
    CActionItem work;
    if (action != nullptr) {
        work = *action;
    } else {
        work.m_record.ActionName = m_defaultName;
    }
    int result = 0;
    // 3. The dialog.
    CActionDialog dialog(*this, &work, action);
    bool accepted = false;
    if (m_ui->RunActionDialog(dialog) == kDialogOk) {
        // 4. The module's sheet until it is accepted or given up.
        for (;;) {
            // Looked up afresh on each round, because the user may have picked another module or
            // registered one since the last.
            const tolapi::CAttachment* chosen = ModuleRecord(dialog.m_nModuleNo);
            const std::string progId =
                chosen != nullptr ? std::string(chosen->ProgID, strnlen(chosen->ProgID, sizeof(chosen->ProgID)))
                                  : std::string();
            tolapi::CLookCncAtt* modules = Modules();
            const platform::DWORD number = modules != nullptr ? modules->GetObjectNo(progId.c_str()) : 0;
            // A parameter only makes sense to the module that wrote it. An action on module 2
            // keeps it when 2 is chosen again and loses it when 3 is chosen; an unresolved module,
            // number 0, clears it as well.
            if (number == 0 || number != work.m_record.AttachmentNo) work.m_record.Parameter.clear();
            work.m_record.AttachmentObject = progId;
            work.m_record.AttachmentNo = number;
            // The working copy takes the module record now, because the final step passes it on to
            // the edited or new action.
            work.SetModule(ModuleRecord(number));

            platform::WORD kind = work.m_record.ExtraWord;
            const int32_t sheet = runSheet(work, dialog.m_strName, kind);
            // Tested before the sheet's result is looked at: the sheet can stay open for long, and
            // even a confirmed one is dropped if the server has gone meanwhile.
            if (!serverConnected()) {
                // The busy state is left before the fatal message, since this path never gets to
                // the common exit below.
                m_app.LeaveBusyState();
                platform::fatalExit(0, quillonStrings().text(kStringActionSetupDeleted), "Quillon");
                return 0;  // only when a test keeps the process
            }
            if (sheet == ac::kSheetConfirmed) {
                work.m_record.ExtraWord = kind;
                accepted = true;
                break;
            }
            if (sheet == ac::kSheetCancelled) break;
            // Any result other than confirmed or cancelled is taken as an error and serves
            // directly as the message number.
            ErrorBox(static_cast<platform::UINT>(sheet), dialog.m_strName);
            std::string title;
            if (modules != nullptr) modules->GetAttachmentTitle(number, title);
            if (YesNoBox(kStringContentsNotRegistered, title)) RegisterModuleFile(m_app.m_pServerControl, m_ui);
            // The same dialog object is shown again whether or not a module was registered, so the
            // user can also pick a different one. Only leaving the dialog without OK ends the loop
            // here.
            if (m_ui->RunActionDialog(dialog) != kDialogOk) break;
        }
    }
    if (accepted) {
        // 5. to 7.
        work.m_record.ActionName = dialog.m_strName;
        if (action != nullptr) {
            // Must run before the record is overwritten, because the old name is read from the
            // action itself. Names that compare equal need no rename elsewhere.
            if (tolapi::MbsICmp(action->m_record.ActionName.c_str(), work.m_record.ActionName.c_str()) != 0) {
                if (CQuillonDoc* doc = document())
                    doc->RenameActionEverywhere(action->m_record.ActionName, work.m_record.ActionName);
            }
            const TreeItemHandle handle = action->m_hTreeItem;
            CNpjTreeItem* parent = action->m_pParent;
            // The edited item is updated in place rather than replaced, so pointers to it stay
            // valid and it keeps its position in the list.
            action->m_record = work.m_record;
            action->SetModule(work.Module());
            action->m_hTreeItem = handle;
            action->m_pParent = parent;
        } else {
            Append(work.m_record, work.Module());
        }
        // The next proposal follows the name just confirmed, after an edit as well as after a new
        // registration.
        m_defaultName = followingActionName(work.m_record.ActionName);
        if (CQuillonDoc* doc = document()) doc->SetModifiedFlag(true);
        result = 1;
    }
    // 8.
    m_app.LeaveBusyState();
    return result;
}

}  // namespace quillon
