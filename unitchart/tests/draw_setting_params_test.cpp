// The "1UnitScope" group: defaults, the font by language and in the archive, hand-written groups,
// round trips of both column sets and settings, and an unknown group.
#include "unitchart/draw_setting_params.h"
#include "unitchart/unit_chart.h"

#include "chartkit/permancence_stream.h"
#include "chartkit/system_error_codes.h"
#include "chartkit/text_permancence.h"

#include <gtest/gtest.h>

#include <string>

namespace unitchart {
namespace {

// Checks how column sets and drawing settings are written as text and read back, using in-memory
// streams and no window. saveText runs a saving callback over a fresh archive and returns the
// text; loadText runs a loading callback over a given text and returns its code, 0 meaning
// success. The tests search the saved text, load a hand-written group, or feed the output of one
// helper into the other. Each test builds its own objects, so no state passes between them.
std::string saveText(const std::function<DWORD(chartkit::CPermancence*)>& body) {
    chartkit::CPermancenceMemory stream(true);
    {
        // The inner scope destroys the archive before the bytes are fetched, so anything it still
        // writes on destruction is part of the result.
        chartkit::CTextPermancence archive(&stream);
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function. After a
        // failure the text written so far is still returned.
        EXPECT_EQ(body(&archive), 0u);
    }
    DWORD size = 0;
    chartkit::BYTE* data = nullptr;
    stream.GetData(&size, &data);
    // Copied by length while the stream is still alive, so the bytes need no terminating zero.
    return std::string(reinterpret_cast<const char*>(data), size);
}

DWORD loadText(const std::string& text, const std::function<DWORD(chartkit::CPermancence*)>& body) {
    // The stream gets a pointer into the caller's string, which stays valid until this function
    // returns.
    chartkit::CPermancenceMemory stream(false, static_cast<DWORD>(text.size()),
                                        reinterpret_cast<const chartkit::BYTE*>(text.data()));
    chartkit::CTextPermancence archive(&stream);
    return body(&archive);
}

TEST(DrawSettingParams, ConstructorFontFollowsTheLanguageAndTheRestIsTheTable) {
    const SDrawSettingParams japanese(true);
    EXPECT_EQ(japanese.faceName, "ＭＳ ゴシック");
    EXPECT_EQ(japanese.faceSize, 10);
    const SDrawSettingParams english(false);
    EXPECT_EQ(english.faceName, "MS Sans Serif");
    EXPECT_EQ(english.faceSize, 8);
    EXPECT_EQ(english.lineMode, 0);
    EXPECT_EQ(english.lineColor, 0u);
    EXPECT_EQ(english.lineWidth, 1);
    EXPECT_EQ(english.titleTextColor, 0u);
    EXPECT_EQ(english.titleBackColor, 0xFFFFFFu);
    EXPECT_EQ(english.dataTextColor, 0x800000u);
    EXPECT_EQ(english.dataBackColor, 0xFFFFFFu);
    EXPECT_EQ(english.textSizeX, 0);
    EXPECT_EQ(english.textSizeY, 0);
    EXPECT_EQ(english.linePerPage, 0);
    EXPECT_EQ(english.lineFeedSize, 3);
    EXPECT_EQ(english.normalColor, 0xFF0000u);
    EXPECT_EQ(english.alarmColor, 0x0000FFu);
    EXPECT_EQ(english.italic, 0);
    EXPECT_EQ(english.bold, 0);
    EXPECT_EQ(english.nowDispLineNo, 0);
    EXPECT_EQ(english.dlgPointX, 5);
    EXPECT_EQ(english.dlgPointY, 5);
}

// A value equal to its default is left out of the text, and for the font that default is the
// Japanese one, whoever the user is. MS Sans Serif 8 differs from it and has to be written, or a
// later load would turn it into Gothic 10.
TEST(DrawSettingParams, AnEnglishUsersFontIsStoredAndAJapaneseDefaultIsNot) {
    SDrawSettingParams english(false);
    const std::string saved = saveText([&](chartkit::CPermancence* a) {
        return english.OnPermancence(a, "3SDrawSettingParams", false);
    });
    EXPECT_NE(saved.find("<Name>MS&nbsp;Sans&nbsp;Serif</Name>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Size>8</Size>"), std::string::npos) << saved;
    SDrawSettingParams japanese(true);
    const std::string plain = saveText([&](chartkit::CPermancence* a) {
        return japanese.OnPermancence(a, "3SDrawSettingParams", false);
    });
    // The bare words are stricter than the full tags searched above: an element with Name or Size
    // anywhere in its tag fails these checks.
    EXPECT_EQ(plain.find("Name"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("Size"), std::string::npos) << plain;
}

// A display attached to nothing: loading needs no window.
struct LoadedDisplay {
    CUnitChart display{nullptr};
    DWORD load(const std::string& text) {
        return loadText(text, [&](chartkit::CPermancence* a) { return display.OnPermancence(a); });
    }
};

TEST(UnitScopeGroup, AHandWrittenGroupLoadsAndAMissingFontIsGothic10ForEveryUser) {
    const std::string text =
        "<UnitScope>\r\n"
        "\t<CUnitScopeData>\r\n"
        "\t\t<Index>2</Index>\r\n"
        "\t\t<DataIndex>\r\n"
        "\t\t\t<PropID>512</PropID>\r\n"
        "\t\t\t<DispWidth>6</DispWidth>\r\n"
        "\t\t\t<IsDisp>1</IsDisp>\r\n"
        "\t\t\t<Title>&nbsp;Item</Title>\r\n"
        "\t\t</DataIndex>\r\n"
        "\t\t<DataIndex>\r\n"
        "\t\t\t<StartPos>6</StartPos>\r\n"
        "\t\t\t<DispWidth>12</DispWidth>\r\n"
        "\t\t\t<Title>Graph</Title>\r\n"
        "\t\t</DataIndex>\r\n"
        "\t</CUnitScopeData>\r\n"
        "\t<SDrawSettingParams>\r\n"
        "\t\t<LineMode>4294967295</LineMode>\r\n"
        "\t\t<LinePerPage>10</LinePerPage>\r\n"
        "\t\t<NowDispLineNo>20</NowDispLineNo>\r\n"
        "\t\t<DlgPoint.x>40</DlgPoint.x>\r\n"
        "\t</SDrawSettingParams>\r\n"
        "</UnitScope>\r\n";
    for (bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "Japanese user" : "English user");
        // A new display for each pass, so the second user's result cannot come from the first
        // load.
        LoadedDisplay loaded;
        // Starts from the user's own font. In the English pass that is MS Sans Serif 8, so the
        // load has to replace a font the text does not mention.
        loaded.display.GetSettings(0) = SDrawSettingParams(japanese);
        ASSERT_EQ(loaded.load(text), 0u);
        const SDrawSettingParams& s = loaded.display.GetSettings(0);
        EXPECT_EQ(s.faceName, "ＭＳ ゴシック");
        EXPECT_EQ(s.faceSize, 10);
        // 4294967295 has all 32 bits set, which is -1 as a signed 32-bit number, and it has to
        // arrive as the "no line" style.
        EXPECT_EQ(s.lineMode, kLineNone);
        EXPECT_EQ(s.linePerPage, 10);
        EXPECT_EQ(s.nowDispLineNo, 20);
        EXPECT_EQ(s.dlgPointX, 40);
        // Only the x of the point is in the text, so y keeps its default of 5.
        EXPECT_EQ(s.dlgPointY, 5);
        const CUnitScopeData& c = loaded.display.GetColumns(0);
        ASSERT_EQ(c.GetSize(), 2);
        EXPECT_EQ(c.count, 2u);
        // 512 in the text is 0x0200 here. StartPos is missing from this entry and becomes 0, and
        // the entity in front of the title becomes a plain space.
        EXPECT_EQ(c.columns[0], (SUnitScopeColumn{0x0200, 0, 6, 1, " Item"}));
        // PropID and IsDisp are missing from the second entry, so both become 0: a column without
        // a tick must be stored as hidden.
        EXPECT_EQ(c.columns[1], (SUnitScopeColumn{0, 6, 12, 0, "Graph"}));
        // The text holds one column group, so the second set has to stay empty.
        EXPECT_EQ(loaded.display.GetColumns(1).GetSize(), 0);
    }
}

// Both levels refuse a foreign name: the display for its groups and a column set for its entries.
// The archive is null, so the answer has to depend on the name alone.
TEST(UnitScopeGroup, AnyOtherClassGroupIsRefusedWith9576) {
    LoadedDisplay loaded;
    EXPECT_EQ(loaded.display.OnLoadClass(nullptr, "6Other"), chartkit::kErrorUnsupportedParameter);
    EXPECT_EQ(loaded.display.GetColumns(0).OnLoadClass(nullptr, "Other"),
              chartkit::kErrorUnsupportedParameter);
}

TEST(UnitScopeGroup, ColumnsAndSettingsRoundTripWithEveryValueChanged) {
    CUnitScopeData columns;
    // The starts add up the widths: 0, then 0 + 7 = 7, then 7 + 3 = 10. The titles cover a leading
    // space and characters outside ASCII. count is left unset here, yet 3 is expected after
    // loading.
    columns.columns = {{0x0800, 0, 7, 1, " Value"}, {0x0F00, 7, 3, 0, "日本"}, {0, 10, 12, 1, "G"}};
    // The values below differ from the defaults, so a field that is dropped on either side shows
    // up as a mismatch. A new field in the settings needs a line here and one in the comparison.
    SDrawSettingParams s(false);
    s.lineMode = kLineDashDot;
    s.lineColor = 0x123456;
    s.lineWidth = 4;
    s.titleTextColor = 0x010203;
    s.titleBackColor = 0x0A0B0C;
    s.dataTextColor = 0x111111;
    s.dataBackColor = 0x222222;
    s.textSizeX = 9;
    s.textSizeY = 21;
    s.linePerPage = 33;
    s.lineFeedSize = 7;
    s.normalColor = 0x00AA00;
    s.alarmColor = 0x00BB00;
    s.faceName = "@Noto Sans";
    s.faceSize = 14;
    s.italic = 1;
    s.bold = 1;
    s.nowDispLineNo = 12;
    // A negative coordinate must keep its sign through the text.
    s.dlgPointX = -40;
    s.dlgPointY = 600;
    const std::string text = saveText([&](chartkit::CPermancence* a) {
        // Columns go first and settings second, under the same names as in the load below. The
        // first nonzero code ends the sequence and is the one reported.
        DWORD r = columns.OnPermancence(a, "4CompCUnitScopeData", false);
        return r != 0 ? r : s.OnPermancence(a, "5CompSDrawSettingParams", false);
    });
    CUnitScopeData loadedColumns;
    // Built for the other language than the saved object, so its font can only match if it was
    // really loaded.
    SDrawSettingParams loadedSettings(true);
    ASSERT_EQ(loadText(text, [&](chartkit::CPermancence* a) {
                  DWORD r = loadedColumns.OnPermancence(a, "4CompCUnitScopeData", false);
                  return r != 0 ? r : loadedSettings.OnPermancence(a, "5CompSDrawSettingParams", false);
              }),
              0u);
    EXPECT_EQ(loadedColumns.columns, columns.columns);
    EXPECT_EQ(loadedColumns.count, 3u);
    EXPECT_EQ(loadedSettings.lineMode, s.lineMode);
    EXPECT_EQ(loadedSettings.lineColor, s.lineColor);
    EXPECT_EQ(loadedSettings.lineWidth, s.lineWidth);
    EXPECT_EQ(loadedSettings.titleTextColor, s.titleTextColor);
    EXPECT_EQ(loadedSettings.titleBackColor, s.titleBackColor);
    EXPECT_EQ(loadedSettings.dataTextColor, s.dataTextColor);
    EXPECT_EQ(loadedSettings.dataBackColor, s.dataBackColor);
    EXPECT_EQ(loadedSettings.textSizeX, s.textSizeX);
    EXPECT_EQ(loadedSettings.textSizeY, s.textSizeY);
    EXPECT_EQ(loadedSettings.linePerPage, s.linePerPage);
    EXPECT_EQ(loadedSettings.lineFeedSize, s.lineFeedSize);
    EXPECT_EQ(loadedSettings.normalColor, s.normalColor);
    EXPECT_EQ(loadedSettings.alarmColor, s.alarmColor);
    EXPECT_EQ(loadedSettings.faceName, s.faceName);
    EXPECT_EQ(loadedSettings.faceSize, s.faceSize);
    EXPECT_EQ(loadedSettings.italic, s.italic);
    EXPECT_EQ(loadedSettings.bold, s.bold);
    EXPECT_EQ(loadedSettings.nowDispLineNo, s.nowDispLineNo);
    EXPECT_EQ(loadedSettings.dlgPointX, s.dlgPointX);
    EXPECT_EQ(loadedSettings.dlgPointY, s.dlgPointY);
}

}  // namespace
}  // namespace unitchart
