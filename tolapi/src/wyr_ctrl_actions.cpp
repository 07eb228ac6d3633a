// CWyrCtrl: the action table (lookups by name, the menu of actions that can show themselves) and
// creating an action's module object through the driver.
#include "tolapi/wyr_ctrl.h"

#include "tolapi/action_content.h"
#include "tolapi/tollan_attachment.h"
#include "wyr_ctrl_tables.h"

#include <cstring>

namespace tolapi {

using wyr_tables::fieldText;

namespace {
// Works on the action table in place, as a run of records of varying size behind a fixed head. The
// name lookups and the menu fill share one visitor, forEachAction, and hold an attachment while it
// runs. An action names its module by AttachmentNo; the menu fill and CreateObject both resolve
// that number through m_lookAtt, the first to see whether the action can be shown, the second to
// build the driver object.
constexpr int kActionNotRegistered = 9422;
constexpr int kActionCannotStart = 9425;
constexpr int kIllegalParameter = 9406;

// Visits the action records that lie whole in the area, at most the table's count.
template <typename Visit>
void forEachAction(BYTE* data, size_t size, Visit visit) {
    if (data == nullptr || size < sizeof(CProgramACTImage)) return;
    CProgramACTImage head;
    std::memcpy(&head, data, sizeof(head));
    size_t offset = sizeof(CProgramACTImage);
    // Both limits are needed: Count may claim more records than the area holds, and the fixed part
    // must fit before Size can be read.
    for (DWORD i = 0; i < head.Count && offset + kActionFixedSize <= size; ++i) {
        auto* action = reinterpret_cast<CAction*>(data + offset);
        // A Size below the fixed part could stop the walk from advancing (0 would repeat the same
        // record forever), and one past the area would lead outside it. Either ends the visit.
        if (action->Size < kActionFixedSize || action->Size > size - offset) return;
        if (!visit(action)) return;
        offset += action->Size;
    }
}
}  // namespace

CAction* CWyrCtrl::FindActionOnline(const char* name) {
    if (name == nullptr || AttachAction() != 0) return nullptr;
    size_t size = 0;
    BYTE* data = area(m_lookAct.get(), size);
    CAction* found = nullptr;
    forEachAction(data, size, [&](CAction* action) {
        // In the visitor true means go on and false means stop, so the first record with the name
        // wins.
        if (!wyr_tables::sameName(action->Name, sizeof(action->Name), name)) return true;
        found = action;
        return false;
    });
    DetachAction();
    return found;
}

CAction* CWyrCtrl::FindActionOnline(const CName* name) {
    return name ? FindActionOnline(fieldText(name->text, sizeof(name->text)).c_str()) : nullptr;
}

CAction* CWyrCtrl::FindActionOnline(const CAction* action) {
    return action ? FindActionOnline(fieldText(action->Name, sizeof(action->Name)).c_str())
                  : nullptr;
}

// A null name is simply not found.
bool CWyrCtrl::FindAction(const CName* name) {
    if (AttachAction() != 0) return false;
    const bool found = FindActionOnline(name) != nullptr;
    DetachAction();
    return found;
}

int CWyrCtrl::ActionInsertMenu(std::vector<SActionMenuItem>& menu) {
    if (m_lookAtt == nullptr || AttachAction() != 0) return 0;
    size_t size = 0;
    BYTE* data = area(m_lookAct.get(), size);
    int inserted = 0;
    forEachAction(data, size, [&](CAction* action) {
        const CAttachment* module = m_lookAtt->GetAttachment(action->AttachmentNo);
        if (module == nullptr) return true;
        // The signed cast lets the stored value compare equal to -1 and -2, the two values that
        // keep an action out of the menu.
        const auto show = static_cast<int32_t>(module->DispIds[action_content::kShowAction]);
        if (show == -1 || show == -2) return true;
        // New items go ahead of those already in the menu but keep table order: A and B added to a
        // menu holding X give A, B, X. The item's id is the action number less 32768, so 32770
        // becomes 2.
        menu.insert(menu.begin() + inserted,
                    SActionMenuItem{static_cast<platform::UINT>(action->ActionNo - 32768),
                                    fieldText(action->Name, sizeof(action->Name))});
        ++inserted;
        return true;
    });
    DetachAction();
    return inserted;
}

int CWyrCtrl::CreateObject(const CAction* action, ITollanAttachment** out) {
    if (out == nullptr) return kIllegalParameter;
    *out = nullptr;
    if (action == nullptr) return kIllegalParameter;
    const CAttachment* module =
        m_lookAtt != nullptr ? m_lookAtt->GetAttachment(action->AttachmentNo) : nullptr;
    if (module == nullptr) return kActionNotRegistered;
    // The unique_ptr frees the driver if the object cannot be created; on success release passes
    // ownership to the caller.
    auto driver = std::make_unique<ITollanAttachment>();
    if (driver->CreateObjectInterface(module) == 0) return kActionCannotStart;
    *out = driver.release();
    return 0;
}

}  // namespace tolapi
