// The writer of the Input Data dialog: the seam where TolEasy's WriteDevice is bound, and the
// default that writes through the data server with a pitcher of its own.
#include "watchpane/input_data_dlg.h"

#include "tolapi/cmd_line.h"
#include "tolapi/connector.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

#include <mutex>

namespace watchpane {

namespace {

constexpr int kNoAnswer = 9346;  // the link closed before the answer came

// A pitcher that keeps the codes of its write's answer.
class WritePitcher : public tolapi::CPitcCncSvr {
public:
    using CPitcCncSvr::CPitcCncSvr;
    void OnWriteDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode) override {
        m_answered = true;
        m_code = ballResult != 0 ? ballResult : answerCode;
    }
    int code() const { return m_answered ? static_cast<int>(m_code) : kNoAnswer; }

private:
    bool m_answered = false;
    platform::DWORD m_code = 0;
};

DeviceWriter& currentWriter() {
    static DeviceWriter writer;
    return writer;
}

}  // namespace

DeviceWriter SetDeviceWriter(DeviceWriter writer) {
    DeviceWriter previous = std::move(currentWriter());
    currentWriter() = std::move(writer);
    return previous;
}

const DeviceWriter& GetDeviceWriter() {
    return currentWriter();
}

DeviceWriter WriteDeviceThroughServer(tolapi::CWyrCtrl* wyrCtrl) {
    return [wyrCtrl](const char* nodeName, const char* deviceName, const void* data,
                     platform::WORD count, platform::WORD kind) -> int {
        if (wyrCtrl == nullptr) return 9348;
        WritePitcher pitcher(wyrCtrl);
        if (int code = pitcher.InitBall()) return code;
        tolapi::CCmdLine line(&pitcher);
        if (int code = line.CmdLineToDevSpecification(nodeName, deviceName, kind, 0, count))
            return code;
        if (int code = pitcher.WriteDeviceDevSpec(line.GetDevSpecification(), data,
                                                  tolapi::kThrowPumpAll, 0, nullptr))
            return code;
        return pitcher.code();
    };
}

}  // namespace watchpane
