// The monitor's grid: labels and cells, scrolling, which cell a double-click hits, and the Input
// Data loop it opens (stepping, Address Hold, the write right, controller symbols).
#include "watch_pane_fixture.h"

#include "tolapi/error_texts.h"
#include "tolapi/node_value_conversion.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace watchpane;
using namespace watchpane_test;

namespace {

// Holds one call of the device writer. The bytes are copied into a vector, so a test can still
// compare them after the write has returned and the caller's buffer is gone.
struct Written {
    std::string node;
    std::string device;
    std::vector<BYTE> data;
    WORD count;
    WORD kind;
};

// Swaps the device writer for a recorder, so a test sees what a dialog would send and chooses the
// result it gets back through m_writeResult: 0 for success, otherwise an error number.
class GridTest : public WatchPaneFixture {
protected:
    void SetUp() override {
        WatchPaneFixture::SetUp();
        m_previousWriter = SetDeviceWriter([this](const char* node, const char* device,
                                                  const void* data, WORD count, WORD kind) {
            const auto* bytes = static_cast<const BYTE*>(data);
            // The writer gets a bare pointer, so the length has to come from kind and count: three
            // unsigned 16-bit values make 6 bytes.
            m_written.push_back({node, device,
                                 {bytes, bytes + tolapi::SizeofBinData(kind, count)}, count, kind});
            return m_writeResult;
        });
    }
    void TearDown() override {
        // The lambda holds this, so the earlier writer goes back before the fixture ends. A later
        // write would otherwise call into a dead object.
        SetDeviceWriter(m_previousWriter);
        WatchPaneFixture::TearDown();
    }
    // Expected names come from the pane's own command line, so the tests do not repeat its
    // formatting. A pane must be open before this is called.
    std::string deviceName(int offset) {
        std::string name;
        EXPECT_EQ(m_pane->CmdLine()->MakeNextDeviceName(name, offset, 1), 0);
        return name;
    }

    std::vector<Written> m_written;
    int m_writeResult = 0;
    DeviceWriter m_previousWriter;
};

TEST_F(GridTest, TheGridShowsLabelsHeadsAndCellsOfTheVisibleRun) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    // One of the 4 lines is the heads' line. Cells are 5 wide with one blank column between them,
    // so four take 4 * 6 - 1 = 23 columns.
    const GridPicture picture = m_pane->BuildGrid(4, 23);  // 3 lines of 4 cells
    EXPECT_EQ(picture.cellWidth, 5);
    EXPECT_EQ(picture.cellsPerLine, 4);
    EXPECT_EQ(picture.headerText, "LINE1!D0 ");
    EXPECT_EQ(picture.columnHeads, (std::vector<std::string>{"+00", "+01", "+02", "+03"}));
    ASSERT_EQ(picture.labels.size(), 3u);
    EXPECT_EQ(picture.labels[1], deviceName(4) + ": ");
    ASSERT_EQ(picture.cells.size(), 12u);
    EXPECT_EQ(picture.cells[5].line, 2);
    EXPECT_EQ(picture.cells[5].column, 6);
    EXPECT_EQ(picture.cells[5].text, "  ***") << "not read yet";
    EXPECT_EQ(m_pane->VisibleEnd(), 12);
}

