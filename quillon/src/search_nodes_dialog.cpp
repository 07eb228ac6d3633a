// The Search Active Node dialog's model.
#include "quillon/search_nodes_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_dialog.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/controller_types.h"
#include "tolapi/error_texts.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"
#include "tolapi/node_address.h"
#include "tolapi/published_tables.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <cstring>
#include <mutex>

namespace quillon {
namespace {

// Block layout as read below: a head of 8 bytes with the count at byte 4, then entries of 12 bytes
// with the state at byte 0 and the address at byte 8.
constexpr size_t kFoundHeadSize = 8;
constexpr size_t kFoundEntrySize = 12;
constexpr platform::DWORD kFoundStateAnswered = 1;
// An answer that does not fit the request, or a search without its pitcher.
constexpr platform::DWORD kSearchServerError = 9332;

std::string dotted(platform::DWORD ip) {
    char text[32] = {};
    tolapi::wd_ToIPStr(ip, text, sizeof text);
    return text;
}

// Copies the bytes because a position inside the block need not be aligned for a DWORD. The value
// is taken in the machine's own byte order.
platform::DWORD readDword(const platform::BYTE* at) {
    platform::DWORD value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// ---- the pitcher ----

CSearchPitcher::CSearchPitcher(tolapi::WyrCtrlLink* owner, CSearchNodesDlg& dialog)
    : CPitcCncSvr(owner), m_dialog(dialog) {}

// The pitcher only passes its answers on to the dialog. It keeps a reference to the dialog, which
// owns it through m_requests.
void CSearchPitcher::OnClosedConnector() {
    m_dialog.OnClosedConnector();
}

void CSearchPitcher::OnGetNodePropertyFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                             tolapi::CGetNodePropertyResponse* block) {
    m_dialog.OnNodeProperty(ballResult, answerCode, block);
}

void CSearchPitcher::OnFindNodeFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                      platform::DWORD value, platform::BYTE* block) {
    // The answer starts at byte 36 of the ball; what lies between there and its end is valid.
    const size_t size = GetBallSize() > 36 ? GetBallSize() - 36 : 0;
    m_dialog.OnFoundNodes(ballResult, answerCode, value, block, block != nullptr ? size : 0);
}

// ---- the dialog ----

CSearchNodesDlg::CSearchNodesDlg(CNodeListItem& nodes, std::unique_ptr<SearchRequests> requests)
    : m_nodes(nodes), m_requests(std::move(requests)) {
    CServerControl* server = m_nodes.Server();
    // Requests handed in by the caller take precedence. With neither those nor a server,
    // m_requests stays null, and PrepareSearch reports that.
    if (!m_requests && server != nullptr) m_requests = std::make_unique<CSearchPitcher>(server, *this);
    // A reload caused by another client waits until the search has ended.
    m_pBracket = server;
    // Paired with the EndCommand in freeSearch, which runs at the end of the search or, at the
    // latest, in the destructor.
    if (m_pBracket != nullptr) m_pBracket->BeginCommand();
    // Asks for the server anew on each call and counts the name as known when GetIPAdr returns 0.
    // The lambda holds this, so it must not be used after the dialog is gone.
    serverKnowsName = [this](const std::string& name) {
        CServerControl* control = m_nodes.Server();
        platform::DWORD ip = 0, type = 0;
        return control != nullptr && control->GetIPAdr(name.c_str(), &ip, &type) == 0;
    };
}

CSearchNodesDlg::~CSearchNodesDlg() {
    freeSearch();
}

// Can run twice, from OnSearchDone and again from the destructor. The bracket pointer is cleared
// before EndCommand, so a call that comes back in here cannot end the command a second time.
void CSearchNodesDlg::freeSearch() {
    m_requests.reset();
    if (m_pBracket != nullptr) {
        CServerControl* bracket = m_pBracket;
        m_pBracket = nullptr;
        bracket->EndCommand();
    }
}

void CSearchNodesDlg::post(platform::UINT message) {
    if (postToSelf) postToSelf(message);
}

// Only the first result counts. A nonzero endResult also tells the answer and message handlers to
// ignore whatever still arrives.
void CSearchNodesDlg::end(int result) {
    if (endResult != 0) return;
    endResult = result;
    StopCount();
    if (endDialog) endDialog(result);
}

// Call this before the dialog is shown: a nonzero return has already been reported to the user,
// and RunSearchActiveNode then opens nothing.
int CSearchNodesDlg::PrepareSearch() {
    if (!m_requests) {
        ErrorBox(kSearchServerError);
        return static_cast<int>(kSearchServerError);
    }
    if (m_requests->InitBall() == 0) return 0;
    if (int code = m_requests->FindNodeDirect(tolapi::kThrowNoWait); code != 0) {
        ErrorBox(static_cast<platform::UINT>(code));
        return code;
    }
    return 0;
}

// Starts the search without waiting; the answer arrives in OnFoundNodes. The state is set before
// sending so that an answer finds it in place.
void CSearchNodesDlg::OnInitDialog() {
    StartCount(kSearchFirstIcon, true);
    m_nState = kSearching;
    const int code = m_requests ? m_requests->FindNodeDirect(tolapi::kThrowNoWait) : static_cast<int>(kSearchServerError);
    if (code != 0) {
        // A failed start is posted, not handled here, so it ends through OnSearchDone like other
        // failures.
        m_nCode = static_cast<platform::DWORD>(code);
        post(WM_NODECOMM_DONE);
    }
}

void CSearchNodesDlg::OnMessage(platform::UINT message) {
    if (endResult != 0) return;
    if (message == WM_NODECOMM_NEXT) OnAskNext();
    if (message == WM_NODECOMM_DONE) OnSearchDone();
}

// Receives the list of nodes that answered, keeps the usable entries and marks those already in
// the node list as active. From here WM_NODECOMM_NEXT leads to OnAskNext for one node at a time,
// or WM_NODECOMM_DONE ends the search.
void CSearchNodesDlg::OnFoundNodes(platform::DWORD ballResult, platform::DWORD answerCode, platform::DWORD,
                                   const platform::BYTE* block, size_t blockSize) {
    if (endResult != 0) return;
    // A cancel takes effect only here, when the pending answer has come in.
    if (m_nState == kStopRequested) {
        end(platform::IDCANCEL);
        return;
    }
    // A failed search reads no entries; its code ends the search through the error message.
    if (ballResult != 0 || answerCode != 0) {
        m_nCode = ballResult != 0 ? ballResult : answerCode;
        post(WM_NODECOMM_DONE);
        return;
    }
    m_records.clear();
    if (block != nullptr && blockSize >= kFoundHeadSize) {
        // The count comes from the server: only entries that lie inside the block are read.
        const size_t room = (blockSize - kFoundHeadSize) / kFoundEntrySize;
        // The smaller number wins: a block of 32 bytes has room for (32 - 8) / 12 = 2 entries, so
        // a count of 5 still reads only 2.
        const size_t count = std::min<size_t>(readDword(block + 4), room);
        for (size_t i = 0; i < count; ++i) {
            const platform::BYTE* entry = block + kFoundHeadSize + i * kFoundEntrySize;
            const platform::DWORD ip = readDword(entry + 8);
            // Entries in another state or without an address are dropped, so m_nFound can be lower
            // than the count in the block.
            if (readDword(entry) != kFoundStateAnswered || ip == 0) continue;
            SFoundNode record;
            record.IPAdr = ip;
            m_records.push_back(record);
        }
    }
    m_nFound = static_cast<uint32_t>(m_records.size());
    progressHigh = static_cast<int>(m_nFound & 0xFFFF);
    if (m_nFound == 0) {
        post(WM_NODECOMM_DONE);
        return;
    }
    // Marks from earlier are cleared first, so that only nodes found this time show as active.
    m_nodes.ClearActive();
    for (SFoundNode& record : m_records) {
        // A null pNode marks a node that is not yet entered; ShowResult sorts by it and OnEntry
        // skips the others.
        record.pNode = m_nodes.FindByIP(record.IPAdr);
        if (record.pNode != nullptr) record.pNode->active = 1;
    }
    m_nodes.RefreshIcons();
    post(WM_NODECOMM_NEXT);
}

// Asks for the properties of the record at m_nIndex. One request is out at a time; OnNodeProperty
// moves the index on and posts the next round.
void CSearchNodesDlg::OnAskNext() {
    if (m_nState == kStopRequested) {
        end(platform::IDCANCEL);
        return;
    }
    if (m_nIndex >= m_records.size()) {
        post(WM_NODECOMM_DONE);
        return;
    }
    const platform::DWORD ip = m_records[m_nIndex].IPAdr;
    statusText = platform::formatText(quillonStrings().text(kSearchConfirming), {platform::TextArg(dotted(ip))});
    progressPos = static_cast<int>(m_nIndex);
    // A request that cannot be sent ends the whole search, unlike an error answer from a single
    // node.
    if (int code = m_requests->GetNodePropertyDirect(ip, tolapi::kThrowNoWait, 0); code != 0) {
        m_nCode = static_cast<platform::DWORD>(code);
        post(WM_NODECOMM_DONE);
    }
}

// Looks at the records before m_nIndex, ignoring case, and then asks the server. The current
// record is left out, as its name is still being made.
bool CSearchNodesDlg::nameTaken(const std::string& name) const {
    for (uint32_t i = 0; i < m_nIndex && i < m_records.size(); ++i)
        if (tolapi::MbsICmp(m_records[i].My, name.c_str()) == 0) return true;
    return serverKnowsName && serverKnowsName(name);
}

// Fills the current record from the node's answer and moves on to the next one. A ball error stops
// the search, but an answer code is only stored in the record, so a node that refuses does not
// keep the rest from being asked.
void CSearchNodesDlg::OnNodeProperty(platform::DWORD ballResult, platform::DWORD answerCode,
                                     const tolapi::CGetNodePropertyResponse* response) {
    if (endResult != 0) return;
    if (m_nState == kStopRequested) {
        end(platform::IDCANCEL);
        return;
    }
    if (ballResult != 0 || m_nIndex >= m_records.size()) {
        m_nCode = ballResult != 0 ? ballResult : kSearchServerError;
        post(WM_NODECOMM_DONE);
        return;
    }
    NextFrame();
    SFoundNode& record = m_records[m_nIndex];
    // An answer without a block never keeps code 0, so the branch below that reads the response
    // can rely on it being there.
    record.nCode = response != nullptr ? answerCode : (answerCode != 0 ? answerCode : kSearchServerError);
    CNodeItem& defaults = m_nodes.DefaultNode();
    // A node that gave no properties still gets a row: its values are cleared, and its empty name
    // is replaced by a generated one below.
    if (record.nCode != 0) {
        record.SubnetMask = record.DefaultRoute = 0;
        record.EditAccess = record.ReadAccess = record.WriteAccess = record.NowOperator = 0;
        record.Participation = 0;
        record.EXTENDED_CHG_ASCI = 0;
        record.PLCType = kNoControllerType;
        record.My[0] = '\0';
    } else {
        tolapi::CNodeProperty node{};
        // Copies only the short form of the record; the fields beyond it stay zero from the
        // initialization.
        std::memcpy(&node, response->Block + kFoundNodeRecordOffset, tolapi::kNodePropertyShortSize);
        record.SubnetMask = node.SubnetMask;
        record.DefaultRoute = node.DefaultRoute;
        record.EditAccess = node.EditAccess;
        record.ReadAccess = node.ReadAccess;
        record.WriteAccess = node.WriteAccess;
        record.NowOperator = node.NowOperator;
        record.Participation = node.Participation;
        record.EXTENDED_CHG_ASCI = node.EXTENDED_CHG_ASCI;
        // The name comes from the node: 31 bytes at most, never a cut character, and only a name
        // the editor would accept itself; any other is replaced by a generated one below.
        char name[sizeof node.NodeName] = {};
        std::memcpy(name, node.NodeName, sizeof name - 1);
        tolapi::MbsCopyN(record.My, name, static_cast<int>(sizeof record.My) - 1);
        if (record.My[0] != '\0' && tolapi::wd_NameCheck(record.My) != 0) record.My[0] = '\0';
        const auto type = static_cast<platform::WORD>(node.PLCType);
        tolapi::CLookCncPlc* types = m_nodes.ControllerTypes();
        tolapi::CLadderTab* table = types != nullptr ? types->PLCTypeByteToTbl(type) : nullptr;
        // Uses the type from the controller table when the node's type is found there, otherwise
        // the node's own value.
        record.PLCType = table != nullptr ? table->GetPLCType() : node.PLCType;
        // While the node list is empty, each node that answers overwrites the defaults, which are
        // copied into its record just below. A node that failed then gets the settings of the last
        // one that answered.
        if (m_nodes.Nodes().empty()) {
            defaults.row.ErrorBeep = node.ErrorBeep;
            defaults.row.ErrorDisp = node.ErrorDisp;
        }
    }
    record.SeparateLimit = 0xFFFFFFFFu;
    record.ErrorBeep = defaults.row.ErrorBeep;
    record.ErrorDisp = defaults.row.ErrorDisp;
    if (record.My[0] == '\0') {
        std::string name;
        // The number goes on counting across records, so a tried name is not tried again. If
        // "__KX3" is taken, "__KX4" is next, and the following record starts at 5.
        do {
            name = platform::formatText("__KX%d", {platform::TextArg(static_cast<int>(m_nNameNumber))});
            ++m_nNameNumber;
        } while (nameTaken(name));
        tolapi::MbsCopyN(record.My, name.c_str(), static_cast<int>(sizeof record.My) - 1);
    }
    // The index moves only after the name is settled, because nameTaken uses it as the limit of
    // finished records.
    ++m_nIndex;
    post(m_nIndex >= m_nFound ? WM_NODECOMM_DONE : WM_NODECOMM_NEXT);
}

void CSearchNodesDlg::OnClosedConnector() {
    end(platform::IDCANCEL);
}

// Releases the requests and the bracket before any message or choice, so a waiting reload is not
// held up while the user looks at the result.
void CSearchNodesDlg::OnSearchDone() {
    freeSearch();
    ShowResult();
}

void CSearchNodesDlg::ShowResult() {
    if (m_nState == kStopRequested) {
        end(platform::IDCANCEL);
        return;
    }
    progressPos = static_cast<int>(m_nIndex);
    // An error code discards the partial result: no rows are built and the dialog ends as
    // cancelled.
    if (m_nCode != 0) {
        ErrorBox(kSearchCommError, tolapi::LoadErrorMessage(m_nCode));
        end(platform::IDCANCEL);
        return;
    }
    rows.clear();
    tolapi::CLookCncPlc* types = m_nodes.ControllerTypes();
    int nonEntry = 0;
    // Two passes put the nodes not yet entered first and keep the search order within each group.
    // If only the first of three records is entered, the rows show records 2, 3, 1.
    for (bool entered : {false, true}) {
        for (size_t i = 0; i < m_records.size(); ++i) {
            const SFoundNode& record = m_records[i];
            if ((record.pNode != nullptr) != entered) continue;
            Row row;
            row.status = quillonStrings().text(entered ? kSearchEntry : kSearchNonEntry);
            row.ip = dotted(record.IPAdr);
            row.name = record.My;
            // Only this code shows its error text in the type column; other failed nodes go
            // through the type lookup.
            if (record.nCode == kNodeRemoteAccessError) {
                row.type = tolapi::LoadErrorMessage(record.nCode);
            } else if (types != nullptr) {
                row.type = types->GetPLCComment(static_cast<platform::WORD>(record.PLCType));
            }
            // Row order differs from record order, so each row keeps its record number counted
            // from 1; OnEntry treats 0 as no record.
            row.item = static_cast<uint32_t>(i + 1);
            rows.push_back(row);
            if (!entered) ++nonEntry;
        }
    }
    StopCount();
    statusText = quillonStrings().text(kSearchChoose);
    ResInfoBox(kSearchComplete, static_cast<int>(rows.size()), nonEntry);
    m_nState = kFinished;
    entryEnabled = true;
}

// During the search this only asks for a stop, which the handlers act on at the next answer or
// message. Pressing it again then does nothing, and after the result is shown it closes the
// dialog.
void CSearchNodesDlg::OnCancel() {
    if (m_nState == kSearching) {
        statusText = quillonStrings().text(kSearchAborting);
        cancelEnabled = false;
        m_nState = kStopRequested;
    } else if (m_nState == kFinished) {
        end(platform::IDCANCEL);
    }
}

// Adds the selected nodes to the node list. False leaves the dialog open: the search has not
// finished, there is no server, or the administrator right is missing.
bool CSearchNodesDlg::OnEntry() {
    if (m_nState != kFinished) return false;
    CServerControl* server = m_nodes.Server();
    if (server == nullptr || server->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return false;
    }
    for (int position : selectedRows) {
        // Positions outside the rows are passed over, as are nodes already in the list.
        if (position < 0 || position >= static_cast<int>(rows.size())) continue;
        const uint32_t item = rows[static_cast<size_t>(position)].item;
        if (item == 0 || item > m_records.size()) continue;
        const SFoundNode& record = m_records[item - 1];
        if (record.pNode != nullptr) continue;
        CNodeItem node;
        node.row.IPAdr = static_cast<platform::LONG>(record.IPAdr);
        node.row.SubnetMask = static_cast<platform::LONG>(record.SubnetMask);
        node.row.DefaultRoute = static_cast<platform::LONG>(record.DefaultRoute);
        node.row.EditAccess = record.EditAccess;
        node.row.ReadAccess = record.ReadAccess;
        node.row.WriteAccess = record.WriteAccess;
        node.row.NowOperator = record.NowOperator;
        node.row.Participation = static_cast<platform::BOOL>(record.Participation);
        node.row.EXTENDED_CHG_ASCI = record.EXTENDED_CHG_ASCI;
        node.row.PLCType = static_cast<platform::LONG>(record.PLCType);
        node.row.My = record.My;
        node.row.ErrorBeep = record.ErrorBeep;
        node.row.ErrorDisp = record.ErrorDisp;
        node.row.SeparateLimit = -1;
        node.row.S100Date = node.row.S1Date = node.row.S10002Date = 0;
        node.active = 1;
        // A name that belongs to another address is reported and only this node is left out; the
        // loop goes on with the rest. The same name at the same address goes on to AddNode.
        if (CNodeItem* same = m_nodes.FindByName(node.row.My);
            same != nullptr && same->row.IPAdr != node.row.IPAdr) {
            ErrorBox(kStringAlreadyRegistered, node.row.My);
            continue;
        }
        node.SetType(static_cast<platform::WORD>(record.PLCType), m_nodes.ControllerTypes());
        if (m_nodes.AddNode(node) == 0) {
            // The flag is set on the item that the list itself finds by address, and only when
            // AddNode has returned 0.
            if (CNodeItem* added = m_nodes.FindByIP(record.IPAdr)) added->active = 1;
        }
    }
    m_nodes.RefreshIcons();
    // The dialog closes with IDOK even if some or all of the selected nodes were left out.
    end(platform::IDOK);
    return true;
}

// ---- the command ----

namespace {

std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

SearchNodesPresenter& presenter() {
    static SearchNodesPresenter instance;
    return instance;
}

}  // namespace

void SetSearchNodesPresenter(SearchNodesPresenter shown) {
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(shown);
}

// The search is prepared before the presenter is looked at, so its errors are reported even when
// no presenter is set. The dialog is local, so its destructor ends the command bracket on each way
// out.
int RunSearchActiveNode(CNodeListItem& nodes) {
    SearchNodesPresenter shown;
    {
        std::lock_guard lock(presenterMutex());
        shown = presenter();
    }
    CSearchNodesDlg dialog(nodes);
    if (int code = dialog.PrepareSearch(); code != 0) return code;
    if (!shown) return platform::IDCANCEL;
    return shown(dialog);
}

}  // namespace quillon
