// WyrWatch, the status monitor of one node: a small window with the node's name and address and
// whether the node answers a node-property request of the monitor's own pitcher, asked again at
// every sampling time. The editor makes it with CreateWyrMoni, keeps its window handle with its
// other monitors and calls Init. Closed, the window tells its owner the close message with its own
// handle as the first parameter (as the device monitor does) and the monitor deletes itself.
#pragma once

#include "wyrwatch/export.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace wyrwatch {

class CStatusPitcher;
class WyrMoniForm;

// What the monitor last learned of its node.
enum class NodeAnswer { Waiting, Answers, Silent };

// The shortest sampling time a monitor polls at (ms); smaller settings are raised to it.
inline constexpr platform::DWORD kMinimumSamplingMs = 100;

// The window's texts (English and Japanese, by the user's language).
inline constexpr uint32_t kTextCaption = 1;   // "Status Monitor - %s"
inline constexpr uint32_t kTextNode = 2;
inline constexpr uint32_t kTextAddress = 3;
inline constexpr uint32_t kTextState = 4;
inline constexpr uint32_t kTextWaiting = 5;
inline constexpr uint32_t kTextAnswers = 6;
inline constexpr uint32_t kTextSilent = 7;    // "No answer (%u)": the code
inline constexpr uint32_t kTextPolls = 8;     // "Requests: %u"
inline constexpr uint32_t kTextClose = 9;
CORVANE_WYRWATCH_EXPORT std::string wyrText(uint32_t id);

class CORVANE_WYRWATCH_EXPORT CWyrMoni {
public:
    CWyrMoni(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, std::string node, platform::DWORD ip,
             platform::UINT closeMessage, platform::DWORD samplingTime);
    ~CWyrMoni();
    CWyrMoni(const CWyrMoni&) = delete;
    CWyrMoni& operator=(const CWyrMoni&) = delete;

    // Makes the pitcher and shows the window, which asks the node at once and then every sampling
    // time. False when the pitcher cannot be registered: the monitor is then closed (the owner is
    // told and the object is gone).
    bool Init();

    // The window's handle (made with the object), the one the owner is told on close.
    platform::HWND Handle() const { return m_hwnd; }
    const std::string& NodeName() const { return m_node; }
    platform::DWORD Address() const { return m_ip; }
    platform::DWORD SamplingTime() const { return m_samplingTime; }
    NodeAnswer Answer() const { return m_answer; }
    platform::DWORD LastCode() const { return m_lastCode; }
    uint32_t Requests() const { return m_requests; }
    WyrMoniForm* Form() const { return m_form; }

    // The texts the window shows: "10.1.0.1", the state line, the request count.
    std::string AddressText() const;
    std::string StateText() const;
    std::string RequestsText() const;

    // One request to the node (skipped while one is on its way); its answer reaches OnAnswer.
    void Poll();
    // The answer of a request: 0 the node answered, else the code.
    void OnAnswer(platform::DWORD code);

    // The window was closed: tells the owner and ends the requests. Called by the form once.
    void OnClosed();

private:
    platform::HWND m_owner;
    tolapi::CWyrCtrl* m_wyrCtrl;
    std::string m_node;
    platform::DWORD m_ip;
    platform::UINT m_closeMessage;
    platform::DWORD m_samplingTime;
    platform::HWND m_hwnd = 0;
    std::unique_ptr<CStatusPitcher> m_pitcher;
    WyrMoniForm* m_form = nullptr;
    NodeAnswer m_answer = NodeAnswer::Waiting;
    platform::DWORD m_lastCode = 0;
    uint32_t m_requests = 0;
    bool m_inFlight = false;
    bool m_closed = false;
};

}  // namespace wyrwatch

extern "C" {

// A status monitor of `node` on `wyrCtrl`, not yet shown; null for a node the server's node table
// does not know (or a null control or name). `owner` is told `closeMessage` on close.
CORVANE_WYRWATCH_EXPORT wyrwatch::CWyrMoni* CreateWyrMoni(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl,
                                                          const char* node, platform::UINT closeMessage,
                                                          platform::DWORD samplingTime);
}
