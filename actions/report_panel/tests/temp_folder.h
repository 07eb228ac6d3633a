// Points TMPDIR at a private folder for one test, so the files a fetch makes, and the ones it must
// not leave, can be counted.
#pragma once

#include "testing/system_home.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Makes `folder`, sets TMPDIR to it and restores TMPDIR when destroyed (the folder stays for its
// owner to remove).
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
        const char* previous = std::getenv("TMPDIR");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious) m_previous = previous;
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~ScopedTempFolder() {
        if (m_hadPrevious) ::setenv("TMPDIR", m_previous.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const std::filesystem::path& path() const { return m_folder; }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            result.push_back(e.path().filename().string());
        return result;
    }

private:
    std::filesystem::path m_folder;
    bool m_hadPrevious = false;
    std::string m_previous;
};

// Fixture: the test's own home with its temporary folder "tmp" inside.
class TempFolderTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_temp = std::make_unique<ScopedTempFolder>(home() / "tmp");
    }
    void TearDown() override {
        m_temp.reset();
        SystemHomeTest::TearDown();
    }
    const std::filesystem::path& temp() const { return m_temp->path(); }
    std::vector<std::string> tempFiles() const { return m_temp->names(); }

private:
    std::unique_ptr<ScopedTempFolder> m_temp;
};
