// A host folder for views made in the test program's own process: the test view program, its
// program files, and the program's control block, fresh for each test.
#pragma once

#include "test_view_control.h"

#include "tallyscope/program_file.h"
#include "tallyscope/program_head.h"
#include "tallyscope/view.h"

#include "platform/dynamic_library.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tallyscope_test {

class ViewFixture : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_host = home() / "install";
        std::filesystem::create_directories(m_host / "TallyScope");
        std::filesystem::create_symlink(TALLYSCOPE_TEST_VIEW, m_host / "TestView.so");
        writeProgram("plain.INI", "DLLName=TestView.so\nEnglishTitle=Plain\nGroupNo=1\nSortNo=1\n");
        writeProgram("alt.INI", "DLLName=TestView.so\nClassName=Alt\nGroupNo=1\nSortNo=2\n");
        writeProgram("nocalc.INI", "DLLName=TestView.so\nClassName=NoCalc\nGroupNo=1\nSortNo=3\n");
        tallyscope::setHostFolderForTest(m_host);
        // The same file as the launcher loads, so the same library and control block.
        m_library = platform::LoadLibrary((m_host / "TestView.so").string());
        ASSERT_NE(m_library, nullptr) << platform::lastLoaderError();
        auto controlOf = reinterpret_cast<testview::Control* (*)()>(
            platform::GetProcAddress(m_library, "testview_Control"));
        ASSERT_NE(controlOf, nullptr);
        m_control = controlOf();
        *m_control = testview::Control{};
    }

    void TearDown() override {
        EXPECT_EQ(m_control->liveObjects, 0) << "a view's objects outlived it";
        platform::FreeLibrary(m_library);
        SystemHomeTest::TearDown();
    }

    void writeProgram(const std::string& name, const std::string& text) {
        std::ofstream(m_host / "TallyScope" / name) << text;
    }

    // The installed head whose ClassName is `className` (empty: the plain one).
    tallyscope::STallyScopeProgramHead installedHead(const std::string& className = "") {
        int count = 0;
        tallyscope::STallyScopeProgramHead* heads = nullptr;
        tls_GetTallyScopeProgramList(&count, &heads);
        for (int i = 0; i < count; ++i) {
            if (className == heads[i].ClassName) return heads[i];
        }
        ADD_FAILURE() << "no installed head " << className;
        return {};
    }

    // A start block holding `length` in its length word and bytes 4.. counting up from 1.
    static std::string startBlock(uint32_t length, size_t size) {
        std::string block(size, '\0');
        std::memcpy(block.data(), &length, sizeof length);
        for (size_t i = 4; i < size; ++i) block[i] = static_cast<char>(i - 3);
        return block;
    }

    tallyscope::STallyScope* wizardView(const std::string& className = "") {
        const auto head = installedHead(className);
        const std::string block = startBlock(8, 8);
        tallyscope::STallyScope* view = nullptr;
        EXPECT_EQ(ts_WizardStart(&view, &head, 0, block.data()), 0u);
        return view;
    }

    std::filesystem::path m_host;
    platform::HMODULE m_library = nullptr;
    testview::Control* m_control = nullptr;
};

}  // namespace tallyscope_test
