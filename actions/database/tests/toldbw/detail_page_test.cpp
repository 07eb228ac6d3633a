// The write action's details page: what OK accepts and stores, and the order of its messages.
#include "actions/database/db_texts.h"
#include "actions/database/detail_page.h"

#include <gtest/gtest.h>

namespace actions::database {
namespace {

// Fills the page's boxes directly, calls OK_Click or Cancel_Click without a window, and compares
// the returned message and the record. An empty message means accepted. The expected messages are
// spelled out here, so a change to the page's texts shows up as a failure.
constexpr const char* k221 = "Enter an integer from 1 to 2147483647 for the Server Connection Time";
constexpr const char* k222 = "Enter an integer from 0 to 32 for the Retry Count";
constexpr const char* k223 = "Enter an integer from 1 to 1440 for the Disconect Time.";

// A page that OK accepts as it stands, so a test changes only the boxes it is about.
DetailPage page() {
    DetailPage p(DetailPage::Kind::Write, dbText);
    p.Text3 = "10";
    p.Text4 = "3";
    p.TextDisconnectTime = "5";
    return p;
}

// The cases sit on both sides of each limit, such as 32 and 33 retries. 2147483648 is one more
// than a signed 32-bit integer holds, and a blank or a sign is refused because only the digits 0
// to 9 count.
TEST(WriteDetailPage, NumbersAreCheckedByTheirLimitsAndDigits) {
    struct Case {
        std::string Text3, Text4, TextDisconnectTime;
        std::string message;
    };
    const Case cases[] = {
        {"2147483647", "0", "1440", ""},
        {"2147483648", "3", "5", k221},
        {"12345678901", "3", "5", k221},
        {"0", "3", "5", k221},
        {"10", "32", "5", ""},
        {"10", "33", "5", k222},
        {"10", "3", "1441", k223},
        {"10", "3", "0", k223},
        {" 5", "3", "5", k221},
        {"+5", "3", "5", k221},
        {"10", "5.0", "5", k222},
        {"10", "3", "\xef\xbc\x95", k223},  // a full-width 5
        {"", "", "", k221},
        {"x", "", "5", k222},  // every empty box is reported before any wrong character
    };
    for (const Case& c : cases) {
        DetailPage p = page();
        p.Text3 = c.Text3;
        p.Text4 = c.Text4;
        p.TextDisconnectTime = c.TextDisconnectTime;
        DbActionParameter record;
        // 77 occurs in no case, so a partial store would show: with 10/33/5 the first box is
        // valid, yet the record must keep 77.
        record.ServerConnectionTime = 77;
        const DbActionParameter before = record;
        EXPECT_EQ(p.OK_Click(record), c.message) << c.Text3 << "/" << c.Text4 << "/" << c.TextDisconnectTime;
        if (!c.message.empty()) {
            EXPECT_EQ(record, before) << "nothing stored";
        }
    }
}

TEST(WriteDetailPage, OkStoresTheFieldsAndLeadingZerosAndCancelShowsTheRecordAgain) {
    DetailPage p = page();
    p.Check1 = true;
    p.Text3 = "";
    DbActionParameter record;
    EXPECT_EQ(p.OK_Click(record), "Field to write node name is not designated") << "before the empty numbers";
    p.Text1 = "Node";
    p.Check2 = true;
    // The empty Text3 is still there, so this message too comes before the number checks.
    EXPECT_EQ(p.OK_Click(record), "Field to write time is not designated");
    p.Check2 = false;
    // Leading zeros are accepted and the number is stored as 10.
    p.Text3 = "0010";
    EXPECT_EQ(p.OK_Click(record), "");
    EXPECT_EQ(record.WriteNodeName, 1);
    EXPECT_EQ(record.NodeNameField, "Node");
    EXPECT_EQ(record.WriteTime, 0);
    EXPECT_EQ(record.ServerConnectionTime, 10);
    EXPECT_EQ(record.RetryCount, 3);
    EXPECT_EQ(record.DisconnectTime, 5);
    EXPECT_TRUE(p.text1Enabled());
    EXPECT_FALSE(p.text2Enabled());

    // A clear check box with an empty field is accepted and stores the empty field.
    p.Check1 = false;
    p.Text1 = "";
    EXPECT_EQ(p.OK_Click(record), "");
    EXPECT_EQ(record.NodeNameField, "");

    // Cancel fills the boxes from the record, so the 99 is dropped and the stored 10 appears,
    // without its zeros.
    p.Text3 = "99";
    p.Cancel_Click(record);
    EXPECT_EQ(p.Text3, "10");
    EXPECT_FALSE(p.Check1);
}

}  // namespace
}  // namespace actions::database
