// The project transfer to one node over the direct node link.
#include "quillon/transfer_dialog.h"

#include "quillon/message_boxes.h"
#include "quillon/node_file_image.h"
#include "quillon/network_item.h"
#include "quillon/node_item.h"
#include "quillon/node_link.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"
#include "planbase/npj_images.h"

#include "tolapi/node_address.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

#include <memory>
#include <mutex>

namespace quillon {
namespace {

// The request of List (project file kind, 8, 8) and of FileWrite (kind, 200 for both files).
constexpr uint32_t kListRequest[3] = {kMtoMProjectFileKind, 8, 8};
constexpr uint32_t kWriteRequest[2] = {kMtoMProjectFileKind, 200};

// Reduces the answer to one node property request to a single code, where 0 means success.
class CNodeCheckPitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    void OnGetNodePropertyFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                 tolapi::CGetNodePropertyResponse*) override {
        // A failure of the request itself outranks the node's answer: results 3 and 5 give 3,
        // while 0 and 5 give 5.
        m_nCode = ballResult != 0 ? ballResult : answerCode;
    }
    platform::DWORD m_nCode = 0;
};

}  // namespace

// Each stage runs only while the code is still 0, so the caller gets the first failure. The
// pitcher's own code is read last, because the callback fills it in.
uint32_t CheckNodeThroughServer(tolapi::CWyrCtrl& server, platform::DWORD ip) {
    auto pitcher = std::make_unique<CNodeCheckPitcher>(&server);
    int code = pitcher->InitBall();
    if (code == 0) code = pitcher->GetNodePropertyDirect(ip, 1, 0);
    if (code == 0) code = static_cast<int>(pitcher->m_nCode);
    return static_cast<uint32_t>(code);
}

CTransferDlg::CTransferDlg(uint32_t count, uint32_t index) : m_nCount(count), m_nIndex(index) {}

void CTransferDlg::OnInitDialog() {
    nodesLow = 0;
    // The range ends one past the node count: with 3 nodes it is 0 to 4, so index 3 still stands
    // short of the end.
    nodesHigh = static_cast<int>(m_nCount + 1);
    nodesPos = static_cast<int>(m_nIndex);
    stepsPos = 0;
    StartCount(kTransferFirstIcon, true);
}

void CTransferDlg::OnPaint() {
    if (m_bStarted) return;
    // Set before posting, so that later paints cannot start the transfer a second time.
    m_bStarted = 1;
    if (postToSelf) postToSelf(WM_NODECOMM_NEXT);
}

// Only raises a flag. OnStartTransfer and SendPassword test it between their steps, so a link call
// already running is not interrupted.
void CTransferDlg::OnCancel() {
    m_bCancel = 1;
    cancellingShown = true;
}

void CTransferDlg::PumpMessages() {
    if (pumpMessages) pumpMessages();
}

// Pumping messages here is what lets a cancel arrive during the transfer, so m_bCancel has to be
// read again after each call.
void CTransferDlg::StepProgress() {
    if (stepsPos < kTransferStepCount) ++stepsPos;
    PumpMessages();
}

// Without a checkNode callback the check passes with 0. On an error it shows the box itself and
// sets m_bCancel, which keeps OnStartTransfer from adding its general communication message.
uint32_t CTransferDlg::CheckNodeProperty() {
    const uint32_t code = checkNode ? checkNode(nodeIp) : 0;
    if (code != 0) {
        ErrorBox(code);
        m_bCancel = 1;
    }
    return code;
}

// Returns 0 when the transfer may go on: the node is unprotected, or a password was accepted.
// Otherwise it returns the failed List result or kPasswordAbandoned.
uint32_t CTransferDlg::SendPassword(CMtoMLink& link) {
    uint32_t isProtected = 0, second = 0, third = 0;
    if (uint32_t result = link.List(kListRequest, &isProtected, &second, &third); result != 0)
        return link.GetLinkError() == kListNoProtection ? 0 : result;
    if (isProtected == 0) return 0;
    PumpMessages();
    // Asks again after each rejected password. The cancel flag is tested after every pump, so a
    // cancel neither sends the password just typed nor brings up the rejection box.
    while (!m_bCancel) {
        std::string password;
        if (!askPassword || !askPassword(password)) break;
        const auto block = MakePasswordBlock(password);
        PumpMessages();
        if (m_bCancel) break;
        uint32_t accepted = 1;
        if (link.Password(block.data(), &accepted) == 0) return 0;
        PumpMessages();
        if (m_bCancel) break;
        tolapi::ResErrorBox(quillonStrings(), kTransferBadPassword);
        PumpMessages();
    }
    // Reached by every way out of the loop except acceptance. Setting the flag makes a dismissed
    // password prompt count as a cancel, so no communication error is shown for it.
    m_bCancel = 1;
    link.ResetNode();
    return kPasswordAbandoned;
}

uint32_t CTransferDlg::WriteNodeFile(CMtoMLink& link, uint32_t length, const uint8_t* image, uint16_t fileNumber) {
    const std::vector<uint8_t> frame = MakeNodeFileImage(image, length, fileNumber);
    // The size sent is that of the built frame, not the length of the raw image.
    return link.FileWrite(kWriteRequest, static_cast<uint32_t>(frame.size()), frame.data());
}

