// The parameter text of the database actions: order, "#", defaults, the sealed password.
#include "actions/database/db_action_parameter.h"

#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

namespace actions::database {
namespace {

// Sends records through MakeParameter and ParseParameter, with the TolEasy double doing the CSV
// work underneath. Some tests also read or build the text field by field through the double, which
// pins the stored order and lets them make texts that MakeParameter would not write. The private
// system home matters because a sealed password opens only under the home that sealed it.
class DbParameterTest : public testing_support::SystemHomeTest {
protected:
    actions::testing::TolEasyDouble m_easy;
};

// Gives a value to each of the 18 fields in the text. The password holds ";", "=" and "}", which
// have a meaning in connection strings and must come back unchanged.
DbActionParameter fullRecord() {
    DbActionParameter r;
    r.LoginName = "operator";
    r.PassWord = "s3cret;pwd=x}";
    r.ServerName = "127.0.0.1";
    r.DirectAccess = -1;
    r.Drive = "/";
    r.Folder = "/data/maps";
    r.MappingFile = "map%Y%M.xls";
    r.TableName = "Line 1";
    r.WriteNodeName = 1;
    r.NodeNameField = "Node";
    r.WriteTime = 1;
    r.TimeField = "At";
    r.ServerConnectionTime = 7;
    r.RetryCount = 0;
    r.DriverName = "DSN";
    r.ContinuousConnection = 1;
    r.UseDisconnectTime = 1;
    r.DisconnectTime = 1440;
    return r;
}

TEST_F(DbParameterTest, EveryValueRoundTripsInItsOrder) {
    DbActionParameter written = fullRecord();
    const std::string text = MakeParameter(m_easy, written);
    DbActionParameter read;
    ParseParameter(m_easy, text, read);
    // Compared with a new record and not with the written one, because MakeParameter may change
    // the record it is given, as the next test shows.
    EXPECT_EQ(read, fullRecord());
    // The order of the fields in the text: DirectAccess after ServerName, 16 to 18 after the driver.
    const uint32_t reader = m_easy.CSVToStart(text);
    // Fields can only be taken one after another, so all 18 are read; indexes count from 0, which
    // makes the driver, the fifteenth field, fields[14].
    std::vector<std::string> fields(18);
    for (std::string& field : fields) m_easy.CSVToStr(reader, field);
    EXPECT_EQ(fields[2], "127.0.0.1");
    EXPECT_EQ(fields[3], "-1");
    EXPECT_EQ(fields[4], "/");
    EXPECT_EQ(fields[14], "DSN");
    EXPECT_EQ(fields[15], "1");
    EXPECT_EQ(fields[17], "1440");
}

TEST_F(DbParameterTest, EmptyTextsAreWrittenAsHashAndReadBackEmpty) {
    DbActionParameter record;
    record.SetDefaults();
    const std::string text = MakeParameter(m_easy, record);
    // MakeParameter puts the "#" into the caller's record as well, so a caller that still needs
    // the empty texts must keep a copy.
    EXPECT_EQ(record.LoginName, "#");
    EXPECT_EQ(record.TableName, "#");
    DbActionParameter read;
    ParseParameter(m_easy, text, read);
    EXPECT_EQ(read.LoginName, "");
    EXPECT_EQ(read.PassWord, "");
    EXPECT_EQ(read.DriverName, "");
    EXPECT_EQ(read.ServerConnectionTime, 10);
    EXPECT_EQ(read.RetryCount, 3);
    EXPECT_EQ(read.DisconnectTime, 5);

    // A table name that really is "#" cannot be told from the mark for an empty text and reads
    // back empty.
    DbActionParameter hash;
    hash.TableName = "#";
    DbActionParameter back;
    ParseParameter(m_easy, MakeParameter(m_easy, hash), back);
    EXPECT_EQ(back.TableName, "");
}

// A stored time of 0 is replaced on reading, by 10 and 5, while RetryCount 0 means one try without
// a retry and must not become the default 3.
TEST_F(DbParameterTest, ZeroTimesReadAsDefaultsButZeroRetriesStay) {
    DbActionParameter record = fullRecord();
    record.ServerConnectionTime = 0;
    record.DisconnectTime = 0;
    record.RetryCount = 0;
    DbActionParameter read;
    ParseParameter(m_easy, MakeParameter(m_easy, record), read);
    EXPECT_EQ(read.ServerConnectionTime, 10);
    EXPECT_EQ(read.DisconnectTime, 5);
    EXPECT_EQ(read.RetryCount, 0);
}

TEST_F(DbParameterTest, PasswordIsSealedAndAnOlderPlainOneStillReads) {
    DbActionParameter record = fullRecord();
    const std::string text = MakeParameter(m_easy, record);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find(kSealedPasswordMark), std::string::npos);

    // An older text: field 2 in the clear.
    const uint32_t builder = m_easy.ToCSVStart();
    m_easy.StrToCSV(builder, "operator");
    m_easy.StrToCSV(builder, "plain-old");
    std::string old;
    m_easy.ToCSVEnd(builder, old);
    // The text has just two fields, so reading must also cope with one that ends early.
    DbActionParameter read;
    ParseParameter(m_easy, old, read);
    EXPECT_EQ(read.PassWord, "plain-old");
    // Accepted again, it is written sealed.
    const std::string again = MakeParameter(m_easy, read);
    EXPECT_EQ(again.find("plain-old"), std::string::npos);
    DbActionParameter reread;
    ParseParameter(m_easy, again, reread);
    EXPECT_EQ(reread.PassWord, "plain-old");

    // A plain password that merely starts like the mark is not taken for a box.
    DbActionParameter marked;
    const uint32_t b2 = m_easy.ToCSVStart();
    m_easy.StrToCSV(b2, "u");
    m_easy.StrToCSV(b2, std::string(kSealedPasswordMark) + "abc");
    std::string markedText;
    m_easy.ToCSVEnd(b2, markedText);
    ParseParameter(m_easy, markedText, marked);
    EXPECT_EQ(marked.PassWord, std::string(kSealedPasswordMark) + "abc");
}

TEST_F(DbParameterTest, ASealedPasswordOfAnotherHomeDoesNotOpen) {
    DbActionParameter record = fullRecord();
    const std::string text = MakeParameter(m_easy, record);
    {
        testing_support::ScopedSystemHome other;  // another key
        DbActionParameter read;
        ParseParameter(m_easy, text, read);
        // Asserts only that the original does not come out; what is read instead is left open.
        EXPECT_NE(read.PassWord, "s3cret;pwd=x}");
    }
}

}  // namespace
}  // namespace actions::database
