// The settings page's driver list from "TolDB.INI" files of the test.
#include "actions/database/driver_list.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace actions::database {
namespace {

class DriverList : public testing_support::SystemHomeTest {
protected:
    // Each call makes a new numbered directory, so the cases of one test never read each other's
    // file. An empty text makes the directory but no file in it, which is what the "no file" case
    // relies on.
    std::string folder(const std::string& ini) {
        const std::filesystem::path dir = home() / ("env" + std::to_string(++m_folders));
        std::filesystem::create_directories(dir);
        if (!ini.empty()) std::ofstream(dir / "TolDB.INI") << ini;
        return dir.string();
    }
    int m_folders = 0;
};

TEST_F(DriverList, EndsAtTheFirstMissingKeyOrUnderscoreValue) {
    using List = std::vector<std::string>;
    // DRIVER4 is absent, so DRIVER5 is not reached.
    EXPECT_EQ(FillDriverList(folder("[ODBC]\nDRIVER1=PostgreSQL Unicode\nDRIVER2=SQLite3\nDRIVER3=DSN\nDRIVER5=x\n")),
              (List{"PostgreSQL Unicode", "SQLite3", "DSN"}));
    // The value "_x" ends the list and is itself left out, so the valid DRIVER3 behind it is
    // dropped too.
    EXPECT_EQ(FillDriverList(folder("[ODBC]\nDRIVER1=SQL Server\nDRIVER2=_x\nDRIVER3=DSN\n")), (List{"SQL Server"}));
    EXPECT_EQ(FillDriverList(folder("")), List{}) << "no file";
    // A key with an empty value still counts as present: it gives an empty entry and reading goes
    // on.
    EXPECT_EQ(FillDriverList(folder("[ODBC]\nDRIVER1=\nDRIVER2=DSN\n")), (List{"", "DSN"}));
    EXPECT_EQ(FillDriverList(folder("[Other]\nDRIVER1=DSN\n")), List{});

    // At most 128 keys are read; a value is cut to the page's 127 characters.
    std::string ini = "[ODBC]\n";
    // One file covers both limits: 129 keys are one too many, and only the first value, with 130
    // characters, is too long.
    for (int n = 1; n <= 129; ++n) ini += "DRIVER" + std::to_string(n) + "=" + (n == 1 ? std::string(130, 'a') : "D") + "\n";
    const List many = FillDriverList(folder(ini));
    ASSERT_EQ(many.size(), 128u);
    EXPECT_EQ(many.front(), std::string(127, 'a'));
}

}  // namespace
}  // namespace actions::database
