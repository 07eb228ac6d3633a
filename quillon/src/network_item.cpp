// The network settings: defaults, the server's record, the project file and the dialog's result.
#include "quillon/network_item.h"

#include "quillon/network_dialog.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include "tolapi/mbcs.h"

#include "platform/message_box.h"

#include <cstring>

namespace quillon {

// Holds the network settings record and moves it between its defaults, the server's node image,
// the project file and the settings dialog. Reset and ReadFromServer fill the record,
// SaveToProject converts it into a database row, and OnEdit lets the dialog work on a copy that
// TakeDialogResult merges back after OK. The password is a fixed field of bytes that can be full
// to its last byte, so SetNetworkPassword and NetworkPassword are the pair to use for it.
void SetNetworkPassword(tolapi::CProjectCommon& common, const std::string& text) {
    char bytes[kNetworkPasswordBytes + 1] = {};
    tolapi::MbsCopyN(bytes, text.c_str(), static_cast<int>(kNetworkPasswordBytes));
    std::memcpy(common.NpjRemotePassword, bytes, kNetworkPasswordBytes);
}

std::string NetworkPassword(const tolapi::CProjectCommon& common) {
    // A password that fills the field has no terminating zero, so the length is bounded by the
    // field size.
    return {common.NpjRemotePassword, strnlen(common.NpjRemotePassword, kNetworkPasswordBytes)};
}

CNetworkItem::CNetworkItem(CQuillonApp& app) : m_app(app) {
    common.Size = sizeof(tolapi::CProjectCommon);
    // Time 0 gives a ProjectID of 0 until Reset runs again with a real time.
    Reset(0);
}

void CNetworkItem::Reset(std::time_t now) {
    common.Size = sizeof(tolapi::CProjectCommon);
    common.ProjectID = static_cast<platform::DWORD>(now);
    common.CharTime = 5000;
    common.KeepAliveTime = 20000;
    common.ProtoclTime = 20000;
    common.FrameTime = 10000;
    common.TCPIPTime = 2000;
    common.RSNetID = 0;
    common.RSSubnetMask = 0xFFFFFF00u;
    common.PortNo = 8000;
    common.BaudRate = 19200;
    common.ProjectFlags = kProjectFlagAutomaticDetection;
    common.ProtoclTime2 = 3000;
}

bool CNetworkItem::ReadFromServer(CServerControl& server) {
    const tolapi::CProgramNPJImage* image = server.AttachNodeImage();
    if (image == nullptr) return false;
    // The image belongs to the server, so it is copied out before ReleaseNodeImage. When attaching
    // fails there is nothing to release and common keeps its old values.
    std::memcpy(&common, &image->Common, sizeof(common));
    server.ReleaseNodeImage();
    return true;
}

bool CNetworkItem::SaveToProject(const std::string& path) {
    NpjTableHandle handle = nullptr;
    if (!CDBProjectCommonWriteOpen(&handle, path.c_str())) return false;
    planbase::CProjectCommonDB row;
    CDBProjectCommonBinToDB(&row, &common);
    return CDBProjectCommonRecordWrite(handle, &row) != 0;
}

void CNetworkItem::TakeDialogResult(const tolapi::CProjectCommon& copy, platform::UINT port,
                                    const std::string& password, int radio) {
    // The whole copy goes in first; assigning it later would overwrite the port, password and flag
    // set below.
    common = copy;
    // The stored field is signed 16-bit: ports above 32767 keep their bits.
    common.PortNo = static_cast<int16_t>(static_cast<uint16_t>(port));
    SetNetworkPassword(common, password);
    // Only the detection bit is replaced; the other project flags stay as they came from the copy.
    common.ProjectFlags = (common.ProjectFlags & ~kProjectFlagAutomaticDetection) |
                          (radio != 0 ? kProjectFlagAutomaticDetection : 0);
}

uint32_t CNetworkItem::OnEdit() {
    // The dialog edits this copy, so leaving it without OK changes nothing in common.
    tolapi::CProjectCommon copy = common;
    CNetworkConfigDlg dialog(&copy, m_app.m_pServerControl);
    if (RunNetworkConfigDialog(dialog) != platform::IDOK) return 0;
    CQuillonDoc* doc = dynamic_cast<CQuillonDoc*>(m_pParent);
    if (doc != nullptr) doc->SetModifiedFlag(true);
    TakeDialogResult(copy, dialog.m_nPort, dialog.m_strPassword, dialog.m_nRadio);
    if (CNpjItemHost* host = Host()) host->UpdateAllViews();
    return 0;
}

}  // namespace quillon
