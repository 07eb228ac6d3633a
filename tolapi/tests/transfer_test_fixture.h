// The fixture of the transfer, TL-item and database request tests: a catcher child started with
// the test's settings, a fake client handle with node "N1", and a recording pitcher.
#pragma once

#include "pitcher_catcher_support.h"
#include "transfer_catcher_support.h"

#include "tolapi/connector.h"

#include "platform/window.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace transfer_test {

using namespace std::chrono_literals;
using pitcher_test::FakeOwner;
using pitcher_test::pumpFor;
using testing_support::ChildProcess;

inline constexpr DWORD kNodeIp = 0x0A000105;

class TransferTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_owner.nodes["N1"] = kNodeIp;
    }
    void TearDown() override {
        m_pitcher.reset();
        if (m_catcher.pid() > 0) {
            if (tolapi::CConnectorContents* slot =
                    m_owner.master.FindSlot(tolapi::kServerCatcherId & 0xFFFF))
                platform::PostMessage(slot->window, tolapi::WM_CNC_INTERRUPTCONTACT, 0, 0);
            std::optional<int> code;
            pumpFor([&] { return (code = m_catcher.wait(1ms)).has_value(); }, 30s);
            EXPECT_EQ(code, 0) << m_catcher.output();
        }
        SystemHomeTest::TearDown();
    }

    void start(const CatcherSettings& settings = {}, bool withPitcher = true) {
        m_catcher = ChildProcess::start("transfer_catcher", settings.args());
        ASSERT_TRUE(m_catcher.waitForLine("READY", 30s)) << m_catcher.output();
        ASSERT_EQ(m_owner.master.Open(), 0u);
        if (!withPitcher) return;
        m_pitcher = std::make_unique<TransferPitcher>(&m_owner);
        ASSERT_EQ(m_pitcher->InitBall(), 0);
    }

    // Waits for the one finish operation of a transfer (it may have come already).
    Finish finished() {
        EXPECT_TRUE(pumpFor([&] { return !m_pitcher->finishes.empty(); }));
        EXPECT_EQ(m_pitcher->finishes.size(), 1u);
        return m_pitcher->finishes.empty() ? Finish{0, 0xDEAD, 0xDEAD} : m_pitcher->finishes.back();
    }

    // The catcher's lines that begin with `prefix`, in order.
    std::vector<std::string> lines(const std::string& prefix) {
        m_catcher.waitForLine("never printed", 1ms);  // drains what the child printed so far
        std::istringstream in(m_catcher.output());
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    ChildProcess m_catcher;
    FakeOwner m_owner;
    std::unique_ptr<TransferPitcher> m_pitcher;
};

}  // namespace transfer_test
