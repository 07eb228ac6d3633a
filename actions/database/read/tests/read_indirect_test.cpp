// The read through a mapping file: each trigger's key finds a record per mapping row, whose field
// goes to the row's device by the row's kind.
#include "read_fixture.h"

#include "actions/database/read/read_texts.h"

namespace actions::database::read::test {
namespace {

// Fires whole triggers at the read action against the test cluster and compares the returned
// number, the device writes in order and the log lines. Each test writes the mapping file first,
// because the action takes the rows to handle from it; the fixture's read then clears the old
// writes and log before it fires one trigger. The first test runs a list of KeyCase entries; the
// others follow one trigger, or several in a row where a connection, a handle or a setting matters
// from one to the next. The last test calls two text helpers directly and needs no database.
struct KeyCase {
    const char* what;
    int16_t kind;
    Variant data;
    std::vector<Row> rows;
    // 0 when every mapping row went through, else the number of the error that ended the read.
    int32_t result;
    // Writes made before an error stay listed: the kind 13 case expects 9800 and still D0=10/1/2
    // from the row before it.
    std::vector<std::string> writes;
    std::string error;  // the last error line, "" for none
};

class IndirectRead : public ReadTest {};

// Worked numbers: "Nums" has no -2, so kind 2 goes on to 65536 - 2 = 65534 and kind 6 to
// 4294967296 - 2 = 4294967294. A kind 12 write counts two per character plus one, so "last" gives
// 4 x 2 + 1 = 9. Hex texts take the sign of their width: FFFF is -1 in 16 bits, while 10000 is
// 65536, needs a 17th bit and is refused.
TEST_F(IndirectRead, KeysFindTheirRecordsAndFieldsConvertByKind) {
    // The length is given because the NULs belong to the key; made from the bare literal, the
    // string would end after "ab".
    const std::string text12 = std::string("ab\0\0", 4);
    const std::vector<KeyCase> cases = {
        {"a number key", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "Val", "2")}, 0, {"D0=10/1/2"}, ""},
        {"key 0 reads the last record", 2, arrayOf({Variant(0)}), {mapRow("Nums", "D0", "Val", "12")}, 0,
         {"D0=last/9/12"}, ""},
        {"-2 of kind 2 finds 65534, and later rows use it", 2, arrayOf({Variant(-2)}),
         {mapRow("Nums", "D0", "Val", "2"), mapRow("Nums", "D1", "Hex", "4")}, 0, {"D0=77/1/2", "D1=32767/1/4"}, ""},
        {"-2 of kind 3 is not made unsigned", 3, arrayOf({Variant(-2)}), {mapRow("Nums", "D0", "Val", "2")}, 9823, {},
         "There are no designated applicable data"},
        {"-2 of kind 6 finds 4294967294; a leading number", 6, arrayOf({Variant(-2)}),
         {mapRow("Nums", "D0", "Val", "11")}, 0, {"D0=1000/1/11"}, ""},
        {"a text key with a quote", 12, Variant("it's"), {mapRow("Texts", "D0", "Val", "12")}, 0, {"D0=quoted/13/12"},
         ""},
        {"a text key padded with NULs; trailing blanks go, count 2 x 2 + 1", 12, Variant(text12),
         {mapRow("Texts", "D0", "Val", "12")}, 0, {"D0=ab/5/12"}, ""},
        {"a text key on a number key column finds nothing", 12, Variant("abc"), {mapRow("Nums", "D0", "Val", "2")},
         9823, {}, "There are no designated applicable data"},
        {"Null", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "Empty", "2")}, 9824, {},
         "Data in the field is incorrect.( Empty )"},
        {"FFFF as kind 4 is -1", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "Hex", "4")}, 0, {"D0=-1/1/4"}, ""},
        {"10000 as kind 4 overflows", 2, arrayOf({Variant(5)}), {mapRow("Nums", "D0", "Hex", "4")}, 9824, {},
         "Data in the field is incorrect.( Hex )"},
        {"FFFFFFFF as kind 8 is -1", 6, arrayOf({Variant(-2)}), {mapRow("Nums", "D0", "Hex", "8")}, 0,
         {"D0=-1/1/8"}, ""},
        {"a bit trigger of 3 keys 1; 3 is odd", 1, arrayOf({Variant(3)}), {mapRow("Nums", "D0", "Bit", "1")}, 0,
         {"D0=1/1/1"}, ""},
        {"a bit trigger of -1 keys -1; 4 is even", 1, arrayOf({Variant(-1)}), {mapRow("Nums", "D0", "Bit", "1")}, 0,
         {"D0=0/1/1"}, ""},
        {"a bit that is no number", 2, arrayOf({Variant(5)}), {mapRow("Nums", "D0", "Bit", "1")}, 9824, {},
         "Data in the field is incorrect.( Bit )"},
        {"a field named in another case", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "val", "2")}, 9822, {},
         "A designated field isn't found"},
        {"a table with a quote", 2, arrayOf({Variant(1)}), {mapRow("Nu\"ms", "D0", "Val", "2")}, 9800, {},
         "A table name cannot contain \"."},
        {"kind 13", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "Val", "2"), mapRow("Nums", "D1", "Val", "13")},
         9800, {"D0=10/1/2"}, "A data type is injustice"},
        {"a table that is not there", 2, arrayOf({Variant(1)}), {mapRow("Nope", "D0", "Val", "2")}, 9821, {},
         "A designated table isn't found( Nope )"},
        {"a database that is not there", 2, arrayOf({Variant(1)}), {mapRow("Nums", "D0", "Val", "2", "nowhere")}, 9820,
         {}, "A database isn't found( nowhere )"},
    };
    // All cases share one action object, so a failed case must also leave nothing behind that
    // disturbs the next.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        mappingFile(c.rows);
        EXPECT_EQ(read(c.kind, c.data), c.result);
        EXPECT_EQ(writes(), c.writes);
        const std::vector<std::string> errors = lines(kLogError);
        // Only the last error line is compared; a case may log others before it.
        EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    }
    // Counted once after all cases, so the ones that ended in an error are covered too.
    EXPECT_EQ(serverConnections(), 0) << "no connection stays open";
}

