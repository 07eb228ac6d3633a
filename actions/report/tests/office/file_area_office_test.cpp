// Node file areas against the office, with node files handed over as the fetch hands them over (a
// fresh temporary file per run): LOG with item names appending into new copies, TREND without its
// first field, an ALARM area too small, dates gaining their century, a ragged file written whole,
// formula-like fields as texts, unreadable files, the temporary file gone in every outcome, and
// pictures fitted into slots.
#include "area_fixture.h"

#include "report/csv_file_access.h"

#include <algorithm>
#include <cmath>

namespace report_office_test {
namespace {

using Props = std::map<std::string, std::string>;
namespace fs = std::filesystem;

Props csv(const std::string& group, int type, const Props& more = {}) {
    Props p = {{"GroupName", group}, {"WriteDataType", std::to_string(type)},
               {"FileNumberApoint", "3"}, {"FileNumber", "7"}, {"NodeName", "PRESS1"}};
    for (const auto& [k, v] : more) p[k] = v;
    return p;
}

class FileAreaOfficeTest : public AreaOfficeTest {
protected:
    // The node file of the next fetches.
    void nodeFile(const std::string& name, const std::string& bytes) {
        const std::string path = file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        m_fetch->source = path;
    }
    bool fetchedFilesGone() const {
        for (const std::string& path : m_fetch->made)
            if (fs::exists(path)) return false;
        return !m_fetch->made.empty();
    }
    std::vector<std::string> rowTexts(const DispatchPtr& sheet, int32_t row, int32_t from,
                                      int32_t to) {
        std::vector<std::string> out;
        for (int32_t c = from; c <= to; ++c) out.push_back(text(sheet, row, c));
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST_F(FileAreaOfficeTest, CsvAreasWriteNodeFilesLineByLine) {
    open({"Log", "Trend", "Alarm", "Ragged", "Cut", "Alarm9"},
         {
             {"Log", "B2:F6", csv("Log", 4, {{"ItemNameUse", "1"}, {"GroupInOrder", "1"}})},
             {"Trend", "B2:E9", csv("Trend", 5, {{"GroupInOrder", "2"}})},
             {"Alarm", "B2:D4", csv("Alarm", 7, {{"GroupInOrder", "3"}})},
             {"Ragged", "B2:F9", csv("Ragged", 10, {{"ItemNameUse", "1"}, {"GroupInOrder", "4"}})},
             {"Cut", "B2:C3",
              csv("Cut", 4, {{"ItemNameUse", "1"}, {"WriteMethod", "0"}, {"GroupInOrder", "5"}})},
             {"Alarm9", "B2:D9", csv("Alarm9", 7, {{"GroupInOrder", "6"}})},
         });

    // LOG, item names on, append: header line, then the lines; full areas go on in a new copy,
    // again after a header line.
    nodeFile("log.csv", "No.,Date,Time,D100,D101\r\n1,26/12/01,08:00:00,5,6\r\n"
                        "2,26/12/01,08:00:10,7,8\r\n3,26/12/01,08:00:20,9,10\r\n");
    EXPECT_EQ(run("Log"), 0);
    const DispatchPtr log1 = sheet("Log_1");
    EXPECT_EQ(rowTexts(log1, 2, 2, 6), (Texts{"No.", "Date", "Time", "D100", "D101"}));
    EXPECT_EQ(text(log1, 3, 2), "1");
    EXPECT_EQ(value(log1, 3, 3).asDouble(), automation::makeDate(2026, 12, 1))
        << "26/12/01 becomes 2026/12/01, a date";
    EXPECT_EQ(text(log1, 5, 2), "3");
    EXPECT_EQ(m_fetch->calls.back(), "ReadFile PRESS1 4 7");
    EXPECT_EQ(run("Log"), 0);
    EXPECT_EQ(text(log1, 6, 2), "1") << "the next run appends";
    const DispatchPtr log2 = sheet("Log_2");
    EXPECT_EQ(text(log2, 2, 2), "No.") << "a new copy starts with the header line";
    EXPECT_EQ(text(log2, 3, 2), "2");
    EXPECT_EQ(text(log2, 4, 2), "3");
    EXPECT_EQ(text(log2, 5, 2), "");
    EXPECT_EQ(areaRow(area("Log").ARSNo())[6], "3");

    // TREND, item names off: the first field of every line is dropped.
    nodeFile("trend.csv", "D100,1,04/07/01,10:00:00,5\r\nD101,2,85/12/31,10:00:10,=1+1\r\n");
    EXPECT_EQ(run("Trend"), 0);
    const DispatchPtr trend = sheet("Trend_1");
    EXPECT_EQ(text(trend, 2, 2), "1");
    EXPECT_EQ(value(trend, 2, 3).asDouble(), automation::makeDate(2004, 7, 1));
    EXPECT_EQ(value(trend, 3, 3).asDouble(), automation::makeDate(1985, 12, 31));
    const Variant formula = value(trend, 3, 5);
    EXPECT_EQ(formula.type(), automation::VarType::Text) << "a field is never a formula";
    EXPECT_EQ(formula.asText(), "=1+1");

    // ALARM in three rows: its three header lines and a line need four.
    nodeFile("alarm.csv", "Alarm block\r\nNode,PRESS1\r\nNo.,Date,Time,Alarm No.,State\r\n1,a,b,c,d\r\n");
    EXPECT_EQ(run("Alarm"), report::kAreaTooSmall);
    EXPECT_EQ(text(sheet("Alarm_1"), 2, 2), "");

    // A ragged file: the longer first line is written whole although the last line is short.
    nodeFile("ragged.csv", "a,b,c,d\r\ne,f\r\n");
    EXPECT_EQ(run("Ragged"), 0);
    const DispatchPtr ragged = sheet("Ragged_1");
    EXPECT_EQ(rowTexts(ragged, 2, 2, 5), (Texts{"a", "b", "c", "d"}));
    EXPECT_EQ(rowTexts(ragged, 3, 2, 5), (Texts{"e", "f", "", ""}));

    // Write method 0 in a 2 x 2 area: header and one line fit, wider fields and later lines are
    // cut; the message comes once for the run.
    const size_t cutsBefore = cutLines();
    nodeFile("cut.csv", "No.,Date,Time\r\n1,x,y\r\n2,x,y\r\n");
    EXPECT_EQ(run("Cut"), 0);
    const DispatchPtr cut = sheet("Cut_1");
    EXPECT_EQ(rowTexts(cut, 2, 2, 4), (Texts{"No.", "Date", ""}));
    EXPECT_EQ(rowTexts(cut, 3, 2, 4), (Texts{"1", "x", ""}));
    EXPECT_EQ(text(cut, 4, 2), "");
    EXPECT_EQ(cutLines(), cutsBefore + 1);
    EXPECT_EQ(run("Cut"), 0) << "write method 0 starts again at the first line";
    EXPECT_EQ(text(cut, 3, 2), "1");

    // A file shorter than the header lines: 9854; a file that is not there: 9855.
    nodeFile("alarm2.csv", "Alarm block\r\nNode,PRESS1\r\n");
    EXPECT_EQ(run("Alarm9"), report::kCsvHeaderCorrupted);
    m_fetch->removeBeforeReturn = true;
    EXPECT_EQ(run("Alarm9"), report::kCsvFileNotOpened);
    EXPECT_EQ(report::ErrorDetailText(), m_fetch->made.back());
    m_fetch->removeBeforeReturn = false;

    // A fetch that fails: its code (a node's own as 1021), nothing written.
    m_fetch->result = 70000;
    EXPECT_EQ(run("Ragged"), report::kUnitReturnedError);
    m_fetch->result = 9858;
    EXPECT_EQ(run("Ragged"), 9858);
    m_fetch->result = 0;

    EXPECT_TRUE(fetchedFilesGone()) << "every fetched file is deleted, after failures too";
}

TEST_F(FileAreaOfficeTest, PicturesFillTheirSlotsAndReplaceTheirOwnPlace) {
    open({"Pic", "Once"},
         {
             {"Pic", "B2:J12",
              {{"GroupName", "Pic"}, {"WriteDataType", "11"}, {"JpegNumber", "3"},
               {"ColumnSpace", "6"}, {"GroupInOrder", "1"}}},
             {"Once", "B2:C10",
              {{"GroupName", "Once"}, {"WriteDataType", "11"}, {"WriteMethod", "0"},
               {"GroupInOrder", "2"}}},
         });
    m_fetch->source = file("capture.jpg");
    writeBytes(m_fetch->source, flatJpeg(32, 16));  // twice as wide as high

    auto pictures = [&](const DispatchPtr& sheet) {
        std::vector<DispatchPtr> out;
        const DispatchPtr all = xl::getObject(sheet, "Pictures");
        for (int32_t i = 1; i <= xl::get(all, "Count").asI4(); ++i)
            out.push_back(xl::getObject(all, "Item", {Variant(i)}));
        return out;
    };
    auto points = [](const DispatchPtr& o, const char* name) {
        return xl::get(o, name).asDouble();
    };
    constexpr double kHundredthMm = 72.0 / 2540.0;

    // Three slots side by side with gaps of 6 points; the fourth capture in a new copy.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run("Pic"), 0) << i;
    EXPECT_EQ(m_fetch->calls.front(), "CaptureScreen WRITER")
        << "mode 0 of a picture: a capture of the node that wrote the command";
    const DispatchPtr pic1 = sheet("Pic_1");
    const DispatchPtr b2 = xl::getObject(pic1, "Range", {Variant("B2")});
    const DispatchPtr j12 = xl::getObject(pic1, "Range", {Variant("J12")});
    const double l = points(b2, "Left"), t = points(b2, "Top");
    const double r = points(j12, "Left") + points(j12, "Width");
    const double slot = (r - l - 2 * 6) / 3;
    std::vector<DispatchPtr> placed = pictures(pic1);
    ASSERT_EQ(placed.size(), 3u);
    std::vector<double> lefts;
    for (const DispatchPtr& p : placed) {
        lefts.push_back(points(p, "Left"));
        EXPECT_NEAR(points(p, "Top"), t, kHundredthMm);
        EXPECT_NEAR(points(p, "Width"), slot, 2 * kHundredthMm);
        EXPECT_NEAR(points(p, "Height"), slot / 2, 2 * kHundredthMm);
    }
    std::sort(lefts.begin(), lefts.end());
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(lefts[n], l + (slot + 6) * n, kHundredthMm) << n;
    const std::vector<DispatchPtr> second = pictures(sheet("Pic_2"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(points(second[0], "Left"), l, kHundredthMm);

    // A 2:1 capture in a slot higher than half its width: its full width, half as high, at the top.
    EXPECT_EQ(run("Once"), 0);
    EXPECT_EQ(run("Once"), 0);
    const DispatchPtr once = sheet("Once_1");
    const std::vector<DispatchPtr> one = pictures(once);
    ASSERT_EQ(one.size(), 1u) << "write method 0 replaces the picture in its slot";
    const DispatchPtr onceB2 = xl::getObject(once, "Range", {Variant("B2")});
    const DispatchPtr onceC10 = xl::getObject(once, "Range", {Variant("C10")});
    const double width = points(onceC10, "Left") + points(onceC10, "Width") - points(onceB2, "Left");
    ASSERT_LT(width / 2, points(onceC10, "Top") + points(onceC10, "Height") - points(onceB2, "Top"));
    EXPECT_NEAR(points(one[0], "Width"), width, 2 * kHundredthMm);
    EXPECT_NEAR(points(one[0], "Height"), width / 2, 2 * kHundredthMm);
    EXPECT_NEAR(points(one[0], "Top"), points(onceB2, "Top"), kHundredthMm);

    // A picture that cannot be read: 9853, the fetched file still goes.
    m_fetch->source = file("broken.jpg");
    std::ofstream(m_fetch->source) << "not a picture";
    EXPECT_EQ(run("Once"), report::kImagePasteFailed);
    EXPECT_TRUE(fetchedFilesGone());
}

}  // namespace
}  // namespace report_office_test
