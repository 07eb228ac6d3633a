// Counted image users (nested, failed, null images) and the deferred reload of the command bracket.
#include "quillon/server_image_users.h"

#include "quillon/quillon_app.h"

#include "language_guard.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MessageBoxRecorder;

// Drives a CCountedImage through three callbacks that count attaches and detaches and hand out
// whatever the fixture's fields hold at that moment. The tests change those fields between calls
// to play a failing connector or one without an image.
class CountedImageTest : public ::testing::Test {
protected:
    // The callbacks capture this, so a change to attachResult or image takes effect at the next
    // Acquire, even on an object made earlier. The returned object must not outlive the fixture.
    quillon::CCountedImage makeImage() {
        return quillon::CCountedImage({[this] {
                                           ++attaches;
                                           return attachResult;
                                       },
                                       [this]() -> void* { return image; },
                                       [this] { ++detaches; }});
    }
    quillon_test::LanguageGuard m_language{"en"};
    MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    int block = 7;
    void* image = &block;
    int attachResult = 0;
    int attaches = 0;
    int detaches = 0;
};

TEST_F(CountedImageTest, NestedUsersAttachOnceAndDetachOnce) {
    auto counted = makeImage();
    EXPECT_EQ(counted.Acquire(m_app), &block);
    EXPECT_EQ(counted.Acquire(m_app), &block);
    EXPECT_EQ(counted.users(), 2u);
    counted.Release();
    // Two users minus one leaves one, so the image has to stay attached. The detach belongs to the
    // step from one to zero.
    EXPECT_EQ(detaches, 0);
    counted.Release();
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(detaches, 1);
    EXPECT_EQ(counted.image(), nullptr);
    counted.Release();  // an extra release changes nothing
    EXPECT_EQ(detaches, 1);
}

// Regression: a null image stayed counted, so every later user got null until a restart.
TEST_F(CountedImageTest, AConnectorWithoutAnImageCountsNoUserAndIsGivenBack) {
    auto counted = makeImage();
    image = nullptr;
    EXPECT_EQ(counted.Acquire(m_app), nullptr);
    EXPECT_EQ(counted.users(), 0u);
    // The attach itself succeeded here, so it has to be paired with a detach although no user was
    // counted. That is why the next Acquire attaches a second time.
    EXPECT_EQ(detaches, 1);
    image = &block;
    EXPECT_EQ(counted.Acquire(m_app), &block);
    EXPECT_EQ(attaches, 2);
    EXPECT_FALSE(m_app.ServerFault());
}

TEST_F(CountedImageTest, AFailedAttachLatchesTheFaultAndLaterUsersAskNothing) {
    auto counted = makeImage();
    attachResult = 9346;
    EXPECT_EQ(counted.Acquire(m_app), nullptr);
    EXPECT_TRUE(m_app.ServerFault());
    EXPECT_EQ(m_recorder.shown().size(), 1u);
    // The connector would succeed from here on, so the null below can come only from the latched
    // fault. The attach count staying at 1 shows that it was not asked again.
    attachResult = 0;
    EXPECT_EQ(counted.Acquire(m_app), nullptr);
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(counted.users(), 0u);
    // A failed attach leaves nothing to give back.
    EXPECT_EQ(detaches, 0);
}

TEST(CommandBracketTest, AReloadDuringACommandWaitsForTheOutermostEnd) {
    std::vector<platform::DWORD> reloads;
    quillon::CCommandBracket bracket([&](platform::DWORD flags) { reloads.push_back(flags); });
    // With no command open the reload runs at once, with its flags passed through.
    bracket.OnSomeoneLoadNPJ(3);
    EXPECT_EQ(reloads, std::vector<platform::DWORD>{3});

    bracket.BeginCommand();
    bracket.BeginCommand();
    // Both calls arrive at depth 2. Only one reload is kept, and the later flags, 6, replace 5.
    bracket.OnSomeoneLoadNPJ(5);
    bracket.OnSomeoneLoadNPJ(6);
    EXPECT_TRUE(bracket.reloadDeferred());
    // Depth goes from 2 to 1, so the reload still waits. The next end brings it to 0 and runs it.
    bracket.EndCommand();
    EXPECT_EQ(reloads.size(), 1u);
    bracket.EndCommand();
    EXPECT_EQ(reloads, (std::vector<platform::DWORD>{3, 6}));  // once, with the last flags
    EXPECT_FALSE(bracket.reloadDeferred());
    bracket.EndCommand();  // unbalanced: ignored
    EXPECT_EQ(bracket.depth(), 0u);
    EXPECT_EQ(reloads.size(), 2u);
}

}  // namespace
