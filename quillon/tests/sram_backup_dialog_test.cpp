// Save SRAM Backup Data: the rows without PC nodes, the kinds of the radios, the ".csv" rule, the
// disabled controls and the count while the transfer runs, the messages; and a transfer from the
// node program's backup memory through the server.
#include "quillon/sram_backup_dialog.h"

#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "nodes/card_content.h"

#include "tolapi/message_boxes.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Runs the backup dialog's handlers directly and checks its state, the file it writes and the
// message boxes it raises. The fixture connects an editor to the test server and opens a project
// with a PC node and PRESS1, whose node list feeds every dialog. One test replaces the dialog's
// readBackup with a lambda, to look at the dialog in mid-transfer and to choose the result code.
// The other leaves readBackup alone and compares the written bytes with the node program's own
// data. Boxes pile up in m_recorder over a whole test, so the counts asserted are running totals.
TEST(SramBackupNamesTest, CsvIsAddedOnlyWithoutAnExtension) {
    struct Case {
        const char* typed;
        const char* used;
    };
    // The extension is sought after the last slash: "/x.d/a" still gets ".csv" although its folder
    // has a dot. A lone trailing dot counts as an extension, and an empty name stays empty.
    const Case cases[] = {{"a", "a.csv"},         {"a.", "a."},           {"a.bin", "a.bin"},
                          {"/x.d/a", "/x.d/a.csv"}, {"/x/a.CSV", "/x/a.CSV"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(SramFileName(c.typed), c.used) << c.typed;
}

class SramBackupTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A fatal failure inside a helper returns from that helper alone; the macro makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "sram.npj").string();
        quillon_test::writeProject(path, {{"PC9", 0x0A010009, 255}, {"PRESS1", 0x0A010001, 16}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override { quillon_test::disconnectEditor(m_app, m_owner, m_control); }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    // Built from m_app, so it must stay declared below it.
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
};

TEST_F(SramBackupTest, RowsKindsAndTheScriptedTransfer) {
    // PC9 is in the project but gets no row, so asking for it leaves the selection at -1.
    CSramBackupDlg withPc(nodes(), "PC9");
    withPc.OnInitDialog();
    ASSERT_EQ(withPc.rows.size(), 1u);  // no PC node
    EXPECT_EQ(withPc.selection, -1);
    EXPECT_NE(withPc.rows[0].find("PRESS1"), std::string::npos);

    CSramBackupDlg dialog(nodes(), "PRESS1");
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.selection, 0);
    EXPECT_EQ(dialog.m_nKind, 2);
    std::vector<int> kinds;
    for (int i = 0; i < 8; ++i) {
        dialog.OnKindRadio(i);
        kinds.push_back(dialog.m_nKind);
    }
    // Kinds 6 and 7 are each reached by two radios (4 and 6, 3 and 7), so a kind does not tell
    // which radio was pressed.
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 7, 6, 5, 6, 7}));

    struct Call {
        std::string file, node;
        int kind;
        bool append;
        bool enabled;
        bool counting;
    };
    std::vector<Call> calls;
    uint32_t answer = 0;
    dialog.readBackup = [&](const std::string& file, const std::string& node, int kind, bool append) {
        // Controls and timer are sampled here because OnSave has stopped the timer again by the
        // time it returns.
        calls.push_back({file, node, kind, append, dialog.controlsEnabled, dialog.TimerRunning()});
        dialog.NextFrame();
        return answer;
    };
    dialog.OnKindRadio(4);
    dialog.rewrite = false;
    dialog.m_strFile = (testFolder() / "alarm").string();
    EXPECT_TRUE(dialog.OnSave());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, (testFolder() / "alarm.csv").string());
    EXPECT_EQ(calls[0].node, "PRESS1");
    EXPECT_EQ(calls[0].kind, 6);
    // rewrite = false reaches the transfer as append = true.
    EXPECT_TRUE(calls[0].append);
    EXPECT_FALSE(calls[0].enabled);
    EXPECT_TRUE(calls[0].counting);
    EXPECT_FALSE(dialog.TimerRunning());
    // The single NextFrame during the transfer moved the icon on by one, and it stays there once
    // the timer stops.
    EXPECT_EQ(dialog.IconId(), kSramFirstIcon + 1);
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_recorder.shown()[0].text, "Save Complete");

    answer = 9357;
    dialog.errorText = [](uint32_t code) { return "text of " + std::to_string(code); };
    // True although the transfer failed: OnSave returns false below for saves that do not start.
    EXPECT_TRUE(dialog.OnSave());
    EXPECT_EQ(m_recorder.shown().back().text, "text of 9357 This file could not be saved.");

    CSramBackupDlg none(nodes(), "");
    none.OnInitDialog();
    EXPECT_FALSE(none.OnSave());
    EXPECT_EQ(m_recorder.shown().back().text, "Please select node used for data backup.");
    none.selection = 0;
    EXPECT_FALSE(none.OnSave());  // no file and no file dialog: nothing happens
    EXPECT_EQ(m_recorder.shown().size(), 3u);
}

// The file holds the node's backup memory byte for byte: logging data over several blocks, an
// alarm log appended behind it, and a kind the node holds nothing of as an empty file.
TEST_F(SramBackupTest, BackupMemoryOfTheNodeIsSaved) {
    const std::vector<uint8_t> logging = outside::nodes::loggedKindCsv(2, "PRESS1", 300);
    const std::vector<uint8_t> alarmLog = outside::nodes::loggedKindCsv(7, "PRESS1", 3);
    // With less data the comparison would still pass but no longer cover a transfer in several
    // blocks.
    ASSERT_GT(logging.size(), 2u * 4096u) << "more than two blocks";
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    CSramBackupDlg dialog(nodes(), "PRESS1");
    dialog.OnInitDialog();
    dialog.m_strFile = (testFolder() / "logging").string();
    // Kind 2 is the dialog's default, matching the kind passed to loggedKindCsv above.
    EXPECT_TRUE(dialog.OnSave());
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    EXPECT_EQ(m_recorder.shown()[0].text, "Save Complete");
    EXPECT_EQ(bytesOf(testFolder() / "logging.csv"), logging);

    // Radio 3 gives kind 7, the kind of alarmLog.
    dialog.OnKindRadio(3);  // alarm log, appended
    dialog.rewrite = false;
    EXPECT_TRUE(dialog.OnSave());
    std::vector<uint8_t> both = logging;
    both.insert(both.end(), alarmLog.begin(), alarmLog.end());
    EXPECT_EQ(bytesOf(testFolder() / "logging.csv"), both);

    dialog.OnKindRadio(1);  // trend: PRESS1 logs none
    dialog.rewrite = true;
    dialog.m_strFile = (testFolder() / "trend.csv").string();
    EXPECT_TRUE(dialog.OnSave());
    EXPECT_TRUE(fs::exists(testFolder() / "trend.csv"));
    // Having no data is a success: the file is created with 0 bytes and the usual message follows.
    EXPECT_EQ(fs::file_size(testFolder() / "trend.csv"), 0u);
    ASSERT_EQ(m_recorder.shown().size(), 3u);
    EXPECT_EQ(m_recorder.shown()[2].text, "Save Complete");
}

}  // namespace
