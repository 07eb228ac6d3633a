// The plant file: malformed plants refused with a message naming the line and the fault, both by
// the reader and by the program (faults found only against the controller-type tables).
#include "node_fixture.h"

#include <set>

namespace outside::nodes::test {
namespace {

using namespace std::chrono_literals;

const std::string kHead = "[node A]\naddress = 10.0.0.1\ntype = 16\n";

// One refused plant, used by the reader test and by the program test. `message` is a fragment that
// has to occur somewhere in the reported text, so a case can leave out whatever stands before or
// after it. `text` is a std::string because most cases build it by appending to `kHead`.
struct BadPlant {
    const char* name;
    std::string text;
    const char* message;
};

TEST(PlantFileReader, RefusesMalformedPlantsWithAClearMessage) {
    // Several cases sit just past a limit: port 65536 against 65535, backup-size 16777217 against
    // 16777216, capture-busy 101 against 100, and symbol-date 0x100000000, the first value that
    // needs 33 bits. The pairs "A" and "a", "A.CSV" and "a.csv", "trend" and "TREND" count as
    // duplicates, so names are compared without regard to letter case. The card-time case with its
    // two lines swapped shows that order matters: the file has to be given before its time. The
    // date 2026-02-30 has the right form but is no day of the calendar.
    const std::vector<BadPlant> cases = {
        {"empty", "", "the plant has no node"},
        {"key before a section", "address = 10.0.0.1\n", "line 1: key outside a \"[node NAME]\" section"},
        {"section without bracket", "[node A\n", "line 1: section head without \"]\""},
        {"section of another kind", "[station A]\n", "line 1: expected \"[node NAME]\""},
        {"name too long", "[node ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456]\naddress=10.0.0.1\n", "line 1: node name longer than 31 bytes"},
        {"same name twice", kHead + "[node a]\naddress = 10.0.0.2\n", "line 4: node \"a\" given twice"},
        {"no address", "[node A]\ntype = 16\n", "line 1: node \"A\" has no address"},
        {"address not IPv4", "[node A]\naddress = 10.0.0\n", "line 2: address \"10.0.0\" is not an IPv4 address"},
        {"same address twice", kHead + "[node B]\naddress = 10.0.0.1\n", "line 5: address 10.0.0.1 given twice"},
        {"port too large", kHead + "port = 65536\n", "line 4: port must be 0-65535"},
        {"type not a number", kHead + "type = UC16\n", "line 4: type must be a number"},
        {"line without equals", kHead + "backup-size 100\n", "line 4: expected \"key = value\""},
        {"unknown key", kHead + "colour = red\n", "line 4: unknown key \"colour\""},
        {"backup too large", kHead + "backup-size = 16777217\n", "line 4: backup-size must be 0-16777216"},
        {"password in clear", kHead + "password-sha256 = press\n", "line 4: password-sha256 must be 64 hexadecimal digits"},
        {"card name is a path", kHead + "card-file = ../etc/passwd text x\n", "line 4: card file name \"../etc/passwd\" is not valid"},
        {"card without content", kHead + "card-file = A.CSV\n", "line 4: card-file needs a content kind"},
        {"card content unknown", kHead + "card-file = A.CSV pdf\n", "line 4: unknown content kind \"pdf\""},
        {"card file twice", kHead + "card-file = A.CSV csv 1\ncard-file = a.csv csv 2\n", "line 5: card file a.csv given twice"},
        {"csv without rows", kHead + "card-file = A.CSV csv many\n", "line 4: csv needs a row count 1-10000"},
        {"hex odd", kHead + "card-file = A.BIN hex ABC\n", "line 4: hex needs an even number"},
        {"flash number 0", kHead + "flash = 0 text x\n", "line 4: flash file number must be 1-64"},
        {"flash jpeg", kHead + "flash = 1 jpeg\n", "line 4: unknown content kind \"jpeg\""},
        {"generator without kind", kHead + "generator = D1\n", "line 4: generator needs a device and a kind"},
        {"generator kind unknown", kHead + "generator = D1 square\n", "line 4: unknown generator kind \"square\""},
        {"generator option unknown", kHead + "generator = D1 counter speed=3\n", "line 4: unknown generator option \"speed\""},
        {"generator period 0", kHead + "generator = D1 counter period-ms=0\n", "line 4: generator option \"period-ms\" has a bad value"},
        {"generator option without value", kHead + "generator = D1 counter step\n", "line 4: generator option \"step\" is not key=value"},
        {"card folder unknown", kHead + "card-file = DATA/A.CSV text x\n", "line 4: card file name \"DATA/A.CSV\" is not valid"},
        {"card folder path deeper", kHead + "card-file = LOG/X/A.CSV text x\n", "line 4: card file name \"LOG/X/A.CSV\" is not valid"},
        {"card time before its file", kHead + "card-time = A.CSV 2026-01-01 00:00:00\ncard-file = A.CSV text x\n", "line 4: card-time names no card file given before"},
        {"card time malformed", kHead + "card-file = A.CSV text x\ncard-time = A.CSV 2026-02-30 00:00:00\n", "line 5: card-time needs a time"},
        {"card time missing", kHead + "card-file = A.CSV text x\ncard-time = A.CSV\n", "line 5: card-time needs a time"},
        {"symbol date too large", kHead + "symbol-date = 0x100000000\n", "line 4: symbol-date must be a number"},
        {"online upload maybe", kHead + "online-upload = maybe\n", "line 4: online-upload must be yes or no"},
        {"protection info 1", kHead + "protection-info = 1\n", "line 4: protection-info must be yes or no"},
        {"capture busy too often", kHead + "capture-busy = 101\n", "line 4: capture-busy must be 0-100"},
        {"capture failure 8", kHead + "capture-fail = 8\n", "line 4: capture-fail must be one of"},
        {"capture failure d", kHead + "capture-fail = d\n", "line 4: capture-fail must be one of"},
        {"logged kind unknown", kHead + "logged-data = recipe 5\n", "line 4: unknown logged-data kind \"recipe\""},
        {"logged rows 0", kHead + "logged-data = trend 0\n", "line 4: logged-data rows must be 1-10000"},
        {"logged rows missing", kHead + "logged-data = trend\n", "line 4: logged-data needs a kind and a row count"},
        {"logged kind twice", kHead + "logged-data = trend 1\nlogged-data = TREND 2\n", "line 5: logged-data of one kind given twice"},
        {"random walk without bounds", kHead + "generator = D1 random-walk start=5\n", "line 4: random-walk needs min <= start <= max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plant and error text for each case, so that a message left by the previous case
        // cannot satisfy the search below.
        PlantConfig plant;
        std::string error;
        EXPECT_FALSE(readPlantText(c.text, plant, error));
        // Searches for the fragment rather than comparing the whole text; on a mismatch the
        // message actually produced is printed.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Ties the demo plant's file to a few facts. Whoever edits that file has to keep at least four
// nodes with four different types, and the first node's entries in their present order.
TEST(PlantFileReader, ReadsTheDemoPlant) {
    PlantConfig plant;
    std::string error;
    ASSERT_TRUE(readPlantFile(NODES_DEMO_PLANT, plant, error)) << error;
    // Fatal on purpose: the checks on `nodes[0]` below must not run on an empty list.
    ASSERT_GE(plant.nodes.size(), 4u);
    // A set drops repeats, so two nodes of one type count once and the size is the number of
    // different types.
    std::set<uint16_t> types;
    for (const auto& node : plant.nodes) types.insert(node.type);
    EXPECT_GE(types.size(), 4u);
    EXPECT_EQ(plant.nodes[0].generators.size(), 5u);
    // Positions count from 0: the third generator of the first node has to be the random walk, and
    // its second card file the JPEG.
    EXPECT_EQ(plant.nodes[0].generators[2].kind, GeneratorKind::RandomWalk);
    EXPECT_EQ(plant.nodes[0].cardFiles[1].content, CardContent::Jpeg);
}

// Gives the faulty plants to the real program, which has the controller-type tables at hand. Type
// 42 and device R5 are well-formed entries, so the reader alone has no ground to refuse them; the
// fault shows once they are held against a table. The last case is a plain syntax fault and checks
// that the program puts the plant file's name before the reader's message.
TEST_F(NodeProgramTest, ProgramRefusesPlantsThatDoNotFitTheirTables) {
    const std::vector<BadPlant> cases = {
        {"type without a table", "[node A]\naddress = 10.0.0.1\ntype = 42\n",
         "line 1: node \"A\": no table of controller type 42"},
        {"generator on a device of another type", kHead + "generator = R5 toggle\n",
         "line 4: node \"A\": device \"R5\" is not a device of type 16"},
        {"generator past the range", kHead + "generator = D10000 constant value=1\n",
         "device \"D10000\" is not a device of type 16"},
        {"card file from a missing file", kHead + "card-file = A.BIN file missing.bin\n", "cannot read"},
        {"syntax", kHead + "type\n", "test.plant: line 4: expected \"key = value\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the stream, which writes its buffer out before the child
            // program opens the file.
            std::ofstream out(plantPath());
            out << c.text;
        }
        // Runs the program to its end instead of using `startProgram`, since a refused plant must
        // make it exit by itself; 30 seconds bound the wait.
        auto [code, output] = testing_support::runChild(
            "node_program", {plantPath().string(), "--tables", NODES_TABLES_DIR, "--any-port"}, 30s);
        EXPECT_EQ(code, 1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // A refused plant must not get as far as the READY output.
        EXPECT_EQ(output.find("READY"), std::string::npos);
    }
}

// The same text goes to the program and to `readPlantText` in this process, so the parsed plant
// supplies the expected name, address and type for what the running nodes answer. Nodes added to
// the demo plant are covered without a change here.
TEST_F(NodeProgramTest, DemoPlantServesEveryNodeWithItsType) {
    std::ifstream in(NODES_DEMO_PLANT);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named `text` instead of building a string from the file.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    startProgram(text, false);
    PlantConfig plant;
    std::string error;
    ASSERT_TRUE(readPlantText(text, plant, error)) << error;
    for (const auto& node : plant.nodes) {
        SCOPED_TRACE(node.name);
        NodeClient client = connect(node.address);
        Reply r = client.request(RequestKind::Identity, {});
        ASSERT_EQ(r.status, NodeStatus::Ok);
        // The reader moves forward with each call, so the three checks must stay in the order of
        // the payload: name, address, type. `value_or("")` turns a text that cannot be read into
        // an ordinary mismatch.
        ByteReader id(r.payload);
        EXPECT_EQ(id.text(64).value_or(""), node.name);
        EXPECT_EQ(id.text(64).value_or(""), node.address);
        EXPECT_EQ(id.u16(), node.type);
    }
}

}  // namespace
}  // namespace outside::nodes::test
