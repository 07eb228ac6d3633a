// Dialog 2086's model.
#include "quillon/action_dialog.h"

#include "quillon/action_items.h"
#include "quillon/message_boxes.h"
#include "quillon/module_registration.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/look_tables.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"

#include "platform/text_format.h"
#include "platform/utf8.h"

namespace quillon {

namespace {
// "The %s is already registered." (the editor's table holds it with the node dialog's texts).
constexpr uint32_t kStringNameTaken = 11809;
}  // namespace

// Formats the title with the text for its access. The same string is both shown for choice and
// compared in OnOK, so a change of format here changes both sides together. An access value
// outside the three cases gives the bare title.
std::string moduleDisplayText(const tolapi::CAttachment& record) {
    const std::string title = attachmentTitle(record);
    switch (record.Access) {
        case kAccessRead: return platform::formatText(quillonStrings().text(kStringModuleTextRead), {title});
        case kAccessWrite: return platform::formatText(quillonStrings().text(kStringModuleTextWrite), {title});
        case kAccessReadWrite:
            return platform::formatText(quillonStrings().text(kStringModuleTextReadWrite), {title});
        default: return title;
    }
}

// With a working copy the dialog starts from its name and module number; without one both members
// keep their defaults. The item in m_pExisting is only compared by address and never changed here.
CActionDialog::CActionDialog(CActionListItem& list, CActionItem* work, CActionItem* existing)
    : m_pWork(work), m_pExisting(existing), m_list(list) {
    if (work != nullptr) {
        m_strName = work->m_record.ActionName;
        m_nModuleNo = work->m_record.AttachmentNo;
    }
}

std::string CActionDialog::Caption() const {
    return quillonStrings().text(m_pExisting != nullptr ? kStringEditActionCaption : kStringRegisterActionCaption);
}

// One text per module record in number order, without entries for numbers that yield no record.
// Without a module table the result is empty.
std::vector<std::string> CActionDialog::ModuleTexts() const {
    std::vector<std::string> texts;
    tolapi::CLookCncAtt* modules = m_list.Modules();
    if (modules == nullptr) return texts;
    const platform::DWORD count = modules->GetAttachmentCount();
    // Module numbers start at 1 and run up to and including the count.
    for (platform::DWORD n = 1; n <= count; ++n) {
        if (const tolapi::CAttachment* record = modules->GetAttachment(n)) texts.push_back(moduleDisplayText(*record));
    }
    return texts;
}

// Turns the 1-based module number into a 0-based list position: module 3 gives 2. No working copy,
// number 0 or a number without a record gives -1.
int CActionDialog::InitialSelection() const {
    if (m_pWork == nullptr || m_pWork->m_record.AttachmentNo == 0) return -1;
    const tolapi::CAttachment* record = m_list.ModuleRecord(m_pWork->m_record.AttachmentNo);
    return record != nullptr ? static_cast<int>(m_pWork->m_record.AttachmentNo) - 1 : -1;
}

// Checks run in order: right, name, uniqueness, module. The first failure shows its message and
// returns false; true means m_strName and m_nModuleNo are both ready for RegisterOrEdit.
bool CActionDialog::OnOK() {
    CServerControl* control = m_list.App().m_pServerControl;
    if (control == nullptr || control->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    // The control takes 31 bytes at most, never half a character.
    std::string name = m_strName.substr(0, platform::utf8CutLength(m_strName, kMaxActionNameBytes));
    tolapi::MbsUpper(name.data());
    // The shortened, converted name goes back before the checks, so the member holds it even when
    // a later check refuses the input.
    m_strName = name;
    // The check's non-zero result doubles as the number of the message to show.
    if (const int code = tolapi::wd_NameCheck(name.c_str()); code != 0) {
        ErrorBox(static_cast<platform::UINT>(code), quillonStrings().text(kStringActionNameField));
        return false;
    }
    // An edited action may keep its own name, since finding m_pExisting itself is no clash. For a
    // new action m_pExisting is null, so a hit on any item refuses the name.
    const CActionItem* other = m_list.FindByName(name);
    if (other != nullptr && other != m_pExisting) {
        ErrorBox(kStringNameTaken, name);
        return false;
    }
    tolapi::CLookCncAtt* modules = m_list.Modules();
    const platform::DWORD count = modules != nullptr ? modules->GetAttachmentCount() : 0;
    for (platform::DWORD n = 1; n <= count; ++n) {
        const tolapi::CAttachment* record = modules->GetAttachment(n);
        // The chosen text is turned back into a module number by building each record's text
        // again. No match, as with an empty table, ends in the message below.
        if (record != nullptr && moduleDisplayText(*record) == m_strModuleText) {
            m_nModuleNo = n;
            return true;
        }
    }
    ErrorBox(kStringChooseActionContents);
    return false;
}

void CActionDialog::OnActionRegistration() {
    RegisterModuleFile(m_list.App().m_pServerControl, m_list.Ui());
}

}  // namespace quillon
