// Device reads and writes over the protocol on nodes of different controller types: round trips
// by unit, bit continuity across words, refused addresses, the value generators, and the log
// of answered reads.
#include "node_fixture.h"

#include "nodes/read_log.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace outside::nodes::test {
namespace {

// Drives a running node program through NodeClient to pin down how device memory behaves over the
// protocol. The fixture tests start the program, connect to a node by its configured address, turn
// device texts into code and address pairs with device(), and compare the statuses and values that
// come back. startProgram() has to come before connect(), since it loads the port map that
// connect() looks addresses up in. The GeneratorValue test needs no program: it calls the
// generator functions directly with fixed times.
struct RoundTrip {
    const char* node;
    uint16_t type;
    const char* device;
    int codeType;
    DeviceUnit unit;
    std::vector<uint32_t> values;
};

TEST_F(NodeProgramTest, WrittenDevicesReadBackOnTwoTypes) {
    startProgram();
    // Several rows end on the last address of their range: two bits from X3FE reach X3FF, and four
    // words from LS1020 reach LS1023, the highest offset that fits the ten low address bits.
    const std::vector<RoundTrip> cases = {
        {kPress, 16, "D200", 0, DeviceUnit::Word16, {1, 2, 0xFFFF}},
        {kPress, 16, "D9999", 0, DeviceUnit::Word16, {42}},  // last address
        {kPress, 16, "DL10", 0, DeviceUnit::Word32, {0x12345678, 0xFFFFFFFF}},
        {kPress, 16, "M100", 1, DeviceUnit::Bit, {1, 0, 1, 1}},
        {kPress, 16, "X3FE", 1, DeviceUnit::Bit, {1, 1}},
        {kPress, 16, "W7FF", 0, DeviceUnit::Word16, {0xBEEF}},
        {kRelay, 77, "0100", 0, DeviceUnit::Word16, {7, 8, 9}},
        {kRelay, 77, "R998", 1, DeviceUnit::Bit, {1, 1}},
        {kRelay, 77, "9998", 0, DeviceUnit::Word32, {0xAABBCCDD}},
        {kLine, 0xA021, "02/LS1020", 0, DeviceUnit::Word16, {11, 12, 13, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        NodeClient client = connect(c.node);
        const DEVADRSTR a = device(c.type, c.device, c.codeType);
        ASSERT_EQ(client.writeDevice(a, c.unit, c.values), NodeStatus::Ok);
        std::vector<uint32_t> back;
        ASSERT_EQ(client.readDevice(a, c.unit, static_cast<uint16_t>(c.values.size()), back), NodeStatus::Ok);
        EXPECT_EQ(back, c.values);
    }
}

TEST_F(NodeProgramTest, BitsOfWordsAndWordPairsShareTheWordMemory) {
    startProgram();
    NodeClient client = connect(kPress);
    // Four bits from D300.14 run on into D301.0 and D301.1.
    ASSERT_EQ(client.writeDevice(device(16, "D300.14", 1), DeviceUnit::Bit, {1, 1, 1, 1}), NodeStatus::Ok);
    // Whole words are compared here, so the check relies on D300 and D301 still being zero before
    // the bit write.
    std::vector<uint32_t> words;
    ASSERT_EQ(client.readDevice(device(16, "D300", 0), DeviceUnit::Word16, 2, words), NodeStatus::Ok);
    // Bits 14 and 15 of D300 make 0xC000; the remaining two bits are bits 0 and 1 of D301, which
    // make 0x0003.
    EXPECT_EQ(words, (std::vector<uint32_t>{0xC000, 0x0003}));
    // A 32-bit access to a 16-bit device is a word pair, low word first.
    ASSERT_EQ(client.writeDevice(device(16, "D400", 0), DeviceUnit::Word32, {0xAABBCCDD}), NodeStatus::Ok);
    ASSERT_EQ(client.readDevice(device(16, "D400", 0), DeviceUnit::Word16, 2, words), NodeStatus::Ok);
    EXPECT_EQ(words, (std::vector<uint32_t>{0xCCDD, 0xAABB}));
    // Two stations of a machine-mode type keep apart.
    NodeClient line = connect(kLine);
    ASSERT_EQ(line.writeDevice(device(0xA021, "01/LS5", 0), DeviceUnit::Word16, {1}), NodeStatus::Ok);
    ASSERT_EQ(line.writeDevice(device(0xA021, "02/LS5", 0), DeviceUnit::Word16, {2}), NodeStatus::Ok);
    // Both writes went to offset 5, so a node that ignored the station number would return 2 here,
    // the later value.
    ASSERT_EQ(line.readDevice(device(0xA021, "01/LS5", 0), DeviceUnit::Word16, 1, words), NodeStatus::Ok);
    EXPECT_EQ(words, std::vector<uint32_t>{1});
}

// The address is kept as a code and address pair, so a row can also give raw numbers that do not
// pass through the text parser in device().
struct Refusal {
    const char* name;
    DEVADRSTR address;
    DeviceUnit unit;
    uint16_t count;
    NodeStatus expected;
};

TEST_F(NodeProgramTest, RefusesAddressesOutsideTheType) {
    startProgram();
    NodeClient client = connect(kPress);
    const DEVADRSTR d9998 = device(16, "D9998", 0);
    // 77 and 78 fill D9998 and D9999, the last two words, and serve as markers that the refused
    // writes below must leave alone.
    ASSERT_EQ(client.writeDevice(d9998, DeviceUnit::Word16, {77, 78}), NodeStatus::Ok);
    // The ranges are exceeded by the end of the access, not its start: three words from D9998 need
    // D10000, two word pairs need D9998 to D10001, and the second bit after D9999.15 would be
    // D10000.0.
    const std::vector<Refusal> cases = {
        {"runs past the last D", d9998, DeviceUnit::Word16, 3, NodeStatus::OutOfRange},
        {"D10000", {0x1000, 10000}, DeviceUnit::Word16, 1, NodeStatus::OutOfRange},
        {"word pair past the end", d9998, DeviceUnit::Word32, 2, NodeStatus::OutOfRange},
        {"bits past the last D", device(16, "D9999.15", 1), DeviceUnit::Bit, 2, NodeStatus::OutOfRange},
        {"M8192", {0x0600, 8192}, DeviceUnit::Bit, 1, NodeStatus::OutOfRange},
        {"unknown class", {0x7E00, 0}, DeviceUnit::Word16, 1, NodeStatus::NoSuchDevice},
        {"plain bit device by word", {0x0600, 0}, DeviceUnit::Word16, 1, NodeStatus::NoSuchDevice},
        {"16-bit access to DL", device(16, "DL0", 0), DeviceUnit::Word16, 1, NodeStatus::WrongUnit},
        {"count 0", d9998, DeviceUnit::Word16, 0, NodeStatus::BadCount},
        {"count above 4096", {0x1000, 0}, DeviceUnit::Word16, 4097, NodeStatus::BadCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> values;
        EXPECT_EQ(client.readDevice(c.address, c.unit, c.count, values), c.expected);
        // A write takes its count from the number of values, so the rows with counts 0 and 4097
        // are tried as reads only.
        if (c.count > 0 && c.count <= kMaxDeviceCount) {
            EXPECT_EQ(client.writeDevice(c.address, c.unit, std::vector<uint32_t>(c.count, 1)),
                      c.expected);
        }
    }
    // Refused writes changed nothing.
    std::vector<uint32_t> values;
    // The refused writes carried ones. Had the three-word write stored its first words before
    // failing on the third, this would read 1, 1.
    ASSERT_EQ(client.readDevice(d9998, DeviceUnit::Word16, 2, values), NodeStatus::Ok);
    EXPECT_EQ(values, (std::vector<uint32_t>{77, 78}));

    NodeClient line = connect(kLine);
    // The station sits above the ten offset bits, so station 40 with offset 5 is 40960 + 5 =
    // 40965. The code is borrowed from a valid station address, which leaves the station number as
    // the only thing to refuse.
    const DEVADRSTR station40 = {device(0xA021, "01/LS5", 0).code, static_cast<uint16_t>((40 << 10) | 5)};
    EXPECT_EQ(line.readDevice(station40, DeviceUnit::Word16, 1, values), NodeStatus::OutOfRange);
}

// Reads sent together are answered in order, each with its own result: a refused read in the
// middle leaves the reads after it their values; after the connection breaks, every read left
// carries the failure.
TEST_F(NodeProgramTest, ReadsSentTogetherAnswerEachInOrder) {
    startProgram();
    NodeClient client = connect(kPress);
    ASSERT_EQ(client.writeDevice(device(16, "D500", 0), DeviceUnit::Word16, {5, 6, 7}), NodeStatus::Ok);
    ASSERT_EQ(client.writeDevice(device(16, "M40", 1), DeviceUnit::Bit, {1, 0, 1}), NodeStatus::Ok);
    // Fills in only the request half of a DeviceRead; readDevices() puts the outcome into status
    // and values of the same element.
    auto read = [](DEVADRSTR a, DeviceUnit unit, uint16_t count) {
        NodeClient::DeviceRead r;
        r.address = a;
        r.unit = unit;
        r.count = count;
        return r;
    };
    std::vector<NodeClient::DeviceRead> reads = {
        read(device(16, "D500", 0), DeviceUnit::Word16, 3),
        read({0x1000, 10000}, DeviceUnit::Word16, 1),  // refused by the node
        read(device(16, "M40", 1), DeviceUnit::Bit, 3),
        read(device(16, "D501", 0), DeviceUnit::Word16, 1),
    };
    // There is no overall status to check: each element has to be judged by its own.
    client.readDevices(reads);
    EXPECT_EQ(reads[0].status, NodeStatus::Ok);
    EXPECT_EQ(reads[0].values, (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(reads[1].status, NodeStatus::OutOfRange);
    EXPECT_TRUE(reads[1].values.empty());
    EXPECT_EQ(reads[2].status, NodeStatus::Ok);
    EXPECT_EQ(reads[2].values, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(reads[3].status, NodeStatus::Ok);
    // D501 is the second of the words written above. The neighbouring words hold 5 and 7, so a
    // reply matched to the wrong address shows up as a different number.
    EXPECT_EQ(reads[3].values, std::vector<uint32_t>{6});
    // The connection is still in step: a plain read after them gets its own reply.
    std::vector<uint32_t> values;
    ASSERT_EQ(client.readDevice(device(16, "D502", 0), DeviceUnit::Word16, 1, values), NodeStatus::Ok);
    EXPECT_EQ(values, std::vector<uint32_t>{7});

    // The node program ends: no read of a batch is answered, none reports success.
    ASSERT_EQ(stopProgram(), 0);
    // The elements still hold Ok and values from the first batch, and 99 is planted on top. The
    // failed batch must overwrite the statuses and clear the old values, or a caller could take
    // stale data for an answer.
    reads[0].values = {99};
    client.readDevices(reads);
    for (const auto& r : reads) {
        EXPECT_NE(r.status, NodeStatus::Ok);
        EXPECT_TRUE(r.values.empty());
    }
    EXPECT_FALSE(client.connected());
}

// A generated value read between two clock readings is one the generator takes in that span.
TEST_F(NodeProgramTest, GeneratorsGiveTheirValueOfTheProgramClock) {
    startProgram();
    // The test parses the same plant text as the program, so both work from equal generator
    // settings. Index 0 is PRESS1, the first node in that text.
    PlantConfig plant;
    std::string error;
    ASSERT_TRUE(readPlantText(kTestPlant, plant, error)) << error;
    const auto& generators = plant.nodes[0].generators;
    NodeClient client = connect(kPress);
    for (int round = 0; round < 3; ++round) {
        for (const auto& g : generators) {
            SCOPED_TRACE(g.device);
            // The access unit follows from the device name. DL has to be told apart from plain D,
            // because a DL device refuses 16-bit access.
            const bool bit = g.device[0] == 'M';
            const bool dword = g.device.rfind("DL", 0) == 0;
            const DeviceUnit unit = bit ? DeviceUnit::Bit : dword ? DeviceUnit::Word32 : DeviceUnit::Word16;
            int64_t nodeMs = 0, before = 0, after = 0;
            // The program clock is read on both sides of the device read, so the moment the value
            // was generated lies between before and after. The other clock value is not used.
            ASSERT_EQ(client.clock(nodeMs, before), NodeStatus::Ok);
            std::vector<uint32_t> values;
            ASSERT_EQ(client.readDevice(device(16, g.device, bit ? 1 : 0), unit, 1, values), NodeStatus::Ok);
            ASSERT_EQ(client.clock(nodeMs, after), NodeStatus::Ok);
            // Collects the value for each millisecond of the span, both ends included. If D11 is
            // read between 48 and 51 ms, for example, both 5 and 8 are accepted, because the
            // counter steps at 50 ms.
            std::set<uint32_t> possible;
            for (int64_t t = before; t <= after; ++t) {
                const int64_t v = generatorValue(g, t);
                // Generators work with signed numbers while a read returns raw unsigned ones, so
                // the expected value is cut to the width of the unit: -2 is 0xFFFE as a word and
                // 0xFFFFFFFE as a double word.
                possible.insert(unit == DeviceUnit::Word16 ? static_cast<uint32_t>(v) & 0xFFFF
                                                           : static_cast<uint32_t>(v));
            }
            EXPECT_TRUE(possible.count(values[0])) << "value " << values[0] << " in [" << before << ", " << after << "]";
        }
    }
    // The constants are exact whatever the clock.
    std::vector<uint32_t> values;
    ASSERT_EQ(client.readDevice(device(16, "D10", 0), DeviceUnit::Word16, 1, values), NodeStatus::Ok);
    EXPECT_EQ(values[0], 1234u);
    ASSERT_EQ(client.readDevice(device(16, "DL20", 0), DeviceUnit::Word32, 1, values), NodeStatus::Ok);
    EXPECT_EQ(values[0], 0xFFFFFFFEu);
}

TEST(GeneratorValue, FollowsItsKind) {
    // The counter adds its step once per full period: 49 ms is still period 0 and gives 5, while
    // 50 ms starts period 1 and gives 5 + 3 = 8.
    GeneratorConfig counter{"D0", GeneratorKind::Counter, 5, 3, 0, 0, 0, 0, 1, 50, 0};
    EXPECT_EQ(generatorValue(counter, 0), 5);
    EXPECT_EQ(generatorValue(counter, 49), 5);
    EXPECT_EQ(generatorValue(counter, 50), 8);
    // The toggle follows the parity of the period number: 29 ms is in period 0, 30 ms in period 1,
    // and 60 ms in period 2, which is back to 0.
    GeneratorConfig toggle{"M0", GeneratorKind::Toggle, 0, 0, 0, 0, 0, 0, 1, 30, 0};
    EXPECT_EQ(generatorValue(toggle, 29), 0);
    EXPECT_EQ(generatorValue(toggle, 30), 1);
    EXPECT_EQ(generatorValue(toggle, 60), 0);
    // With a 400 ms period, 100 ms is the positive peak, 2000 + 1000, and 300 ms the negative one,
    // 2000 - 1000.
    GeneratorConfig sine{"D0", GeneratorKind::Sine, 0, 0, 1000, 2000, 0, 0, 1, 400, 0};
    EXPECT_EQ(generatorValue(sine, 0), 2000);
    EXPECT_EQ(generatorValue(sine, 100), 3000);
    EXPECT_EQ(generatorValue(sine, 300), 1000);
    // The same walk as D13 in the test plant: start 50, step 5, limits 0 and 100, seed 7, a new
    // value every 20 ms.
    GeneratorConfig walk{"D0", GeneratorKind::RandomWalk, 50, 5, 0, 0, 0, 100, 7, 20, 0};
    int64_t previous = generatorValue(walk, 0);
    EXPECT_EQ(previous, 50);
    for (int64_t step = 1; step < 500; ++step) {
        const int64_t v = generatorValue(walk, step * 20);
        EXPECT_LE(std::abs(v - previous), 5);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
        // Advancing from the previous step's value must give the same result as asking for the
        // time directly; otherwise a walk carried forward step by step would drift from one
        // computed afresh.
        EXPECT_EQ(randomWalkAdvance(walk, step - 1, previous, step), v);
        previous = v;
    }
}

}  // namespace
}  // namespace outside::nodes::test

namespace outside::nodes::test {
namespace {

// Every answered read is a line of the read log with the wall-clock time, the device and the
// values the reply carried; refused reads leave no line.
TEST_F(NodeProgramTest, TheReadLogHoldsEveryAnsweredReadWithItsValues) {
    const std::filesystem::path log = home() / "reads.log";
    // Must be set before startProgram(), which appends these arguments to the command line it
    // builds.
    m_moreArgs = {"--read-log", log.string()};
    startProgram();
    NodeClient client = connect(kPress);
    const auto wallMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = wallMs();
    std::vector<std::vector<uint32_t>> answered;
    // Four words from D10 take in the constant, the counter, the sine and the random walk. Three
    // of them move with the clock, so the log can match only if it holds what each reply carried.
    for (int i = 0; i < 3; ++i) {
        std::vector<uint32_t> values;
        ASSERT_EQ(client.readDevice(device(16, "D10", 0), DeviceUnit::Word16, 4, values), NodeStatus::Ok);
        answered.push_back(values);
    }
    std::vector<uint32_t> dword;
    ASSERT_EQ(client.readDevice(device(16, "DL20", 0), DeviceUnit::Word32, 1, dword), NodeStatus::Ok);
    std::vector<uint32_t> refused;
    // A count of 0 is refused, so this read must not add a line to the log.
    EXPECT_NE(client.readDevice(device(16, "D10", 0), DeviceUnit::Word16, 0, refused), NodeStatus::Ok);
    const int64_t after = wallMs();
    // The program is ended before its log is opened, so the file cannot grow while it is being
    // read.
    EXPECT_EQ(stopProgram(), 0);

    std::ifstream in(log);
    std::vector<ReadLogLine> lines;
    for (std::string text; std::getline(in, text);) {
        ReadLogLine line;
        ASSERT_TRUE(parseReadLogLine(text, line)) << text;
        lines.push_back(line);
    }
    // Three word reads and one double-word read were answered; a fifth line would mean that the
    // refused read was logged too.
    ASSERT_EQ(lines.size(), 4u);
    const DEVADRSTR d10 = device(16, "D10", 0);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].node, "PRESS1");
        EXPECT_EQ(lines[i].code, d10.code);
        EXPECT_EQ(lines[i].address, d10.address);
        // The log writes the unit as a number: 1 for these 16-bit reads and 2 for the 32-bit read
        // checked below.
        EXPECT_EQ(lines[i].unit, 1);
        EXPECT_EQ(lines[i].values, answered[i]);
        EXPECT_GE(lines[i].unixMs, before);
        EXPECT_LE(lines[i].unixMs, after);
        // Times may repeat within a millisecond but must not run backwards; the first line has no
        // predecessor and is held against the start time.
        EXPECT_GE(lines[i].unixMs, i == 0 ? before : lines[i - 1].unixMs);
    }
    EXPECT_EQ(lines[3].unit, 2);
    EXPECT_EQ(lines[3].values, (std::vector<uint32_t>{0xFFFFFFFEu}));
    // The number before the colon announces three values, but only two follow.
    ReadLogLine bad;
    EXPECT_FALSE(parseReadLogLine("12 PRESS1 1 2 1 3: 4 5", bad)) << "fewer values than the count";
}

}  // namespace
}  // namespace outside::nodes::test
