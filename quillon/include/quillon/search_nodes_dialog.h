// CSearchNodesDlg (dialog 2071, "Search Active Node"): asks the server to search the network, asks
// every node found for its properties one after the other, marks the project's nodes that answered
// as active, lists the result and adds the chosen nodes that are not yet in the project ("Entry").
// Requests do not wait: the answers come back through the pitcher's result operations on the
// editor's thread, and the dialog moves on by posting 9000 (next node) and 9001 (done) to itself.
// A plain model over CNodeCommDlg; the Qt form is quillon_qt/search_nodes_form.h.
#pragma once

#include "quillon/export.h"
#include "quillon/node_comm_dialog.h"
#include "quillon/node_link_strings.h"

#include "tolapi/ball_command.h"
#include "tolapi/pitcher_requests.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class CNodeItem;
class CNodeListItem;
class CServerControl;

inline constexpr uint32_t IDD_SEARCH_NODES = 2071;
inline constexpr int IDC_SEARCH_LIST = 3037;
inline constexpr int IDC_SEARCH_STATUS = 3046;
inline constexpr int IDC_SEARCH_PROGRESS = 3047;
inline constexpr int kSearchFirstIcon = 3060;

// The property answer of a node that did not answer ("Remote Access Error(connection error)").
inline constexpr uint32_t kNodeRemoteAccessError = 9790;
// The node's property record inside the property answer.
inline constexpr size_t kFoundNodeRecordOffset = 76;
inline constexpr platform::DWORD kNoControllerType = 255;

// One node that answered the search.
struct SFoundNode {
    platform::DWORD IPAdr = 0;
    CNodeItem* pNode = nullptr;  // the project's node with that address; null for a non-entry node
    platform::DWORD PLCType = kNoControllerType;
    platform::DWORD SubnetMask = 0;
    platform::DWORD DefaultRoute = 0;
    platform::BYTE EditAccess = 0;
    platform::BYTE ReadAccess = 0;
    platform::BYTE WriteAccess = 0;
    platform::BYTE NowOperator = 0;
    platform::DWORD Participation = 0;
    platform::BYTE EXTENDED_CHG_ASCI = 0;
    char My[32] = {};
    platform::DWORD SeparateLimit = 0xFFFFFFFFu;
    platform::DWORD nCode = 0;
    platform::BYTE ErrorBeep = 0;
    platform::BYTE ErrorDisp = 0;
};

// What the dialog sends: the search pitcher in the program, a script in tests.
class SearchRequests {
public:
    virtual ~SearchRequests() = default;
    virtual int InitBall() = 0;
    virtual int FindNodeDirect(int mode) = 0;
    virtual int GetNodePropertyDirect(platform::DWORD ip, int mode, platform::DWORD option) = 0;
};

class CSearchNodesDlg;

// A pitcher of the editor's server control whose answers go to the dialog.
class CORVANE_QUILLON_EXPORT CSearchPitcher : public tolapi::CPitcCncSvr, public SearchRequests {
public:
    CSearchPitcher(tolapi::WyrCtrlLink* owner, CSearchNodesDlg& dialog);
    int InitBall() override { return CPitcCncSvr::InitBall(); }
    int FindNodeDirect(int mode) override { return CPitcCncSvr::FindNodeDirect(mode); }
    int GetNodePropertyDirect(platform::DWORD ip, int mode, platform::DWORD option) override {
        return CPitcCncSvr::GetNodePropertyDirect(ip, mode, option);
    }
    void OnClosedConnector() override;
    void OnGetNodePropertyFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                 tolapi::CGetNodePropertyResponse* block) override;
    void OnFindNodeFinish(platform::DWORD ballResult, platform::DWORD answerCode, platform::DWORD value,
                          platform::BYTE* block) override;

private:
    CSearchNodesDlg& m_dialog;
};

class CORVANE_QUILLON_EXPORT CSearchNodesDlg : public CNodeCommDlg {
public:
    enum State : uint32_t { kSearching = 0, kStopRequested = 1, kFinished = 2 };

    // `nodes` (the document's node list) outlives the dialog. Without `requests` the dialog makes
    // a CSearchPitcher of the application's server control. The command bracket starts here.
    explicit CSearchNodesDlg(CNodeListItem& nodes, std::unique_ptr<SearchRequests> requests = nullptr);
    ~CSearchNodesDlg() override;
    CSearchNodesDlg(const CSearchNodesDlg&) = delete;
    CSearchNodesDlg& operator=(const CSearchNodesDlg&) = delete;

    // Before the dialog runs: 0, or the code of a search that could not be started (shown).
    int PrepareSearch();
    void OnInitDialog();
    // The search answer: a DWORD, a DWORD count, then 12-byte entries (state, a DWORD, address);
    // `blockSize` bytes are valid from `block`.
    void OnFoundNodes(platform::DWORD ballResult, platform::DWORD answerCode, platform::DWORD value,
                      const platform::BYTE* block, size_t blockSize);
    void OnNodeProperty(platform::DWORD ballResult, platform::DWORD answerCode,
                        const tolapi::CGetNodePropertyResponse* response);
    void OnClosedConnector();
    // The two posted messages.
    void OnMessage(platform::UINT message);
    void OnAskNext();
    void OnSearchDone();
    void OnCancel();
    // Adds the selected non-entry rows (administrator right, else 9370 and the dialog stays);
    // true when the dialog ended with IDOK.
    bool OnEntry();

    // What the dialog asks of its window.
    std::function<void(platform::UINT message)> postToSelf;
    std::function<void(int result)> endDialog;
    // Whether the server's node table holds a node of that name (default: CWyrCtrl::GetIPAdr).
    std::function<bool(const std::string& name)> serverKnowsName;

    // One row of list 3037: status, dotted address, name, controller type; its item is the
    // record's index + 1.
    struct Row {
        std::string status, ip, name, type;
        uint32_t item = 0;
    };
    std::vector<Row> rows;
    std::vector<int> selectedRows;  // in list order
    std::string statusText;         // 3046
    int progressHigh = 0, progressPos = 0;
    bool entryEnabled = false;
    bool cancelEnabled = true;
    int endResult = 0;  // 0 while open

    platform::DWORD m_nCode = 0;
    uint32_t m_nIndex = 0;
    uint32_t m_nFound = 0;
    uint32_t m_nNameNumber = 1;
    std::vector<SFoundNode> m_records;
    uint32_t m_nState = kSearching;
    bool HasPitcher() const { return m_requests != nullptr; }
    bool HasBracket() const { return m_pBracket != nullptr; }

private:
    void post(platform::UINT message);
    void end(int result);
    void freeSearch();
    void ShowResult();
    bool nameTaken(const std::string& name) const;

    CNodeListItem& m_nodes;
    std::unique_ptr<SearchRequests> m_requests;
    CServerControl* m_pBracket = nullptr;
};

// How the program runs the dialog modally; tests set scripted ones. Returns IDOK or IDCANCEL.
using SearchNodesPresenter = std::function<int(CSearchNodesDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetSearchNodesPresenter(SearchNodesPresenter presenter);

// The Search Active Node command: the dialog runs only when its search could start; IDOK after an
// Entry (the caller updates all views), IDCANCEL, or the code of a search that could not start.
CORVANE_QUILLON_EXPORT int RunSearchActiveNode(CNodeListItem& nodes);

}  // namespace quillon
