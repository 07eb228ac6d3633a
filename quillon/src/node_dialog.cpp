// The Node dialog's model: the OK chain, Previous and Next across update and append mode, Browse
// and the type change.
#include "quillon/node_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/controller_types.h"
#include "tolapi/environment.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"
#include "tolapi/node_address.h"
#include "tolapi/pitcher_requests.h"

#include "platform/message_box.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace quillon {

namespace {

// Runs the Node dialog without any window code: the fields are texts, and a presenter set from
// outside shows them and calls the On methods. OnInitDialog loads a node, or the list's default
// node when m_pNode is null, into a working item and the texts. OK, Next, and Previous in update
// mode pass through runOkSteps, which has CheckNodeFields turn the texts into an edited copy
// before the node is updated or added. Browse and the type change run only the first part of the
// checks, because the other fields may still be incomplete. The first failed check ends the chain
// and names the control to focus.
NodeDialogPresenter& presenter() {
    // Built on first use, so a presenter can be set even during static initialisation.
    static NodeDialogPresenter instance;
    return instance;
}

std::string fieldName(uint32_t id) {
    return quillonStrings().text(id);
}

DialogFailure failure(platform::UINT id, std::vector<std::string> args, int control) {
    return DialogFailure{id, std::move(args), control};
}

// Steps by whole multibyte characters, so a two-byte character counts once against a limit.
int characterCount(const std::string& text) {
    int count = 0;
    for (const char* at = text.c_str(); *at != '\0'; at += tolapi::MbsCharLength(at)) ++count;
    return count;
}

// Both bounds are allowed values. Text that is no integer gets a different message from a number
// outside the range.
std::optional<DialogFailure> checkRange(const std::string& text, long lowest, long highest, int control) {
    const std::optional<long> value = readInteger(text);
    if (!value) return failure(kStringEnterInteger, {}, control);
    if (*value < lowest || *value > highest)
        return failure(kStringIntegerRange, {std::to_string(lowest), std::to_string(highest)}, control);
    return std::nullopt;
}

std::optional<DialogFailure> checkLength(const std::string& text, int most, int control) {
    if (characterCount(text) > most) return failure(kStringTooManyCharacters, {std::to_string(most)}, control);
    return std::nullopt;
}

// A nonzero code from wd_ToIPAdr serves directly as the message id. The address is written only on
// success, and callers that only want the check pass nullptr.
std::optional<DialogFailure> checkAddress(const std::string& text, platform::DWORD flags, uint32_t nameId,
                                          int control, platform::DWORD* address) {
    platform::DWORD value = 0;
    if (const tolapi::SystemErrorCode code = tolapi::wd_ToIPAdr(text.c_str(), &value, flags))
        return failure(code, {fieldName(nameId)}, control);
    if (address != nullptr) *address = value;
    return std::nullopt;
}

constexpr platform::DWORD kGatewayFlags = tolapi::kIpAllowEmpty;
constexpr platform::DWORD kMaskFlags = tolapi::kIpAllowEmpty | tolapi::kIpAnyAddress;

std::string dotted(platform::DWORD address) {
    char text[tolapi::kIpTextSize];
    tolapi::wd_ToIPStr(address, text, sizeof(text));
    return text;
}

}  // namespace

