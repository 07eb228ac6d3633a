// The direct write with the spreadsheet program: a mapping workbook made by the test, the devices
// through the TolEasy double, the records into the test program's PostgreSQL cluster.
#include "actions/database/write_engines.h"

#include "office_fixture.h"

namespace actions::database::test {
namespace {

class DirectWrite : public OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        m_parameter.DirectAccess = -1;
        m_parameter.MappingFile = "map%D.ods";
        m_action.setClock([] { return LocalTime{2026, 3, 7, 9, 5, 4}; });
        useOffice(m_action);
        m_action.InitAction(0, "Line");
    }

    int32_t write(const std::string& sheet) {
        m_parameter.TableName = sheet;
        configure(m_action);
        return m_action.WriteAction("Press1", 2, Variant(), 0);
    }

    DbWriteAction m_action{m_easy};
};

TEST_F(DirectWrite, RunsOfRowsBecomeRecords) {
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    workbook({{"Runs", {row("plant", "R1", "D1", "A", Variant(2)), row("plant", "R1", "D2", "B", Variant(3)),
                        row("plant", "R1", "D3", "C", Variant(12)), row("plant", "R2", "D4", "A", Variant(2))}},
              {"ABA", {row("plant", "R1", "D1", "A", Variant(2)), row("plant", "R2", "D2", "A", Variant(2)),
                       row("plant", "R1", "D3", "B", Variant(2))}},
              {"Blank", {row("plant", "R2", "D1", "A", Variant(2)), {}, row("plant", "R2", "D2", "A", Variant(2))}},
              {"Heading", {}},
              {"Kind13", {row("plant", "R2", "D1", "A", Variant(2)), row("plant", "R1", "D2", "A", Variant(2)),
                          row("plant", "R1", "D3", "B", Variant(13)), row("plant", "R2", "D4", "A", Variant(2))}},
              {"NoNodeField", {row("plant", "R1", "D1", "A", Variant(2))}}});
    m_parameter.WriteNodeName = 1;
    m_parameter.NodeNameField = "Node";
    m_parameter.WriteTime = 1;
    m_parameter.TimeField = "At";
    m_parameter.RetryCount = 3;

    script("D1", 1);
    script("D2", -1);
    m_easy.typedReads["D3"].push_back({0, 0, "LOT 5  "});
    script("D4", 4);
    EXPECT_EQ(write("Runs"), kResultOk);
    EXPECT_EQ(serverRows("R1", "\"A\", \"B\", \"C\", \"Node\", \"At\""),
              (Rows{{"1", "65535", "LOT 5", "Press1", "2026-03-07 09:05:04"}}));
    EXPECT_EQ(serverRows("R2", "\"A\", \"Node\""), (Rows{{"4", "Press1"}}));

    // Tables A, B, A: three records. D1 fails twice, then reads: with three retries it is written.
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 0, 9408);
    script("D1", 0, 9408);
    script("D1", 5);
    script("D2", 6);
    script("D3", 7);
    EXPECT_EQ(write("ABA"), kResultOk);
    EXPECT_EQ(serverRows("R1", "coalesce(\"A\"::text, '-'), coalesce(\"B\"::text, '-')"), (Rows{{"5", "-"}, {"-", "7"}}));
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"6"}}));

    // A blank row ends the mapping.
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 8);
    script("D2", 9);
    EXPECT_EQ(write("Blank"), kResultOk);
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"8"}}));
    EXPECT_EQ(m_easy.typedReads["D2"].size(), 1u);  // never read

    // Only the heading row: nothing written, no connection opened (the server is not reached).
    m_easy.log.clear();
    EXPECT_EQ(write("Heading"), kResultOk);
    EXPECT_TRUE(lines(kLogError).empty());

    // Kind 13 in the second row of a run: 213, the record cancelled, later runs not written,
    // the earlier run kept.
    serverTable("R1", "\"A\" integer, \"B\" integer, \"C\" text, \"Node\" text, \"At\" timestamp");
    serverTable("R2", "\"A\" integer, \"Node\" text, \"At\" timestamp");
    script("D1", 11);
    script("D2", 12);
    script("D4", 14);
    EXPECT_EQ(write("Kind13"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A data type is injustice");
    EXPECT_EQ(serverRows("R2", "\"A\""), (Rows{{"11"}}));
    EXPECT_TRUE(serverRows("R1", "\"A\"").empty());

    // The node-name field missing from the table: 215, 9822.
    m_parameter.NodeNameField = "Nowhere";
    script("D1", 1);
    EXPECT_EQ(write("NoNodeField"), kResultFieldNotFound);
    EXPECT_EQ(lines(kLogError).back(), "A designated field isn't found");

    // A sheet that is not there, and a file that is not there.
    EXPECT_EQ(write("Missing"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A designated seat isn't found");
    m_parameter.MappingFile = "other%D.ods";
    EXPECT_EQ(write("Runs"), kResultParameterError);
    EXPECT_EQ(lines(kLogError).back(), "A designated file isn't found");
    // Every trigger took the spreadsheet program and quit it, on every path.
    EXPECT_EQ(m_offices, 8);
    EXPECT_EQ(m_shared->quits, 8);
    // No workbook stays open.
    EXPECT_EQ(prop(prop(Variant(m_office), "Workbooks"), "Count"), Variant(int32_t{0}));
}

}  // namespace
}  // namespace actions::database::test