TEST_F(IndirectRead, AFailedWriteEndsTheReadAndLaterRowsAreUntouched) {
    mappingFile({mapRow("Nums", "D0", "Val", "2"), mapRow("Nums", "D1", "Val", "2"), mapRow("Nums", "D2", "Val", "2")});
    // D1's write returns 5, which becomes the result of the whole read. The attempt on D1 is still
    // recorded; D2 must not appear.
    m_easy.writeResults["D1"] = {5};
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 5);
    EXPECT_EQ(writes(), (std::vector<std::string>{"D0=10/1/2", "D1=10/1/2"}));
    const std::vector<std::string> info = lines(kLogInformation);
    ASSERT_FALSE(info.empty());
    // nextHandle - 1 is the handle given out last, the one this read worked with.
    EXPECT_EQ(info.back(), "DB Read Data:" + std::to_string(m_easy.nextHandle - 1) + ",Press1,D1,10,kind=2,ret=5");
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"Failed to write to device"});
    EXPECT_EQ(m_easy.deletedHandles.back(), m_easy.nextHandle - 1) << "the handle is deleted";
}

// The search for -2 fails first, then the same mapping row is handled again with 4294967294 and
// writes D0 once. The row for D1 goes on with the changed key: that record's Bit text is 1, so
// kind 2 writes 1.
TEST_F(IndirectRead, ANegativeKindSixKeyHandlesItsMappingRecordTwiceThenMovesOn) {
    mappingFile({mapRow("Nums", "D0", "Val", "11"), mapRow("Nums", "D1", "Bit", "2")});
    EXPECT_EQ(read(6, arrayOf({Variant(-2)})), 0);
    EXPECT_EQ(writes(), (std::vector<std::string>{"D0=1000/1/11", "D1=1/1/2"}));
    EXPECT_TRUE(lines(kLogError).empty()) << "the first search fails without a message";
}

