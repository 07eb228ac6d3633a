// The stand-in of the editor's provider wizard object (wizard_server_main.cpp): registered in the
// test's home, and the calls it recorded there.
#pragma once

#include "report_panel/provider_wizard_driver.h"

#include "automation/class_registry.h"

#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace report_panel_test {

inline void registerWizardStandIn() {
    ASSERT_EQ(automation::registerLocalClass(report_panel::kProviderWizardProgId,
                                             "{5B1D2E3F-4A5C-4D6E-8F70-9A1B2C3D4E5F}",
                                             REPORT_PANEL_WIZARD_SERVER),
              automation::S_OK);
}

// "<member> <arguments>" per call, in order.
inline std::vector<std::string> wizardCalls() {
    std::ifstream in(platform::systemHome() / "wizard-calls.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace report_panel_test
