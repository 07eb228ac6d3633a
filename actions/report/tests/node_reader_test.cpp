// CTL over a recording TolEasy: the conversions by kind, the bit kind asked as 513, one retry, a
// node's code raised as 1021, no server handle, a TolEasy without the clock read.
#include "report/node_reader.h"

#include "doubles/recording_easy.h"

#include "report/error_model.h"
#include "report/report_error.h"

#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using automation::SafeArray;
using automation::Variant;
using automation::VarType;
using report::CTL;
using report::ReportError;
using report_test::RecordingEasy;

// Builds a one-dimensional array with lower bound 0 in the shape a device read returns. The
// element type is given separately from the values, so a case can hand over signed 16-bit words
// and expect another type back.
Variant array(VarType type, const std::vector<Variant>& elements) {
    SafeArray a;
    EXPECT_EQ(SafeArray::create(type, {{0, static_cast<uint32_t>(elements.size())}}, &a),
              automation::S_OK);
    for (size_t i = 0; i < elements.size(); ++i) *a.at(static_cast<int32_t>(i)) = elements[i];
    return Variant(std::move(a));
}

// An EXPECT failure does not stop the function, so the early return keeps asArray from being used
// on a value that is no array.
std::vector<Variant> elementsOf(const Variant& v) {
    EXPECT_TRUE(v.isArray());
    if (!v.isArray()) return {};
    EXPECT_EQ(v.asArray()->lowerBound(0), 0);
    return v.asArray()->elements();
}

class NodeReaderTest : public ::testing::Test {
protected:
    // Report state kept per thread would otherwise carry over from one test into the next.
    void SetUp() override { report::ResetThreadStateForTest(); }
    RecordingEasy easy;
};

TEST_F(NodeReaderTest, ConvertsEachKindAsTheTableSays) {
    struct Case {
        uint16_t kind;
        Variant fromNode;
        uint16_t askedKind;
        std::vector<Variant> expected;
    };
    // Words and double words arrive signed and are expected back unsigned. For kind 3, -1 becomes
    // 65535, which needs 32 bits; for kind 7, -2 becomes 4294967296 - 2 = 4294967294, which no
    // longer fits a signed 32-bit integer and so comes as a double. Kinds 4 and 8 give upper-case
    // hexadecimal text without leading zeros, where the width shows only for negatives: -1 as a
    // word is FFFF, -2 as a double word is FFFFFFFE.
    const std::vector<Case> cases = {
        // Bits are asked as whole words and come back as 16-bit 0 or 1.
        {1, array(VarType::I2, {int16_t(1), int16_t(0), int16_t(1)}), 513,
         {int16_t(1), int16_t(0), int16_t(1)}},
        {3, array(VarType::I2, {int16_t(1), int16_t(32767), int16_t(-1)}), 3,
         {int32_t(1), int32_t(32767), int32_t(65535)}},
        {7, array(VarType::I4, {int32_t(-2), int32_t(5)}), 7, {4294967294.0, 5.0}},
        {4, array(VarType::I2, {int16_t(255), int16_t(-1), int16_t(0)}), 4,
         {Variant("FF"), Variant("FFFF"), Variant("0")}},
        {8, array(VarType::I4, {int32_t(0x1A2B), int32_t(-2)}), 8,
         {Variant("1A2B"), Variant("FFFFFFFE")}},
        // Other kinds are handed on as TolEasy gave them.
        {2, array(VarType::I2, {int16_t(-5), int16_t(6)}), 2, {int16_t(-5), int16_t(6)}},
        {10, array(VarType::R8, {1.5, -2.25}), 10, {1.5, -2.25}},
    };
    for (const Case& c : cases) {
        // Each case makes a new reader, which creates its own handle, so with the list emptied
        // entry 0 is the creation and entry 1 the read.
        easy.calls.clear();
        easy.values = c.fromNode;
        CTL reader(easy);
        std::string node = "PRESS1";
        const Variant result =
            reader.ReadDevice(node, "D100", static_cast<uint16_t>(c.expected.size()), c.kind);
        EXPECT_EQ(elementsOf(result), c.expected) << "kind " << c.kind;
        // Stops the test here if no read was recorded, because the next line indexes entry 1.
        ASSERT_GE(easy.calls.size(), 2u);
        EXPECT_EQ(easy.calls[1], "Read 7 PRESS1 D100 " + std::to_string(c.expected.size()) + " " +
                                     std::to_string(c.askedKind))
            << "kind " << c.kind;
    }
}

