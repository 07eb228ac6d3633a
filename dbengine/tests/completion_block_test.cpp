// TolAPI_DBCtrlBlock: every completion reaches the right result operation with the request's
// pitcher number, and the block deletes itself (NextReadTLDBItems excepted).
#include "dbengine/engine_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbengine {
namespace {

// Checks which result operation each finish call of a completion block ends in, and with what
// arguments. RecordingResults stands in for both result interfaces and turns each call into one
// line of text: a tag for the operation with some of its values, then the pitcher number after p
// and the result code after r. All lines go into one vector, so the tests can compare calls and
// their order across both interfaces.
struct RecordingResults : IDBResults, IDeviceResults {
    std::vector<std::string> calls;
    void SurfaceResult(DWORD p, DWORD r) override { add("db0", p, r); }
    void ControlResult(DWORD p, DWORD r, const SDBInfo* info) override {
        add(info == nullptr ? "db1 null" : "db1 info", p, r);
    }
    void CatalogResult(DWORD p, DWORD r, const BYTE*, DWORD size) override {
        add("db3 size " + std::to_string(size), p, r);
    }
    void MaxFileNoResult(DWORD p, DWORD r, DWORD n) override {
        add("db5 " + std::to_string(n), p, r);
    }
    void MaxIndexResult(DWORD p, DWORD r, DWORD n) override {
        add("db6 " + std::to_string(n), p, r);
    }
    void PositionResult(DWORD p, DWORD r, LONG t, DWORD f, DWORD i) override {
        add("db7 " + std::to_string(t) + "/" + std::to_string(f) + "/" + std::to_string(i), p, r);
    }
    void ReadResult(DWORD p, DWORD zero, DWORD r, const void*, DWORD size) override {
        add("dev1 " + std::to_string(zero) + " size " + std::to_string(size), p, r);
    }
    void WriteResult(DWORD p, DWORD zero, DWORD r) override {
        add("dev3 " + std::to_string(zero), p, r);
    }
    void add(const std::string& what, DWORD p, DWORD r) {
        calls.push_back(what + " p" + std::to_string(p) + " r" + std::to_string(r));
    }
};

TEST(CompletionBlockTest, ForwardsEachCompletionToItsResultOperation) {
    RecordingResults results;
    // Makes a new block for each call, because a block deletes itself once it has finished and
    // must not be used again. The number 77 should come back as p77 in each line.
    auto block = [&] { return new TolAPI_DBCtrlBlock(&results, &results, 77); };
    BYTE bitmap[2] = {};
    char data[6] = {};
    block()->UpdateSurfaceFinish(9583);
    block()->DBCtrlFinish(0, nullptr);
    block()->LockSurfaceFinish(9590, nullptr);
    block()->StartPollingFinish(9591, nullptr);
    block()->StopPollingFinish(9346, nullptr);
    block()->ReadDeviceDBFinish(0, 100, 1, 2, data, sizeof(data));
    block()->WriteDeviceDBFinish(9588, 100, 1, 2);
    // No line is expected for this call: twelve finish calls are made and eleven lines compared.
    block()->FindRecordFinish(0, 100, 1, 2);
    block()->GetCatalogFinish(0, bitmap, sizeof(bitmap));
    block()->GetMaxFileNoFinish(0, 3);
    block()->GetMaxIndexFinish(9595, 0);
    block()->GetPositionFinish(0, 1234, 1, 5);
    // Comparing the whole vector also catches extra or reordered calls. The read and write lines
    // carry no time or position, while the db7 line does.
    EXPECT_EQ(results.calls, (std::vector<std::string>{
                                 "db0 p77 r9583", "db1 null p77 r0", "db1 null p77 r9590",
                                 "db1 null p77 r9591", "db1 null p77 r9346", "dev1 0 size 6 p77 r0",
                                 "dev3 0 p77 r9588", "db3 size 2 p77 r0", "db5 3 p77 r0",
                                 "db6 0 p77 r9595", "db7 1234/1/5 p77 r0"}));
}

TEST(CompletionBlockTest, NextReadItemsForwardsNothingAndKeepsTheBlock) {
    RecordingResults results;
    TolAPI_DBCtrlBlock block(&results, &results, 5);
    block.NextReadTLDBItems();  // a block on the stack: deleting it here would crash
    EXPECT_TRUE(results.calls.empty());
    // Reading the number after the call shows that the block is still usable.
    EXPECT_EQ(block.GetPitcherNo(), 5u);
}

}  // namespace
}  // namespace dbengine