TEST_F(IndirectRead, MappingTableFailuresAndTheErrorExitCloseEverything) {
    // No records: 209 alone, 9821, no server handle made.
    mappingFile({});
    const uint32_t handles = m_easy.nextHandle;
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 9821);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated table isn't found"});
    EXPECT_EQ(m_easy.nextHandle, handles);

    // A table the file does not hold: 209 with its name.
    m_parameter.TableName = "Nope";
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 9821);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated table isn't found( Nope )"});
    // Put back, since the steps below need the real mapping table again.
    m_parameter.TableName = "Map";

    // A Null field name matches no field.
    mappingFile({{Variant("plant"), Variant("Nums"), Variant("D0"), Variant(), Variant("2")}});
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 9822);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated field isn't found"});

    // A table without the key column fails while it is open (the error exit's 215): the table,
    // the slot and the mapping file are closed, and the next trigger opens slot 0 again.
    serverTable("NoKey", "\"Val\" text");
    // With a row present, the missing key column and not an empty table is what stops the read.
    ASSERT_TRUE(cluster().sql("INSERT INTO \"NoKey\" VALUES ('1')").first);
    mappingFile({mapRow("NoKey", "D0", "Val", "2")});
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 9822);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated field isn't found"});
    EXPECT_EQ(serverConnections(), 0);
    EXPECT_EQ(m_easy.deletedHandles.back(), m_easy.nextHandle - 1);
    mappingFile({mapRow("Nums", "D0", "Val", "2")});
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 0);
    EXPECT_EQ(writes(), std::vector<std::string>{"D0=10/1/2"});

    // No mapping file: 207 without the path.
    m_parameter.MappingFile = "none.mdb";
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 9800);
    EXPECT_EQ(lines(kLogError), std::vector<std::string>{"A designated file isn't found"});
}

TEST_F(IndirectRead, AStaleKeptConnectionIsClosedWithItsLineAndOpenedAgain) {
    mappingFile({mapRow("Nums", "D0", "Val", "2")});
    m_parameter.ContinuousConnection = 1;
    // The setting keeps this call's connection open after it returns; the next read finds it
    // again.
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 0);
    EXPECT_EQ(serverConnections(), 1) << "kept";
    // Ends the kept connection from the server's side, so the action learns of it only when it
    // next uses it. The pid condition spares the session that runs this statement.
    ASSERT_TRUE(cluster().sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                              "WHERE pid <> pg_backend_pid() AND datname = 'postgres'")
                    .first);
    EXPECT_EQ(read(2, arrayOf({Variant(1)})), 0);
    EXPECT_EQ(writes(), std::vector<std::string>{"D0=10/1/2"});
    const std::vector<std::string> info = lines(kLogInformation);
    // read empties the log first, so both counts belong to the second call alone: one stop for the
    // dead connection, one start for its replacement.
    EXPECT_EQ(std::count(info.begin(), info.end(), "Stop Continuous Connection ( plant )"), 1);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Start Continuous Connection ( plant )"), 1);
}

TEST_F(IndirectRead, TriggerDataWithoutAnElementEndsTheCallBeforeAnyEngine) {
    mappingFile({mapRow("Nums", "D0", "Val", "2")});
    configure(m_action);
    m_easy.log.clear();
    // A plain 7 instead of an array: the exception leaves WriteAction itself, so the start line is
    // logged without its end line.
    EXPECT_THROW(m_action.WriteAction("Press1", 2, Variant(7), 1), ado::AdoError);
    EXPECT_EQ(lines(kLogStart), std::vector<std::string>{"Write Action Start"});
    EXPECT_TRUE(lines(kLogEnd).empty());
    EXPECT_TRUE(m_easy.deviceWrites.empty());
}

// Only double quotes count as quotes in a table name; an apostrophe and an empty name do not.
TEST(ReadHelpers, TableNamesWithQuotesAndLeadingNumbers) {
    for (const auto& [name, quoted] : std::vector<std::pair<std::string, bool>>{
             {"\"T", true}, {"T\"", true}, {"\"", true}, {"", false}, {"it's", false}, {"Nums", false}}) {
        EXPECT_EQ(TableNameHasQuote(name), quoted) << name;
    }
    // The number at the start counts and the rest is dropped: "1e" has no exponent digits and
    // gives 1, "1.2.3" stops at the second point, "7E-1x" is 7 x 0.1 = 0.7, and a text without a
    // number gives 0.
    for (const auto& [text, number] : std::vector<std::pair<std::string, double>>{
             {"12.5abc", 12.5}, {" -3", -3}, {"+4e2", 400}, {"1e", 1}, {"1.2.3", 1.2}, {"abc", 0}, {"", 0},
             {".5", 0.5}, {"-", 0}, {"7E-1x", 0.7}}) {
        EXPECT_DOUBLE_EQ(LeadingNumber(text), number) << text;
    }
}

}  // namespace
}  // namespace actions::database::read::test