TEST_F(NodeReaderTest, MakesTheHandleOnceAndRetriesAFailedReadOnce) {
    easy.values = array(VarType::I2, {int16_t(4)});
    CTL reader(easy);
    reader.DefNode("DEFAULT");
    // The node is passed as a variable because the reader writes the name it used back into it.
    std::string node;
    easy.readResults = {9399};  // fails once, then succeeds
    EXPECT_EQ(elementsOf(reader.ReadDevice(node, "D1", 1, 2)), std::vector<Variant>{int16_t(4)});
    EXPECT_EQ(node, "DEFAULT") << "an empty node becomes the default node, also for the caller";
    // One creation and two identical reads: the retry repeats the same request on the same handle.
    EXPECT_EQ(easy.calls, (std::vector<std::string>{"Create", "Read 7 DEFAULT D1 1 2",
                                                     "Read 7 DEFAULT D1 1 2"}));
    EXPECT_EQ(reader.LastResult(), 0);

    // Twice failing: the code; a node's own code from 65536 on as 1021 with the code as detail.
    for (int32_t code : {9399, 70000}) {
        // One code for each attempt. With a single entry the retry would succeed and no error
        // would be raised.
        easy.readResults = {code, code};
        node = "PRESS1";
        try {
            reader.ReadDevice(node, "D1", 1, 2);
            ADD_FAILURE() << "a read failing twice must fail";
        } catch (const ReportError& e) {
            // 9399 is at most 65535 and is raised as it is; 70000 is above it, so the number
            // becomes kUnitReturnedError and the original code survives only in the error's text.
            EXPECT_EQ(e.number(), code > 65535 ? report::kUnitReturnedError : code);
            if (code > 65535) {
                EXPECT_STREQ(e.what(), "70000");
            }
        }
    }
    reader.DeleteObject();
    EXPECT_EQ(easy.calls.back(), "Delete 7");
    EXPECT_EQ(reader.Handle(), 0u);
    easy.calls.clear();
    // Both queued failures were used up by the loop above, so this read succeeds and only the
    // handle's creation is under test.
    reader.ReadDevice(node, "D1", 1, 2);
    EXPECT_EQ(easy.calls.front(), "Create") << "a read after DeleteObject makes a new handle";
}

TEST_F(NodeReaderTest, NoServerHandleFailsEveryRead) {
    // A handle of 0 stands for a creation that failed.
    easy.handleToMake = 0;
    CTL reader(easy);
    // The second round shows that a failed creation is not remembered as a usable handle: the
    // device read and the clock read fail again in the same way.
    for (int i = 0; i < 2; ++i) {
        std::string node = "PRESS1";
        try {
            reader.ReadDevice(node, "D1", 1, 2);
            ADD_FAILURE() << "no handle";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.number(), report::kNoServerHandle);
        }
        try {
            reader.ReadKXTime(node);
            ADD_FAILURE() << "no handle";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.number(), report::kNoServerHandle);
        }
    }
    // A read attempted with handle 0 would be recorded here as a call other than Create.
    for (const std::string& call : easy.calls) EXPECT_EQ(call, "Create") << "nothing was read";
}

TEST_F(NodeReaderTest, ReadsTheClockAndTellsAMissingClockReadAndNodeCodes) {
    CTL reader(easy);
    std::string node = "PRESS1";
    const Variant clock = reader.ReadKXTime(node);
    EXPECT_EQ(clock.type(), VarType::Date);
    EXPECT_EQ(clock.asDate(), automation::makeDate(2026, 12, 17, 9, 30));

    // A failing clock read follows the same rule as a device read: 70000 is above 65535, so it
    // comes as kUnitReturnedError with the code as text.
    easy.clockResult = 70000;
    try {
        reader.ReadKXTime(node);
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), report::kUnitReturnedError);
        EXPECT_STREQ(e.what(), "70000");
    }
    // clockResult still holds 70000, so this also shows that the missing clock read is reported in
    // place of the node's code.
    easy.hasClock = false;
    try {
        reader.ReadKXTime(node);
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), report::kTolEasyTooOld);
    }
}

}  // namespace