// Accepts one decimal integer with blanks or tabs around it and nothing else: " 12 " gives 12,
// while "12a", "-" and an empty text give no value.
std::optional<long> readInteger(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

void ShowDialogFailure(const DialogFailure& failure) {
    std::vector<platform::TextArg> args;
    // The message id is tested as well as the text, so a node named "123" still goes into the
    // already-registered message as text.
    for (const std::string& arg : failure.args) {
        // Numbers of the range messages go in as numbers.
        if (const std::optional<long> number = readInteger(arg);
            number && (failure.messageId == kStringIntegerRange || failure.messageId == kStringTooManyCharacters))
            args.emplace_back(static_cast<int>(*number));
        else
            args.emplace_back(arg);
    }
    showErrorBox(failure.messageId, args);
}

platform::DWORD WidenMaskToClass(platform::DWORD address, platform::DWORD mask) {
    if ((address & 0x80000000u) == 0) return mask | 0xFF000000u;            // class A
    if ((address & 0xC0000000u) == 0x80000000u) return mask | 0xFFFF0000u;  // class B
    if ((address & 0xE0000000u) == 0xC0000000u) return mask | 0xFFFFFF00u;  // class C
    return mask;
}

// Checks that each text can be read, without comparing it with other nodes, and returns the first
// refusal. CheckNodeFields relies on this pass when it later dereferences readInteger without
// testing the result.
std::optional<DialogFailure> ExchangeNodeFields(const NodeDlgFields& fields, bool browsing) {
    if (auto refused = checkLength(fields.projectFile, kProjectFileMaxCharacters, kIdcProjectFile)) return refused;
    if (auto refused = checkRange(fields.separateLimit, kSeparateLimitLowest, kSeparateLimitHighest, kIdcSeparateLimit))
        return refused;
    if (auto refused = checkRange(fields.stringMode, kStringModeLowest, kStringModeHighest, kIdcStringMode))
        return refused;
    // A long may be wider than 32 bits, while the value ends up in a 32-bit date column.
    if (!readInteger(fields.s100Date) || *readInteger(fields.s100Date) < INT32_MIN ||
        *readInteger(fields.s100Date) > INT32_MAX)
        return failure(kStringEnterInteger, {}, kIdcS100Date);
    // Browse and the type change stop here, so they work while the address and name are still
    // empty or half typed.
    if (browsing) return std::nullopt;
    if (auto refused = checkAddress(fields.ip, 0, kStringFieldIpAddress, kIdcIpAddress, nullptr)) return refused;
    if (auto refused = checkLength(fields.name, kNodeNameMaxCharacters, kIdcNodeName)) return refused;
    if (auto refused = checkAddress(fields.mask, kMaskFlags, kStringFieldSubnetMask, kIdcSubnetMask, nullptr))
        return refused;
    if (auto refused = checkAddress(fields.gateway, kMaskFlags, kStringFieldGateway, kIdcGateway, nullptr))
        return refused;
    return std::nullopt;
}

// Changes nothing in the dialog or the list: everything goes into the result, whose copy is filled
// only when no check has failed. The order of the checks decides which message the user sees
// first.
NodeCheckResult CheckNodeFields(const NodeDlgFields& fields, const NodeCheckContext& context) {
    NodeCheckResult result;
    // Returns the result as filled so far, so a mask text set before a later refusal still reaches
    // the dialog.
    auto refuse = [&](DialogFailure refused) {
        result.failure = std::move(refused);
        return result;
    };
    if (!context.administrator) return refuse(failure(kStringNotAdministrator, {}, 0));
    if (auto refused = ExchangeNodeFields(fields, false)) return refuse(*refused);
    // The index is -1 when the node's type matched no entry, which is refused here before it can
    // be used as a subscript.
    if (fields.typeIndex < 0 || static_cast<size_t>(fields.typeIndex) >= context.types.size())
        return refuse(failure(tolapi::kErrNoData, {fieldName(kStringFieldPlcType)}, kIdcPlcType));
    if (const tolapi::SystemErrorCode code = tolapi::wd_NameCheck(fields.name.c_str()))
        return refuse(failure(code, {fieldName(kStringFieldNodeName)}, kIdcNodeName));
    // Case is ignored because names are stored in upper case: "kx1" would collide with "KX1". The
    // edited node is not among the others, so it may keep its own name.
    for (const CNodeItem* other : context.others)
        if (tolapi::MbsICmp(other->row.My.c_str(), fields.name.c_str()) == 0)
            return refuse(failure(kStringAlreadyRegistered, {fields.name}, kIdcNodeName));
    platform::DWORD ip = 0;
    platform::DWORD mask = 0;
    platform::DWORD gateway = 0;
    if (auto refused = checkAddress(fields.ip, 0, kStringFieldIpAddress, kIdcIpAddress, &ip)) return refuse(*refused);
    if (auto refused = checkAddress(fields.mask, kMaskFlags, kStringFieldSubnetMask, kIdcSubnetMask, &mask))
        return refuse(*refused);
    // Must come before the host test, which needs the final mask.
    mask = WidenMaskToClass(ip, mask);
    const platform::DWORD host = ip & ~mask;
    if (host == 0 || host == ~mask) return refuse(failure(kStringMaskMismatch, {}, kIdcIpAddress));
    result.maskText = dotted(mask);
    // Parsed again because ExchangeNodeFields kept no value, and this time without kIpAnyAddress.
    if (auto refused = checkAddress(fields.gateway, kGatewayFlags, kStringFieldGateway, kIdcGateway, &gateway))
        return refuse(*refused);
    for (const CNodeItem* other : context.others)
        if (static_cast<platform::DWORD>(other->row.IPAdr) == ip)
            return refuse(failure(kStringAlreadyRegistered, {fieldName(kStringFieldIpAddress)}, kIdcIpAddress));

    CNodeItem& copy = result.copy;
    // Starting from the working item keeps the columns that have no field in the dialog. The
    // assignment leaves out DownLoadFlag, as CNodeItem's operator= does not carry it over.
    copy = context.working;
    copy.row.IPAdr = static_cast<planbase::LONG>(ip);
    copy.row.SubnetMask = static_cast<planbase::LONG>(mask);
    copy.row.DefaultRoute = static_cast<planbase::LONG>(gateway);
    tolapi::CLadderTab* type = context.types[static_cast<size_t>(fields.typeIndex)];
    copy.plcTable = type;
    // A null entry leaves the type number of the working item in place.
    if (type != nullptr) copy.row.PLCType = type->GetPLCType();
    copy.row.ScreenData = fields.projectFile;
    copy.row.SeparateLimit = static_cast<planbase::LONG>(*readInteger(fields.separateLimit));
    std::string name = fields.name;
    tolapi::MbsUpper(name.data());
    copy.row.My = name;
    copy.row.EXTENDED_CHG_ASCI = static_cast<platform::BYTE>(*readInteger(fields.stringMode));
    // Dates describe a project file, so without one all three become 0, whatever the date field
    // says. With one, only S100Date comes from the dialog and the other two stay as in the working
    // item.
    if (copy.row.ScreenData.empty()) {
        copy.row.S100Date = 0;
        copy.row.S1Date = 0;
        copy.row.S10002Date = 0;
    } else {
        copy.row.S100Date = static_cast<planbase::LONG>(*readInteger(fields.s100Date));
    }
    // True when the node had a date on opening and has none now. Opening with 5 and emptying the
    // project file gives 0 and clears; a node that opened with 0 never does.
    result.clearSymbols = context.initialS100Date >= 1 && copy.row.S100Date == 0;
    return result;
}

// Fills typeComments and m_types in step, so one typeIndex fits both.
CNodeDlg::CNodeDlg(CNodeListItem& list, CNodeItem* node) : m_list(list), m_pNode(node) {
    if (tolapi::CLookCncPlc* types = list.ControllerTypes()) {
        tolapi::CComboBox box;
        types->InitComboBox(box);
        for (int i = 0; i < box.GetCount(); ++i) {
            // GetCurrentLadderTab is handed the box and no index, so entry i has to be selected
            // first.
            box.SetCurSel(i);
            typeComments.push_back(box.GetLBText(i));
            m_types.push_back(types->GetCurrentLadderTab(&box));
        }
    }
}

// Runs for every node shown, not just once: moveTo calls it again, and whatever was typed but not
// saved is replaced.
void CNodeDlg::OnInitDialog() {
    fields = NodeDlgFields{};
    fields.separateLimit = "-1";
    fields.stringMode = "0";
    fields.s100Date = "0";
    m_working = m_pNode != nullptr ? *m_pNode : m_list.DefaultNode();
    showSeparateLimit = m_list.ExtendedColumns();
    caption = quillonStrings().text(AppendMode() ? kStringRegisterNode : kStringEditNode);
    valuesToTexts();
    // Kept from loading time so that the OK check can tell whether the date was dropped during
    // this edit.
    m_initialS100Date = m_working.row.S100Date;
    // Previous in append mode leads to the last node, so one has to exist.
    if (AppendMode())
        previousEnabled = !m_list.Nodes().empty();
    else
        previousEnabled = m_list.PositionOf(m_pNode) > 1;
    modeText = quillonStrings().text(AppendMode() ? kStringModeAppend : kStringModeUpdate);
    focusControl = kIdcNodeName;
}

void CNodeDlg::valuesToTexts() {
    const auto& row = m_working.row;
    fields.name = row.My;
    fields.projectFile = row.ScreenData;
    fields.ip = dotted(static_cast<platform::DWORD>(row.IPAdr));
    fields.mask = dotted(static_cast<platform::DWORD>(row.SubnetMask));
    fields.gateway = dotted(static_cast<platform::DWORD>(row.DefaultRoute));
    fields.separateLimit = std::to_string(row.SeparateLimit);
    // Shows the mode in effect, not the stored one. A stored 0 appears as the type's default, and
    // OK then stores that number.
    fields.stringMode = std::to_string(m_working.EffectiveStringMode());
    fields.s100Date = std::to_string(row.S100Date);
    // Stays -1 when the node has no type or its type is not in the list; OK is refused until one
    // is chosen.
    fields.typeIndex = -1;
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_working.plcTable != nullptr && m_types[i] == m_working.plcTable) fields.typeIndex = static_cast<int>(i);
    maskEnabled = !tolapi::IsWindowsPC(static_cast<platform::WORD>(row.PLCType));
}

