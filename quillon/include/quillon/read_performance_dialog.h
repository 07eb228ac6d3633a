// CReadPerformanceDlg (dialog 2122): times how long a number of consecutive devices of one node
// take to read through TolEasy (16-bit, 32-bit, double or bit; direct from the node or from the
// server's cache), in requests of the largest size each kind allows, with a progress window whose
// Cancel is tested before each request. A plain model; the Qt form is quillon_qt/node_link_forms.h.
#pragma once

#include "quillon/device_dialog_devices.h"
#include "quillon/export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

inline constexpr uint32_t IDD_READ_PERFORMANCE = 2122;
inline constexpr int IDC_MEASURE_DEVICE = 3109;
inline constexpr int IDC_MEASURE_COUNT = 3110;
inline constexpr int IDC_MEASURE_SPIN = 3111;
inline constexpr int IDC_MEASURE_16BIT = 3112;
inline constexpr int IDC_MEASURE_32BIT = 3105;
inline constexpr int IDC_MEASURE_DOUBLE = 3113;
inline constexpr int IDC_MEASURE_BIT = 3119;
inline constexpr int IDC_MEASURE_DIRECT = 3114;
inline constexpr int IDC_MEASURE_CACHE = 3115;
inline constexpr int IDC_MEASURE_DEVICE_INPUT = 3116;
inline constexpr int IDC_MEASURE_TIME = 3117;
inline constexpr int IDC_MEASURE_NODE = 3118;

inline constexpr int kReadDirect = 0;
inline constexpr int kReadCache = 1;
inline constexpr int kAccess16 = 0;
inline constexpr int kAccess32 = 1;
inline constexpr int kAccessDouble = 2;
inline constexpr int kAccessBit = 3;
inline constexpr uint32_t kMeasureBufferBytes = 2040;

// The eight reads by selector (read type · 16 + access type): TolEasy's ReadDevice16D ...
// ReadDeviceBit into a buffer of 2040 bytes.
class CORVANE_QUILLON_EXPORT PerformanceReads {
public:
    virtual ~PerformanceReads();
    virtual int32_t measureRead(int selector, const std::string& node, const std::string& device, void* buffer,
                                uint16_t count) = 0;
};

struct MeasureKind {
    uint16_t kind;          // the data kind of AddDevName and the checks
    uint16_t perRequest;    // devices one request reads
};
// The kind and request size of a selector; false for a selector outside the eight.
CORVANE_QUILLON_EXPORT bool MeasureKindOf(int selector, MeasureKind& out);

class CORVANE_QUILLON_EXPORT CReadPerformanceDlg {
public:
    CReadPerformanceDlg(BackupDialogDevices& devices, PerformanceReads& reads, const std::string& node,
                        ProgressViewFactory progressViews = {});

    // False when the dialog must be cancelled (40034, 40028 or 40033 shown, or 40100).
    bool OnInitDialog();
    void OnChooseDevice();
    // Begin: ignored while a measurement runs.
    void OnBegin();
    // Close or Escape: false (ignored) while a measurement runs.
    bool OnCancel() const { return !running; }

    // The checks, then the measurement; shows the outcome. Returns the measurement's result.
    int Measure(const std::string& device, const std::string& count);
    uint32_t CheckDevice(const std::string& node, const std::string& device, uint16_t count, int selector);
    uint32_t CheckBitSymbol(const std::string& node, const std::string& device, int selector);
    // 0 (time set), 1 stopped, 2 a read failed (shown), or 42001.
    int RunMeasurement(const std::string& node, const std::string& device, uint16_t count, int selector);

    int Selector() const { return readType * 16 + accessType; }

    std::vector<std::string> nodes;  // 3118
    int nodeIndex = -1;
    std::string device;               // 3109
    std::string countText;            // 3110
    std::string timeText;             // 3117, msec
    int readType = kReadDirect;
    int accessType = kAccess16;
    bool running = false;
    bool stopped = false;
    bool buttonsEnabled = true;       // Begin and Close

    // The performance counter in nanoseconds (steady clock unless a test sets another).
    std::function<int64_t()> counter;

private:
    std::string selectedNode() const;

    BackupDialogDevices& m_devices;
    PerformanceReads& m_reads;
    std::string m_node;
    ProgressViewFactory m_progressViews;
};

// How the program shows the dialog for a node (the node slot 26); tests set scripted ones.
CORVANE_QUILLON_EXPORT void SetReadPerformancePresenter(DeviceDialogPresenter presenter);
CORVANE_QUILLON_EXPORT int RunReadPerformanceDialog(const std::string& node);

}  // namespace quillon
