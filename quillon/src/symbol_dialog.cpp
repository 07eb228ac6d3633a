// The Symbol dialog's logic: initialisation for the kind of symbol, names made from the address,
// the OK chain into the server's symbol table and the list, the next default symbol, and stepping
// with Previous and Next.
#include "quillon/symbol_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/node_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/cmd_line.h"
#include "tolapi/device_access_record.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"
#include "tolapi/pitcher_requests.h"

#include "platform/message_box.h"

#include <cctype>
#include <cstring>

namespace quillon {

namespace {

// Edits one symbol at a time, or registers new ones in append mode, and keeps the server's table,
// the list and the default symbol in step. OnInitDialog loads either the default or the current
// item. OK and Next, and Previous outside append mode, all pass through runOkSteps, which
// validates, stores on the server, updates the list and only then prepares the next default.
// Stepping sets another item with moveTo and initialises again. RunSymbolDialog starts it all and
// needs a registered presenter to show anything.
SymbolDialogPresenter& presenter() {
    static SymbolDialogPresenter instance;
    return instance;
}

// These are slots of sizeOffered. Slot 1 has no name because it is never switched on its own here.
constexpr int kSizeBit = 0;
constexpr int kSize32 = 2;
constexpr int kSizeFloat = 3;

std::string upperAscii(std::string text) {
    // Bytes of multi-byte characters are never touched.
    for (size_t i = 0; i < text.size();) {
        const int length = tolapi::MbsCharLength(text.c_str() + i);
        // The cast is needed because toupper is undefined for a negative char.
        if (length <= 1) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        // Moves on by at least one byte even when the length comes back as 0, so the loop cannot
        // stall.
        i += length > 0 ? static_cast<size_t>(length) : 1;
    }
    return text;
}

// The device text normalised for the type and kind; as typed when either conversion fails.
std::string normalisedDevice(tolapi::CPitcCncSvr* pitcher, const std::string& device, platform::DWORD plcType,
                             platform::WORD kind) {
    // Without a connection there is nobody to parse the address, so the text is used as typed.
    if (pitcher == nullptr) return device;
    tolapi::DEVADRSTR address{};
    if (!pitcher->StrToDevAdr(device.c_str(), &address, plcType, kind)) return device;
    char text[64] = {};
    if (!pitcher->DevAdrToStr(text, sizeof(text), &address, plcType, kind)) return device;
    return text;
}

}  // namespace

// Joins a prefix, the normalised device and the kind's suffix without its leading blanks and dots.
// For device D100 and a suffix of ".K", a global symbol gives "G_D100_K" and a local one
// "_D100_K". The loop then turns characters that wd_GetChar rates 0 into underscores.
std::string MakeNameFromAddress(tolapi::CPitcCncSvr* pitcher, const std::string& device, bool global,
                                platform::DWORD plcType, platform::WORD kind) {
    const std::string devicePart = normalisedDevice(pitcher, device, plcType, kind);
    char suffix[tolapi::kAppKindStrSize] = {};
    tolapi::GetAppKindStr(kind, suffix, sizeof(suffix));
    const char* kindPart = suffix;
    while (*kindPart == ' ' || *kindPart == '.') ++kindPart;
    const std::string made = (global ? "G_" : "_") + devicePart + "_" + kindPart;
    std::string name;
    for (size_t i = 0; i < made.size();) {
        const int kindOfChar = tolapi::wd_GetChar(made.c_str() + i);
        // A multi-byte character is copied whole, since replacing or splitting its bytes would
        // corrupt it.
        if (kindOfChar == 2) {
            const auto length = static_cast<size_t>(tolapi::MbsCharLength(made.c_str() + i));
            name.append(made, i, length);
            i += length;
        } else {
            name += kindOfChar == 0 ? '_' : made[i];
            ++i;
        }
    }
    return name;
}

CSymbolDlg::CSymbolDlg(CServerControl& server, CNodeItem& node, CSymbolFolderItem& folder, CSymbolItem* item)
    : tolapi::CDevIWithKind(IDD_SYMBOL), m_server(server), m_node(node), m_folder(folder), m_pItem(item) {}

tolapi::CPitcCncSvr* CSymbolDlg::pitcher() const {
    return m_server.GetPitcher();
}

platform::DWORD CSymbolDlg::nodeAddress() const {
    return static_cast<platform::DWORD>(m_node.row.IPAdr);
}

bool CSymbolDlg::OnInitDialog() {
    if (AppendMode()) {
        // The default may carry the address of another node or of a global symbol from the last
        // registration, so it is set to this node before being copied.
        DefaultSymbol().IPAdr = nodeAddress();
        m_symbol = DefaultSymbol();
        m_bEditing = false;
        caption = quillonStrings().text(kStringRegisterSymbol);
    } else {
        m_symbol = m_pItem->symbol;
        m_bEditing = true;
        caption = quillonStrings().text(kStringEditSymbol);
    }
    m_kind = SymbolKindOf(m_symbol.Device);
    name = SymbolName(m_symbol);
    global = m_symbol.IPAdr == tolapi::kGlobalSymbolIPAdr;
    // Without a PLC table an address cannot be entered for this node. The false result makes
    // RunSymbolDialog return IDCANCEL without showing anything.
    if (m_node.plcTable == nullptr) {
        ErrorBox(kStringNoControllerType);
        return false;
    }
    // The base class receives the device, type, kind and polling time before its own OnInitDialog
    // runs, so that it starts from this symbol's values.
    InitDevInputDlg(pitcher(), SymbolDevice(m_symbol).c_str(), global, static_cast<platform::DWORD>(m_node.row.PLCType),
                    SymbolDataKind(m_symbol), m_symbol.SamplingTime);
    CDevIWithKind::OnInitDialog();
    previousEnabled = previousOf(m_pItem) != nullptr;
    modeText = quillonStrings().text(AppendMode() ? kStringModeAppend : kStringModeUpdate);
    // An automatic name is remembered only while it still matches what the current address would
    // produce. Otherwise the name counts as the user's own.
    if (!m_strAutoName.empty() &&
        m_strAutoName != MakeNameFromAddress(pitcher(), GetDevice(), global, GetPLCType(), GetDataKind()))
        m_strAutoName.clear();
    editableAddress = m_kind == kSymbolOrdinary;
    sizeOffered.fill(true);
    // Ordinary symbols offer every size. The QMR kind is limited to 32 bit and float. A screen
    // definition symbol either stays a bit, when its data kind is 1, or may take any size except
    // bit.
    if (m_kind == kSymbolQmrDevice) {
        sizeOffered.fill(false);
        sizeOffered[kSize32] = sizeOffered[kSizeFloat] = true;
    } else if (m_kind == kSymbolScreenDefinition) {
        if (SymbolDataKind(m_symbol) == 1) {
            sizeOffered.fill(false);
            sizeOffered[kSizeBit] = true;
        } else {
            sizeOffered[kSizeBit] = false;
        }
    }
    return true;
}

void CSymbolDlg::OnGlobalClicked() {
    // Brings the controls' state into the members first, so global holds the new check mark when
    // the device type is set.
    UpdateData(true);
    SetDevType(global, GetPLCType(), GetDataKind());
}

void CSymbolDlg::OnCreateFromAddress() {
    UpdateData(true);
    // Both strings get the same value. A later difference between them shows that the user has
    // changed the name by hand.
    name = m_strAutoName = MakeNameFromAddress(pitcher(), GetDevice(), global, GetPLCType(), GetDataKind());
}

// The steps run from checks without side effects to the server and then to local state, so a false
// result leaves the list, the default symbol and the document's modified flag untouched. Where a
// field is at fault, focusControl names it.
bool CSymbolDlg::runOkSteps() {
    if (m_server.CheckAccessRight(tolapi::kRightAdministrator) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    if (!UpdateData(true)) return false;
    // Work is done on a copy, because m_symbol has to keep the stored version: it tells whether
    // anything changed and is the entry to be replaced on the server.
    tolapi::CSymbol copy = m_symbol;
    // For the other kinds the name, device and address are not editable here, so only the polling
    // time and data kind below are taken over.
    if (m_kind == kSymbolOrdinary) {
        if (!CheckDialogData()) {
            ErrorBox(kStringEntryIncorrect, quillonStrings().text(kStringAddressField));
            focusControl = tolapi::IDC_DEVINPUT_ADDRESS;
            return false;
        }
        // Upper case comes before the name check and the duplicate search, so both see the name as
        // it will be stored.
        name = upperAscii(name);
        if (const auto code = tolapi::wd_NameCheck(name.c_str()); code != 0) {
            ErrorBox(static_cast<platform::UINT>(code), quillonStrings().text(kStringSymbolNameField));
            focusControl = IDC_SYMBOL_NAME;
            return false;
        }
        if (GetDevice().empty()) {
            ErrorBox(kStringNotEntered, quillonStrings().text(kStringAddressField));
            focusControl = tolapi::IDC_DEVINPUT_ADDRESS;
            return false;
        }
        const platform::DWORD address = global ? tolapi::kGlobalSymbolIPAdr : nodeAddress();
        // An edit that keeps name and address would find its own entry in the search below and be
        // refused as a duplicate. Moving a symbol between local and global changes the address, so
        // that is searched again.
        const bool unchanged = m_bEditing && address == m_symbol.IPAdr && name == SymbolName(m_symbol);
        if (!unchanged) {
            tolapi::CName wanted{};
            // Copies at most one byte less than the field holds. The zeroed structure then
            // supplies the terminator.
            tolapi::MbsCopyN(wanted.text, name.c_str(), static_cast<int>(sizeof(wanted.text)) - 1);
            tolapi::CSymbol found{};
            if (m_server.FindSymbol(found, address, &wanted, false, 0)) {
                ErrorBox(kStringAlreadyRegistered, name);
                focusControl = IDC_SYMBOL_NAME;
                return false;
            }
        }
        SetSymbolName(copy, name);
        SetSymbolDevice(copy, normalisedDevice(pitcher(), GetDevice(), GetPLCType(), GetDataKind()));
        copy.IPAdr = address;
    }
    copy.SamplingTime = GetPollingTime();
    copy.Property = GetDataKind();
    // The server's table is the only store: a refused change adds no row and moves nothing on.
    const int result = m_server.AdjustmentSymbol(&copy, AppendMode() ? nullptr : &m_symbol);
    if (result != 0) {
        m_folder.App().ReportServerError(static_cast<uint32_t>(result));
        return false;
    }
    if (AppendMode()) {
        CSymbolItem* item = m_folder.Append(copy);
        m_folder.ListRow(*item, true);
    } else {
        m_pItem->symbol = copy;
        m_folder.ListRow(*m_pItem, false);
    }
    // Now the stored version, so a second OK on the same symbol compares against it and replaces
    // the right entry.
    m_symbol = copy;
    advanceDefault(copy, !m_strAutoName.empty() && m_strAutoName == name);
    if (CQuillonDoc* doc = m_folder.Document()) doc->SetModifiedFlag(true);
    m_bModified = true;
    return true;
}

// Starts from a copy of the registered symbol and tries to move its device on by one. If that
// fails, the device stays the same and only the name advances. If it works and the name was
// automatic, a new name is made from the new device; a name typed by hand is advanced as text
// instead.
void CSymbolDlg::advanceDefault(const tolapi::CSymbol& registered, bool automaticName) {
    tolapi::CSymbol& next = DefaultSymbol();
    next = registered;
    tolapi::CCmdLine line(pitcher());
    std::string nextDevice;
    // The symbol is looked up by node and symbol name, which is why this runs after the server has
    // accepted it. The next device is asked for only if the split succeeded.
    bool advanced = line.SplitCmdLine(m_node.row.My.c_str(), SymbolName(registered).c_str(), SymbolDataKind(registered),
                                      registered.SamplingTime) == 0 &&
                    line.MakeNextDeviceName(nextDevice, 1, 1) == 0 && !nextDevice.empty();
    if (advanced) SetSymbolDevice(next, nextDevice);
    if (advanced && automaticName) {
        m_strAutoName = MakeNameFromAddress(pitcher(), nextDevice, registered.IPAdr == tolapi::kGlobalSymbolIPAdr,
                                            GetPLCType(), SymbolDataKind(registered));
        SetSymbolName(next, m_strAutoName);
    } else {
        AdvanceSymbolName(next);
        // The next name no longer comes from the address, so it must not pass as automatic at the
        // next registration.
        m_strAutoName.clear();
    }
}

bool CSymbolDlg::OnOK() {
    return runOkSteps();
}

// QMR device symbols are stepped over. Null means that no other symbol lies before the item.
CSymbolItem* CSymbolDlg::previousOf(CSymbolItem* item) const {
    CSymbolItem* before = m_folder.PreviousItem(item);
    while (before != nullptr && before->Kind() == kSymbolQmrDevice) before = m_folder.PreviousItem(before);
    return before;
}

CSymbolItem* CSymbolDlg::nextOf(CSymbolItem* item) const {
    CSymbolItem* after = m_folder.NextItem(item);
    while (after != nullptr && after->Kind() == kSymbolQmrDevice) after = m_folder.NextItem(after);
    return after;
}

// Passing null puts the dialog into append mode with the default symbol; an item puts it into edit
// mode.
void CSymbolDlg::moveTo(CSymbolItem* item) {
    m_pItem = item;
    OnInitDialog();
}

void CSymbolDlg::OnPrevious() {
    // Nothing is stored when leaving append mode this way, so the user is asked before the entry
    // is lost.
    if (AppendMode()) {
        CSymbolItem* last = previousOf(nullptr);
        if (last == nullptr || !YesNoBox(kStringToAppendMode)) return;
        moveTo(last);
        return;
    }
    // In edit mode the changes are stored first, and a failed check keeps the dialog on the
    // current symbol.
    if (!runOkSteps()) return;
    moveTo(previousOf(m_pItem));
}

void CSymbolDlg::OnNext() {
    const bool wasAppend = AppendMode();
    if (!runOkSteps()) return;
    if (wasAppend) {
        // The item stays null, but initialising again loads the default that runOkSteps has just
        // advanced.
        moveTo(nullptr);
        return;
    }
    CSymbolItem* after = nextOf(m_pItem);
    // Past the last symbol Next turns into append mode. The user is told after the changes are
    // stored and before the fields switch to the default symbol.
    if (after == nullptr) ResInfoBox(kStringUpdateThenAppend);
    moveTo(after);
}

void SetSymbolDialogPresenter(SymbolDialogPresenter value) {
    presenter() = std::move(value);
}

// The presenter receives a dialog that is already initialised. Without a presenter the call counts
// as cancelled.
int RunSymbolDialog(CSymbolDlg& dialog) {
    if (!dialog.OnInitDialog()) return platform::IDCANCEL;
    return presenter() ? presenter()(dialog) : platform::IDCANCEL;
}

}  // namespace quillon
