// Sending a panel's command text to its report action: the text is written to the action's
// device on the PC's own node through the panel's server handle, and a failure is shown in a
// message box (strings 34, 35, 36); the panel stays as it is.
#pragma once

#include <cstdint>
#include <string>

namespace report_panel {

// What the send needs of the data server (TolEasy over one server handle, or a test double).
class PanelServerLink {
public:
    virtual ~PanelServerLink() = default;
    virtual int32_t GetMyIPAdr(char* address, uint32_t size) = 0;
    virtual int32_t GetIPAdr(const char* node, char* address, uint32_t size) = 0;
    virtual int32_t GetWaitType() = 0;
    virtual int32_t SetWaitType(int32_t type) = 0;
    virtual int32_t WriteStr(const char* node, const char* device, const char* text,
                             uint32_t length) = 0;
    virtual int32_t LoadErrorMessage(int32_t code, char* text, uint32_t size) = 0;
};

// The wait type set around the write.
inline constexpr int32_t kSendWaitType = 4;

// Sends `text` to the action `actionName`. Returns 0 when written, else the failing call's code
// (its message box has been shown).
int32_t SendPanelCommand(PanelServerLink& link, const std::string& actionName,
                         const std::string& text);

// The send-failure text: the error's text with its first "(%s)" removed, put into string 36.
std::string SendFailureText(const std::string& errorText);

// A link over TolEasy and one server handle: the caller's, or one the link makes on the calling
// thread (OpenOwnHandle) and deletes when it goes.
class TolEasyPanelLink : public PanelServerLink {
public:
    explicit TolEasyPanelLink(uint32_t handle = 0) : m_handle(handle) {}
    ~TolEasyPanelLink() override;
    TolEasyPanelLink(const TolEasyPanelLink&) = delete;
    TolEasyPanelLink& operator=(const TolEasyPanelLink&) = delete;

    // Makes a server handle of the link's own; a handle it made before is deleted first.
    void OpenOwnHandle();
    uint32_t handle() const { return m_handle; }
    int32_t GetMyIPAdr(char* address, uint32_t size) override;
    int32_t GetIPAdr(const char* node, char* address, uint32_t size) override;
    int32_t GetWaitType() override;
    int32_t SetWaitType(int32_t type) override;
    int32_t WriteStr(const char* node, const char* device, const char* text,
                     uint32_t length) override;
    int32_t LoadErrorMessage(int32_t code, char* text, uint32_t size) override;

private:
    void closeOwnHandle();

    uint32_t m_handle;
    bool m_ownsHandle = false;
};

}  // namespace report_panel
