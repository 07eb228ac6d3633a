// TL-item, polling-view and database requests against a catcher process that answers them with
// fixed values: bodies as the catcher reads them, answers copied to the caller's arrays, refusals
// that send nothing, and answers whose lengths exceed the request copied nowhere.
#include "transfer_test_fixture.h"

#include <array>
#include <cstring>

using namespace tolapi;
using namespace transfer_test;

namespace {

// Drives a pitcher against a catcher process and compares the returned code, the caller's arrays
// and the lines the catcher prints for a request. With a wait of 0 a TL-item call only queues the
// request, and the outcome arrives later in the pitcher's list of finishes. With another wait
// value the call itself returns the outcome. Refused requests are recognised by the absence of
// KIND lines in the catcher's output.
CDevSpecification spec(WORD count) {
    CDevSpecification s{};
    s.nodeAddress = kNodeIp;
    s.device = DEVADRSTR{0x0C00, 10};
    s.packUnit = 1;
    s.count = count;
    return s;
}

// Makes a handle without registering it, so a test can choose the DataSize that the pitcher checks
// answers and computes ball sizes with.
CTLItemHandle handle(DWORD id, DWORD size) {
    return CTLItemHandle{id, size, {0, 0}};
}

// The parameter is the wait value handed to the requests, so the same expectations hold for queued
// and waiting calls.
class TLItemRequestsTest : public TransferTest, public ::testing::WithParamInterface<int> {
protected:
    // Sends one request and, when queued, waits for its finish; the result the caller sees.
    DWORD sendAndWait(int wait, const std::function<int()>& send) {
        // The count is taken before sending, so a finish left by an earlier request in the same
        // test does not end the wait below.
        const size_t before = m_pitcher->finishes.size();
        const int sent = send();
        if (wait != 0) return static_cast<DWORD>(sent);
        EXPECT_EQ(sent, 0);
        EXPECT_TRUE(pumpFor([&] { return m_pitcher->finishes.size() > before; }));
        // If the pump timed out with no finish at all, back() would be undefined. 0xDEAD is
        // returned instead and fails the caller's comparison.
        return m_pitcher->finishes.empty() ? 0xDEAD : m_pitcher->finishes.back().ballResult;
    }
};

TEST_P(TLItemRequestsTest, RegisteredItemsReadAndWriteByTheirHandles) {
    const int wait = GetParam();
    start();
    // Counts of 1 and 3 give items of 2 and 6 bytes, which is why the second handle comes back
    // with a DataSize of 6 and the read buffers below have those lengths.
    std::array<CDevSpecification, 2> specs{spec(1), spec(3)};
    std::array<CTLItemHandle, 2> handles{};
    EXPECT_EQ(
        sendAndWait(
            wait, [&] { return m_pitcher->RegistTLItems(2, specs.data(), handles.data(), wait); }),
        0u);
    EXPECT_EQ(handles[0].Id, 100u);
    EXPECT_EQ(handles[1].Id, 101u);
    EXPECT_EQ(handles[1].DataSize, 6u);

    std::array<DWORD, 2> results{};
    std::array<BYTE, 2> first{};
    std::array<BYTE, 6> second{};
    // The buffers are passed as bare pointers without lengths. The DataSize in the handles is what
    // bounds the copy, so a buffer must hold at least that many bytes.
    void* buffers[2] = {first.data(), second.data()};
    SDBBall db{{1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(sendAndWait(wait,
                          [&] {
                              return m_pitcher->ReadTLItems(2, handles.data(), results.data(),
                                                            buffers, 9, wait, &db);
                          }),
              0u);
    // The expected bytes tell the items apart: item 0 counts up from 0 and item 1 from 16, so data
    // copied to the wrong buffer would show.
    EXPECT_EQ(results, (std::array<DWORD, 2>{10, 20}));
    EXPECT_EQ(first, (std::array<BYTE, 2>{0, 1}));
    EXPECT_EQ(second, (std::array<BYTE, 6>{16, 17, 18, 19, 20, 21}));
    // The line holds the item count 2, the argument 9 and the six database words as little-endian
    // hex, so the word 1 reads 01000000.
    EXPECT_EQ(
        lines("TLREAD"),
        (std::vector<std::string>{"TLREAD 2 9 010000000200000003000000040000000500000006000000"}));

    // A queued write sends the values as they were at the call.
    m_pitcher->SetWriteMode(3);
    std::array<BYTE, 2> a{0xAA, 0xAB};
    std::array<BYTE, 6> b{1, 2, 3, 4, 5, 6};
    void* data[2] = {a.data(), b.data()};
    results = {};
    // The helper sendAndWait cannot be used here, because the buffer has to change between the
    // call and the pumping.
    const size_t before = m_pitcher->finishes.size();
    const int sent =
        m_pitcher->WriteTLItems(2, handles.data(), results.data(), data, wait, nullptr);
    // For a queued call this happens before the pump runs. The line expected below still starts
    // with aa, so the value must have been taken during the call.
    a[0] = 0;
    if (wait == 0) {
        EXPECT_EQ(sent, 0);
        ASSERT_TRUE(pumpFor([&] { return m_pitcher->finishes.size() > before; }));
        EXPECT_EQ(m_pitcher->finishes.back().kind, BallWriteTLItems);
    } else {
        EXPECT_EQ(sent, 0);
    }
    EXPECT_EQ(results, (std::array<DWORD, 2>{7, 8}));
    // The 3 is the write mode set above and the 2 is the item count. A dot closes the bytes of an
    // item.
    EXPECT_EQ(lines("TLWRITE"), (std::vector<std::string>{"TLWRITE 3 2 aaab.010203040506."}));

    EXPECT_EQ(sendAndWait(wait, [&] { return m_pitcher->DeleteTLItems(1, &handles[1], wait); }),
              0u);
    // The handle travels as 16 bytes: 0x65 is Id 101, then the size 6, then two zero words.
    EXPECT_EQ(lines("DELETE"),
              (std::vector<std::string>{"DELETE 1 65000000060000000000000000000000"}));
}

TEST_P(TLItemRequestsTest, ARefusedRegistrationLeavesTheHandlesAndTellsTheFinish) {
    const int wait = GetParam();
    CatcherSettings settings;
    // The catcher answers with this code, which must come back as the result while the handle
    // keeps its preset 77s.
    settings.state = 9350;
    start(settings);
    CDevSpecification one = spec(1);
    CTLItemHandle kept = handle(77, 77);
    EXPECT_EQ(sendAndWait(wait, [&] { return m_pitcher->RegistTLItems(1, &one, &kept, wait); }),
              9350u);
    EXPECT_EQ(kept.Id, 77u);
    EXPECT_EQ(kept.DataSize, 77u);
    // This is checked for waiting calls as well, since they also record a finish.
    ASSERT_FALSE(m_pitcher->finishes.empty());
    EXPECT_EQ(m_pitcher->finishes.back().kind, BallRegistTLItems);
    EXPECT_EQ(m_pitcher->finishes.back().ballResult, 9350u);
}

TEST_P(TLItemRequestsTest, AReadAnswerLongerThanTheHandleSaysCopiesNothing) {
    const int wait = GetParam();
    CatcherSettings settings;
    settings.oversize = true;
    start(settings);
    std::array<CTLItemHandle, 2> handles{handle(1, 2), handle(2, 4)};
    // The presets 5 and 9 make a partial copy visible. One bad length rejects the whole answer,
    // including the result words.
    std::array<DWORD, 2> results{5, 5};
    std::array<BYTE, 2> first{9, 9};
    std::array<BYTE, 8> second{};  // room for more than the handle gives
    second.fill(9);
    void* buffers[2] = {first.data(), second.data()};
    EXPECT_EQ(sendAndWait(wait,
                          [&] {
                              return m_pitcher->ReadTLItems(2, handles.data(), results.data(),
                                                            buffers, 0, wait, nullptr);
                          }),
              9332u);
    EXPECT_EQ(results, (std::array<DWORD, 2>{5, 5}));
    EXPECT_EQ(first, (std::array<BYTE, 2>{9, 9}));
    EXPECT_EQ(second[0], 9);
}

INSTANTIATE_TEST_SUITE_P(Waits, TLItemRequestsTest, ::testing::Values(0, 1, 2, 4));

TEST_F(TransferTest, AReadOfThreeItemsAsksForABallThatHoldsTheWholeAnswer) {
    start();
    std::array<CTLItemHandle, 3> handles{handle(1, 2), handle(2, 4), handle(3, 100)};
    std::array<DWORD, 3> results{};
    std::array<BYTE, 2> a{};
    std::array<BYTE, 4> b{};
    std::array<BYTE, 100> c{};
    void* buffers[3] = {a.data(), b.data(), c.data()};
    EXPECT_EQ(
        m_pitcher->ReadTLItemsDirect(3, handles.data(), results.data(), buffers, 0, 1, nullptr), 0);
    // max(16·3 + 40, 36 + 4·3 results + 4·3 length words + 106) = 166 bytes after the head.
    EXPECT_EQ(m_pitcher->GetBallSize(), 166u + 24u);
    EXPECT_EQ(results, (std::array<DWORD, 3>{10, 20, 30}));
    // Item 2 counts up from 32, so its last byte is 131. Checking the end of the largest item
    // proves that the answer was not cut short.
    EXPECT_EQ(c[99], static_cast<BYTE>(32 + 99));
}

TEST_F(TransferTest, TLItemRefusalsSendNothing) {
    start();
    CTLItemHandle one = handle(1, 2);
    DWORD result = 0;
    BYTE value[2] = {};
    void* pointers[1] = {value};
    // All ones in the first word mark the database as closed. The other words play no part in the
    // refusal.
    SDBBall closedDb{{0xFFFFFFFFu, 0, 0, 0, 0, 0}};
    CDevSpecification s = spec(1);
    for (int wait : {0, 1}) {
        // The access level is raised here so that the closed database is the reason for the
        // refusal, not missing rights. Level 2 then refuses writing with 9369, and level 0 refuses
        // registering, deleting and reading with 9368.
        m_owner.accessLevel = 15;
        EXPECT_EQ(m_pitcher->ReadTLItems(1, &one, &result, pointers, 0, wait, &closedDb), 9585);
        EXPECT_EQ(m_pitcher->WriteTLItems(1, &one, &result, pointers, wait, &closedDb), 9585);
        m_owner.accessLevel = 2;
        EXPECT_EQ(m_pitcher->WriteTLItems(1, &one, &result, pointers, wait, nullptr), 9369);
        m_owner.accessLevel = 0;
        EXPECT_EQ(m_pitcher->RegistTLItems(1, &s, &one, wait), 9368);
        EXPECT_EQ(m_pitcher->DeleteTLItems(1, &one, wait), 9368);
        EXPECT_EQ(m_pitcher->ReadTLItems(1, &one, &result, pointers, 0, wait, nullptr), 9368);
    }
    m_owner.accessLevel = 15;
    // Sizes whose sum does not fit a ball.
    CTLItemHandle huge[2] = {handle(1, 0xFFFFFFF0u), handle(2, 0xFFFFFFF0u)};
    DWORD two[2] = {};
    void* twoPointers[2] = {value, value};
    // The sum has to be checked without 32-bit wrap-around. By the formula of the three-item test,
    // 36 + 8 + 8 plus both sizes would wrap to 20 and look small enough.
    EXPECT_EQ(m_pitcher->ReadTLItemsDirect(2, huge, two, twoPointers, 0, 1, nullptr), 9406);
    EXPECT_TRUE(lines("KIND").empty()) << m_catcher.output();
    // A refusal is told by the return value alone. Even with a wait of 0 no finish follows, so a
    // caller must not wait for one.
    EXPECT_TRUE(m_pitcher->finishes.empty());
}

TEST_F(TransferTest, PollingViewReturnsTheAnswerCode) {
    CatcherSettings settings;
    settings.answerCode = 9400;
    start(settings);
    CDevSpecification s = spec(2);
    EXPECT_EQ(m_pitcher->PollingView("View1", 42, &s), 9400);
    // No pumping is needed before this check: the call returns only after its finish has been
    // recorded.
    ASSERT_EQ(m_pitcher->finishes.size(), 1u);
    EXPECT_EQ(m_pitcher->finishes[0].ballResult, 9400u);
    EXPECT_EQ(lines("POLLING"), (std::vector<std::string>{"POLLING View1 42"}));
    EXPECT_EQ(m_pitcher->PollingView(std::string(256, 'x').c_str(), 1, nullptr), 9406);
}

// ---- database requests ----

struct DispCase {
    DWORD state;
    DWORD answerCode;
    int expected;
};

// The three requests of the test get the same ball result and answer code, so they must combine
// the two in the same way.
class DispDBTest : public TransferTest, public ::testing::WithParamInterface<DispCase> {};

TEST_P(DispDBTest, ResultIsTheFirstNonZeroOfBallResultAndAnswerCode) {
    const DispCase c = GetParam();
    CatcherSettings settings;
    settings.state = c.state;
    settings.answerCode = c.answerCode;
    start(settings);
    EXPECT_EQ(m_pitcher->DispDB(), c.expected);
    EXPECT_EQ(m_pitcher->SaveDB("/tmp/settings.tdb"), c.expected);
    BYTE surface[3] = {1, 2, 3};
    EXPECT_EQ(m_pitcher->UpdateSurface(reinterpret_cast<void*>(0x77), surface, 3, 5, 6),
              c.expected);
    EXPECT_EQ(lines("DISPDB").size(), 1u);
    EXPECT_EQ(lines("SAVEDB"), (std::vector<std::string>{"SAVEDB /tmp/settings.tdb"}));
    EXPECT_EQ(lines("SURFACE"), (std::vector<std::string>{"SURFACE 77 010203"}));
}

// The last case sets both codes: the ball result 9350 hides the answer code 9585.
INSTANTIATE_TEST_SUITE_P(Answers, DispDBTest,
                         ::testing::Values(DispCase{0, 0, 0}, DispCase{0, 9585, 9585},
                                           DispCase{9350, 9585, 9350}));

TEST_F(TransferTest, OpenDBHandsBackTheHandleEvenWithAnAnswerCode) {
    CatcherSettings settings;
    settings.answerCode = 9590;
    start(settings);
    void* database = nullptr;
    EXPECT_EQ(m_pitcher->OpenDB(&database, "Trend", 0x1234, 0x400, true), 9590);
    // The handle is stored although the call returns 9590, so a nonzero result does not mean that
    // the pointer was left alone.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(database), 0x4455u);
    // The numbers are printed in decimal: 0x1234 is 4660 and 0x400 is 1024.
    EXPECT_EQ(lines("OPENDB"), (std::vector<std::string>{"OPENDB Trend 4660 1024 1"}));
}

TEST_F(TransferTest, StatusQueriesCarryTheirFieldsThroughTheControlBlock) {
    start();
    // The handle is only a number here. It is sent to the catcher, which prints it back in hex.
    void* database = reinterpret_cast<void*>(0x4455);
    DWORD file = 0;
    DWORD index = 0;
    platform::LONG time = 0;
    EXPECT_EQ(m_pitcher->GetMaxFileNo(database, &file), 0);
    EXPECT_EQ(file, 12u);
    EXPECT_EQ(m_pitcher->GetMaxIndex(database, 4, &index), 0);
    EXPECT_EQ(index, 400u);
    // The expected index 57 is 50 + 7, and the time 2005 below comes from 2 and 5, so a lost or
    // swapped argument would show.
    EXPECT_EQ(m_pitcher->GetPositionTimeToIndex(database, 50, 7, &file, &index), 0);
    EXPECT_EQ(file, 3u);
    EXPECT_EQ(index, 57u);
    EXPECT_EQ(m_pitcher->GetPositionIndexToTime(database, 2, 5, &time), 0);
    EXPECT_EQ(time, 2005);
    // The four queries differ in their control code, 5 to 8, in the order of the calls above.
    EXPECT_EQ(lines("DBCTRL"), (std::vector<std::string>{"DBCTRL 4455 5", "DBCTRL 4455 6",
                                                         "DBCTRL 4455 7", "DBCTRL 4455 8"}));
}

class CatalogTest : public TransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CatalogTest, CopiesOnlyTheBytesOfTheBitsAskedFor) {
    CatcherSettings settings;
    settings.oversize = GetParam();  // the answer claims four times the bits
    start(settings);
    std::array<BYTE, 4> map{};
    map.fill(0x11);
    EXPECT_EQ(m_pitcher->GetCatalog(reinterpret_cast<void*>(5), -3, 1, 2.5, 10, map.data()), 0);
    // Ten bits need two bytes, so the last two keep 0x11. In the oversize run the answer claims 40
    // bits, which is five bytes and more than this map holds.
    EXPECT_EQ(map, (std::array<BYTE, 4>{0xA0, 0xA1, 0x11, 0x11}));
    EXPECT_EQ(lines("CATALOG"), (std::vector<std::string>{"CATALOG 10"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, CatalogTest, ::testing::Bool());

TEST_F(TransferTest, AClosedDatabaseHandleIsRefusedBeforeAnythingIsSent) {
    start();
    // Only the low 32 bits are set. On a 64-bit platform this differs from a pointer of all ones,
    // and it is the value that counts as closed.
    void* closedHandle = reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu));
    BYTE bytes[2] = {};
    SDataBaseStatus status{};
    EXPECT_EQ(m_pitcher->UpdateSurface(closedHandle, bytes, 2, 0, 0), 9585);
    EXPECT_EQ(m_pitcher->DBCtrl(closedHandle, 1, &status, 0, 0), 9585);
    EXPECT_EQ(m_pitcher->GetCatalog(closedHandle, 0, 0, 0.0, 8, bytes), 9585);
    // The handle 1 is not the closed one, so this call gets past that check and is refused for its
    // negative bit count.
    EXPECT_EQ(m_pitcher->GetCatalog(reinterpret_cast<void*>(1), 0, 0, 0.0, -1, bytes), 9406);
    EXPECT_TRUE(lines("KIND").empty());
}

}  // namespace
