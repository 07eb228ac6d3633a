// Fixture of the report action's tests: a private system home whose install folder holds the
// TolEasy stand-in (and, when asked, the recording panel library as "TolPrPnl.dll"), a message
// box recorder, the shared log read back entry by entry, and a fresh thread state.
#pragma once

#include "report/easy_functions.h"
#include "report/error_model.h"
#include "report/routines.h"

#include "tolapi/system_log.h"

#include "platform/dynamic_library.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace report_test {

struct LogEntry {
    int level;
    std::string text;  // tag and text as one line
};

class ReportTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        std::filesystem::create_directories(platform::installDir());
        installFile(REPORT_TOLEASY_LIBRARY, report::kEasyLibraryFile);
        report::resetEasyLibraryForTest();
        report::ResetThreadStateForTest();
        m_boxes = std::make_unique<platform::MessageBoxRecorder>();
        // Every level, information lines included.
        tolapi::OutputLogClear();
        tolapi::GetLogSystemCtrl()->SetLogLevel(0xFF);
    }
    void TearDown() override {
        if (m_panel != nullptr) reinterpret_cast<void (*)()>(panelSymbol("TestPanel_Reset"))();
        m_boxes.reset();
        report::setCommandClockForTest({});
        report::resetEasyLibraryForTest();
        report::ResetThreadStateForTest();
        tolapi::LogSystemTem();
        ::unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    // Links `source` into the install folder as `name` (the loader then sees one library).
    static void installFile(const std::string& source, const std::string& name) {
        std::filesystem::create_symlink(source, platform::installDir() / name);
    }
    static void removeInstalled(const std::string& name) {
        std::filesystem::remove(platform::installDir() / name);
    }

    void installPanelLibrary() {
        installFile(REPORT_TEST_PANEL_LIBRARY, "TolPrPnl.dll");
        m_panel = platform::LoadLibrary((platform::installDir() / "TolPrPnl.dll").string());
        ASSERT_NE(m_panel, nullptr) << platform::lastLoaderError();
        reinterpret_cast<void (*)()>(panelSymbol("TestPanel_Reset"))();
    }
    void* panelSymbol(const char* name) { return platform::GetProcAddress(m_panel, name); }
    // The panel library's calls so far, one per line.
    std::vector<std::string> panelCalls() {
        const char* text = reinterpret_cast<const char* (*)()>(panelSymbol("TestPanel_Calls"))();
        std::vector<std::string> lines;
        std::string line;
        for (const char* p = text; *p; ++p) {
            if (*p == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += *p;
            }
        }
        return lines;
    }
    int panelPumps() { return reinterpret_cast<int32_t (*)()>(panelSymbol("TestPanel_Pumps"))(); }

    // Entries of the shared log, oldest first, continuation records joined.
    static std::vector<LogEntry> logEntries() {
        std::vector<LogEntry> entries;
        tolapi::CLog* log = tolapi::GetLogSystemCtrl();
        if (log == nullptr) return entries;
        log->Lock();
        const int count = log->GetHaveCount();
        for (int i = 1; i <= count; ++i) {
            const tolapi::CLogRecord* record = log->GetOldLog(i);
            if (record == nullptr) continue;
            if (record->continuation != 0 && !entries.empty())
                entries.back().text += record->Text();
            else
                entries.push_back(LogEntry{record->kind, record->Text()});
        }
        log->Unlock();
        return entries;
    }
    // The entries whose text holds `part`.
    static std::vector<LogEntry> logWith(const std::string& part) {
        std::vector<LogEntry> found;
        for (const LogEntry& e : logEntries()) {
            if (e.text.find(part) != std::string::npos) found.push_back(e);
        }
        return found;
    }

    std::vector<platform::MessageBoxRequest> boxes() const { return m_boxes->shown(); }

private:
    std::unique_ptr<platform::MessageBoxRecorder> m_boxes;
    platform::HMODULE m_panel = nullptr;
};

}  // namespace report_test