NodeCheckContext CNodeDlg::context(bool browsing) const {
    NodeCheckContext context;
    CServerControl* server = m_list.Server();
    // Without a server there is no administrator right, so OK is refused.
    context.administrator = server != nullptr && server->CheckAccessRight(tolapi::kRightAdministrator) != 0;
    context.types = m_types;
    // The node being edited is left out by address, not by name. In append mode m_pNode is null
    // and every node counts as another.
    for (const CNodeItem& node : m_list.Nodes())
        if (&node != m_pNode) context.others.push_back(&node);
    context.working = m_working;
    context.initialS100Date = m_initialS100Date;
    context.browsing = browsing;
    return context;
}

// The shared save step of OK, Next and Previous. It returns false after showing a refusal, and the
// callers then stay on the same node with the typed texts intact.
bool CNodeDlg::runOkSteps() {
    NodeCheckResult result = CheckNodeFields(fields, context(false));
    // Done before the failure test, so the user sees the widened mask even when a later check
    // refuses.
    if (!result.maskText.empty()) fields.mask = result.maskText;
    if (result.failure) {
        focusControl = result.failure->control;
        ShowDialogFailure(*result.failure);
        return false;
    }
    m_working = result.copy;
    m_bClearSymbols = result.clearSymbols;
    if (m_pNode != nullptr) {
        if (m_pNode->Update(m_working) == 0) {
            // The symbols of exactly this node go, whichever node the dialog shows next.
            if (result.clearSymbols)
                if (CServerControl* server = m_list.Server())
                    server->AdjustmentSymbolIPAdr(static_cast<platform::DWORD>(m_pNode->row.IPAdr), 0);
            // The node may have no row in the list, in which case there is nothing to redraw.
            if (const int row = m_list.ListRowOf(m_pNode); row >= 0) m_list.ListRow(row, *m_pNode, false);
        }
    } else {
        m_list.AddNode(m_working);
    }
    if (CQuillonDoc* doc = m_list.Document()) doc->SetModifiedFlag(true);
    m_bModified = true;
    return true;
}

