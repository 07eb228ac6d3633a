// The guard that stops answering a question the office asks without end.
#include "question_repeats.h"

#include <gtest/gtest.h>

namespace {

using spreadsheet::detail::QuestionRepeats;
using namespace std::chrono_literals;

TEST(QuestionRepeats, GivesUpOnlyOnTheSameQuestionAskedQuicklyTooOften) {
    QuestionRepeats repeats(3, 2s);
    QuestionRepeats::Clock::time_point t{};
    // Three answers, then the fourth quick repeat is one too many, and so is every later one.
    EXPECT_FALSE(repeats.tooOften("lock", t));
    EXPECT_FALSE(repeats.tooOften("lock", t += 100ms));
    EXPECT_FALSE(repeats.tooOften("lock", t += 100ms));
    EXPECT_TRUE(repeats.tooOften("lock", t += 100ms));
    EXPECT_TRUE(repeats.tooOften("lock", t += 100ms));
    // Another question starts the count anew.
    EXPECT_FALSE(repeats.tooOften("filter", t += 100ms));
    EXPECT_FALSE(repeats.tooOften("lock", t += 100ms));
}

TEST(QuestionRepeats, TheSameQuestionAfterAPauseIsANewOne) {
    // A save every few seconds asks the same question each time: that is no loop.
    QuestionRepeats repeats(2, 2s);
    QuestionRepeats::Clock::time_point t{};
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(repeats.tooOften("lock", t += 3s)) << i;
    // Within the window the count runs: the third in a row is too many.
    EXPECT_FALSE(repeats.tooOften("lock", t += 1s));
    EXPECT_TRUE(repeats.tooOften("lock", t += 1s));
    EXPECT_FALSE(repeats.tooOften("lock", t += 2001ms));
}

}  // namespace
