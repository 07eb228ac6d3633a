// Sending a panel's command text to its report action.
#include "report_panel/panel_send.h"

#include "report_panel/panel_texts.h"

#include "toleasy/toleasy.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

namespace report_panel {

namespace {

// Sends command text to a named action on the local node through a link interface, and reports
// failures in topmost message boxes. A send first obtains the local address, then checks that it
// is registered, and writes just when both succeed. The link class forwards these calls to the
// toleasy library with one handle, which it deletes only if it created it.
constexpr uint32_t kMyAddressSize = 32;
constexpr uint32_t kNodeAddressSize = 40;
constexpr uint32_t kErrorTextSize = 504;
// Never a valid code: the send failed before anything could answer.
constexpr int32_t kNoAddressCode = -1;

}  // namespace

std::string SendFailureText(const std::string& errorText) {
    std::string text = errorText;
    // Cuts the four characters of an unfilled placeholder, since there is no value for it here.
    // The remaining text then fills the "(%s)" of the send-failed message.
    if (const size_t at = text.find("(%s)"); at != std::string::npos) text.erase(at, 4);
    return platform::formatText(panelText(kTextSendFailed), {platform::TextArg(text)});
}

int32_t SendPanelCommand(PanelServerLink& link, const std::string& actionName,
                         const std::string& text) {
    char myAddress[kMyAddressSize] = {};
    if (const int32_t code = link.GetMyIPAdr(myAddress, sizeof myAddress); code != 0) {
        PanelMessageBoxRes(kTextNoIpAddress, platform::MB_TOPMOST);
        return code;
    }
    // This lookup serves as the registration check; the address it returns isn't used, and the
    // write goes to myAddress.
    char nodeAddress[kNodeAddressSize] = {};
    if (const int32_t code = link.GetIPAdr(myAddress, nodeAddress, sizeof nodeAddress);
        code != 0) {
        PanelMessageBoxRes(kTextNodeNotRegistered, platform::MB_TOPMOST);
        return code;
    }
    // The wait type belongs to the link's handle and outlasts this call, so it is put back after
    // the write whether or not that succeeded.
    const int32_t previous = link.GetWaitType();
    link.SetWaitType(kSendWaitType);
    const int32_t result = link.WriteStr(myAddress, actionName.c_str(), text.c_str(),
                                         static_cast<uint32_t>(text.size()));
    link.SetWaitType(previous);
    if (result != 0) {
        char errorText[kErrorTextSize] = {};
        link.LoadErrorMessage(result, errorText, sizeof errorText);
        PanelMessageBox(SendFailureText(errorText), platform::MB_TOPMOST);
    }
    return result;
}

TolEasyPanelLink::~TolEasyPanelLink() { closeOwnHandle(); }

// Releases an earlier own handle first, so repeated calls don't leak. If creation returns 0,
// nothing is owned and later calls go out with handle 0.
void TolEasyPanelLink::OpenOwnHandle() {
    closeOwnHandle();
    m_handle = CreateTollanHandle();
    m_ownsHandle = m_handle != 0;
}

// Clearing both members makes a second call harmless, which matters because OpenOwnHandle and the
// destructor both come here.
void TolEasyPanelLink::closeOwnHandle() {
    if (m_ownsHandle) DeleteTollanHandle(m_handle);
    m_ownsHandle = false;
    m_handle = 0;
}

int32_t TolEasyPanelLink::GetMyIPAdr(char* address, uint32_t size) {
    return EasyGetMyIPAdr(address, size);
}
int32_t TolEasyPanelLink::GetIPAdr(const char* node, char* address, uint32_t size) {
    return EasyGetIPAdrM(m_handle, node, address, size, nullptr);
}
int32_t TolEasyPanelLink::GetWaitType() {
    return EasyGetWaitTypeM(m_handle);
}
int32_t TolEasyPanelLink::SetWaitType(int32_t type) {
    return EasySetWaitTypeM(m_handle, type);
}
int32_t TolEasyPanelLink::WriteStr(const char* node, const char* device, const char* text,
                                   uint32_t length) {
    return WriteDeviceStrDM(m_handle, node, device, text, length);
}
int32_t TolEasyPanelLink::LoadErrorMessage(int32_t code, char* text, uint32_t size) {
    return EasyLoadErrorMessage(code, text, size);
}

}  // namespace report_panel