int CTransferDlg::OnStartTransfer() {
    auto link = std::make_unique<CMtoMLink>(kLinkKind);
    link->SetPort(port);
    char address[32] = {};
    tolapi::wd_ToIPStr(nodeIp, address, sizeof address);
    // Each return below goes through this: it records the result, stops the count begun in
    // OnInitDialog and destroys the link, which must not be used afterwards.
    auto end = [&](int result) {
        endResult = result;
        StopCount();
        link.reset();
        return result;
    };
    StepProgress();
    if (link->Open(address) != 0) {
        tolapi::ResErrorBox(quillonStrings(), kTransferNoResponse, nodeName, nodeName);
        return end(platform::IDCANCEL);
    }
    bool failed = false;
    StepProgress();
    // From here each stage runs only if the earlier ones succeeded and no cancel came in. The
    // progress steps between them run regardless, and each may deliver a cancel. The password has
    // to be settled before the head and then the pack are written.
    if (!m_bCancel) failed = CheckNodeProperty() != 0;
    StepProgress();
    if (!failed && !m_bCancel) failed = link->Communication() != 0;
    StepProgress();
    if (!failed && !m_bCancel) failed = SendPassword(*link) != 0;
    StepProgress();
    if (!failed && !m_bCancel) failed = WriteNodeFile(*link, m_nHeadSize, m_pHeadImage, kNodeFileHead) != 0;
    StepProgress();
    if (!failed && !m_bCancel) failed = WriteNodeFile(*link, m_nPackSize, m_pPackImage, kNodeFilePack) != 0;
    if (failed || m_bCancel) {
        PumpMessages();
        // Stays silent after a cancel, which includes a failed node check and an abandoned
        // password, as both set the flag.
        if (!m_bCancel) tolapi::ResErrorBox(quillonStrings(), kTransferCommError, nodeName);
        link->Close();
        return end(platform::IDCANCEL);
    }
    StepProgress();
    link->ResetNode();
    StepProgress();
    link->Close();
    StepProgress();
    return end(platform::IDOK);
}

namespace {

// Results of TransferToNode; it returns 0 instead for a PC node, which is skipped.
constexpr uint32_t kSlotTransferred = 1;
constexpr uint32_t kSlotStop = 4;

// Guards the presenter below, both when it is replaced and when it is copied for a run.
std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

TransferDialogPresenter& presenter() {
    static TransferDialogPresenter instance;
    return instance;
}

}  // namespace

void SetTransferDialogPresenter(TransferDialogPresenter shown) {
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(shown);
}

uint32_t TransferToNode(CNodeItem& node, int count, int index) {
    if (tolapi::IsWindowsPC(static_cast<platform::WORD>(node.row.PLCType))) {
        // The box depends on the index, so a PC node at index 1 is reported and one at index 2 is
        // passed over silently.
        if (index == 1) tolapi::ResErrorBox(quillonStrings(), kTransferPcNode, node.GetLabel());
        return 0;
    }
    CNodeListItem* list = node.List();
    CQuillonDoc* doc = list != nullptr ? list->Document() : nullptr;
    const std::string path = doc != nullptr ? doc->GetPathName() : std::string();
    planbase::CS200Data* head = nullptr;
    planbase::CNpjPack* pack = nullptr;
    int headSize = 0;
    unsigned packSize = 0;
    CDBS20XMake(path.c_str(), node.row.My.c_str(), &head, &headSize, &pack, &packSize);
    if (pack == nullptr) {
        // The head may have been made even though the pack was not, so both pointers go to the
        // release call on this path too.
        CDBS20XFree(head, pack);
        tolapi::ResErrorBox(quillonStrings(), kTransferNoPack, path);
        return kSlotStop;
    }
    CTransferDlg dialog(static_cast<uint32_t>(count), static_cast<uint32_t>(index));
    // The dialog borrows both images. They are released after the presenter returns, so it must
    // not keep the dialog's pointers beyond its run.
    dialog.m_pHeadImage = reinterpret_cast<const uint8_t*>(head);
    dialog.m_nHeadSize = static_cast<uint32_t>(headSize);
    dialog.m_pPackImage = reinterpret_cast<const uint8_t*>(pack);
    dialog.m_nPackSize = packSize;
    dialog.nodeName = node.row.My;
    dialog.nodeIp = static_cast<platform::DWORD>(node.row.IPAdr);
    // Without a document, or with a network piece of another type, the dialog keeps its default
    // port.
    if (doc != nullptr)
        if (auto* network = dynamic_cast<CNetworkItem*>(&doc->Piece(ProjectPieceKind::Network)))
            dialog.port = static_cast<uint16_t>(network->common.PortNo);
    // Without a server the callback stays empty, and CheckNodeProperty then passes.
    if (CServerControl* server = list != nullptr ? list->Server() : nullptr)
        dialog.checkNode = [server](platform::DWORD ip) { return CheckNodeThroughServer(*server, ip); };
    TransferDialogPresenter shown;
    {
        // Copied under the lock but called after its release, so a long dialog run does not block
        // SetTransferDialogPresenter, and a replacement cannot destroy the function being run.
        std::lock_guard lock(presenterMutex());
        shown = presenter();
    }
    int result = platform::IDCANCEL;
    if (shown) {
        result = shown(dialog);
    } else {
        // With no presenter the transfer runs directly, in the same order: the ranges and the
        // count are set up before the first step.
        dialog.OnInitDialog();
        result = dialog.OnStartTransfer();
    }
    CDBS20XFree(head, pack);
    return result == platform::IDOK ? kSlotTransferred : kSlotStop;
}

}  // namespace quillon
