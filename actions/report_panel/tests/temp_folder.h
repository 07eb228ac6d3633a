// A test fixture whose temporary folder (TMPDIR) is a private folder inside the test's home, so
// the files a fetch makes, and the ones it must not leave, can be counted.
#pragma once

#include "testing/system_home.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TempFolderTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        const char* previous = std::getenv("TMPDIR");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious) m_previous = previous;
        m_temp = home() / "tmp";
        std::filesystem::create_directories(m_temp);
        ::setenv("TMPDIR", m_temp.c_str(), 1);
    }
    void TearDown() override {
        if (m_hadPrevious) ::setenv("TMPDIR", m_previous.c_str(), 1);
        else ::unsetenv("TMPDIR");
        SystemHomeTest::TearDown();
    }
    const std::filesystem::path& temp() const { return m_temp; }
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_temp))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path m_temp;
    bool m_hadPrevious = false;
    std::string m_previous;
};
