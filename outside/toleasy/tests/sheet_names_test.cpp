// Provider-sheet names as the editor keeps them in the easy-access image: counted, listed in order
// and bounded by the image. A child process writes and reads them, so the image is the one of the
// test's own system home.
#include "toleasy/toleasy.h"

#include "tolapi/library_startup.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>

namespace {

using namespace std::chrono_literals;

// Writes `count` names into the image (the count word as given), then prints what TolEasy lists.
CORVANE_TEST_CHILD(sheet_lister) {
    const uint32_t count = static_cast<uint32_t>(std::stoul(args.at(0)));
    {
        tolapi::CTLEasyCommonAccess access;
        if (access.m_pData == nullptr) return 1;
        access.m_pData->nameCount = count;
        const char* names[] = {"Daily", "温度シート", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"};
        for (int i = 0; i < 3; ++i)
            std::strncpy(access.m_pData->names[i], names[i], tolapi::kProviderSheetNameSize);
    }
    uint16_t n = 0;
    if (GetAllSheetsCount(&n) != 0) return 2;
    std::cout << "COUNT " << n;
    tolapi::CComboBox box;
    if (GetAllSheetsNameToCmb(&box) != 0 || box.GetCount() != n) return 3;
    for (uint16_t i = 0; i < n && i < 3; ++i) {
        char name[32];
        if (GetSpecifiedSheetName(i, name, sizeof name) != 0) return 4;
        std::cout << " [" << name << "]";
    }
    char name[32];
    std::cout << " PAST " << GetSpecifiedSheetName(n, name, sizeof name) << std::endl;
    return 0;
}

class SheetNamesTest : public testing_support::SystemHomeTest {};

TEST_F(SheetNamesTest, NamesTheEditorWroteAreListedInOrder) {
    auto child = testing_support::ChildProcess::start("sheet_lister", {"3"});
    ASSERT_EQ(child.wait(20s), 0) << child.output();
    EXPECT_NE(child.output().find(
                  "COUNT 3 [Daily] [温度シート] [ABCDEFGHIJKLMNOPQRSTUVWXYZ01234] PAST 9371"),
              std::string::npos)
        << child.output();
}

TEST_F(SheetNamesTest, CountBeyondTheImageIsBounded) {
    auto child = testing_support::ChildProcess::start("sheet_lister", {"100000"});
    ASSERT_EQ(child.wait(20s), 0) << child.output();
    EXPECT_NE(child.output().find("COUNT 350 "), std::string::npos) << child.output();
}

}  // namespace
