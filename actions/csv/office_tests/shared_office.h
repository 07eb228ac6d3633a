// The system home and the checking office that the office tests of the CSV action share: one
// per test program, set up before the first test and ended after the last.
#pragma once

#include "automation/class_registry.h"
#include "spreadsheet/application.h"
#include "spreadsheet/excel_application.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/resource.h>

namespace actions::csv {

struct SharedHome : ::testing::Environment {
    void SetUp() override {
        // An office that loops writing a file stops at the limit (inherited by the offices).
        rlimit limit{256ull << 20, 256ull << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        home = std::make_unique<testing_support::ScopedSystemHome>();
        ASSERT_EQ(automation::registerServerLibrary(spreadsheet::spreadsheetLibraryPath()),
                  automation::S_OK);
        checker = spreadsheet::Application::create();
    }
    void TearDown() override {
        checker.quit();
        home.reset();
    }
    std::unique_ptr<testing_support::ScopedSystemHome> home;
    spreadsheet::Application checker;
};

inline SharedHome* const g_shared =
    static_cast<SharedHome*>(::testing::AddGlobalTestEnvironment(new SharedHome));

}  // namespace actions::csv
