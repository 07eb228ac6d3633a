// CWatchPane: the device monitor. A modeless window that shows the values of a run of devices of
// one node, starting at the device a command line names, read in chunks through a pitcher of its
// own and read again every polling cycle. This class holds all of it but the drawing surface:
// its window (WatchPaneSite) gives timers, the clock, repaints, the message pump and the dialogs;
// its reads go through a WatchPaneReader (the pitcher). Main thread only.
#pragma once

#include "watchpane/export.h"
#include "watchpane/pane_layout.h"
#include "watchpane/value_formats.h"

#include "tolapi/cmd_line.h"
#include "tolapi/device_access_record.h"

#include "platform/win_types.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tolapi {
class CWyrCtrl;
}

namespace watchpane {

class CInputDataDlg;
class CPollingTimeDlg;
class CWatchPanePitcher;

enum SYMBOL_TYPE : int {
    SYMBOL_DEVICE = 0,      // an ordinary device
    SYMBOL_INTERNAL = 1,    // the internal device range (code 0x4080, words 10000-29999)
    SYMBOL_CONTROLLER = 2,  // a device of a controller symbol: only the first may be written
};

// The message the editor passes as closeMessage; WPARAM is the monitor's platform window.
inline constexpr platform::UINT WM_MONITOR_CLOSED = 9208;
inline constexpr platform::UINT kWmClose = 0x0010;

// Control ids of dialog 114.
inline constexpr int kIdCmdEdit = 1003;
inline constexpr int kIdScrollBar = 1004;
inline constexpr int kIdPollingButton = 1;
inline constexpr int kIdExitButton = 2;
inline constexpr int kIdHelpButton = 57670;

// Timer ids.
inline constexpr platform::UINT kWaitTimer = 1;
inline constexpr platform::UINT kCycleTimer = 2;

// Sizes of the value and status arrays, and the devices that can be shown.
inline constexpr size_t kValueBytes = 16 * 1024;
inline constexpr size_t kStatusBytes = 2048;
inline constexpr int kMaxShownDevices = 1024;
inline constexpr int kChunkLimit = 255;

// Polling states.
enum PollState : int {
    kPollIdle = 0,
    kPollReading = 1,
    kPollWaitChunk = 2,
    kPollWaitCycle = 3,
    kPollStopAsked = 4,
    kPollRestartAsked = 5,
};

// What the monitor needs of its window. The Qt form gives it; tests give a fake.
class CORVANE_WATCHPANE_EXPORT WatchPaneSite {
public:
    virtual ~WatchPaneSite() = default;
    // Milliseconds, wrapping like GetTickCount.
    virtual platform::DWORD TickCount() = 0;
    // Starts or restarts timer `id` (1 or 2) to fire once after `ms` (0: as soon as the loop
    // runs); the monitor kills it when it fires. False when it cannot be started.
    virtual bool StartTimer(platform::UINT id, platform::UINT ms) = 0;
    virtual void StopTimer(platform::UINT id) = 0;
    // The window is to be repainted (later), or now.
    virtual void Invalidate() = 0;
    virtual void UpdateNow() = 0;
    // The edit box, the radio buttons and their rows are to be loaded from the monitor again.
    virtual void ControlsChanged() = 0;
    // Fetches and dispatches the next message of the thread; false when the program quits.
    virtual bool PumpMessage() = 0;
    // SendMessage(owner, message, the monitor's platform window, 0).
    virtual void TellOwner(platform::UINT message) = 0;
    // WM_CLOSE to the window, handled later by its loop.
    virtual void PostClose() = 0;
    // The window goes away; the site is not used afterwards.
    virtual void DestroySite() = 0;
    // Modal dialogs: IDOK or IDCANCEL.
    virtual int RunPollingTime(CPollingTimeDlg& dialog) = 0;
    virtual int RunInputData(CInputDataDlg& dialog) = 0;
};

// How the monitor reads a chunk: the pitcher's queued read. 0 when the request was queued; the
// answer comes back through CWatchPane::OnReadDeviceFinish.
class CORVANE_WATCHPANE_EXPORT WatchPaneReader {
public:
    virtual ~WatchPaneReader() = default;
    virtual int ReadDevices(tolapi::CDevSpecification* spec) = 0;
};

// One painted text of the grid, in character cells from the left of the cell area.
struct GridCell {
    int line = 0;    // 1 = first data line
    int column = 0;  // character column of the cell's left edge
    int width = 0;   // characters
    std::string text;
};

// What a paint shows: the header, the row labels and the cells. Built by BuildGrid.
struct GridPicture {
    std::string headerText;               // command text and a blank
    std::vector<std::string> columnHeads;  // "+%02X" per labelled column, in cell order
    std::vector<int> columnHeadAt;        // character column of each head
    std::vector<std::string> labels;      // "name: " per line
    std::vector<GridCell> cells;
    int cellWidth = 0;
    int cellsPerLine = 0;
    int lines = 0;  // text lines, the header included
};

class CORVANE_WATCHPANE_EXPORT CWatchPane {
public:
    // `owner` is the platform window that gets closeMessage (0: none); the Qt widget registered for
    // it (platform_qt_widgets' widget windows) parents the dialog.
    CWatchPane(platform::HWND owner, tolapi::CWyrCtrl* wyrCtrl, const char* cmdText, platform::WORD kind,
               platform::UINT closeMessage, platform::DWORD pollingTime,
               platform::DWORD divisionTime, int decimalPlaces, SYMBOL_TYPE symbolType);
    virtual ~CWatchPane();
    CWatchPane(const CWatchPane&) = delete;
    CWatchPane& operator=(const CWatchPane&) = delete;

