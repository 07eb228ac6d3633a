// The shipped "*.TBL" files for tests: their folder and a reader that fails the test on error.
#pragma once

#include "laddertab/table_file.h"

#include <gtest/gtest.h>

#include <string>

namespace outside::laddertab::test {

inline std::filesystem::path shippedTablesDir() {
    return LADDERTAB_TABLES_DIR;
}

inline ControllerTable shippedTable(const std::string& fileName) {
    ControllerTable table;
    std::string error;
    EXPECT_TRUE(readTableFile(shippedTablesDir() / fileName, table, error)) << error;
    return table;
}

}  // namespace outside::laddertab::test
