// The read-performance measurement: checks, then the timed loop of device names and reads.
#include "quillon/read_performance_dialog.h"

#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/node_link_strings.h"
#include "quillon/progress_dialog.h"

#include "platform/message_box.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace quillon {
namespace {

constexpr uint16_t kKindDouble = 11;
// RunMeasurement returns these two through the same int as its message ids, so Measure must sort
// them out before it passes a result to ErrorBox.
constexpr int kMeasureStoppedResult = 1;
constexpr int kMeasureReadFailed = 2;

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PerformanceReads::~PerformanceReads() = default;

// Maps a selector to the value kind and the largest count for one read. The limits amount to the
// same data size: 1020 values of 16 bits, 510 of 32 bits and 255 doubles are 2040 bytes each. A
// false return leaves out unchanged.
bool MeasureKindOf(int selector, MeasureKind& out) {
    if (selector != (selector & 0x13)) return false;  // read type 0 or 1, access type 0 to 3
    switch (selector & 0x0F) {
    case kAccess16: out = {kKindSignedWord, 1020}; return true;
    case kAccess32: out = {kKindSignedDword, 510}; return true;
    case kAccessDouble: out = {kKindDouble, 255}; return true;
    case kAccessBit: out = {kKindBit, 255}; return true;
    default: return false;
    }
}

CReadPerformanceDlg::CReadPerformanceDlg(BackupDialogDevices& devices, PerformanceReads& reads, const std::string& node,
                                         ProgressViewFactory progressViews)
    : counter(steadyNs), m_devices(devices), m_reads(reads), m_node(node), m_progressViews(std::move(progressViews)) {}

// A false return means the dialog cannot be used. The reason has been shown by then, except for
// kBackupStopped, which ends it silently.
bool CReadPerformanceDlg::OnInitDialog() {
    nodes.clear();
    nodeIndex = -1;
    if (int32_t result = m_devices.nodeNames(nodes); result != 0) {
        if (static_cast<uint32_t>(result) != kBackupStopped) ErrorBox(kBackupNodesNotListed);
        return false;
    }
    if (nodes.empty()) {
        ErrorBox(kBackupNoNodes);
        return false;
    }
    nodeIndex = FindNodeIgnoringCase(nodes, m_node);
    std::string area;
    if (m_devices.correctLSName(m_node, area) != 0) {
        ErrorBox(kBackupNoLsArea);
        return false;
    }
    device = area;
    countText = std::to_string(kBackupCountDefault);
    return true;
}

// An index outside the list, such as the -1 set before the nodes are read, gives an empty name,
// which the callers report as a missing node.
std::string CReadPerformanceDlg::selectedNode() const {
    return nodeIndex >= 0 && nodeIndex < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(nodeIndex)]
                                                                          : std::string();
}

void CReadPerformanceDlg::OnChooseDevice() {
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return;
    }
    MeasureKind kind{};
    if (!MeasureKindOf(Selector(), kind)) return;
    std::string chosen;
    int32_t result = m_devices.deviceInput(node, device, kind.kind, chosen);
    // The device text changes only on success, so a cancelled or failed choice leaves the earlier
    // entry in place.
    if (result == 0) device = chosen;
    else if (result != kDeviceInputCancelled) ShowFailureText(m_devices.errorText(result));
}

void CReadPerformanceDlg::OnBegin() {
    // Keeps a second start out while a measurement is under way, as its progress display or
    // messages may let further input through.
    if (running) return;
    buttonsEnabled = false;
    running = true;
    // Must be cleared before Measure: the previous run left it true, and the read loop would stop
    // before its first read.
    stopped = false;
    timeText.clear();
    Measure(device, countText);
    running = false;
    stopped = true;
    buttonsEnabled = true;
}

// Returns -1 when a check fails before reading starts, 0 when the measurement is complete, and
// otherwise RunMeasurement's result. The user has been told the outcome in each case.
int CReadPerformanceDlg::Measure(const std::string& deviceText, const std::string& count) {
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return -1;
    }
    int number = 0;
    if (!SpinPosition(count, 1, kBackupCountMax, number)) {
        ErrorBox(kMeasureBadCount);
        return -1;
    }
    const int selector = Selector();
    if (uint32_t id = CheckDevice(node, deviceText, static_cast<uint16_t>(number), selector); id != 0) {
        ErrorBox(id);
        return -1;
    }
    const int result = RunMeasurement(node, deviceText, static_cast<uint16_t>(number), selector);
    // The read error's own text has already been shown in RunMeasurement; a second message would
    // follow without this return.
    if (result == kMeasureReadFailed) return result;
    // Tested before the result, because a stopped run returns 1, which is not a message id.
    if (stopped) ResInfoBox(kMeasureStopped);
    else if (result != 0) ErrorBox(static_cast<uint32_t>(result));
    else ResInfoBox(kMeasureDone);
    return result;
}