    // Makes the pitcher (and its ball), the command line and the window (the Qt form under the
    // owner's widget). False when the pitcher fails (the object stays the caller's), or when the
    // window fails (the object is deleted).
    bool Init();
    // Init with a window and, when not null, a reader other than the pitcher's reads (tests,
    // benchmarks). The site is not owned.
    bool InitWithSite(WatchPaneSite* site, WatchPaneReader* reader);
    // Deletes the command line, the pitcher and the object.
    void Destroyed();

    // Two 32-bit values, pollingTime then decimalPlacesPlusOne, little-endian.
    void Serialize(std::vector<platform::BYTE>& archive, bool storing);

    // The window.
    bool OnInitDialog();
    void OnClose();
    // Enter in the edit box (`editText` its text), or the Polling Time button (`pollingButton`).
    void OnOK(const std::string& editText, bool pollingButton);
    bool CanExit() const { return true; }
    // Stops, waits for the read in flight, tells the owner, destroys the window and the object.
    // A second call while the first waits does nothing.
    void DestroyWindow();
    void PostNcDestroy();

    // Polling.
    void NodeCheck(platform::WORD kind, bool start);
    // A radio button was clicked; `choice` the checked buttons, `editText` the edit box.
    void KindChange(RadioChoice choice, const std::string& editText);
    void PollingStart();
    void PollingStop();
    void OnTimer(platform::UINT id);
    void OnTimerWaitPolling();
    void OnTimerPollingCycle();
    void OnReadDeviceFinish(platform::DWORD error, platform::DWORD deviceError, const void* data,
                            platform::DWORD length);
    int DataSet(const void* data, platform::DWORD length);
    void CheckSymbolType();
    void KillTimerNull(platform::UINT& timer);
    int GetMaxDeviceCount() const { return m_maxDevices; }
    // The server's connector went away: stop polling and close.
    void OnServerClosed();

    // Drawing: the grid of `lines` text lines (the header included) and `charColumns` character
    // columns; sets visibleEnd and the scroll range. The status line's text.
    GridPicture BuildGrid(int lines, int charColumns);
    std::string StatusText() const;
    // The label of a line's first device ("D0100: "); empty when the name cannot be made.
    std::string LineLabel(int deviceOffset);

    // Scrolling (scroll-bar codes as Windows gives them).
    enum ScrollCode { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumb = 5,
                      kTop = 6, kBottom = 7 };
    void OnVScroll(int code, int thumbLine);
    int ScrollRange() const;     // lines beyond the lines shown
    int ScrollPosition() const;  // line of firstVisible

    // Double-click: `line` (1 = first data line) and `charColumn` from the left of the cell
    // area, as the form measured them. The 1-based cell number counted from firstVisible, or 0
    // when the point is on no cell.
    int GetDbcOffset(int line, int charColumn) const;
    // Where the cell of a device offset is shown: false when it is not on the grid.
    bool CellOfOffset(int offset, int& line, int& charColumn) const;
    void OnLButtonDblClk(int line, int charColumn);

