// CInputDataDlg (dialog 137 "Input Data"): writes a typed value (or "1"/"0" from a button) to
// the device under a double-clicked cell. A plain model; the Qt form shows it and passes the
// clicks. Writing goes through a DeviceWriter (TolEasy's WriteDevice), not the monitor's pitcher.
#pragma once

#include "watchpane/export.h"

#include "platform/win_types.h"

#include <functional>
#include <string>

namespace watchpane {

inline constexpr int kIdValueEdit = 1021;
inline constexpr int kIdOneButton = 1022;
inline constexpr int kIdZeroButton = 1023;
inline constexpr int kIdAddressHold = 1025;
// At most this many values are converted and written at once.
inline constexpr platform::WORD kMaxInputValues = 255;

// Writes `count` values of `kind` from `data` to the device; blocks until done and may dispatch
// messages meanwhile. 0 or a SystemErrorCode.
using DeviceWriter = std::function<int(const char* nodeName, const char* deviceName,
                                       const void* data, platform::WORD count,
                                       platform::WORD kind)>;

// The writer the dialogs use: TolEasy's WriteDevice, or the one SetDeviceWriter put in its place
// (an empty one restores TolEasy's). SetDeviceWriter returns the one it replaced.
CORVANE_WATCHPANE_EXPORT DeviceWriter SetDeviceWriter(DeviceWriter writer);
CORVANE_WATCHPANE_EXPORT DeviceWriter GetDeviceWriter();

// Write states.
enum WriteState : int {
    kWriteIdle = 0,
    kWriteCancelAsked = 1,
    kWriteCloseAsked = 2,
    kWriteBusy = 3,
};

class CORVANE_WATCHPANE_EXPORT CInputDataDlg {
public:
    // How a click ended: the dialog stays open, or ends with OK or Cancel.
    enum class End { Open, Ok, Cancel };

    CInputDataDlg(std::string nodeName, platform::WORD kind, DeviceWriter writer);

    // Before each run: the device (the title) and where its cell is on the monitor's grid (text
    // line from 1, character column), or not shown (the dialog then goes below the grid).
    void SetDevice(const std::string& deviceName) { m_deviceName = deviceName; }
    void SetCellPlace(bool visible, int line, int charColumn) {
        m_cellVisible = visible;
        m_cellLine = line;
        m_cellColumn = charColumn;
    }

    // Opening: an empty value, or with Address Hold the last text, selected, at the kept place.
    void OnInitDialog();
    // OK (the edit's text), "1" or "0".
    End OnOK(const std::string& text);
    End OnOne() { return OnOK("1"); }
    End OnZero() { return OnOK("0"); }
    // Cancel, and the close box: recorded while a write runs, else the end.
    End OnCancel();
    End OnCloseBox();
    void OnAddressHold(bool checked) { m_addressHold = checked; }
    // The form tells where the dialog stands before OK, so a held dialog reopens there.
    void SetWindowPlace(int x, int y) {
        m_windowX = x;
        m_windowY = y;
    }

    // What the form shows.
    const std::string& Title() const { return m_deviceName; }
    const std::string& ValueText() const { return m_valueText; }
    bool SelectValue() const { return m_selectValue; }
    bool AddressHold() const { return m_addressHold; }
    bool AtKeptPlace() const { return m_addressHold && m_placeKept; }
    int KeptX() const { return m_keptX; }
    int KeptY() const { return m_keptY; }
    bool CellVisible() const { return m_cellVisible; }
    int CellLine() const { return m_cellLine; }
    int CellColumn() const { return m_cellColumn; }

    // After a run: the values the text converted to (0 when none was entered), the state.
    int ConvertedCount() const { return m_converted; }
    int WriteStateValue() const { return m_writeState; }
    platform::WORD Kind() const { return m_kind; }
    const std::string& NodeName() const { return m_nodeName; }
    const std::string& LastText() const { return m_lastText; }

private:
    std::string m_nodeName;
    std::string m_deviceName;
    platform::WORD m_kind;
    DeviceWriter m_writer;
    bool m_cellVisible = false;
    int m_cellLine = 0;
    int m_cellColumn = 0;
    bool m_addressHold = false;
    bool m_placeKept = false;
    int m_keptX = 0;
    int m_keptY = 0;
    int m_windowX = 0;
    int m_windowY = 0;
    std::string m_lastText;
    std::string m_valueText;
    bool m_selectValue = false;
    int m_converted = 0;
    int m_writeState = kWriteIdle;
};

// Where the Input Data loop goes after a run on device offset `w` (devices; for strings devices
// of `byteSize` characters): held, the same; else `converted` values on (strings: converted
// characters in devices, rounded up), or 1 when no text was entered.
CORVANE_WATCHPANE_EXPORT int NextInputOffset(int w, platform::WORD kind, int byteSize,
                                             int converted, bool addressHold);

}  // namespace watchpane
