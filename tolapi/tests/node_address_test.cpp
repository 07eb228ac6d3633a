// Node addresses: reading and writing serial node numbers and IPv4 addresses.
#include "tolapi/node_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using platform::DWORD;
using namespace tolapi;

// Table-driven checks of turning address text into a 32-bit number and back, and of two small
// classifiers of node numbers and PC types. Each row gives a text, flags, the expected return code
// and, for code 0, the expected address; one parameterised test runs them all. The plain tests
// after it cover a null output pointer, the printed forms and cutting to a short buffer. No state
// is shared between tests.
struct IpCase {
    std::string text;
    DWORD flags;
    SystemErrorCode code;
    DWORD address;  // when code is 0
};

void PrintTo(const IpCase& c, std::ostream* os) { *os << "\"" << c.text << "\" flags " << c.flags; }

class ToIPAdrTest : public ::testing::TestWithParam<IpCase> {};

TEST_P(ToIPAdrTest, ReadsOrRefuses) {
    const IpCase& c = GetParam();
    // The starting value is neither zero nor the address of any row, so a written 0 (empty text
    // with kIpAllowEmpty) can be told from an output that was not touched.
    DWORD address = 0xDEADBEEF;
    EXPECT_EQ(wd_ToIPAdr(c.text.c_str(), &address, c.flags), c.code);
    EXPECT_EQ(address, c.code == 0 ? c.address : 0xDEADBEEF) << "a refused text leaves the address alone";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ToIPAdrTest,
    ::testing::Values(
        IpCase{"192.168.0.1", 0, 0, 0xC0A80001},
        IpCase{"10.0.0.1", 0, 0, 0x0A000001},
        IpCase{"172.16.5.4", 0, 0, 0xAC100504},
        IpCase{"192.168.0.0", 0, 9363, 0},       // host part all zeros
        IpCase{"192.168.0.255", 0, 9363, 0},     // host part all ones
        IpCase{"10.255.255.255", 0, 9363, 0},
        IpCase{"0.1.2.3", 0, 9363, 0},           // network part all zeros
        IpCase{"127.0.0.1", 0, 9363, 0},         // class A network part all ones
        IpCase{"191.255.0.1", 0, 9363, 0},       // class B network part all ones
        IpCase{"224.0.0.1", 0, 9363, 0},         // class D
        IpCase{"240.0.0.1", 0, 9363, 0},         // class E
        IpCase{"224.0.0.1", kIpAnyAddress, 0, 0xE0000001},
        IpCase{"0.0.0.0", kIpAnyAddress, 0, 0},
        IpCase{"255.255.255.255", kIpAllowBroadcast, 0, 0xFFFFFFFF},
        IpCase{"255.255.255.255", 0, 9363, 0},
        IpCase{"10", kIpAllowSerialNode, 0, 10},
        IpCase{"254", kIpAllowSerialNode, 0, 254},
        IpCase{"10", 0, 9362, 0},
        IpCase{"0", kIpAllowSerialNode, 9361, 0},
        IpCase{"255", kIpAllowSerialNode, 9361, 0},
        IpCase{"", 0, 9360, 0},
        IpCase{"", kIpAllowEmpty, 0, 0},
        IpCase{"x.0.0.1", 0, 9362, 0},
        IpCase{" 10.0.0.1", 0, 9362, 0},
        IpCase{"10.0.0", 0, 9362, 0},
        IpCase{"10.0.0.256", 0, 9362, 0},
        IpCase{"10.0.-1.1", 0, 9362, 0},
        IpCase{"10.0..1", 0, 9362, 0},
        // Text after the address and numbers too long to read are refused, not cut off.
        IpCase{"10.0.0.1x", 0, 9362, 0},
        IpCase{"10.0.0.1.5", 0, 9362, 0},
        IpCase{"10.0.0.1.", 0, 9362, 0},
        IpCase{"10.0.0.1 ", 0, 9362, 0},
        IpCase{"10x", kIpAllowSerialNode, 9362, 0},
        IpCase{"10.0.0.99999999999999999999", 0, 9362, 0},
        IpCase{"99999999999999999999", kIpAllowSerialNode, 9362, 0},
        IpCase{"4294967306", kIpAllowSerialNode, 9362, 0},  // wraps to 10 in 32 bits
        IpCase{"2147483647", kIpAllowSerialNode, 9361, 0}));

TEST(ToIPAdrTest, AcceptsANullAddressPointer) {
    EXPECT_EQ(wd_ToIPAdr("10.0.0.1", nullptr, 0), 0u);
}

TEST(ToIPStrTest, WritesEmptyNumberOrDottedForm) {
    struct Case { DWORD address; std::string text; };
    // Only 1 to 254 print as a bare number. 255 already takes the dotted form, and 0 gives an
    // empty string.
    const Case cases[] = {
        {0x0A000001, "10.0.0.1"}, {12, "12"}, {254, "254"}, {255, "0.0.0.255"}, {0, ""},
        {0xFFFFFFFF, "255.255.255.255"}, {0xC0A80001, "192.168.0.1"},
    };
    for (const Case& c : cases) {
        char out[kIpTextSize];
        wd_ToIPStr(c.address, out, sizeof out);
        EXPECT_EQ(std::string(out), c.text);
    }
    char small[5];
    wd_ToIPStr(0xC0A80001, small, sizeof small);
    EXPECT_STREQ(small, "192.");
}

TEST(NodeKindTest, SerialNumbersAndWindowsPcTypes) {
    EXPECT_FALSE(lb_CheckRSNode(0));
    EXPECT_TRUE(lb_CheckRSNode(1));
    EXPECT_TRUE(lb_CheckRSNode(254));
    EXPECT_FALSE(lb_CheckRSNode(255));
    // The accepted types have a low byte of 255 and a high byte of 0 to 4: 1279 is 0x04FF, while
    // 1535 is 0x05FF and is refused.
    for (platform::WORD type : {255, 511, 767, 1023, 1279}) EXPECT_TRUE(IsWindowsPC(type)) << type;
    for (platform::WORD type : {0, 1, 254, 256, 510, 1535, 65535}) EXPECT_FALSE(IsWindowsPC(type)) << type;
}

}  // namespace
