// The template editor's logic without an office: the command line's pairs, column letters, the
// keep marker, the resize rule, the area collection's places, an area's remembered properties and
// events over a control without a carrier, and the group names OK keeps.
#include "report_editor/cell_selectors.h"
#include "report_editor/command_line.h"
#include "report_editor/editor_support.h"
#include "report_editor/editor_texts.h"
#include "report_editor/window_layout.h"

#include "report_fixture.h"

#include "rangeselect/control.h"

#include "platform/string_table.h"

#include "automation/dispatch.h"
#include "automation/member_table.h"

#include <gtest/gtest.h>

namespace report_editor {
namespace {

using automation::DispatchPtr;
using automation::Variant;

// ---- Command line -----------------------------------------------------------------------------

struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string file, action, temp;
};

TEST(TemplateEditorCommandLineTest, ReadsKeyValuePairs) {
    const std::vector<CommandLineCase> cases = {
        {{"/File", "/home/u/Rep/Day.xlt", "/Action", "Daily", "/Temp", "/tmp/rad3.tmp"},
         "/home/u/Rep/Day.xlt", "Daily", "/tmp/rad3.tmp"},
        // Blanks in a name, "/" in paths, a value that looks like another key.
        {{"/File", "/a b/Day /Temp x.xlt", "/Action", "Line 2 Report", "/Temp", "/t/r.tmp"},
         "/a b/Day /Temp x.xlt", "Line 2 Report", "/t/r.tmp"},
        {{"/File", "d.xlt", "/Action", "/Temp", "/Temp", "/t/r.tmp"}, "d.xlt", "/Temp", "/t/r.tmp"},
        // A missing key is empty; it never reads another key's value.
        {{"/File", "d.xlt", "/Temp", "/t/r.tmp"}, "d.xlt", "", "/t/r.tmp"},
        // The first pair of a key counts; letter case is part of the key.
        {{"/File", "one", "/File", "two", "/action", "x"}, "one", "", ""},
        // A key without a value after it.
        {{"/File", "d.xlt", "/Action"}, "d.xlt", "", ""},
        {{}, "", "", ""},
    };
    for (const CommandLineCase& c : cases) {
        EXPECT_EQ(GetCommandLineValue(kKeyFile, c.arguments), c.file);
        EXPECT_EQ(GetCommandLineValue(kKeyAction, c.arguments), c.action);
        EXPECT_EQ(GetCommandLineValue(kKeyTemp, c.arguments), c.temp);
    }
}

// ---- Small routines -----------------------------------------------------------------------------

TEST(TemplateEditorRoutinesTest, ColumnLettersAndRounding) {
    const std::vector<std::pair<int32_t, std::string>> letters = {
        {-5, ""}, {0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
        {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [n, text] : letters) EXPECT_EQ(ColumnLetters(n), text) << n;
    const std::vector<std::pair<double, int32_t>> rounding = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {121.25, 121}, {2.4999, 2}};
    for (const auto& [value, rounded] : rounding) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(TemplateEditorRoutinesTest, KeepMarkerLeavesItsColumn) {
    ASSERT_EQ(std::string(kKeepMarker).size(), 19u);
    AreaListRow row;
    row.texts = {"S", "G", "W", "A1 : A1", "D", "T", "N", "X"};
    SetRowTexts(&row, {kKeepMarker, kKeepMarker, kKeepMarker, "B2 : D9", kKeepMarker, kKeepMarker,
                       kKeepMarker, kKeepMarker, kKeepMarker});
    EXPECT_EQ(row.texts, (std::array<std::string, 8>{"S", "G", "W", "B2 : D9", "D", "T", "N", "X"}));
    // Almost the marker (one blank short) is a value like any other.
    SetRowTexts(&row, {"@~              _@", kKeepMarker, kKeepMarker, kKeepMarker, kKeepMarker,
                       kKeepMarker, kKeepMarker, kKeepMarker, "ninth"});
    EXPECT_EQ(row.texts[0], "@~              _@");
    EXPECT_EQ(row.texts[7], "X");
}

// ---- Resize rule ----------------------------------------------------------------------------------

TEST(TemplateEditorLayoutTest, ListFollowsTheWindowAndTheButtonRowItsCorner) {
    const WindowMargins margins = MeasureMargins(kDesignWidth, kDesignHeight, kListRect);
    EXPECT_EQ(margins.bottom, 585);
    EXPECT_EQ(margins.side, 195);

    const WindowLayout grown =
        ResizeLayout(12000, 9000, margins, kListRect, kOkRect, kCancelRect, kHelpRect);
    ASSERT_TRUE(grown.lowerVisible);
    EXPECT_EQ(grown.list.width, 12000 - 195);
    EXPECT_EQ(grown.list.height, 9000 - 1200 - 585);
    // Gap 1455 / 12 = 121.25 -> 121; row top 375 / 3 + 9000 - 585 = 8540.
    EXPECT_EQ(grown.help.left, 120 + 11805 - 1455);
    EXPECT_EQ(grown.cancel.left, grown.help.left - 121 - 1455);
    EXPECT_EQ(grown.ok.left, grown.cancel.left - 121 - 1455);
    EXPECT_EQ(grown.ok.top, 8540);
    EXPECT_EQ(grown.help.top, 8540);

    // Halves go to the even neighbour: a help button 30 wide and 3 high gives the gap 2 (2.5)
    // and 42 wide the gap 4 (3.5); a row top of x.5 rounds to even as well.
    ControlRect help = kHelpRect;
    help.width = 30;
    help.height = 3;
    WindowLayout halves = ResizeLayout(9000, 6001, margins, kListRect, kOkRect, kCancelRect, help);
    EXPECT_EQ(halves.help.left - halves.cancel.left - kCancelRect.width, 2);
    EXPECT_EQ(halves.help.top, 1 + 6001 - 585);
    help.width = 42;
    help.height = 1;  // 1/3 + 5416 -> 5416
    halves = ResizeLayout(9000, 6001, margins, kListRect, kOkRect, kCancelRect, help);
    EXPECT_EQ(halves.help.left - halves.cancel.left - kCancelRect.width, 4);
    EXPECT_EQ(halves.help.top, 5416);

    // Too narrow (W <= side + bottom) or too low (list top + 2 bottom >= H): hidden.
    EXPECT_FALSE(ResizeLayout(780, 9000, margins, kListRect, kOkRect, kCancelRect, kHelpRect)
                     .lowerVisible);
    EXPECT_TRUE(ResizeLayout(781, 9000, margins, kListRect, kOkRect, kCancelRect, kHelpRect)
                    .lowerVisible);
    EXPECT_FALSE(ResizeLayout(9000, 2370, margins, kListRect, kOkRect, kCancelRect, kHelpRect)
                     .lowerVisible);
    EXPECT_TRUE(ResizeLayout(9000, 2371, margins, kListRect, kOkRect, kCancelRect, kHelpRect)
                    .lowerVisible);
}

// ---- Areas over controls without a carrier ---------------------------------------------------------

// The embedded object of a carrier as the layer hands it: its Object is the control.
class FakeOleObject : public automation::DispatchObject<FakeOleObject> {
public:
    explicit FakeOleObject(DispatchPtr control) : m_control(std::move(control)) {}
    static const automation::MemberTable<FakeOleObject>& memberTable() {
        static const auto table = automation::MemberTable<FakeOleObject>("Test.OLEObject")
                                      .get("Object", [](FakeOleObject& s, automation::Call& c) {
                                          c.result() = Variant(s.m_control);
                                          return automation::S_OK;
                                      });
        return table;
    }

private:
    DispatchPtr m_control;
};

class TemplateEditorAreaTest : public report_test::ReportTest {
protected:
    // An area bound to a new control (no carrier: its properties live in memory).
    CellSelectorRef areaWith(const std::string& group, int32_t pattern = 0) {
        DispatchPtr control = outside::rangeselect::makeRangeSelectInfo();
        automation::putProperty(control.get(), "GroupName", Variant(group));
        automation::putProperty(control.get(), "WritePattern", Variant(pattern));
        CellSelectorRef area = c_CellSelector::create();
        area->Attach(automation::makeObject<FakeOleObject>(control), {}, {}, {});
        m_controls.push_back(control);
        return area;
    }
    std::vector<DispatchPtr> m_controls;
};

TEST_F(TemplateEditorAreaTest, ItemOutsideTheCollectionGivesNoneWithCode1009) {
    c_CellSelectors areas;
    EXPECT_EQ(areas.Add(nullptr), nullptr);
    EXPECT_EQ(areas.Count(), 0);
    CellSelectorRef first = areas.Add(areaWith("A"));
    CellSelectorRef second = areas.Add(areaWith("B"));
    ASSERT_EQ(areas.Count(), 2);
    EXPECT_EQ(areas.Item(1), first);
    EXPECT_EQ(areas.Item(2), second);
    EXPECT_EQ(report::GetLatchedError(), 0);

    for (int32_t index : {0, 3}) {
        report::ClearLatchedError();
        EXPECT_EQ(areas.Item(index), nullptr) << index;
        EXPECT_EQ(report::GetLatchedError(), kCollectionCode);
    }
    EXPECT_EQ(logWith("Failed to aquire item from Action Area.").size(), 2u);
    report::ClearLatchedError();
    areas.Remove(1);
    EXPECT_EQ(areas.Count(), 1);
    EXPECT_EQ(areas.Item(1), second);
    EXPECT_TRUE(first->Shape().isNull());
    areas.Clear();
    EXPECT_EQ(areas.Count(), 0);
}

TEST_F(TemplateEditorAreaTest, ReadsRememberTheLastValueAndDirectionFollowsThePattern) {
    CellSelectorRef down = areaWith("Line 1", kWritePatternToBottom);
    EXPECT_EQ(down->GroupName(), "Line 1");
    EXPECT_EQ(down->DirectionText(), "To Bottom");
    EXPECT_EQ(areaWith("G", 0)->DirectionText(), "To Right");
    EXPECT_EQ(areaWith("G", 2)->DirectionText(), "To Right");
    EXPECT_EQ(down->IntegerProperty("devicenumber"), 1);  // names match in any case

    // Without a control: the initial values, and nothing is reported for a write.
    CellSelectorRef none = c_CellSelector::create();
    EXPECT_EQ(none->GroupName(), "GROUP1");
    EXPECT_EQ(none->IntegerProperty("DeviceNumber"), 1);
    EXPECT_EQ(none->TextProperty("AreaCellRange1"), "A1");
    EXPECT_EQ(none->DirectionText(), "To Right");
    none->SetTextProperty("GroupName", "X");
    EXPECT_EQ(report::GetLatchedError(), 0);
    EXPECT_EQ(none->GroupName(), "GROUP1");
}

TEST_F(TemplateEditorAreaTest, UpdateDataEventRewritesTheAreaRow) {
    CellSelectorRef area = areaWith("Before");
    auto row = std::make_shared<AreaListRow>();
    area->ListRow(row);
    automation::putProperty(m_controls.back().get(), "GroupName", Variant(std::string("After")));
    automation::putProperty(m_controls.back().get(), "NodeName", Variant(std::string("Node 7")));
    area->DataChange();  // the control raises GotUpdateDataMessage
    EXPECT_EQ(row->texts[1], "After");
    EXPECT_EQ(row->texts[6], "Node 7");
    EXPECT_EQ(row->texts[4], "To Right");
    // A dropped row: the event changes nothing.
    area->ReleaseListRow();
    area->DataChange();
    EXPECT_EQ(row->texts[1], "After");
}

TEST_F(TemplateEditorAreaTest, KeepUsedGroupsKeepsTheRecordsOrderAndAddsNothing) {
    c_CellSelectors areas;
    areas.Add(areaWith("B"));
    areas.Add(areaWith("GROUP1"));
    areas.Add(areaWith("C"));
    areas.Add(areaWith("b"));
    report::c_TemporaryData record;
    record.SetGroupNames({"GROUP1", "A", "B"}, 3);
    KeepUsedGroups(record, areas);
    ASSERT_EQ(record.GetGroupCount(), 2);
    EXPECT_EQ(record.GetGroupName(0), "GROUP1");
    EXPECT_EQ(record.GetGroupName(1), "B");
}

TEST(TemplateEditorTextsTest, EveryTextHasBothLanguages) {
    for (const platform::StringEntry& e : editorStringTableForTest()) {
        EXPECT_NE(std::string(e.english), "") << e.id;
        EXPECT_NE(std::string(e.japanese), "") << e.id;
    }
    EXPECT_EQ(EditorText(kTextWindow), report::ReportText(kTextWindow));
}

}  // namespace
}  // namespace report_editor
