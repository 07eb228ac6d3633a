// The main of every test program: runs a requested child routine, or else GoogleTest.
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (auto code = testing_support::runChildIfRequested(argc, argv)) {
        return *code;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // When a suite's set-up fails, GoogleTest reports its cases as skipped, and CTest counts a
    // case whose output shows a skip as skipped whatever the exit code: the failure would pass
    // unseen. A run that failed and skipped ends by a signal instead, which CTest always counts
    // as a failure. Every suite's tear-down has run by now.
    if (result != 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) {
        std::printf("%s\n", "corvane-test: the run failed and skipped cases (a suite's set-up failed?)");
        std::fflush(stdout);
        std::fflush(stderr);
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
    return result;
}
