// CTransferDlg (dialog 2072): sends a node its two download images (the head as file 200, the
// project pack as file 201) over the direct node link: the node is checked through the server, a
// download opened, the screen password given when the node asks for one, both files written, and
// the node reset. A plain model over CNodeCommDlg; the steps start once the form has been painted
// and let pending events through between them, so Cancel and the seconds count keep working.
#pragma once

#include "quillon/export.h"
#include "quillon/node_comm_dialog.h"
#include "quillon/node_link_strings.h"

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolapi {
class CWyrCtrl;
}

namespace quillon {

inline constexpr uint32_t IDD_TRANSFER = 2072;
inline constexpr int IDC_TRANSFER_TEXT = 3039;
inline constexpr int IDC_TRANSFER_NODES = 3041;
inline constexpr int IDC_TRANSFER_STEPS = 3042;
inline constexpr int IDC_TRANSFER_CANCELLING = 3043;
inline constexpr int kTransferFirstIcon = 3057;
inline constexpr int kTransferStepCount = 10;
inline constexpr uint32_t IDD_PROJECT_PASSWORD = 2096;
inline constexpr int IDC_PASSWORD_EDIT = 3089;
inline constexpr int IDC_PASSWORD_TEXT = 3090;
// TolNet's last error after List when the node has no protection information.
inline constexpr uint32_t kListNoProtection = 54;
// SendPassword's result when the user gave up.
inline constexpr uint32_t kPasswordAbandoned = 128;


class CORVANE_QUILLON_EXPORT CTransferDlg : public CNodeCommDlg {
public:
    CTransferDlg(uint32_t count, uint32_t index);

    // Set by the caller; the images stay the caller's.
    const uint8_t* m_pHeadImage = nullptr;
    uint32_t m_nHeadSize = 0;
    const uint8_t* m_pPackImage = nullptr;
    uint32_t m_nPackSize = 0;
    std::string nodeName;
    platform::DWORD nodeIp = 0;
    uint32_t port = 0;  // the project's UDP port

    // What the dialog asks of its surroundings.
    std::function<void()> pumpMessages;                       // let pending events through
    std::function<void(platform::UINT message)> postToSelf;   // the 9000 after the first paint
    // The node's properties through the server: 0 or the code (its text is shown by the dialog).
    std::function<uint32_t(platform::DWORD ip)> checkNode;
    // The password dialog: false when it was not ended with OK.
    std::function<bool(std::string& password)> askPassword;

    void OnInitDialog();
    void OnPaint();
    void OnCancel();
    // The transfer (message 9000): IDOK after a complete transfer, IDCANCEL otherwise.
    int OnStartTransfer();
    void StepProgress();
    void PumpMessages();

    uint32_t SendPassword(class CMtoMLink& link);
    uint32_t WriteNodeFile(class CMtoMLink& link, uint32_t length, const uint8_t* image, uint16_t fileNumber);
    uint32_t CheckNodeProperty();

    uint32_t m_nCount;
    uint32_t m_nIndex;
    uint8_t m_bStarted = 0;
    uint8_t m_bCancel = 0;
    bool cancellingShown = false;  // 3043
    int nodesLow = 0, nodesHigh = 0, nodesPos = 0;  // 3041
    int stepsPos = 0;                                // 3042 (0 .. 10)
    int endResult = 0;                               // how the dialog ended (0 while open)
};

// The node check of the editor: a pitcher of `server` asks for the node's properties and waits.
CORVANE_QUILLON_EXPORT uint32_t CheckNodeThroughServer(tolapi::CWyrCtrl& server, platform::DWORD ip);

// How the program runs the dialog modally (the Qt form, which supplies the pumping, the post and
// the password dialog); tests set scripted ones. Returns IDOK or IDCANCEL; without a presenter the
// transfer runs at once with nothing to pump and no password dialog.
using TransferDialogPresenter = std::function<int(CTransferDlg& dialog)>;
CORVANE_QUILLON_EXPORT void SetTransferDialogPresenter(TransferDialogPresenter presenter);

class CNodeItem;
// The node slot 13: a PC node is not transferred (61461 for the first node of a selection; 0);
// else the node's images from the saved project (61465 and 4 without a pack) go through the
// Transfer dialog: 1, or 4 when it was cancelled (which stops a selection).
CORVANE_QUILLON_EXPORT uint32_t TransferToNode(CNodeItem& node, int count, int index);

}  // namespace quillon
