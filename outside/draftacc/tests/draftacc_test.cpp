// The project reader over built project files, and Benchtop1's preparation started as the editor
// starts it.
#include "draftacc/draftacc.h"

#include "dfw_builder.h"

#include "platform/process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One project file is taken through its states: not prepared, prepared by the real Benchtop1
// program, then cut short and without a head. The callback collects what the reader delivers in a
// global list, since a plain function pointer carries no context. The list has to be empty before
// a reading whose records are counted.
struct Seen {
    uint16_t kind;
    uint32_t id;
    uint32_t error;
    std::vector<uint8_t> data;
};
std::vector<Seen> g_seen;

int record(uint16_t kind, uint32_t id, uint32_t error, uint32_t size, const uint8_t* data) {
    // The bytes are copied because the pointer leads into the reader's own buffer, which ends with
    // the KXAnalyz call.
    g_seen.push_back({kind, id, error, std::vector<uint8_t>(data, data + size)});
    return 0;
}

class DraftAccTest : public testing_support::SystemHomeTest {};

TEST_F(DraftAccTest, RecordsDateAndPreparation) {
    const std::string path = (home() / "screen.dfw").string();
    const std::vector<draftacc_test::DfwRecord> records = {
        {0x0100, 1, 0, {1, 2, 3}}, {0x0100, 100, 0, {9}}, {0x0200, 7, 0, {}}, {0x0100, 10002, 5, {4, 4}}};
    draftacc_test::writeDfw(path, draftacc_test::dfwBytes(0x21, false, 0xABCD, records));

    uint32_t date = 0;
    EXPECT_EQ(_GetS10002Date(path.c_str(), &date), 0);
    EXPECT_EQ(date, 0xABCDu);
    g_seen.clear();
    EXPECT_EQ(KXAnalyz(path.c_str(), 0, record), draftacc::kNotPrepared);
    EXPECT_TRUE(g_seen.empty());

    // Benchtop1 /c marks the project prepared; then every record reaches the callback.
    platform::Process benchtop;
    ASSERT_TRUE(benchtop.start({DRAFTACC_BENCHTOP, "/c", path}));
    ASSERT_EQ(benchtop.wait(20000), platform::WaitResult::Ended);
    EXPECT_EQ(benchtop.exitCode(), 0u);
    EXPECT_EQ(KXAnalyz(path.c_str(), 0, record), draftacc::kAnalyzed);
    // The refused reading added nothing, so these four all come from the second one.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[1].id, 100u);
    EXPECT_EQ(g_seen[1].data, std::vector<uint8_t>{9});
    EXPECT_EQ(g_seen[3].error, 5u);

    // A missing file, a file without the head, a record longer than the file.
    const std::string missing = (home() / "none.dfw").string();
    EXPECT_EQ(KXAnalyz(missing.c_str(), 0, record), draftacc::kUnreadable);
    EXPECT_NE(_GetS10002Date(missing.c_str(), &date), 0);
    std::vector<uint8_t> cut = draftacc_test::dfwBytes(0x21, true, 1, {{0x0100, 1, 0, {1, 2, 3, 4}}});
    // The file shrinks from 128 + 14 + 4 = 146 bytes to 144, so the record promises four data
    // bytes and two are left.
    cut.resize(cut.size() - 2);
    draftacc_test::writeDfw(path, cut);
    EXPECT_EQ(KXAnalyz(path.c_str(), 0, record), draftacc::kUnreadable);
    // At 200 bytes the file is long enough for a head, so it is the missing magic that gets it
    // refused.
    draftacc_test::writeDfw(path, std::vector<uint8_t>(200, 0));
    EXPECT_EQ(KXAnalyz(path.c_str(), 0, record), draftacc::kUnreadable);
}

}  // namespace