    // State, for the window and tests.
    const std::string& CmdText() const { return m_cmdText; }
    platform::WORD CurrentKind() const { return m_currentKind; }
    platform::WORD ShownKind() const { return m_shownKind; }
    RadioChoice ShownRadios() const { return KindToRadios(m_shownKind); }
    int PollStateValue() const { return m_pollState; }
    int PollIndex() const { return m_pollIndex; }
    int ChunkCount() const { return m_chunkCount; }
    int FirstVisible() const { return m_firstVisible; }
    int VisibleEnd() const { return m_visibleEnd; }
    int IntegerPlaces() const { return m_integerPlaces; }
    int DecimalPlacesPlusOne() const { return m_decimalPlacesPlusOne; }
    platform::DWORD PollingTime() const { return m_pollingTime; }
    platform::DWORD DivisionTime() const { return m_divisionTime; }
    platform::DWORD LastCycleTime() const { return m_lastCycleTime; }
    platform::DWORD LastError() const { return m_lastError; }
    int ParseError() const { return m_parseError; }
    SYMBOL_TYPE SymbolType() const { return m_symbolType; }
    platform::UINT WaitTimer() const { return m_waitTimer; }
    platform::UINT CycleTimer() const { return m_cycleTimer; }
    platform::BYTE Status(int offset) const;
    // The stored value of a device offset as the shown kind lays it out.
    uint16_t WordValue(int offset) const;
    uint32_t DoubleWordValue(int offset) const;
    double DoubleValue(int offset) const;
    platform::BYTE ByteValue(int offset) const;
    // The device byte size of a string monitor (2 or 4), else 0.
    int StringByteSize() const;
    // The text of one cell (status and value of the offset in the shown kind), `width` wide.
    std::string CellText(int offset, int width) const;
    CWatchPanePitcher* Pitcher() const { return m_pitcher.get(); }
    tolapi::CCmdLine* CmdLine() const { return m_cmdLine.get(); }
    tolapi::CWyrCtrl* WyrCtrl() const { return m_wyrCtrl; }
    platform::HWND Owner() const { return m_owner; }
    platform::UINT CloseMessage() const { return m_closeMessage; }
    WatchPaneSite* Site() const { return m_site; }
    bool IsClosing() const { return m_closing; }

    // The Polling Time dialog's values (what OK stores).
    void SetPollingValues(platform::DWORD pollingTime, int integerPlaces, int decimalPlacesPlusOne);

private:
    bool makeParts();
    // Builds the access of the chunk at pollIndex; 0 or the command line's code.
    int buildChunkAccess();
    void clearData();
    int devicesPerLine() const;  // device offsets per grid line
    void clampFirstVisible();
    // State 2: the wait timer with divisionTime, or the next chunk at once when it is 0.
    void waitForNextChunk();

    platform::HWND m_owner;
    platform::UINT m_closeMessage;
    tolapi::CWyrCtrl* m_wyrCtrl;
    std::unique_ptr<CWatchPanePitcher> m_pitcher;
    std::unique_ptr<tolapi::CCmdLine> m_cmdLine;
    WatchPaneSite* m_site = nullptr;
    std::unique_ptr<WatchPaneSite> m_ownedSite;
    WatchPaneReader* m_reader = nullptr;
    std::string m_cmdText;
    platform::WORD m_currentKind;
    platform::WORD m_shownKind = 0;
    std::array<platform::BYTE, kValueBytes> m_values{};
    std::array<platform::BYTE, kStatusBytes> m_status{};
    int m_firstVisible = 0;
    int m_visibleEnd = 0;
    int m_maxDevices = kMaxShownDevices;
    int m_pollIndex = 0;
    int m_chunkCount = 0;
    int m_chunkLimit = kChunkLimit;
    int m_integerPlaces = 7;
    int m_decimalPlacesPlusOne;
    SYMBOL_TYPE m_symbolType;
    int m_parseError = 1;
    platform::DWORD m_lastError = 0;
    platform::DWORD m_pollingTime;
    platform::DWORD m_divisionTime;
    platform::DWORD m_cycleStart = 0;
    platform::DWORD m_lastCycleTime = 0;
    platform::UINT m_waitTimer = 0;
    platform::UINT m_cycleTimer = 0;
    int m_readInFlight = 0;
    int m_pollState = kPollIdle;
    // Of the last grid built: lines (header included) and cells per line.
    int m_gridLines = 0;
    int m_gridCells = 0;
    int m_gridCellWidth = 0;
    bool m_closing = false;
    // A close asked for while one of the monitor's modal dialogs runs waits for its end.
    int m_modalDepth = 0;
    bool m_closePending = false;
    // Runs a modal dialog of the site; false when the monitor was closed meanwhile (it is gone).
    template <typename Run>
    bool runModal(Run run, int& result);
};

}  // namespace watchpane