bool CNodeDlg::OnOK() {
    return runOkSteps();
}

// A null node puts the dialog into append mode.
void CNodeDlg::moveTo(CNodeItem* node) {
    m_pNode = node;
    OnInitDialog();
}

// Append mode asks first and then drops the typed values without saving them. Update mode saves
// the current node and stays put if that is refused.
void CNodeDlg::OnPrevious() {
    auto& nodes = m_list.Nodes();
    if (AppendMode()) {
        if (nodes.empty() || !YesNoBox(kStringToAppendMode)) return;
        moveTo(&nodes.back());
        return;
    }
    if (!runOkSteps()) return;
    // Ends up as the node just before m_pNode, or null when m_pNode is the first.
    CNodeItem* before = nullptr;
    for (CNodeItem& node : nodes) {
        if (&node == m_pNode) break;
        before = &node;
    }
    moveTo(before);
}

void CNodeDlg::OnNext() {
    const bool wasAppend = AppendMode();
    if (!runOkSteps()) return;
    if (wasAppend) {
        // Stays in append mode, reloaded from the list's default node, so several nodes can be
        // added in a row.
        moveTo(nullptr);
        return;
    }
    auto& nodes = m_list.Nodes();
    CNodeItem* after = nullptr;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (&*it == m_pNode) {
            if (std::next(it) != nodes.end()) after = &*std::next(it);
            break;
        }
    }
    // The last node has no successor, so the user is told that the update is done and append mode
    // follows.
    if (after == nullptr) ResInfoBox(kStringUpdateThenAppend);
    moveTo(after);
}

