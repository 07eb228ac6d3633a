// The "Header" sheet into the image headers: every field by position, the comment cut at 32 bytes,
// the device text through TolEasy in the file's width, and the rules that refuse a sheet (File
// Status 0, an empty "Data status", a file status not 0, a device text that does not convert,
// counts that are negative or beyond the sheet's columns).
#include "actions/filing_download/download_texts.h"
#include "actions/filing_download/image_builder.h"

#include "actions/filing/card_kit.h"

#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <functional>

namespace actions::filing_download {
namespace {

using automation::Variant;

// Feeds a "Header" sheet to CImageBuilder::ReadHeaderSheet and checks the image headers it fills,
// or the error it gives. sheet() makes a valid range, which a test changes cell by cell before a
// builder reads it; the builder's accessors then show the decoded values. The context connects
// each builder to the TolEasy double, which converts device texts, records those calls and
// collects the log.
class HeaderSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        filing::setCardKitLibraryPath(TOLFILINGW_CARDKIT_PATH);
        context.easy = &easy;
        context.cardKit = &filing::boundCardKit();
        context.log = RangeSetLog{&easy, "TolFilingW:Test:", &downloadTexts()};
        // The handle and the node value are recognisable numbers, so the first test can see that
        // both are passed on with the device text.
        context.serverHandle = 7;
        context.nodeValue = 16;
        // Stands in for the device conversion: "DM300" gives code 0x82 and address 300, and a text
        // without the "DM" prefix is refused. Digits must follow the prefix, since std::stoi
        // throws without them.
        easy.deviceAddresses = [](const std::string& text, uint16_t, uint16_t& code, uint16_t& address) {
            if (text.rfind("DM", 0) != 0) return false;
            code = 0x82;
            address = static_cast<uint16_t>(std::stoi(text.substr(2)));
            return true;
        };
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }

    // A sheet as the upload writes it: two DLE headers and two files (the second 32-bit).
    CRangeSet sheet() {
        CRangeSet range(kDownloadRangeBuild);
        // The 35 rows have three columns. Values start in column 2, leaving room for two DLE
        // headers and two files, which is the limit the count cases run into.
        range.SetWorkRange(1, 1, 35, 3);
        const char* values[] = {"1", "5", "56", "1000", "2", "3", "4", "20201231", "0",
                                "recipe comment", "11", "12", "13", "14", "15", "2"};
        // Array index 0 is row 1. The last value, in row 16, is the DLE count and must agree with
        // the columns filled below.
        for (int row = 1; row <= 16; ++row) set(range, row, 2, values[row - 1]);
        for (int i = 1; i <= 2; ++i) {
            set(range, 17, i + 1, "1");
            set(range, 18, i + 1, std::to_string(i));
            set(range, 19, i + 1, "32");
            set(range, 20, i + 1, std::to_string(100 * i));
            set(range, 21, i + 1, "dle " + std::to_string(i));
        }
        set(range, 22, 2, "0");
        set(range, 23, 2, "9");
        set(range, 24, 2, "70000");
        set(range, 25, 2, "2");
        set(range, 26, 2, "0");
        // One line per file: number, size, block count, device count, mode and device text. The
        // first five go to rows 28 to 32, the sixth to row 35.
        const char* files[2][6] = {{"1", "100", "3", "10", "1", "DM100"},
                                   {"2", "200", "1", "8", "4", "DM300"}};
        for (int j = 1; j <= 2; ++j) {
            set(range, 27, j + 1, "0");
            for (int k = 0; k < 5; ++k) set(range, 28 + k, j + 1, files[j - 1][k]);
            set(range, 33, j + 1, "999");  // not read
            set(range, 35, j + 1, files[j - 1][5]);
        }
        return range;
    }
    // Static, so the lambdas in the case table can call it without capturing the fixture. A failed
    // ASSERT leaves this helper only, and the sheet is still used.
    static void set(CRangeSet& range, int row, int column, const std::string& text) {
        ASSERT_EQ(range.SetValue(row, column, Variant(text)), 0);
    }

    // Declared before context, which keeps a pointer to it, so it is destroyed after it.
    actions::testing::TolEasyDouble easy;
    BuilderContext context;
};

TEST_F(HeaderSheetTest, EveryFieldByPosition) {
    CImageBuilder builder(context);
    CRangeSet range = sheet();
    ASSERT_EQ(builder.ReadHeaderSheet(range), kDecodeOk);
    const GRAFHDR& g = builder.graph();
    EXPECT_EQ(g.Hdr_code, 5);
    EXPECT_EQ(g.Hdr_size, 56);
    EXPECT_EQ(g.Data_size, 1000);
    EXPECT_EQ(g.File_attr, 2);
    EXPECT_EQ(g.File_number, 3);
    EXPECT_EQ(g.KX_Type, 4);
    EXPECT_EQ(g.File_data, 20201231);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.Comment), 14), "recipe comment");
    // The byte after the text is zero, so a comment shorter than the field is terminated.
    EXPECT_EQ(g.Comment[14], 0);
    // Rows 11 to 15 hold their own row numbers, so a field read from a neighbouring row shows at
    // once.
    EXPECT_EQ(builder.esc().Char_adr, 11);
    EXPECT_EQ(builder.esc().End_adr, 15);
    ASSERT_EQ(builder.dles().size(), 2u);
    EXPECT_EQ(builder.dles()[1].File_number, 2);
    EXPECT_EQ(builder.dles()[1].Start_adr, 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(builder.dles()[1].Comment)), "dle 2");
    EXPECT_EQ(builder.folder().Fold_number, 9);
    // 70000 does not fit in 16 bits and would come back changed if the size were narrowed.
    EXPECT_EQ(builder.folder().Fold_size, 70000);
    ASSERT_EQ(builder.files().size(), 2u);
    const FILEHDR& second = builder.files()[1];
    EXPECT_EQ(second.File_number, 2);
    EXPECT_EQ(second.File_size, 200);
    EXPECT_EQ(second.Block_counts, 1);
    EXPECT_EQ(second.Device_counts, 8);
    EXPECT_EQ(second.mode, 4);
    EXPECT_EQ(second.Device_code, 0x82);
    // The address comes from the device text in row 35; had row 33 been used, this would be 999.
    EXPECT_EQ(second.Start_adr, 300);
    // The device texts went through TolEasy with the node's handle and value, 16-bit files as
    // kind 2 and 32-bit files as kind 6.
    ASSERT_EQ(easy.deviceTextCalls.size(), 2u);
    EXPECT_EQ(easy.deviceTextCalls[0].text, "DM100");
    EXPECT_EQ(easy.deviceTextCalls[0].kind, 2);
    EXPECT_EQ(easy.deviceTextCalls[1].kind, 6);
    EXPECT_EQ(easy.deviceTextCalls[1].handle, 7u);
    EXPECT_EQ(easy.deviceTextCalls[1].nodeValue, 16);
}

