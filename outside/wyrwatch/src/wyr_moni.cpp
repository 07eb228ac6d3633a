// CWyrMoni: the status monitor's model and CreateWyrMoni.
#include "wyrwatch/wyr_moni.h"

#include "tolapi/pitcher_requests.h"

#include "wyrwatch/wyr_moni_form.h"

#include "platform/string_table.h"
#include "platform/text_format.h"
#include "platform/window.h"
#include "platform_qt_widgets/widget_windows.h"

#include <iterator>
#include <new>

namespace wyrwatch {

// The monitor's own pitcher: a node-property request without waiting; the answer comes back
// through the thread's messages.
class CStatusPitcher : public tolapi::CPitcCncSvr {
public:
    // The reference means the monitor must outlive this pitcher; CWyrMoni owns it through
    // m_pitcher and drops it first in its destructor.
    CStatusPitcher(tolapi::CWyrCtrl* control, CWyrMoni& monitor) : CPitcCncSvr(control), m_monitor(monitor) {}
    // The base class calls this when the request made by Poll is over, and the response record is
    // ignored because only success or failure matters here.
    void OnGetNodePropertyFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                 tolapi::CGetNodePropertyResponse*) override {
        // A failed exchange outranks the node's own code: results (3, 5) pass on 3, (0, 5) pass on
        // 5, and only (0, 0) counts as an answer.
        m_monitor.OnAnswer(ballResult != 0 ? ballResult : answerCode);
    }

private:
    CWyrMoni& m_monitor;
};

namespace {

// Each row is id, English, Japanese. The placeholders must agree between the two languages and
// with the values passed to formatText: one string for the caption, one number for kTextSilent and
// kTextPolls.
constexpr platform::StringEntry kTexts[] = {
    {kTextCaption, "Status Monitor - %s", "ステータスモニタ - %s"},
    {kTextNode, "Node", "ノード"},
    {kTextAddress, "IP Address", "IP アドレス"},
    {kTextState, "State", "状態"},
    {kTextWaiting, "Waiting for the node...", "ノードの応答を待っています..."},
    {kTextAnswers, "Answering", "応答あり"},
    {kTextSilent, "No answer (%u)", "応答なし (%u)"},
    {kTextPolls, "Requests: %u", "要求回数: %u"},
    {kTextClose, "Close", "閉じる"},
};
constexpr platform::StringTable kTable(kTexts, std::size(kTexts));

}  // namespace

std::string wyrText(uint32_t id) {
    return kTable.text(id);
}

CWyrMoni::CWyrMoni(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, std::string node, platform::DWORD ip,
                   platform::UINT closeMessage, platform::DWORD samplingTime)
    : m_owner(owner),
      m_wyrCtrl(wyrCtrl),
      m_node(std::move(node)),
      m_ip(ip),
      m_closeMessage(closeMessage),
      m_samplingTime(samplingTime < kMinimumSamplingMs ? kMinimumSamplingMs : samplingTime) {
    // The handle exists before Init so that the caller can store it and later match it with the
    // close message.
    m_hwnd = platform::CreateWindow(0, {});
}

CWyrMoni::~CWyrMoni() {
    // The pitcher goes first, while the members its callback writes to still exist.
    m_pitcher.reset();
    if (m_hwnd != 0) platform::DestroyWindow(m_hwnd);
}

bool CWyrMoni::Init() {
    // Until the form exists this object has no other owner, so a failure here reports the close
    // and deletes the object. After a false return the caller must not touch the pointer.
    m_pitcher = std::make_unique<CStatusPitcher>(m_wyrCtrl, *this);
    if (m_hwnd == 0 || m_pitcher->InitBall() != 0) {
        OnClosed();
        delete this;
        return false;
    }
    QWidget* parent = platform::qt::widgetOfWindow(m_owner);
    // From here the form owns the monitor and deletes it in its destructor.
    m_form = new WyrMoniForm(this, parent);
    platform::qt::registerWidgetWindow(m_hwnd, m_form);
    m_form->show();
    // The first request goes out only after m_form is set, so that a code returned at once already
    // shows in the window.
    Poll();
    m_form->timer().start(static_cast<int>(m_samplingTime));
    return true;
}

std::string CWyrMoni::AddressText() const {
    // The first octet is the highest byte: 0xC0A80A0B gives 192, 168, 10, 11.
    return platform::formatText("%u.%u.%u.%u", {(m_ip >> 24) & 0xFF, (m_ip >> 16) & 0xFF, (m_ip >> 8) & 0xFF, m_ip & 0xFF});
}

std::string CWyrMoni::StateText() const {
    switch (m_answer) {
        case NodeAnswer::Waiting: return wyrText(kTextWaiting);
        case NodeAnswer::Answers: return wyrText(kTextAnswers);
        case NodeAnswer::Silent: return platform::formatText(wyrText(kTextSilent), {m_lastCode});
    }
    return std::string();
}

std::string CWyrMoni::RequestsText() const {
    return platform::formatText(wyrText(kTextPolls), {m_requests});
}

void CWyrMoni::Poll() {
    // A tick that finds a request still open is dropped, not queued, so a slow node is asked less
    // often than the sampling time says.
    if (m_closed || m_inFlight || m_pitcher == nullptr) return;
    const int code = m_pitcher->GetNodePropertyDirect(m_ip, tolapi::kThrowNoWait, 0);
    // Counted before the result is looked at, so requests that fail at once are included and the
    // Refresh in OnAnswer shows the new number.
    ++m_requests;
    if (code != 0) {
        OnAnswer(static_cast<platform::DWORD>(code));
        return;
    }
    m_inFlight = true;
}

void CWyrMoni::OnAnswer(platform::DWORD code) {
    m_inFlight = false;
    m_lastCode = code;
    m_answer = code == 0 ? NodeAnswer::Answers : NodeAnswer::Silent;
    if (m_form != nullptr) m_form->Refresh();
}

void CWyrMoni::OnClosed() {
    if (m_closed) return;
    // Set before the message is sent, so a second call, from the form's destructor or from within
    // the owner's handler, returns at once.
    m_closed = true;
    if (m_owner != 0) platform::SendMessage(m_owner, m_closeMessage, static_cast<platform::WPARAM>(m_hwnd), 0);
}

}  // namespace wyrwatch

extern "C" wyrwatch::CWyrMoni* CreateWyrMoni(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, const char* node,
                                             platform::UINT closeMessage, platform::DWORD samplingTime) {
    if (wyrCtrl == nullptr || node == nullptr || *node == '\0') return nullptr;
    platform::DWORD ip = 0, type = 0;
    // The lookup both checks the name and supplies the address that every later request uses.
    if (wyrCtrl->GetIPAdr(node, &ip, &type) != 0) return nullptr;
    return new (std::nothrow) wyrwatch::CWyrMoni(owner, wyrCtrl, node, ip, closeMessage, samplingTime);
}
