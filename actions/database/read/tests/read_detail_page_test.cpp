// The read action's details page: only the three numbers, its own message 223, and the node-name
// and time fields of the record left as they were.
#include "actions/database/detail_page.h"
#include "actions/database/read/read_texts.h"

#include <gtest/gtest.h>

namespace actions::database::read {
namespace {

TEST(ReadDetailPage, ChecksTheNumbersAndKeepsTheNodeAndTimeFields) {
    DbActionParameter record;
    record.WriteNodeName = 1;
    record.NodeNameField = "Node";
    record.WriteTime = 1;
    record.TimeField = "At";
    record.ServerConnectionTime = 10;
    record.RetryCount = 3;
    record.DisconnectTime = 5;
    DetailPage page(DetailPage::Kind::Read, readText);
    page.LoadDetailForm(record);
    EXPECT_EQ(page.Text3, "10");
    EXPECT_EQ(page.TextDisconnectTime, "5");

    page.TextDisconnectTime = "1441";
    EXPECT_EQ(page.OK_Click(record), "Enter an integer from 1 to 1440 for the Disconect Time");
    // An empty retry count is reported before the wrong connection time.
    page.TextDisconnectTime = "7";
    page.Text3 = "x";
    page.Text4 = "";
    EXPECT_EQ(page.OK_Click(record), "Enter an integer from 0 to 32 for the Retry Count");
    page.Text3 = "2147483647";
    page.Text4 = "33";
    EXPECT_EQ(page.OK_Click(record), "Enter an integer from 0 to 32 for the Retry Count");
    page.Text4 = "0";
    EXPECT_EQ(page.OK_Click(record), "");
    EXPECT_EQ(record.ServerConnectionTime, 2147483647);
    EXPECT_EQ(record.RetryCount, 0);
    EXPECT_EQ(record.DisconnectTime, 7);
    EXPECT_EQ(record.WriteNodeName, 1);
    EXPECT_EQ(record.NodeNameField, "Node");
    EXPECT_EQ(record.WriteTime, 1);
    EXPECT_EQ(record.TimeField, "At");
}

}  // namespace
}  // namespace actions::database::read