bool CNodeDlg::readBrowsing() {
    if (auto refused = ExchangeNodeFields(fields, true)) {
        focusControl = refused->control;
        ShowDialogFailure(*refused);
        return false;
    }
    return true;
}

void CNodeDlg::OnBrowse() {
    if (!readBrowsing() || !chooseFile) return;
    FileOpenRequest request;
    request.filter = quillonStrings().text(kStringDfwFilter);
    request.defaultExtension = "DFW";
    request.initialName = fields.projectFile;
    request.initialFolder = tolapi::CEnvironment().GetDraftwellDatabaseDir();
    std::string path;
    // Cancelling the file choice leaves the fields and the working item untouched.
    if (!chooseFile(request, path)) return;
    fields.projectFile = path;
    // Changes only the working item; the node in the list keeps its values until the OK steps run.
    // The name, file and type fields are then refreshed from what the item took from the file.
    m_working.SetFromProjectFile(path, m_list.Server());
    fields.name = m_working.row.My;
    fields.projectFile = m_working.row.ScreenData;
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_working.plcTable != nullptr && m_types[i] == m_working.plcTable) fields.typeIndex = static_cast<int>(i);
    maskEnabled = fields.typeIndex < 0 || !tolapi::IsWindowsPC(m_types[static_cast<size_t>(fields.typeIndex)]->GetPLCType());
}

void CNodeDlg::OnTypeChange() {
    if (!readBrowsing()) return;
    tolapi::CLadderTab* type = fields.typeIndex >= 0 && static_cast<size_t>(fields.typeIndex) < m_types.size()
                                   ? m_types[static_cast<size_t>(fields.typeIndex)]
                                   : nullptr;
    if (type == nullptr) return;
    // Replaces any typed mode with the default of the new type. The type itself reaches the
    // working item only through the OK steps.
    fields.stringMode = std::to_string(type->GetDefaultExtendedChgAscii());
    maskEnabled = !tolapi::IsWindowsPC(type->GetPLCType());
}

void SetNodeDialogPresenter(NodeDialogPresenter presenter) {
    // The parameter hides the function of the same name, hence the qualified call.
    quillon::presenter() = std::move(presenter);
}

int RunNodeDialog(CNodeDlg& dialog) {
    // The fields are filled before the presenter sees the dialog. With no presenter set, the run
    // counts as cancelled.
    dialog.OnInitDialog();
    if (!presenter()) return platform::IDCANCEL;
    return presenter()(dialog);
}

}  // namespace quillon