TEST_F(GridTest, StringCellsShowWholeCharactersWhereTheyStart) {
    open("LINE1!D0", tolapi::AppKindString);
    // Two columns per cell plus a gap: 4 * 3 - 1 = 11. Each cell covers two bytes, so offsets here
    // count characters, not devices.
    m_pane->BuildGrid(2, 11);  // 4 cells of 2 characters
    ASSERT_EQ(m_pane->VisibleEnd(), 8);
    // Answers the read that open() queued before there was a grid. It covers one 16-bit device, so
    // the next chunk begins at character 2.
    answer(std::vector<BYTE>(2, ' '));
    fire(kWaitTimer);
    // "xA", then "あ" (3 bytes) from the first character of cell 1 into cell 2, then "BCD".
    const std::vector<BYTE> text = {'x', 'A', 0xE3, 0x81, 0x82, 'B', 'C', 'D'};
    std::vector<BYTE> chunk(text.begin() + 2, text.end());
    answer(chunk);  // characters 2 to 7
    fire(kCycleTimer);
    // The new cycle starts at character 0 again. Only two bytes are answered, so characters 2 to 7
    // keep what the previous cycle stored.
    answer(std::vector<BYTE>(text.begin(), text.begin() + 2));
    EXPECT_EQ(m_pane->CellText(0, 2), "xA");
    // The character takes bytes 2, 3 and 4, while this cell owns only 2 and 3, so drawing reads
    // one byte past the cell. The next cell begins with byte 4, a continuation byte, and so has
    // only "B" left to show.
    EXPECT_EQ(m_pane->CellText(2, 2), "あ") << "drawn whole in the cell where it starts";
    EXPECT_EQ(m_pane->CellText(4, 2), "B") << "its last byte is skipped here";
    EXPECT_EQ(m_pane->CellText(6, 2), "CD");
}

TEST_F(GridTest, ScrollingMovesByLinesAndPagesAndIsClamped) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);  // 10 lines of 20 devices
    struct Step {
        int code;
        int thumb;
        int first;
    };
    // The steps build on each other, each starting where the last one ended. The last full page
    // begins at 1024 - 200 = 824, which is not a multiple of 20. That is why page up from there
    // gives 624, and why thumb 100, which would be device 2000, ends at 824.
    const Step steps[] = {
        {CWatchPane::kLineUp, 0, 0},        {CWatchPane::kLineDown, 0, 20},
        {CWatchPane::kPageDown, 0, 220},    {CWatchPane::kBottom, 0, 824},
        {CWatchPane::kLineDown, 0, 824},    {CWatchPane::kPageDown, 0, 824},
        {CWatchPane::kPageUp, 0, 624},      {CWatchPane::kThumb, 100, 824},
        {CWatchPane::kThumb, 3, 60},        {CWatchPane::kTop, 0, 0},
        {CWatchPane::kPageUp, 0, 0},
    };
    for (const Step& s : steps) {
        m_pane->OnVScroll(s.code, s.thumb);
        EXPECT_EQ(m_pane->FirstVisible(), s.first) << "code " << s.code << " thumb " << s.thumb;
    }
    // 1024 devices at 20 per line need 52 lines, the last one partly filled, and 10 of them are on
    // screen.
    EXPECT_EQ(m_pane->ScrollRange(), 52 - 10);
    m_pane->OnVScroll(CWatchPane::kBottom, 0);
    EXPECT_EQ(m_pane->ScrollPosition(), 41);
    m_pane->BuildGrid(11, 119);
    EXPECT_EQ(m_pane->VisibleEnd(), 1024);
}

TEST_F(GridTest, ADoubleClickHitsACellOnlyInsideIt) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);
    struct Hit {
        int line;
        int column;
        int cell;
    };
    const Hit hits[] = {{1, 0, 1},  {1, 4, 1},  {1, 5, 0},   {1, 6, 2},  {2, 0, 21},
                        {0, 0, 0},  {11, 0, 0}, {10, 114, 200}, {1, 120, 0}, {1, -1, 0}};
    for (const Hit& h : hits)
        EXPECT_EQ(m_pane->GetDbcOffset(h.line, h.column), h.cell) << h.line << "," << h.column;
}

