// The plant of the action modules' whole-path tests, as a user runs an action: the system
// installed by the installer, the node program on a plant file of the test's, TOLLAN.EXE started
// by a client handle, the shared system log open for the test to read, and projects of nodes and
// actions loaded into the server. A derived fixture adds its own steps through the hooks. Header
// only; the test program links corvane_demo, planbase and tolapi.
#pragma once

#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"
#include "shared_log_lines.h"

#include "planbase/npj_records.h"

#include "tolapi/environment.h"
#include "tolapi/system_log.h"

#include "platform/system_home.h"

#include "testing/project_file.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace actions::testing {

using testing_support::ProjectNode;

// The first action's device number; each further action takes the next.
inline constexpr uint32_t kFirstActionNo = 0xF000;

class ActionPlantTest : public testing_support::SystemHomeTest {
protected:
    // `name` names the plant file "<name>.plant" in the home and its port map "<name>-ports.map";
    // the installer and the node program are in `binDir`, LadderTab's tables in `tablesDir`.
    ActionPlantTest(std::string name, std::string plantText, std::filesystem::path binDir,
                    std::filesystem::path tablesDir)
        : m_name(std::move(name)),
          m_plantText(std::move(plantText)),
          m_binDir(std::move(binDir)),
          m_tablesDir(std::move(tablesDir)) {}

    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);  // the server started below inherits it
        beforeInstall();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(m_binDir), error), 0) << error;
        m_plant = home() / (m_name + ".plant");
        m_portMap = platform::runDir() / (m_name + "-ports.map");
        std::ofstream(m_plant) << m_plantText;
        demo::InstallSources sources;
        sources.plantFile = m_plant;
        sources.portMap = m_portMap;
        ASSERT_EQ(demo::installPlant(sources, error), 0) << error;
        startNodes();
        if (HasFatalFailure()) return;
        beforeServer();
        if (HasFatalFailure()) return;
        m_client = std::make_unique<demo::DemoClient>();
        ASSERT_EQ(m_client->start(), 0);
        tolapi::CEnvironment environment;
        tolapi::LogSystemInit(&environment, nullptr);
        ASSERT_NE(tolapi::GetLogSystemCtrl(), nullptr);
    }

    void TearDown() override {
        using namespace std::chrono_literals;
        if (m_client) {
            std::string error;
            if (m_client->GetServerStatus(0) != 0) {
                EXPECT_EQ(m_client->stopServer(20s, error), 0) << error;
            }
            m_client.reset();
        }
        afterServer();
        tolapi::LogSystemTem();
        m_nodes.stop();
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    // Steps of a derived fixture: before the system is installed, before the server starts, and
    // after it stopped (before the log closes).
    virtual void beforeInstall() {}
    virtual void beforeServer() {}
    virtual void afterServer() {}

    void startNodes() {
        using namespace std::chrono_literals;
        std::string error;
        ASSERT_EQ(m_nodes.start(m_binDir / "corvane-nodes", m_plant, m_tablesDir, m_portMap, 20s,
                                error),
                  0)
            << error;
    }

    // Writes a project at `path` with `nodes` and `actions` (numbered from kFirstActionNo in their
    // order) and loads it into the server.
    void loadProject(const std::string& path, const std::vector<ProjectNode>& nodes,
                     std::vector<planbase::CActionDB> actions) {
        uint32_t number = kFirstActionNo;
        for (planbase::CActionDB& row : actions) row.ActionNo = static_cast<planbase::LONG>(number++);
        ASSERT_EQ(testing_support::writeProject(path, {.nodes = nodes, .actions = actions}), "");
        ASSERT_EQ(m_client->LoadNetworkProject(path.c_str(), 0, 1), 0);
    }

    // An action row of `object` (its ProgID) with `parameter`; loadProject numbers it.
    static planbase::CActionDB actionRow(const std::string& name, const char* object,
                                         const std::string& parameter) {
        planbase::CActionDB row;
        row.ActionName = name;
        row.AttachmentObject = object;
        row.Parameter = parameter;
        return row;
    }

    // Node `ip` writes `value` to the device of the action at `position`: the write's answer code.
    int trigger(uint32_t ip, int position, uint16_t value) {
        demo::DemoDevice device;
        device.spec.nodeAddress = ip;
        device.spec.device = {tolapi::kActionDevCode,
                              static_cast<uint16_t>(kFirstActionNo + position)};
        device.spec.packUnit = tolapi::PackUnitWord16;
        device.spec.count = 1;
        return m_client->writeWord(device, value);
    }

    static bool hasLine(const std::vector<LogLine>& lines, int level, const std::string& part) {
        return SharedLogLines::has(lines, level, part);
    }
    static std::string dump(const std::vector<LogLine>& lines) {
        std::string out;
        for (const LogLine& l : lines) out += std::to_string(l.level) + " " + l.text + "\n";
        return out;
    }

    std::filesystem::path m_plant;
    std::filesystem::path m_portMap;
    demo::NodeProgram m_nodes;
    std::unique_ptr<demo::DemoClient> m_client;

private:
    std::string m_name;
    std::string m_plantText;
    std::filesystem::path m_binDir;
    std::filesystem::path m_tablesDir;
};

}  // namespace actions::testing
