// CWatchPane: making and closing the monitor, checking its command line, kind changes, Enter and
// the Polling Time button.
#include "watchpane/watch_pane.h"

#include "watchpane/polling_time_dlg.h"
#include "watchpane/watch_pane_pitcher.h"

#include "pane_form_factory.h"
#include "watch_pane_modal.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cstring>

namespace watchpane {

using platform::DWORD;
using platform::WORD;

// Runs the life of one monitor: it checks the command line, settles the kind, limits how many
// devices are shown, restarts polling after a change, and closes in step with a read in flight.
// Init or InitWithSite builds the parts, stores site and reader, then calls OnInitDialog. Later
// changes come in through OnOK and KindChange and end in NodeCheck, which stops polling, checks
// the line and starts polling again if it is good. DestroyWindow can end by deleting the object,
// so nothing may touch the monitor after a call that may close it.
CWatchPane::CWatchPane(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, const char* cmdText,
                       WORD kind, platform::UINT closeMessage, DWORD pollingTime,
                       DWORD divisionTime, int decimalPlaces, SYMBOL_TYPE symbolType)
    : m_owner(owner),
      m_closeMessage(closeMessage),
      m_wyrCtrl(wyrCtrl),
      m_cmdText(cmdText != nullptr ? cmdText : ""),
      m_currentKind(kind),
      m_decimalPlacesPlusOne(decimalPlaces + 1),
      m_symbolType(symbolType),
      m_pollingTime(pollingTime),
      m_divisionTime(divisionTime) {}

CWatchPane::~CWatchPane() {
    // The command line refers to the pitcher: it goes first.
    m_cmdLine.reset();
    m_pitcher.reset();
}

bool CWatchPane::makeParts() {
    if (m_wyrCtrl == nullptr) return false;
    auto pitcher = std::make_unique<CWatchPanePitcher>(m_wyrCtrl, this);
    if (pitcher->InitBall() != 0) return false;
    // The pitcher is kept once InitBall has returned 0, and the command line is made on the kept
    // one.
    m_pitcher = std::move(pitcher);
    m_cmdLine = std::make_unique<tolapi::CCmdLine>(m_pitcher.get());
    return true;
}

bool CWatchPane::Init() {
    if (!makeParts()) return false;
    WatchPaneSite* site = CreatePaneForm(*this);
    if (site == nullptr) {
        Destroyed();
        return false;
    }
    // OnInitDialog reaches the site and starts polling through NodeCheck, so site, reader and
    // cycle start are set first. The form is shown last, with its controls already loaded.
    m_site = site;
    m_reader = m_pitcher.get();
    m_cycleStart = m_site->TickCount();
    OnInitDialog();
    ShowPaneForm(site);
    return true;
}

bool CWatchPane::InitWithSite(WatchPaneSite* site, WatchPaneReader* reader) {
    if (site == nullptr || !makeParts()) return false;
    m_site = site;
    // Without a reader from the caller the monitor's own pitcher reads; the command line works on
    // the pitcher in both cases.
    m_reader = reader != nullptr ? reader : static_cast<WatchPaneReader*>(m_pitcher.get());
    m_cycleStart = m_site->TickCount();
    OnInitDialog();
    return true;
}

void CWatchPane::Destroyed() {
    m_cmdLine.reset();
    m_pitcher.reset();
    delete this;
}

void CWatchPane::Serialize(std::vector<platform::BYTE>& archive, bool storing) {
    if (storing) {
        // Two DWORDs in the machine's byte order: the polling time, then decimal places plus one.
        // Storing appends at the end and loading takes 8 bytes from the front, so objects sharing
        // an archive must load in the order they stored.
        const DWORD values[2] = {m_pollingTime, static_cast<DWORD>(m_decimalPlacesPlusOne)};
        const auto* bytes = reinterpret_cast<const platform::BYTE*>(values);
        archive.insert(archive.end(), bytes, bytes + sizeof(values));
        return;
    }
    if (archive.size() < 8) return;
    DWORD values[2];
    std::memcpy(values, archive.data(), sizeof(values));
    archive.erase(archive.begin(), archive.begin() + 8);
    m_pollingTime = values[0];
    m_decimalPlacesPlusOne = static_cast<int>(values[1]);
}

bool CWatchPane::OnInitDialog() {
    clearData();
    m_firstVisible = 0;
    // The creator's kind wins over a suffix; 0 takes the suffix's or the symbol's.
    NodeCheck(m_currentKind, true);
    return true;
}

void CWatchPane::clearData() {
    m_values.fill(0);
    m_status.fill(kStatusNotRead);
}

void CWatchPane::OnClose() {
    if (CanExit()) DestroyWindow();
}

void CWatchPane::DestroyWindow() {
    if (m_closing) return;  // a close that came while the first waits for its answer
    if (m_modalDepth > 0) {
        m_closePending = true;  // the dialog's caller is still on the stack: close after it
        return;
    }
    m_closing = true;
    PollingStop();
    // A read in flight keeps the state off idle, and pumping messages lets its answer arrive
    // before the pitcher goes. A second close that comes in meanwhile returns at the m_closing
    // test.
    while (m_pollState != kPollIdle) {
        if (m_site == nullptr || !m_site->PumpMessage()) break;
    }
    if (m_site != nullptr) {
        m_site->TellOwner(m_closeMessage);
        m_site->DestroySite();
        m_site = nullptr;
    }
    PostNcDestroy();
}

void CWatchPane::PostNcDestroy() {
    Destroyed();
}

void CWatchPane::OnServerClosed() {
    PollingStop();
    // A closed server answers nothing more: the read in flight is over.
    if (m_pollState == kPollStopAsked || m_pollState == kPollRestartAsked) {
        // Going idle here also ends the wait in DestroyWindow, if that is running.
        m_pollState = kPollIdle;
        m_readInFlight = 0;
    }
    if (m_site != nullptr) m_site->PostClose();
}

void CWatchPane::NodeCheck(WORD kind, bool start) {
    PollingStop();
    m_status.fill(kStatusNotRead);
    m_parseError = m_cmdLine->SplitCmdLine(nullptr, m_cmdText.c_str(), kind, 0);
    if (m_parseError == 0) {
        std::string rebuilt;
        // The rebuilt text is thrown away; making it is a second check of the line.
        m_parseError = m_cmdLine->MakeCmdLine(rebuilt);
    }
    if (m_parseError != 0) m_lastError = static_cast<DWORD>(m_parseError);
    // The grid needs a kind for its cell widths even after an error: the one asked for, or
    // m_currentKind when that is 0.
    m_shownKind = m_parseError == 0 ? m_cmdLine->GetAppKind() : (kind != 0 ? kind : m_currentKind);
    if (start && m_parseError == 0) {
        m_pollIndex = 0;
        CheckSymbolType();
    }
    if (m_symbolType == SYMBOL_CONTROLLER) {
        m_maxDevices = m_parseError == 0
                           ? tolapi::CPitcCncSvr::GetS1AccessCount1(
                                 tolapi::kindPackUnit(m_cmdLine->GetKindPack()), m_shownKind, true)
                           : kChunkLimit;
    } else {
        // Compared as DWORD before the cast, so a very large offset is capped instead of becoming
        // a negative int.
        m_maxDevices = static_cast<int>(
            std::min<DWORD>(m_cmdLine->GetDeviceMaxOfffset(), kMaxShownDevices));
    }
    m_maxDevices = std::min(m_maxDevices, kMaxShownDevices);
    m_visibleEnd = std::min(m_visibleEnd, m_maxDevices);
    if (m_site != nullptr) m_site->ControlsChanged();
    if (start && m_parseError == 0) PollingStart();
}

void CWatchPane::CheckSymbolType() {
    const tolapi::DEVADRSTR device = m_cmdLine->GetDeviceAddress();
    // The mask drops bits 0 to 6 and bit 8 of the device code before the comparison; 10000 and
    // 29999 both count as internal.
    if ((device.devCode & 0xFE80) == tolapi::kQmrDevCode && device.address >= 10000 &&
        device.address <= 29999) {
        m_symbolType = SYMBOL_INTERNAL;
        return;
    }
    m_symbolType =
        m_wyrCtrl != nullptr && m_wyrCtrl->S1DevCheck(device, nullptr) ? SYMBOL_CONTROLLER
                                                                        : SYMBOL_DEVICE;
}

void CWatchPane::KindChange(RadioChoice choice, const std::string& editText) {
    const WORD kind = RadiosToKind(choice);
    // A text alone does not get past this test when the kind is the one shown, which is why OnOK
    // sets m_shownKind to 0 before it calls here.
    if (kind == 0 || kind == m_shownKind) return;
    clearData();
    m_firstVisible = 0;
    m_cmdText = editText;
    m_currentKind = kind;
    // Keeps one device in range until the next BuildGrid works out how many fit.
    m_visibleEnd = 1;
    NodeCheck(kind, true);
    if (m_site != nullptr) m_site->Invalidate();
}

void CWatchPane::OnOK(const std::string& editText, bool pollingButton) {
    if (m_closing) return;
    if (pollingButton) {
        CPollingTimeDlg dialog(m_pollingTime, m_integerPlaces, m_decimalPlacesPlusOne);
        int result = platform::IDCANCEL;
        if (!runModal([&] { return m_site->RunPollingTime(dialog); }, result)) return;
        if (result != platform::IDOK) return;
        // The values go in first because NodeCheck restarts polling with them. It checks
        // m_cmdText, so text typed but not entered is replaced in the edit box.
        SetPollingValues(dialog.PollingTime(), dialog.IntegerPlaces(),
                         dialog.DecimalPlacesPlusOne());
        NodeCheck(m_currentKind, true);
        if (m_site != nullptr) m_site->Invalidate();
        return;
    }
    if (editText == m_cmdText) return;
    const RadioChoice choice = KindToRadios(m_shownKind != 0 ? m_shownKind : m_currentKind);
    m_shownKind = 0;
    // A kind without radio buttons falls back to kind 2, 16-bit signed.
    KindChange(choice.size == kSizeNone ? KindToRadios(2) : choice, editText);
    if (m_site != nullptr) m_site->Invalidate();
}

void CWatchPane::SetPollingValues(DWORD pollingTime, int integerPlaces, int decimalPlacesPlusOne) {
    m_pollingTime = pollingTime;
    m_integerPlaces = integerPlaces;
    m_decimalPlacesPlusOne = decimalPlacesPlusOne;
}

}  // namespace watchpane
