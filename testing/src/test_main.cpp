// The main of every test program: runs a requested child routine, or else GoogleTest.
#include "testing/child_process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (auto code = testing_support::runChildIfRequested(argc, argv)) {
        return *code;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