TEST_F(HeaderSheetTest, AFortyCharacterCommentKeepsItsFirstThirtyTwoBytes) {
    CImageBuilder builder(context);
    CRangeSet range = sheet();
    set(range, 10, 2, "0123456789012345678901234567890123456789");
    // Three-byte characters: ten fit, the eleventh is never split.
    set(range, 21, 2, "あいうえおかきくけこさしす");
    ASSERT_EQ(builder.ReadHeaderSheet(range), kDecodeOk);
    // The comment fills all 32 bytes and leaves no room for a terminator, so the length is given
    // explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(builder.graph().Comment), 32),
              "01234567890123456789012345678901");
    const uint8_t* dle = builder.dles()[0].Comment;
    // Ten characters of three bytes take 30 bytes and an eleventh would need 33, so the last two
    // bytes stay zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dle), 30), "あいうえおかきくけこ");
    EXPECT_EQ(dle[30], 0);
    EXPECT_EQ(dle[31], 0);
}

TEST_F(HeaderSheetTest, SheetsThatBreakARuleAreDataErrors) {
    struct Case {
        const char* what;
        std::function<void(CRangeSet&)> edit;
    };
    // Each case breaks one cell of a valid sheet. With values in columns 2 and 3, a count of 3
    // would need column 4. 256 exceeds the header code's byte and 40000 exceeds 32767. The count
    // 2000000000 is a valid 32-bit number, so the columns have to be what refuses it.
    const Case cases[] = {
        {"File Status 0", [](CRangeSet& r) { set(r, 1, 2, "0"); }},
        {"File Status empty", [](CRangeSet& r) { set(r, 1, 2, ""); }},
        {"empty Data status", [](CRangeSet& r) { set(r, 22, 2, ""); }},
        {"Data status 1", [](CRangeSet& r) { set(r, 22, 2, "1"); }},
        {"file status not 0", [](CRangeSet& r) { set(r, 27, 3, "1"); }},
        {"device text", [](CRangeSet& r) { set(r, 35, 2, "ZZ1"); }},
        {"header code 256", [](CRangeSet& r) { set(r, 2, 2, "256"); }},
        {"16-bit overflow", [](CRangeSet& r) { set(r, 30, 2, "40000"); }},
        {"not a number", [](CRangeSet& r) { set(r, 4, 2, "many"); }},
        {"negative DLE count", [](CRangeSet& r) { set(r, 16, 2, "-1"); }},
        {"DLE count beyond the columns", [](CRangeSet& r) { set(r, 16, 2, "3"); }},
        {"huge DLE count", [](CRangeSet& r) { set(r, 16, 2, "2000000000"); }},
        {"negative file count", [](CRangeSet& r) { set(r, 25, 2, "-2"); }},
        {"file count beyond the columns", [](CRangeSet& r) { set(r, 25, 2, "3"); }},
    };
    for (const Case& c : cases) {
        CImageBuilder builder(context);
        // A new sheet and a new builder for every case keep one edit from hiding the effect of the
        // next.
        CRangeSet range = sheet();
        c.edit(range);
        easy.log.clear();
        EXPECT_EQ(builder.ReadHeaderSheet(range), kDecodeDataError) << c.what;
        // Exactly one line: the error is reported once, not again at each level it passes through.
        ASSERT_EQ(easy.log.size(), 1u) << c.what;
        EXPECT_EQ(easy.log[0].text, "Data error in the file.");
        EXPECT_EQ(easy.log[0].level, kLogError);
    }
}

TEST_F(HeaderSheetTest, HexadecimalCellsAndEmptyCellsReadAsTheConversionsDo) {
    CImageBuilder builder(context);
    CRangeSet range = sheet();
    set(range, 5, 2, "&HFFFF");   // 16-bit pattern
    set(range, 8, 2, "&HFFFF");   // 32-bit: never widened
    set(range, 9, 2, "");         // empty reads 0
    ASSERT_EQ(builder.ReadHeaderSheet(range), kDecodeOk);
    // The 16 bits of FFFF are taken as they stand, giving -1, although a decimal number above
    // 32767 is refused.
    EXPECT_EQ(builder.graph().File_attr, -1);
    // The same text in a 32-bit field stays 65535; extending the sign would have made it -1.
    EXPECT_EQ(builder.graph().File_data, 65535);
    EXPECT_EQ(builder.graph().dummy, 0);
}

}  // namespace
}  // namespace actions::filing_download
