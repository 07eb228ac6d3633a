// The monitor's model under test: TolApi's test server in the test's own process publishes the
// nodes, symbols and controller types (LINE1 is a UC-16 with D0-D9999), a real client handle
// resolves command lines, and a fake window and reader stand for the timers, the clock and the
// pitcher's reads, so a test decides when each timer fires and what each read answers.
#pragma once

#include "wyr_ctrl_test_support.h"

#include "watchpane/input_data_dlg.h"
#include "watchpane/polling_time_dlg.h"
#include "watchpane/watch_pane.h"

#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"

#include "testing/system_home.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace watchpane_test {

using platform::BYTE;
using platform::DWORD;
using platform::UINT;
using platform::WORD;

struct TimerStart {
    UINT id;
    UINT ms;
    bool operator==(const TimerStart&) const = default;
};

class FakeSite : public watchpane::WatchPaneSite {
public:
    DWORD now = 100000;
    std::map<UINT, UINT> running;     // timer id → ms
    std::vector<TimerStart> started;  // every start, in order
    int invalidations = 0;
    int controlsLoaded = 0;
    int closesPosted = 0;
    int pumped = 0;
    std::vector<UINT> told;  // messages the owner got
    bool destroyed = false;
    // What one pumped message does; false ends the wait as a quit message would.
    std::function<bool()> onPump;
    std::function<int(watchpane::CPollingTimeDlg&)> onPollingTime;
    std::function<int(watchpane::CInputDataDlg&)> onInputData;

    DWORD TickCount() override { return now; }
    bool StartTimer(UINT id, UINT ms) override {
        running[id] = ms;
        started.push_back({id, ms});
        return true;
    }
    void StopTimer(UINT id) override { running.erase(id); }
    void Invalidate() override { ++invalidations; }
    void UpdateNow() override {}
    void ControlsChanged() override { ++controlsLoaded; }
    bool PumpMessage() override {
        ++pumped;
        return onPump ? onPump() : false;
    }
    void TellOwner(UINT message) override { told.push_back(message); }
    void PostClose() override { ++closesPosted; }
    void DestroySite() override { destroyed = true; }
    int RunPollingTime(watchpane::CPollingTimeDlg& d) override {
        return onPollingTime ? onPollingTime(d) : platform::IDCANCEL;
    }
    int RunInputData(watchpane::CInputDataDlg& d) override {
        return onInputData ? onInputData(d) : platform::IDCANCEL;
    }
};

class FakeReader : public watchpane::WatchPaneReader {
public:
    std::vector<tolapi::CDevSpecification> reads;
    int refuse = 0;
    int ReadDevices(tolapi::CDevSpecification* spec) override {
        reads.push_back(*spec);
        return refuse;
    }
};

class WatchPaneFixture : public testing_support::SystemHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A monitor of `text` on the fake window and reader, Init done. The fixture deletes it at the
    // end unless the test closed it.
    watchpane::CWatchPane* open(const char* text, WORD kind, DWORD pollingTime = 1000,
                                DWORD divisionTime = 50,
                                watchpane::SYMBOL_TYPE type = watchpane::SYMBOL_DEVICE);
    // The monitor closed itself (DestroyWindow): the fixture must not delete it again.
    void forget() { m_pane = nullptr; }

    // Answers the read in flight with `data`.
    void answer(const std::vector<BYTE>& data, DWORD error = 0, DWORD deviceError = 0);
    static std::vector<BYTE> words(int n, uint16_t first = 0, uint16_t step = 1);
    // Fires a running timer (as its WM_TIMER would).
    void fire(UINT id);
    tolapi::CDevSpecification lastRead() const { return m_reader.reads.back(); }

    wyr_test::TestServer m_server;
    std::unique_ptr<tolapi::CWyrCtrl> m_wyrCtrl;
    FakeSite m_site;
    FakeReader m_reader;
    platform::HWND m_owner = 0;
    watchpane::CWatchPane* m_pane = nullptr;
};

}  // namespace watchpane_test
