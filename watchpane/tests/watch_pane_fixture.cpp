// The fixture of the monitor's model tests.
#include "watch_pane_fixture.h"

#include <gtest/gtest.h>

namespace watchpane_test {

// The server must be running before the client handle's Init, which connects to it.
void WatchPaneFixture::SetUp() {
    SystemHomeTest::SetUp();
    ASSERT_EQ(m_server.start(), 0);
    m_wyrCtrl = std::make_unique<tolapi::CWyrCtrl>();
    ASSERT_EQ(m_wyrCtrl->Init(0, 0x20000), 0);
}

// The pane goes first because it holds a raw pointer to the client handle, which is released next.
void WatchPaneFixture::TearDown() {
    if (m_pane != nullptr) m_pane->Destroyed();
    m_pane = nullptr;
    m_wyrCtrl.reset();
    SystemHomeTest::TearDown();
}

// Only the latest pane is remembered for TearDown, so a test that opens another must end the
// first.
watchpane::CWatchPane* WatchPaneFixture::open(const char* text, WORD kind, DWORD pollingTime,
                                              DWORD divisionTime, watchpane::SYMBOL_TYPE type) {
    m_pane = new watchpane::CWatchPane(m_owner, m_wyrCtrl.get(), text, kind,
                                       watchpane::WM_MONITOR_CLOSED, pollingTime, divisionTime, 5,
                                       type);
    EXPECT_TRUE(m_pane->InitWithSite(&m_site, &m_reader));
    return m_pane;
}

// Calls the pane directly, so its reaction is complete on return.
void WatchPaneFixture::answer(const std::vector<BYTE>& data, DWORD error, DWORD deviceError) {
    m_pane->OnReadDeviceFinish(error, deviceError, data.data(), static_cast<DWORD>(data.size()));
}

// Low byte first: 0x1234 becomes 34 12. Values wrap at 16 bits, so 0xFFFF with step 1 is followed
// by 0.
std::vector<BYTE> WatchPaneFixture::words(int n, uint16_t first, uint16_t step) {
    std::vector<BYTE> out;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<uint16_t>(first + i * step);
        out.push_back(static_cast<BYTE>(v & 0xFF));
        out.push_back(static_cast<BYTE>(v >> 8));
    }
    return out;
}

// The timer stays in the running map after firing, as a repeating timer would, until the pane
// stops it.
void WatchPaneFixture::fire(UINT id) {
    ASSERT_TRUE(m_site.running.count(id)) << "timer " << id << " is not running";
    m_pane->OnTimer(id);
}

}  // namespace watchpane_test