TEST_F(GridTest, InputDataWritesAndStepsByTheValuesConverted) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);
    m_pane->OnVScroll(CWatchPane::kLineDown, 0);  // firstVisible 20
    std::vector<std::string> titles;
    // Runs in place of the modal dialog, once for each time the pane opens it. IDOK makes the pane
    // go on to the next device, and IDCANCEL ends the loop.
    m_site.onInputData = [&](CInputDataDlg& d) {
        d.OnInitDialog();
        titles.push_back(d.Title());
        switch (titles.size()) {
            case 1:
                EXPECT_TRUE(d.CellVisible());
                EXPECT_EQ(d.CellLine(), 1);
                EXPECT_EQ(d.CellColumn(), 6);
                return d.OnOK("1,2,3") == CInputDataDlg::End::Ok ? platform::IDOK
                                                                 : platform::IDCANCEL;
            case 2:
                return d.OnOK("") == CInputDataDlg::End::Ok ? platform::IDOK : platform::IDCANCEL;
            default:
                return platform::IDCANCEL;
        }
    };
    // The hit is 1-based, so the offset is 20 + 2 - 1 = 21.
    m_pane->OnLButtonDblClk(1, 6);  // the second cell: D21
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], deviceName(21));
    EXPECT_EQ(titles[1], deviceName(24)) << "three values written";
    EXPECT_EQ(titles[2], deviceName(25)) << "no text: one on";
    // The second OK had no text: it moved on by one device without calling the writer.
    ASSERT_EQ(m_written.size(), 1u);
    EXPECT_EQ(m_written[0].node, "LINE1");
    EXPECT_EQ(m_written[0].device, deviceName(21));
    EXPECT_EQ(m_written[0].count, 3);
    EXPECT_EQ(m_written[0].kind, tolapi::AppKindUnsigned16);
    // Each value is stored low byte first.
    EXPECT_EQ(m_written[0].data, (std::vector<BYTE>{1, 0, 2, 0, 3, 0}));
}

TEST_F(GridTest, AddressHoldReopensOnTheSameDeviceWithTheLastTextSelected) {
    open("LINE1!D0", tolapi::AppKindSigned16);
    m_pane->BuildGrid(11, 119);
    int runs = 0;
    m_site.onInputData = [&](CInputDataDlg& d) {
        d.OnInitDialog();
        ++runs;
        if (runs == 1) {
            EXPECT_EQ(d.ValueText(), "");
            d.OnAddressHold(true);
            // The place is set on the first dialog object and must reach the second one through
            // the pane, as must the text and the hold.
            d.SetWindowPlace(321, 123);
            return d.OnOK("-5") == CInputDataDlg::End::Ok ? platform::IDOK : platform::IDCANCEL;
        }
        EXPECT_EQ(d.Title(), deviceName(0));
        EXPECT_EQ(d.ValueText(), "-5");
        EXPECT_TRUE(d.SelectValue());
        EXPECT_TRUE(d.AtKeptPlace());
        EXPECT_EQ(d.KeptX(), 321);
        EXPECT_EQ(d.KeptY(), 123);
        return platform::IDCANCEL;
    };
    m_pane->OnLButtonDblClk(1, 0);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(m_written.size(), 1u);
    // -5 as a signed 16-bit value is 0xFFFB, low byte first.
    EXPECT_EQ(m_written[0].data, (std::vector<BYTE>{0xFB, 0xFF}));
}

TEST_F(GridTest, AReadOnlyUserIsRefusedBeforeTheDialog) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);
    m_server.setAccessLevel(3);  // read only
    platform::MessageBoxRecorder boxes;
    bool opened = false;
    // This must not run at all: the right to write is checked on the double-click, so the user
    // does not type a value that would then be refused.
    m_site.onInputData = [&](CInputDataDlg&) {
        opened = true;
        return platform::IDCANCEL;
    };
    m_pane->OnLButtonDblClk(1, 0);
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, tolapi::LoadErrorMessage(tolapi::SystemErrorCode(9369)));
}