// Returns 0 or the id of the message to show. The checks go from the text itself to the symbol's
// kind, the first device and then the range, so the message names the first thing that is wrong.
uint32_t CReadPerformanceDlg::CheckDevice(const std::string& node, const std::string& deviceText, uint16_t count,
                                          int selector) {
    if (deviceText.empty()) return kBackupEnterDevice;
    MeasureKind kind{};
    if (!MeasureKindOf(selector, kind)) return kMeasureUnscheduled;
    if (uint32_t id = CheckBitSymbol(node, deviceText, selector); id != 0) return id;
    std::string name;
    if (m_devices.addDevName(node, deviceText, name, 0, kind.kind) != 0) return kMeasureBadDevice;
    if (m_devices.isS1Symbol(node, deviceText)) {
        if (!m_devices.s1AccessCountCheck(node, deviceText, kind.kind, count, true)) return kMeasureBadCount;
    } else if (count == 0 || m_devices.addDevName(node, deviceText, name, count - 1, kind.kind) != 0) {
        return kMeasureBadCount;
    }
    return 0;
}

// Bit symbols and bit access must go together, and a mismatch gets its own message for each
// direction. Text that is not a known symbol passes here and is left to the device name check.
uint32_t CReadPerformanceDlg::CheckBitSymbol(const std::string& node, const std::string& deviceText, int selector) {
    bool found = false;
    uint16_t kind = 0;
    if (uint32_t result = FindSymbolKind(m_devices, node, deviceText, found, kind); result != 0) return result;
    if (!found) return 0;
    const bool bitAccess = (selector & 0x0F) == kAccessBit;
    if (kind == kKindBit && !bitAccess) return kMeasureBitSymbolNeedsBit;
    if (kind != kKindBit && bitAccess) return kMeasureBitNeedsBitSymbol;
    return 0;
}

int CReadPerformanceDlg::RunMeasurement(const std::string& node, const std::string& deviceText, uint16_t count,
                                        int selector) {
    MeasureKind kind{};
    if (!MeasureKindOf(selector, kind)) return static_cast<int>(kMeasureUnscheduled);
    std::unique_ptr<ProgressView> view = m_progressViews ? m_progressViews() : nullptr;
    CProgressDlg progress(kMeasureReading, count, 0, std::move(view));
    std::vector<uint8_t> buffer(kMeasureBufferBytes);
    // The clock runs over the whole loop, so building the device names and updating the progress
    // display count toward the time as well as the reads.
    const int64_t start = counter();
    for (uint32_t offset = 0; offset < count;) {
        // Asked before each request, so a stop takes effect between reads and not within one.
        // Setting stopped makes Measure report a cancelled progress dialog in the same way.
        if (progress.IsCancelled() != 0 || stopped) {
            stopped = true;
            return kMeasureStoppedResult;
        }
        std::string name;
        if (m_devices.addDevName(node, deviceText, name, static_cast<int32_t>(offset), kind.kind) != 0)
            return static_cast<int>(kMeasureBadCount);
        progress.SetPos(static_cast<int>(offset));
        // Splits the count into requests of at most perRequest values: 600 doubles are read as
        // 255, 255 and 90, at offsets 0, 255 and 510.
        const auto n = static_cast<uint16_t>(std::min<uint32_t>(count - offset, kind.perRequest));
        if (int32_t code = m_reads.measureRead(selector, node, name, buffer.data(), n); code != 0) {
            ShowFailureText(m_devices.errorText(code));
            return kMeasureReadFailed;
        }
        offset += n;
    }
    const int64_t end = counter();
    // Nanoseconds become milliseconds, and the cast below drops the fraction: 2,700,000 ns is 2.7
    // ms and is shown as "2". A stopped or failed run does not get here, so timeText stays as
    // OnBegin cleared it.
    const double ms = static_cast<double>(end - start) / 1e9 * 1000.0;
    timeText = std::to_string(static_cast<int64_t>(ms));
    return 0;
}

namespace {

// The mutex and the presenter are local statics, created at first use, so a presenter can be set
// even during the start-up of other static objects.
std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

DeviceDialogPresenter& presenter() {
    static DeviceDialogPresenter instance;
    return instance;
}

}  // namespace

void SetReadPerformancePresenter(DeviceDialogPresenter shown) {
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(shown);
}

int RunReadPerformanceDialog(const std::string& node) {
    DeviceDialogPresenter shown;
    {
        // The presenter is copied under the lock and called after its release. The mutex is thus
        // not held while the dialog is open, and a presenter that calls
        // SetReadPerformancePresenter does not deadlock.
        std::lock_guard lock(presenterMutex());
        shown = presenter();
    }
    return shown ? shown(node) : platform::IDCANCEL;
}

}  // namespace quillon
