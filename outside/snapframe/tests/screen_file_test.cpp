// The compiled screen format: round trip, the folder reader, and the reader's refusals.
#include "snapframe/screen_file.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace outside::snapframe;

// The same text D0000 stands as the caption of the Text item and as the device of the Value item,
// so a reader that put a record's last field into the wrong member would show up in the round
// trip.
CompiledScreen sample() {
    CompiledScreen screen;
    screen.number = 3;
    screen.title = "Line 3 ライン";
    screen.items = {{ScreenItem::Kind::Text, 16, 48, "D0000", {}},
                    {ScreenItem::Kind::Value, 160, 48, {}, "D0000"}};
    return screen;
}

TEST(ScreenFileTest, RoundTripsAScreen) {
    const CompiledScreen screen = sample();
    const std::string text = WriteScreenText(screen);
    // The exact text pins the format: a KXSCREEN line with the version, then tab-separated
    // records. The screen number is not in the text, so the reader gets it as an argument and a
    // file carries it in its name.
    EXPECT_EQ(text, "KXSCREEN\t1\nTITLE\tLine 3 ライン\nTEXT\t16\t48\tD0000\nVALUE\t160\t48\tD0000\n");
    CompiledScreen read;
    std::string error;
    ASSERT_TRUE(ReadScreenText(text, 3, read, &error)) << error;
    EXPECT_EQ(read.number, 3);
    EXPECT_EQ(read.title, screen.title);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[1].kind, ScreenItem::Kind::Value);
    EXPECT_EQ(read.items[1].device, "D0000");
    EXPECT_EQ(read.items[0].text, "D0000");
    EXPECT_EQ(ScreenFileName(3), "S0003.kxs");
}

TEST(ScreenFileTest, RefusesWhatIsNotAScreenOrBreaksABound) {
    struct Case {
        const char* name;
        std::string text;
        int number;
    };
    // Each row fails on its own, and the last two have a valid text, so only the number passed in
    // can be the cause: 0 and 10000 are both refused.
    const Case cases[] = {
        {"empty", "", 1},
        {"other magic", "KXSCREEN\t2\n", 1},
        {"no tab", "KXSCREEN 1\n", 1},
        {"negative x", "KXSCREEN\t1\nTEXT\t-1\t0\ta\n", 1},
        {"huge y", "KXSCREEN\t1\nTEXT\t0\t40000\ta\n", 1},
        {"number text", "KXSCREEN\t1\nTEXT\t1x\t0\ta\n", 1},
        {"too few fields", "KXSCREEN\t1\nVALUE\t1\t2\n", 1},
        {"value without device", "KXSCREEN\t1\nVALUE\t1\t2\t\n", 1},
        {"long text", "KXSCREEN\t1\nTEXT\t1\t2\t" + std::string(300, 'a') + "\n", 1},
        {"screen 0", "KXSCREEN\t1\n", 0},
        {"screen 10000", "KXSCREEN\t1\n", 10000},
    };
    for (const Case& c : cases) {
        CompiledScreen screen;
        std::string error;
        EXPECT_FALSE(ReadScreenText(c.text, c.number, screen, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string many = "KXSCREEN\t1\n";
    // The loop runs to kMaxScreenItems inclusive, which makes one record more than the limit. Each
    // record is valid alone, so the count is what gets refused, here with a null error pointer.
    for (size_t i = 0; i <= kMaxScreenItems; ++i) many += "TEXT\t1\t1\tx\n";
    CompiledScreen screen;
    EXPECT_FALSE(ReadScreenText(many, 1, screen, nullptr));
}

TEST(ScreenFileTest, SkipsRecordsOfLaterVersionsAndCarriageReturns) {
    CompiledScreen screen;
    // LAMP is no known record, and it is passed over without an error, as is the empty last line.
    // The carriage return must not end up in the last field, or the text would not compare equal
    // to "ok".
    ASSERT_TRUE(ReadScreenText("KXSCREEN\t1\r\nLAMP\t1\t2\t3\r\nTEXT\t1\t2\tok\r\n\r\n", 1, screen,
                               nullptr));
    ASSERT_EQ(screen.items.size(), 1u);
    EXPECT_EQ(screen.items[0].text, "ok");
}

class ScreenFolderReadTest : public testing_support::SystemHomeTest {};

TEST_F(ScreenFolderReadTest, ReadsTheScreensOfAFolderInNumberOrder) {
    // Screen 12 is written before screen 2, so the order expected below cannot come from the order
    // of writing.
    CompiledScreen a = sample();
    a.number = 12;
    CompiledScreen b = sample();
    b.number = 2;
    ASSERT_TRUE(WriteScreenFile(home() / "screens", a));
    ASSERT_TRUE(WriteScreenFile(home() / "screens", b));
    // One stray file has a screen's name but no valid content, the other valid content but no
    // screen's name. Both are left out, and neither stops the reading of the rest.
    std::ofstream(home() / "screens" / "S0005.kxs") << "damaged";
    std::ofstream(home() / "screens" / "notes.txt") << "KXSCREEN\t1\n";
    const auto screens = ReadScreenFolder(home() / "screens");
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].number, 2);
    EXPECT_EQ(screens[1].number, 12);
    EXPECT_TRUE(ReadScreenFolder(home() / "absent").empty());
}

}  // namespace
