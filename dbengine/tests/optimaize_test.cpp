// The read optimiser: joining devices into reads, chunks and retries of a sample read, values
// out of a body, and the surface file.
#include "engine_fakes.h"

#include "dbengine/engine_log.h"
#include "dbengine/optimaize.h"
#include "dbengine/system_error_codes.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/permancence_stream.h"

#include <fstream>

namespace dbengine_test {
namespace {

// Gives each test one open database with its own optimiser. The usual path is addField to describe
// devices, UpdateSurface(nullptr) to turn them into the chain of reads, StartRead to send, the
// fake server to answer, then GetReadData or ExtractValues to look at the body.
class OptimaizeTest : public EngineFixture {
protected:
    // A failed ASSERT here is fatal, so googletest skips the test body and no test runs with a
    // null db.
    void SetUp() override {
        EngineFixture::SetUp();
        makeEngine();
        db = open(makeSettings("opt", nullptr));
        ASSERT_NE(db, nullptr);
    }
    COptimaize& opt() { return db->Optimaize(); }

    // Runs one sample read, answering every chunk with the node's values.
    DWORD readSample() {
        // The mutex is recursive, so code reached from here on the same thread may take the engine
        // lock again while the answers are delivered.
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        opt().StartRead(0);
        // An answer can make the optimiser send the next chunk or the node's next read, so the
        // loop goes on until the server has nothing pending.
        while (server.answerOne(engine)) {
        }
        // A value no test expects, so a result that IsReadDone left unset would show up as a
        // failure.
        DWORD result = 0xFFFF;
        EXPECT_TRUE(opt().IsReadDone(&result));
        return result;
    }
    // Copies the body, so tests can damage it or read it later without touching the optimiser's
    // buffer. For a single read it holds the read id in bytes 0 to 3, the segment's result in
    // bytes 4 to 7 and the values from byte 8.
    std::vector<BYTE> body() {
        const BYTE* data = nullptr;
        DWORD size = 0;
        opt().GetReadData(&data, &size);
        return {data, data + size};
    }

