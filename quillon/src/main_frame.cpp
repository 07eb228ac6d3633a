// The frame's start, stop and server-stopped sequences.
#include "quillon/main_frame.h"

#include "quillon/editor_status.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"

#include "platform/message_box.h"

namespace quillon {

// Ties the server control's life to the frame: Start creates it and publishes a raw pointer in the
// app, and Stop writes the view setting back, withdraws the pointer and destroys the control. The
// destructor calls Stop only while a control is still held.
CMainFrameModel::~CMainFrameModel() {
    if (m_control) Stop();
}

platform::DWORD CMainFrameModel::Start(platform::HWND owner, const std::function<int()>& easyInit) {
    m_control = std::make_unique<CServerControl>(m_app);
    // Published before the start sequence runs, so the failure branch below has to clear it again
    // before the control is destroyed.
    m_app.m_pServerControl = m_control.get();
    const platform::DWORD result = StartEditorOnStatusWord(
        *m_control->GetWyrMaster(), [&] { return m_control->Init(owner, kEditorApplicationId); },
        [&] { return easyInit ? easyInit() : 0; });
    if (result != 0) {
        m_app.m_pServerControl = nullptr;
        m_control.reset();
        return result;
    }
    m_bShowSystemVariables = m_control->GetEnvironment().GetShowSystemVar() != 0;
    return 0;
}

void CMainFrameModel::Stop() {
    // Monitors go first, while the control still exists, and they go even when there is no control
    // to stop.
    if (m_app.m_pDocument != nullptr) m_app.m_pDocument->DestroyMonitors();
    if (!m_control) return;
    // Both writes go through the control, so they must precede its reset.
    m_control->GetEnvironment().SetShowSystemVar(m_bShowSystemVariables ? 1 : 0);
    SetEditorStatus(*m_control->GetWyrMaster(), kEditorNone);
    m_app.m_pServerControl = nullptr;
    m_control.reset();
}

void CMainFrameModel::OnServerStopped() {
    tolapi::showStringBox(quillonStrings(), kStringServerTerminated, {},
                          platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
    m_app.LeaveBusyState();
    if (m_app.m_pDocument != nullptr) m_app.m_pDocument->SetModifiedFlag(false);
}

void CMainFrameModel::UpdateCommandStates(std::vector<MenuItem>& popup) const {
    for (MenuItem& item : popup) {
        if (item.command == kCommandSave || item.command == kCommandSaveAs) item.enabled = m_bSaveEnabled;
    }
}

}  // namespace quillon