TEST_F(GridTest, AControllerSymbolMonitorWritesOnlyItsFirstDevice) {
    tolapi::DEVADRSTR d300{};
    ASSERT_TRUE(m_wyrCtrl->GetPitcher()->StrToDevAdr("D300", &d300, 16, 3));
    char device[32];
    // The symbol names its device by code and address, four hex digits each, so D300 is first
    // converted to get both numbers.
    std::snprintf(device, sizeof device, "~DEV#%04x%04x", d300.devCode, d300.address);
    const tolapi::CSymbol symbol = wyr_test::makeSymbol(wyr_test::kNodes[0].ip, "CTRL", device, 3);
    ASSERT_EQ(m_wyrCtrl->AddSymbol(&symbol), 0);
    open("LINE1!CTRL", 0);
    ASSERT_EQ(m_pane->SymbolType(), SYMBOL_CONTROLLER);
    m_pane->BuildGrid(11, 119);
    int runs = 0;
    // This handler does not cancel, so the loop can end only because the pane refuses to step to a
    // second device.
    m_site.onInputData = [&](CInputDataDlg& d) {
        d.OnInitDialog();
        ++runs;
        return d.OnOK("9") == CInputDataDlg::End::Ok ? platform::IDOK : platform::IDCANCEL;
    };
    m_pane->OnLButtonDblClk(1, 6);  // the second cell
    EXPECT_EQ(runs, 0);
    m_pane->OnLButtonDblClk(1, 0);
    EXPECT_EQ(runs, 1) << "written, and no next device";
    EXPECT_EQ(m_written.size(), 1u);
}

TEST_F(GridTest, AWriteErrorKeepsTheDialogOpenWithTheErrorShown) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);
    m_writeResult = 9506;
    platform::MessageBoxRecorder boxes;
    m_site.onInputData = [&](CInputDataDlg& d) {
        d.OnInitDialog();
        // OnOK reports Open when the writer fails, so the dialog stays up for another try. The
        // handler then cancels, as a user would, to let the double-click return.
        EXPECT_EQ(d.OnOK("1"), CInputDataDlg::End::Open);
        return platform::IDCANCEL;
    };
    m_pane->OnLButtonDblClk(1, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, tolapi::LoadErrorMessage(tolapi::SystemErrorCode(9506)));
}

TEST_F(GridTest, AServerCloseDuringTheDialogClosesTheMonitorAfterIt) {
    open("LINE1!D0", tolapi::AppKindUnsigned16);
    m_pane->BuildGrid(11, 119);
    // Ends the read that open() queued, so the close has no answer to wait for and only the dialog
    // holds it back.
    answer(words(1));
    m_site.onInputData = [&](CInputDataDlg&) {
        m_pane->OnClose();  // WM_CLOSE handled inside the modal loop
        EXPECT_TRUE(m_site.told.empty()) << "not while the dialog's caller runs";
        // Even with IDOK no further dialog may open: the pending close takes precedence over
        // stepping to the next device.
        return platform::IDOK;
    };
    m_pane->OnLButtonDblClk(1, 0);
    forget();
    EXPECT_EQ(m_site.told, std::vector<UINT>{WM_MONITOR_CLOSED});
    EXPECT_TRUE(m_site.destroyed);
}

TEST(NextInputOffsetTest, StepsByKindCountAndHold) {
    struct Case {
        int w;
        WORD kind;
        int byteSize;
        int converted;
        bool hold;
        int next;
    };
    // Without hold the offset moves by at least one device, even when nothing was converted. For
    // kind 12 the converted count is in bytes and is rounded up to whole devices: 5 bytes at size
    // 2 take 3 devices, so 2 becomes 5, and at size 4 they take 2, so 2 becomes 4. With hold the
    // offset stays, whatever was converted.
    const Case cases[] = {
        {5, 3, 1, 3, false, 8},  {5, 3, 1, 0, false, 6}, {5, 3, 1, 3, true, 5},
        {5, 1, 1, 1, false, 6},  {2, 12, 2, 5, false, 5}, {2, 12, 2, 4, false, 4},
        {2, 12, 4, 5, false, 4}, {2, 12, 4, 0, false, 3}, {2, 12, 2, 5, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextInputOffset(c.w, c.kind, c.byteSize, c.converted, c.hold), c.next)
            << c.w << " kind " << c.kind << " size " << c.byteSize << " n " << c.converted;
}

}  // namespace