    CDBManager* db = nullptr;
};

TEST_F(OptimaizeTest, NeighboursJoinWithinTheNodesAddressGap) {
    struct Case {
        WORD gap;
        DWORD reads;
        WORD firstCount;
    };
    // The fields cover D100..D104 and D110..D111, with five unused words between them. A gap of 10
    // bridges these and gives one read of D100..D111, 12 words; a gap of 4 does not, so the first
    // read keeps its 5 words.
    for (const Case& c : {Case{10, 1, 12}, Case{4, 2, 5}}) {
        server.nodes["PLC1"].settings.addressGap = c.gap;
        // Empties the table so the second case starts from the same two fields. The optimiser's
        // list of reads is not emptied by this: one read from the first case and two from the
        // second make the 3 checked at the end.
        opt().GetTable().AllReset();
        addField(db, "PLC1", "D100", 2, 5);
        addField(db, "PLC1", "D110", 2, 2);
        ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
        ASSERT_EQ(opt().GetReadCount(), c.reads) << "gap " << c.gap;
        EXPECT_EQ(opt().GetReadChain()->count, c.firstCount);
        EXPECT_EQ(opt().GetReadChain()->device.address, 100);
    }
    // Reads are never dropped: the first layout's read stays known for stored samples.
    EXPECT_EQ(opt().GetOptimisedReads().size(), 3u);
}

TEST_F(OptimaizeTest, BitsAndOtherNodesStayApartAndKindsNormalise) {
    // Added first, yet its read comes second in the chain: PLC1 has the lower node address and
    // leads.
    addField(db, "PLC2", "D5", 2, 1);
    addField(db, "PLC1", "D7", 1, 20);   // bits 0..19 from D7: two words
    addField(db, "PLC1", "D10", 5, 1);   // BCD word joins the words
    addField(db, "PLC1", "", 2, 1);      // no device name
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    // Twenty bits from D7 reach into D8, and D10 follows after the single unused word D9, so PLC1
    // needs one read of D7..D10. PLC2 has its own, and the field without a device adds none.
    ASSERT_EQ(opt().GetReadCount(), 2u);
    const SOptimaizeField* first = opt().GetReadChain();
    EXPECT_EQ(first->ip, 0x7F000001u);
    EXPECT_EQ(first->device.address, 7);
    EXPECT_EQ(first->count, 4) << "D7..D10";
    EXPECT_EQ(first->pack, 1);
    EXPECT_EQ(first->kind, 1);
    EXPECT_STREQ(first->nodeName, "PLC1");
    EXPECT_EQ(first->next->ip, 0x7F000002u);
    chartkit::CAutoIndex cursor;
    chartkit::CGDBField* field = nullptr;
    DWORD lastError = 0;
    // The cursor carries the position from call to call until no item is left. Each round
    // overwrites lastError, so it ends with the code of the last field, the one without a device
    // name.
    while ((field = opt().GetTable().FindField(chartkit::kFieldTypeItem, cursor)) != nullptr)
        lastError = field->GetErrorCode();
    EXPECT_EQ(lastError, kErrorNoNodeOrDevice);
}

TEST_F(OptimaizeTest, LongReadIsSentInChunksAndStoredInOrder) {
    addField(db, "PLC1", "D0", 2, 2000);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    ASSERT_EQ(readSample(), 0u);
    ASSERT_EQ(server.reads.size(), 2u);
    // 1020 + 980 makes the 2000 words, and the second chunk starts at D1020, just where the first
    // one ended.
    EXPECT_EQ(server.reads[0].spec.count, 1020);
    EXPECT_EQ(server.reads[1].spec.count, 980);
    EXPECT_EQ(server.reads[1].spec.device.address, 1020);
    EXPECT_EQ(server.reads[0].requestId, kRequestSampleRead);
    EXPECT_EQ(server.reads[0].head.senderId, 7u);
    // Each chunk needs its own sequence number, because an answer is matched to its waiting read
    // by that number.
    EXPECT_NE(server.reads[0].head.sequence, server.reads[1].head.sequence);
    const std::vector<BYTE> b = body();
    // Both chunks share one segment: a single 8-byte head and then 2000 words of 2 bytes, with no
    // second head at the seam.
    ASSERT_EQ(b.size(), 8u + 4000u);
    // The first and last word of each chunk. Word 1020 lies at byte 8 + 2040 = 2048, so a chunk
    // stored at the wrong place would show at the seam.
    for (DWORD i : {0u, 1019u, 1020u, 1999u}) {
        uint16_t v = 0;
        std::memcpy(&v, &b[8 + i * 2], 2);
        EXPECT_EQ(v, generatedWord(0x7F000001, kWordCode, i)) << i;
    }
}

TEST_F(OptimaizeTest, NodesAreReadInParallelAndOneNodesReadsInTurn) {
    // With no gap allowed, D0 and D500 of PLC1 stay two reads, which have to take turns on their
    // node.
    server.nodes["PLC1"].settings.addressGap = 0;
    addField(db, "PLC1", "D0", 2, 1);
    addField(db, "PLC1", "D500", 2, 1);
    addField(db, "PLC2", "D0", 2, 1);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    ASSERT_EQ(opt().GetReadCount(), 3u);
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    opt().StartRead(0);
    EXPECT_EQ(server.pendingCount(), 2u) << "the first read of each node";
    server.answerOne(engine);  // PLC1 D0 answered: its next read follows
    // Still two: PLC1's D0 left the queue and its D500 took the place, while PLC2's read is still
    // waiting.
    EXPECT_EQ(server.pendingCount(), 2u);
    EXPECT_EQ(server.reads.back().spec.device.address, 500);
    server.answerAll(engine);
    DWORD result = 1;
    EXPECT_TRUE(opt().IsReadDone(&result));
    EXPECT_EQ(result, 0u);
}

TEST_F(OptimaizeTest, TimedOutChunkIsSentAtMostThreeTimes) {
    addField(db, "PLC1", "D0", 2, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    // The chain describes the read in its normalised kind, so the copy is given the kind-pack in
    // which the values are wanted.
    tolapi::CDevSpecification spec = opt().GetReadChain()->Spec();
    spec.setKindPack(0x0201);
    // With 2, the first two sends time out and the third is answered. With 3, the last permitted
    // send times out as well, and the answerAll below finds nothing left to answer.
    for (int timeouts : {2, 3}) {
        // The server keeps a record of the requests it got; it is cleared so that each round
        // counts its own sends.
        server.reads.clear();
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        opt().StartRead(0);
        for (int i = 0; i < timeouts; ++i) server.answerOne(engine, kErrorResponseTimeOut);
        server.answerAll(engine);
        DWORD result = 1;
        ASSERT_TRUE(opt().IsReadDone(&result));
        // The read as a whole ends with 0 even when its chunk gave up. The failure is kept in the
        // segment, so other segments of the same sample stay usable.
        EXPECT_EQ(result, 0u);
        // Either way the chunk went out three times, the last with two retries counted.
        EXPECT_EQ(server.reads.size(), 3u) << timeouts;
        EXPECT_EQ(server.reads.back().head.retries, 2);
        const std::vector<BYTE> b = body();
        uint16_t out[2] = {};
        const DWORD extracted =
            opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &spec, out, sizeof(out));
        if (timeouts == 2) {
            EXPECT_EQ(extracted, 0u);
            EXPECT_EQ(out[1], generatedWord(0x7F000001, kWordCode, 1));
        } else {
            EXPECT_EQ(extracted, kErrorResponseTimeOut) << "the segment keeps the time-out";
        }
    }
}

TEST_F(OptimaizeTest, AnswerLongerThanItsChunkIsThatSegmentsError) {
    addField(db, "PLC1", "D0", 2, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    opt().StartRead(0);
    // The chunk asked for two words, 4 bytes, and gets 64.
    const std::vector<BYTE> tooLong(64, 0xAB);
    server.answerOne(engine, 0, 0, &tooLong);
    DWORD result = 1;
    ASSERT_TRUE(opt().IsReadDone(&result));
    const std::vector<BYTE> b = body();
    DWORD segmentResult = 0;
    std::memcpy(&segmentResult, &b[4], 4);
    EXPECT_EQ(segmentResult, kErrorBadAnswer);
    // Four bytes of id, four of result and four for the two words: the segment keeps its planned
    // size even when its answer is refused.
    EXPECT_EQ(b.size(), 8u + 4u) << "nothing written past the segment";
}

TEST_F(OptimaizeTest, CancelTakesTheReadsOffAndLateAnswersAreIgnored) {
    addField(db, "PLC1", "D0", 2, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    {
        // The lock is held across start and cancel, and released before the late answer is
        // delivered below.
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        opt().StartRead(0);
        opt().CancelRead();
    }
    DWORD result = 0;
    EXPECT_TRUE(opt().IsReadDone(&result));
    // A cancelled read counts as done, with 1 as its result, so whoever polls for the end does not
    // wait for an answer.
    EXPECT_EQ(result, 1u);
    // The request is still pending in the fake server, which therefore returns true. The check
    // below shows that its sequence number no longer leads to a read, so the answer has no segment
    // to go to.
    EXPECT_TRUE(server.answerOne(engine));  // nobody waits for it any more
    EXPECT_EQ(engine->GetOptField(server.reads[0].head.sequence), nullptr);
}

TEST_F(OptimaizeTest, StoppingServerEndsTheRead9346) {
    addField(db, "PLC1", "D0", 2, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    server.stopping = true;
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    opt().StartRead(0);
    DWORD result = 0;
    // Done straight after StartRead: nothing was sent, so no answer could ever end the read.
    EXPECT_TRUE(opt().IsReadDone(&result));
    EXPECT_EQ(result, kErrorTerminated);
    EXPECT_TRUE(server.reads.empty());
}

TEST_F(OptimaizeTest, CachedReadCarriesTheCacheAge) {
    addField(db, "PLC1", "D0", 2, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    std::lock_guard<std::recursive_mutex> hold(engine->Lock());
    // A cache age other than 0 turns the sample read into a cached one and travels as its
    // samplingTime; with 0, as in the other tests, the plain sample read is sent.
    opt().StartRead(5000);
    ASSERT_EQ(server.reads.size(), 1u);
    EXPECT_EQ(server.cachedReads, 1);
    EXPECT_EQ(server.reads[0].requestId, kRequestCachedSampleRead);
    EXPECT_EQ(server.reads[0].spec.samplingTime, 5000u);
    EXPECT_EQ(server.reads[0].spec.lifeTime, 60000u);
    server.answerAll(engine);
}

TEST_F(OptimaizeTest, ExtractingConvertsByKindAndFindsUncoveredDevicesMissing) {
    addField(db, "PLC1", "D100", 2, 8);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    ASSERT_EQ(readSample(), 0u);
    const std::vector<BYTE> b = body();
    const DWORD size = static_cast<DWORD>(b.size());
    // Builds a request by hand for PLC1's node, word devices unless another code is given.
    auto specOf = [](WORD address, WORD kindPack, WORD count, WORD code = kWordCode) {
        tolapi::CDevSpecification s{};
        s.nodeAddress = 0x7F000001;
        s.device = {code, address};
        s.setKindPack(kindPack);
        s.count = count;
        return s;
    };
    // The value the fake node generates for a word address, so expected values need no table.
    const auto w = [](DWORD address) { return generatedWord(0x7F000001, kWordCode, address); };
    // Words copied.
    tolapi::CDevSpecification words = specOf(102, 0x0201, 3);
    uint16_t out[4] = {};
    ASSERT_EQ(opt().ExtractValues(b.data(), size, &words, out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], w(102));
    EXPECT_EQ(out[2], w(104));
    // Bits inside words: bit 3 of D101, four bits.
    tolapi::CDevSpecification bits = specOf(101, 0x0100, 4, kWordCode | 3);
    uint16_t bitOut = 0;
    ASSERT_EQ(opt().ExtractValues(b.data(), size, &bits, &bitOut, sizeof(bitOut)), 0u);
    // Bits 3 to 6 of D101, moved down so that the first requested bit lands in bit 0 of the
    // output. The bit number is carried in the device code.
    EXPECT_EQ(bitOut, (w(101) >> 3) & 0xF);
    // Not covered, or past the read.
    tolapi::CDevSpecification beyond = specOf(106, 0x0201, 4);
    // D106..D109 is asked for but the read ends at D107. The two words that are there do not help:
    // a request must be covered completely.
    EXPECT_EQ(opt().ExtractValues(b.data(), size, &beyond, out, sizeof(out)), kErrorNotCollected);
    tolapi::CDevSpecification otherNode = specOf(100, 0x0201, 1);
    // The device itself was read, but on another node, so the node address must take part in the
    // match.
    otherNode.nodeAddress = 0x7F000009;
    EXPECT_EQ(opt().ExtractValues(b.data(), size, &otherNode, out, sizeof(out)),
              kErrorNotCollected);
    // A block too small for the values is refused, never overrun.
    EXPECT_EQ(opt().ExtractValues(b.data(), size, &words, out, 4), kErrorIllegalParameter);
    // Plain 16-bit words (binary class), the form a client's word device resolves to.
    tolapi::CDevSpecification plain = specOf(103, 0x0101, 2);
    uint16_t plainOut[2] = {};
    ASSERT_EQ(opt().ExtractValues(b.data(), size, &plain, plainOut, sizeof(plainOut)), 0u);
    EXPECT_EQ(plainOut[0], w(103));
    EXPECT_EQ(plainOut[1], w(104));
    // A kind-pack of no known class is refused, the caller's block untouched (never zeros).
    tolapi::CDevSpecification unknown = specOf(103, 0x0901, 1);
    // A marker that would reveal any write to the block, zeros included.
    uint16_t untouched = 0xABCD;
    EXPECT_NE(opt().ExtractValues(b.data(), size, &unknown, &untouched, sizeof(untouched)), 0u);
    EXPECT_EQ(untouched, 0xABCD);
}

TEST_F(OptimaizeTest, LinkedEntriesStayInsideTheCallersBlock) {
    addField(db, "PLC1", "D100", 2, 4);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    ASSERT_EQ(readSample(), 0u);
    const std::vector<BYTE> b = body();
    tolapi::CDevSpecification missing{};
    missing.nodeAddress = 0x7F000001;
    // D500 lies outside the D100..D103 that were read. With linked entries the call still returns
    // 0, and each entry reports its own outcome in its result.
    missing.device = {kWordCode, 500};
    missing.setKindPack(0x0201);
    missing.count = 1;
    SLinkedSpecification linked[2] = {};
    linked[0].spec = missing;
    linked[0].spec.device.address = 101;
    // The offset counts bytes from the start of the block, so 2 puts this value into out[1].
    linked[0].offset = 2;
    linked[1].spec = linked[0].spec;
    linked[1].offset = 7;  // the value would end beyond the 8-byte block
    uint16_t out[4] = {};
    EXPECT_EQ(opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &missing, out,
                                  sizeof(out), linked, 2),
              0u);
    EXPECT_EQ(linked[0].result, 0u);
    EXPECT_EQ(out[1], generatedWord(0x7F000001, kWordCode, 101));
    EXPECT_EQ(linked[1].result, kErrorIllegalParameter);
}

TEST_F(OptimaizeTest, DamagedBodyIsRefused) {
    addField(db, "PLC1", "D100", 2, 4);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    ASSERT_EQ(readSample(), 0u);
    std::vector<BYTE> b = body();
    tolapi::CDevSpecification words = opt().GetReadChain()->Spec();
    words.setKindPack(0x0201);
    uint16_t out[4] = {};
    // Cut short: the segment claims more than there is.
    EXPECT_EQ(opt().ExtractValues(b.data(), 10, &words, out, sizeof(out)), kErrorCorrupted);
    // The id leads to the read that describes the layout of the values. Without a known read the
    // bytes after it can't be interpreted.
    b[0] = 77;  // a read id nobody has
    EXPECT_EQ(opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &words, out, sizeof(out)),
              kErrorCorrupted);
}

TEST_F(OptimaizeTest, ReplacingUnderAnotherOwnersLockKeepsTheSurfaceFile) {
    addField(db, "PLC1", "D100", 2, 4);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    const std::vector<unsigned char> before = fileBytes(opt().GetSurfacePath());
    ASSERT_FALSE(before.empty());
    // Owner 11 holds the lock from here on, and owner 12 is turned away until it is given up.
    ASSERT_EQ(opt().Lock(11), 0u);
    EXPECT_EQ(opt().Lock(12), kErrorSurfaceLocked);

    // An archive image of another table.
    chartkit::CGDBTable other;
    chartkit::CGDBField* field = nullptr;
    other.AddField(chartkit::kFieldTypeItem, field);
    field->AddFieldProprety(0x0300, "PLC2");
    field->AddFieldProprety(0x0400, "D1");
    chartkit::CPermancenceMemory saved(true);
    {
        chartkit::CBinaryPermancence archive(&saved);
        ASSERT_EQ(other.OnPermancence(&archive, 0, nullptr), 0u);
    }
    BYTE* image = nullptr;
    DWORD length = 0;
    saved.GetData(&length, &image);
    // The block is a head with the archive image directly behind it, so both need one continuous
    // buffer of head size plus image length.
    std::vector<BYTE> blockBytes(sizeof(SDBSurfaceBlock) + length);
    auto* block = reinterpret_cast<SDBSurfaceBlock*>(blockBytes.data());
    block->owner = 12;
    block->operation = kSurfaceReplace;
    block->length = length;
    std::memcpy(block->data, image, length);
    EXPECT_EQ(opt().UpdateSurface(block), kErrorSurfaceLocked);
    // The refusal comes before anything is written: the file is byte for byte the one from before.
    EXPECT_EQ(fileBytes(opt().GetSurfacePath()), before);
    block->operation = kSurfaceLoad;
    EXPECT_EQ(opt().UpdateSurface(block), kErrorSurfaceLocked) << "loading needs no lock at all";
    // Another owner can't release the lock either, otherwise 12 could unlock first and then
    // replace.
    block->operation = kSurfaceUnlock;
    EXPECT_EQ(opt().UpdateSurface(block), kErrorSurfaceLocked);
    // The holder's replace goes through and does three things at once: it gives up the lock,
    // rewrites the surface file and rebuilds the reads, so the chain now starts at PLC2.
    block->owner = 11;
    block->operation = kSurfaceReplace;
    EXPECT_EQ(opt().UpdateSurface(block), 0u);
    EXPECT_EQ(opt().GetLockOwner(), 0u);
    EXPECT_NE(fileBytes(opt().GetSurfacePath()), before);
    EXPECT_EQ(opt().GetReadChain()->ip, 0x7F000002u);
}

TEST_F(OptimaizeTest, SurfaceFileRoundTripKeepsReadsAndIds) {
    addField(db, "PLC1", "D100", 2, 4);
    addField(db, "PLC2", "DD10", 6, 2);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    COptimaize reloaded;
    // UpdateSurface has already written the surface file, so a second optimiser on the same base
    // path loads what the first one saved.
    ASSERT_EQ(reloaded.Setup(db->GetBasePath(), &server, engine), 0u);
    ASSERT_EQ(reloaded.GetOptimisedReads().size(), 2u);
    // Ids 1 and 2 are taken, so new reads go on at 3. Stored samples name their reads by id, and
    // reusing one would attach old bodies to a wrong layout.
    EXPECT_EQ(reloaded.GetNextFieldId(), 3u);
    const SOptimaizeField* second = reloaded.GetOptimisedReads()[1];
    EXPECT_EQ(second->id, 2u);
    EXPECT_EQ(second->ip, 0x7F000002u);
    EXPECT_EQ(second->device.devCode, kDoubleWordCode);
    EXPECT_EQ(second->device.address, 10);
    EXPECT_EQ(second->pack, 2);
    EXPECT_EQ(second->count, 2);
    EXPECT_STREQ(second->nodeName, "PLC2");
    EXPECT_EQ(reloaded.GetTable().GetFieldCount(), 2u);
}

TEST_F(OptimaizeTest, HandWrittenSurfaceFileWithQmrGroupLoads) {
    std::ofstream(path("hand.#SR"), std::ios::binary)
        << "  <FILE:SIGN>Tollan_DataSource</FILE:SIGN>\r\n"
           "<DataSourceTable>\r\n"
           "</DataSourceTable>\r\n"
           "<OPTIMAIZE_TABLE>\r\n"
           "  <OPTIMAIZE_FIELD_ID>5</OPTIMAIZE_FIELD_ID>\r\n"
           "  <QMR_NAME><QMR_Alias>PRESS</QMR_Alias></QMR_NAME>\r\n"
           "  <QMR_NAME><QMR_Alias>TEMP</QMR_Alias></QMR_NAME>\r\n"
           "  <OPTIMAIZE_FIELD>\r\n"
           "    <ID>4</ID><IPADRESS>2130706433</IPADRESS><NodeName>PLC1</NodeName>\r\n"
           "    <DeviceAddress>655507584</DeviceAddress><DataPack>2</DataPack>\r\n"
           "    <DataKind>2</DataKind><Count>2</Count>\r\n"
           "    <QMRLIST><QMRNameCode>1,0,16512,0,0,16512</QMRNameCode></QMRLIST>\r\n"
           "  </OPTIMAIZE_FIELD>\r\n"
           "</OPTIMAIZE_TABLE>\r\n";
    // The numbers in the file can be checked by hand: IPADRESS 2130706433 is 0x7F000001, and
    // DeviceAddress 655507584 is 10002 * 65536 + 16512, with the address in the upper half and the
    // device code in the lower.
    server.qmrSymbols[{0x7F000001, 10001}] = "TEMP";
    server.qmrSymbols[{0x7F000001, 10002}] = "PRESS";
    std::vector<std::string> logged;
    EngineLogSink previous = setEngineLogSink(
        [&](platform::BYTE, const std::string&, const std::string& text) { logged.push_back(text); });
    COptimaize hand;
    const DWORD setup = hand.Setup(path("hand"), &server, engine);
    // Restored before the first ASSERT: a fatal failure leaves the test at once, and the sink
    // refers to the local list.
    setEngineLogSink(previous);
    ASSERT_EQ(setup, 0u);
    ASSERT_EQ(hand.GetQmrNames().size(), 2u);
    EXPECT_STREQ(hand.GetQmrNames()[0].data(), "PRESS");
    ASSERT_EQ(hand.GetOptimisedReads().size(), 1u);
    const SOptimaizeField* read = hand.GetOptimisedReads()[0];
    EXPECT_EQ(read->id, 4u);
    EXPECT_EQ(read->device.address, 10002);
    EXPECT_TRUE(read->IsQmrArea());
    ASSERT_EQ(read->qmr.size(), 2u);
    // QMRNameCode holds three numbers per value, the first being an index into the QMR_NAME list.
    // So 1 is TEMP and 0 is PRESS, in the order of the values and not of the names.
    EXPECT_EQ(read->qmr[0].nameIndex, 1u);
    EXPECT_EQ(read->qmr[1].nameIndex, 0u);
    EXPECT_EQ(read->allQmrFound, 1);
    // Taken from OPTIMAIZE_FIELD_ID in the file.
    EXPECT_EQ(hand.GetNextFieldId(), 5u);
    EXPECT_TRUE(logged.empty());

    // A symbol gone from the project is reported once and clears the all-found flag.
    server.qmrSymbols.erase({0x7F000001, 10002});
    server.qmrSymbols.erase({0x7F000001, 10001});
    logged.clear();
    previous = setEngineLogSink(
        [&](platform::BYTE, const std::string&, const std::string& text) { logged.push_back(text); });
    COptimaize lost;
    lost.Setup(path("hand"), &server, engine);
    setEngineLogSink(previous);
    // Both symbols are gone but one line is logged, for TEMP, the first value of the read.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "QMR Symbol (PLC1 TEMP) lost.");
    EXPECT_EQ(lost.GetOptimisedReads()[0]->allQmrFound, 0);
}

TEST_F(OptimaizeTest, QmrValuesFollowTheirSymbolsWhenTheyMove) {
    server.qmrSymbols[{0x7F000001, 10001}] = "TEMP";
    server.qmrSymbols[{0x7F000001, 10002}] = "PRESS";
    addField(db, "PLC1", "Q2", 6, 2);  // QMR numbers 2 and 3: addresses 10001, 10002
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    const SOptimaizeField* read = opt().GetReadChain();
    ASSERT_TRUE(read->IsQmrArea());
    EXPECT_EQ(read->allQmrFound, 1);
    ASSERT_EQ(readSample(), 0u);
    const std::vector<BYTE> b = body();
    uint32_t stored[2] = {};
    std::memcpy(stored, &b[8], 8);
    // The two values must differ, or the checks below could not tell a lookup by symbol from one
    // by address.
    ASSERT_NE(stored[0], stored[1]);

    // The project moves the symbols: TEMP to 10007, PRESS to 10001.
    server.qmrSymbols.clear();
    server.qmrSymbols[{0x7F000001, 10007}] = "TEMP";
    server.qmrSymbols[{0x7F000001, 10001}] = "PRESS";
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = 0x7F000001;
    // 10007 was not part of the read. It is found because the symbol living there now, TEMP, is
    // the one stored with the first value.
    spec.device = {tolapi::kQmrDevCode, 10007};
    spec.setKindPack(0x0202);
    spec.count = 1;
    uint32_t value = 0;
    ASSERT_EQ(opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &spec, &value, 4), 0u);
    EXPECT_EQ(value, stored[0]) << "TEMP's value, wherever TEMP lives now";
    // By address this would be the first value; by symbol it is PRESS, whose value was stored
    // second.
    spec.device.address = 10001;
    ASSERT_EQ(opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &spec, &value, 4), 0u);
    EXPECT_EQ(value, stored[1]);
    // No symbol there: the address rule.
    spec.device.address = 10002;
    // With no symbol to go by, the address within the read decides: it started at 10001, so 10002
    // is its second value.
    ASSERT_EQ(opt().ExtractValues(b.data(), static_cast<DWORD>(b.size()), &spec, &value, 4), 0u);
    EXPECT_EQ(value, stored[1]);
}

TEST_F(OptimaizeTest, MissingNodeIsLoggedOncePerCheck) {
    addField(db, "PLC1", "D100", 2, 4);
    addField(db, "PLC2", "D100", 2, 4);
    ASSERT_EQ(opt().UpdateSurface(nullptr), 0u);
    // The surface file is already written and still names both nodes, so the next Setup meets
    // reads whose nodes are gone.
    server.nodes.clear();
    std::vector<std::string> logged;
    EngineLogSink previous = setEngineLogSink(
        [&](platform::BYTE, const std::string&, const std::string& text) { logged.push_back(text); });
    COptimaize again;
    EXPECT_NE(again.Setup(db->GetBasePath(), &server, engine), 0u);
    setEngineLogSink(previous);
    // Two nodes are missing, but the check logs one line, naming the first of them.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], " Not fund node(PLC1) in Network Project ");
}

}  // namespace
}  // namespace dbengine_test
