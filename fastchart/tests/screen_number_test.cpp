// The screen number the control panel's "Set" reads from its edit.
#include "fastchart/view_control_panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct EditCase {
    const char* text;
    std::optional<int32_t> number;
};

class ScreenNumberOfEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ScreenNumberOfEditTest, ReadsTheLeadingDecimalWithinThirtyTwoBits) {
    EXPECT_EQ(fastchart::ScreenNumberOfEdit(GetParam().text), GetParam().number)
        << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenNumberOfEditTest,
    ::testing::Values(EditCase{"", std::nullopt}, EditCase{"3", 3}, EditCase{" 12x", 12},
                      EditCase{"abc", 0}, EditCase{"0", 0}, EditCase{"-4", -4},
                      EditCase{"2147483647", 2147483647}, EditCase{"-2147483648", INT32_MIN},
                      // Beyond 32 bits: refused, not wrapped (4294967297 would become screen 1).
                      EditCase{"2147483648", std::nullopt}, EditCase{"4294967297", std::nullopt},
                      EditCase{"-2147483649", std::nullopt},
                      EditCase{"999999999999999", std::nullopt},
                      // Only the first 15 characters count.
                      EditCase{"0000000000000017", 1}, EditCase{"0000000000000009", 0}));

}  // namespace
