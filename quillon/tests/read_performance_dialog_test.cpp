// The read-performance measurement: request sizes by kind, the bit-symbol rule, the checks before
// the counter starts, Cancel before a request, a failing read, and milliseconds truncated.
#include "quillon/read_performance_dialog.h"
#include "quillon/device_backup_strings.h"
#include "quillon/node_link_strings.h"
#include "quillon/progress_dialog.h"
#include "quillon/strings.h"

#include "device_dialog_fixture.h"
#include "language_guard.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// Expected texts come from the string table in the current language, so these tests check which
// message is shown and not its wording.
std::string textOf(uint32_t id) {
    return quillonStrings().text(id);
}

// A progress view that presses Cancel when events are let through for the n-th time.
class CancellingView : public ProgressView {
public:
    // Pumps are counted from 1, so a value of 2 cancels at the second pump.
    explicit CancellingView(int atPump) : m_atPump(atPump) {}
    void showProgress(CProgressDlg& model) override { m_model = &model; }
    void hideProgress() override {}
    void refresh(CProgressDlg&) override {}
    void pumpEvents() override {
        // The test for equality presses Cancel once only, however many pumps follow. A pump before
        // showProgress is counted but has no model to cancel.
        if (++m_pumps == m_atPump && m_model != nullptr) m_model->Cancel();
    }

private:
    int m_atPump;
    int m_pumps = 0;
    CProgressDlg* m_model = nullptr;
};

// The dialog is built on a simulated node that records each measuring read, and its counter is
// replaced by a fixed one, so request sizes and times are exact. The node is declared before the
// dialog and therefore outlives it.
class ReadPerformanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = std::make_unique<CReadPerformanceDlg>(node, node, "panel2");
        ASSERT_TRUE(dialog->OnInitDialog());
        dialog->device = "D0";
        // The first reading is the start and any later one the end, 12,999,999 ns apart. A test
        // that measures more than once must set counterReads back to 0 before each run, or both
        // readings would be equal.
        dialog->counter = [this] {
            ++counterReads;
            return counterReads == 1 ? int64_t{1000} : int64_t{1000 + 12'999'999};  // 12.999999 ms
        };
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    quillon_test::DialogNode node;
    std::unique_ptr<CReadPerformanceDlg> dialog;
    int counterReads = 0;
};

TEST_F(ReadPerformanceTest, OpensOnTheNodeWithItsWordArea) {
    // The dialog was opened with "panel2" in lower case and still found the node at index 1, so
    // letter case does not matter in node names.
    EXPECT_EQ(dialog->nodeIndex, 1);
    EXPECT_EQ(dialog->countText, "255");
    // A new dialog is needed to see the initial device, because SetUp has overwritten the
    // fixture's with "D0".
    CReadPerformanceDlg fresh(node, node, "PANEL1");
    ASSERT_TRUE(fresh.OnInitDialog());
    EXPECT_EQ(fresh.device, "LS0000");
    // With this result for the word area, OnInitDialog returns false after one message, and the
    // dialog does not open.
    node.lsResult = 9456;
    CReadPerformanceDlg noArea(node, node, "PANEL1");
    EXPECT_FALSE(noArea.OnInitDialog());
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupNoLsArea)});
}

TEST_F(ReadPerformanceTest, RequestsOfTheLargestSizeEachKindAllows) {
    struct Case {
        int readType, accessType;
        const char* device;
        const char* count;
        std::vector<uint16_t> requests;
    };
    // The largest request is 1020 for 16-bit access, 510 for 32-bit, and 255 for double and for
    // bits. The cases sit at or just past these limits; for example, 2500 words become 1020 + 1020
    // + 460. Direct and cache reads share the same limits.
    const Case cases[] = {
        {kReadDirect, kAccess16, "D0", "1020", {1020}},
        {kReadDirect, kAccess16, "D0", "1021", {1020, 1}},
        {kReadCache, kAccess16, "D0", "2500", {1020, 1020, 460}},
        {kReadDirect, kAccess32, "D0", "511", {510, 1}},
        {kReadDirect, kAccessDouble, "D0", "255", {255}},
        {kReadCache, kAccessDouble, "D0", "256", {255, 1}},
        {kReadDirect, kAccessBit, "M0", "255", {255}},
        {kReadCache, kAccessBit, "M0", "256", {255, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.readType * 16 + c.accessType) + " " + c.count);
        // Cleared for each case, so after the loop the list holds only the last one, 256 bits read
        // as 255 and 1.
        node.measureReads.clear();
        counterReads = 0;
        dialog->readType = c.readType;
        dialog->accessType = c.accessType;
        dialog->device = c.device;
        dialog->countText = c.count;
        dialog->OnBegin();
        std::vector<uint16_t> requests;
        for (const auto& read : node.measureReads) {
            requests.push_back(read.count);
            // The selector packs both choices into one number: the read type times 16 plus the
            // access type.
            EXPECT_EQ(read.selector, c.readType * 16 + c.accessType);
        }
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(dialog->timeText, "12");  // truncated, not rounded
        EXPECT_FALSE(dialog->running);
        EXPECT_TRUE(dialog->buttonsEnabled);
    }
    // The second request starts where the first ended.
    EXPECT_EQ(node.measureReads[1].device, "M255");
    EXPECT_EQ(boxes().back(), textOf(kMeasureDone));
}

TEST_F(ReadPerformanceTest, BitSymbolRule) {
    node.symbols.push_back({"LAMP", kKindBit, "M0"});
    node.symbols.push_back({"SPEED", kKindWord, "D0"});
    struct Case {
        const char* device;
        int access;
        uint32_t result;
    };
    // A bit symbol needs bit access, and a symbol of another kind refuses it. A plain device such
    // as D10 is no symbol, so the rule lets it pass. Symbol names match in any letter case, and 0
    // means no objection.
    const Case cases[] = {
        {"lamp", kAccessBit, 0}, {"LAMP", kAccess16, kMeasureBitSymbolNeedsBit},
        {"Speed", kAccessBit, kMeasureBitNeedsBitSymbol}, {"SPEED", kAccessDouble, 0},
        {"D10", kAccessBit, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(dialog->CheckBitSymbol("PANEL2", c.device, c.access), c.result) << c.device;
    // A whole selector may be passed as well: the cache part is ignored and only the access type
    // decides.
    EXPECT_EQ(dialog->CheckBitSymbol("PANEL2", "LAMP", kReadCache * 16 + kAccess32), kMeasureBitSymbolNeedsBit);
    // A failing lookup is reported as its own message and is not taken to mean that the name is no
    // symbol.
    node.symbolLookupResult = 9347;
    EXPECT_EQ(dialog->CheckBitSymbol("PANEL2", "LAMP", kAccessBit), kBackupUnscheduled);
}

TEST_F(ReadPerformanceTest, RefusalsComeBeforeTheCounter) {
    node.symbols.push_back({"LAMP", kKindBit, "M0"});
    node.symbols.push_back({"RECIPE", kKindWord, "D0", true, 20});
    struct Case {
        const char* device;
        const char* count;
        int access;
        std::string box;
    };
    // The count must be a whole number from 1 to 65535, and it must also fit the device: two words
    // from D9999 run past the end, and 21 exceeds the 20 elements of RECIPE.
    const Case cases[] = {
        {"D0", "0", kAccess16, textOf(kMeasureBadCount)},
        {"D0", "65536", kAccess16, textOf(kMeasureBadCount)},
        {"D0", "1x", kAccess16, textOf(kMeasureBadCount)},
        {"", "1", kAccess16, textOf(kBackupEnterDevice)},
        {"X0", "1", kAccess16, textOf(kMeasureBadDevice)},
        {"D9999", "2", kAccess16, textOf(kMeasureBadCount)},
        {"RECIPE", "21", kAccess16, textOf(kMeasureBadCount)},
        {"LAMP", "1", kAccess16, textOf(kMeasureBitSymbolNeedsBit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device + std::string(" ") + c.count);
        // A recorder for each case, hiding the fixture's boxes() inside the loop, lets the check
        // demand exactly one box.
        platform::MessageBoxRecorder boxes;
        dialog->device = c.device;
        dialog->countText = c.count;
        dialog->accessType = c.access;
        dialog->OnBegin();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.box);
        // Neither the counter nor the node has been touched, so a refused measurement leaves no
        // partial result.
        EXPECT_EQ(counterReads, 0);
        EXPECT_TRUE(node.measureReads.empty());
        EXPECT_TRUE(dialog->timeText.empty());
    }
    // An index of -1 means that no node is chosen, which is refused with a message of its own.
    dialog->nodeIndex = -1;
    dialog->OnBegin();
    EXPECT_EQ(boxes().back(), textOf(kBackupEnterNode));
    EXPECT_EQ(dialog->Selector(), kAccess16);
    EXPECT_EQ(dialog->CheckDevice("PANEL2", "D0", 1, 0x14), kMeasureUnscheduled);
}

TEST_F(ReadPerformanceTest, CancelBeforeARequestStopsWithoutATime) {
    // The last argument supplies the progress view. The dialog pumps events before each request,
    // so the first read goes out and the second pump cancels before the next one.
    CReadPerformanceDlg cancelled(node, node, "PANEL2", [] { return std::make_unique<CancellingView>(2); });
    ASSERT_TRUE(cancelled.OnInitDialog());
    cancelled.device = "D0";
    // More than any single request can carry, so there is a second request left to cancel.
    cancelled.countText = "3000";
    cancelled.OnBegin();
    EXPECT_EQ(node.measureReads.size(), 1u);  // the cancel was seen before the second request
    EXPECT_TRUE(cancelled.timeText.empty());
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kMeasureStopped)});
    EXPECT_TRUE(cancelled.stopped);
}

TEST_F(ReadPerformanceTest, AFailingReadShowsTolEasysTextAndNoTime) {
    // The second read fails after the first has succeeded. Measuring stops there, and the first
    // read's time is not shown as a result.
    node.failMeasureCall = 2;
    dialog->countText = "3000";
    dialog->OnBegin();
    EXPECT_EQ(node.measureReads.size(), 2u);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Device error 9999"});
    EXPECT_TRUE(dialog->timeText.empty());
}

TEST_F(ReadPerformanceTest, ChooseDeviceByAccessType) {
    // The answers are used in order, one for each call. The kind asked for follows the access
    // type: a signed word at first, then a bit once bit access is set.
    node.inputAnswers = {{0, "D40"}, {0, "M8"}};
    dialog->OnChooseDevice();
    dialog->accessType = kAccessBit;
    dialog->OnChooseDevice();
    EXPECT_EQ(dialog->device, "M8");
    EXPECT_EQ(node.inputKinds, (std::vector<uint16_t>{kKindSignedWord, kKindBit}));
    EXPECT_TRUE(dialog->OnCancel());
    // Set by hand to stand for a measurement under way; OnCancel then returns false, so the dialog
    // cannot be closed in the middle of one.
    dialog->running = true;
    EXPECT_FALSE(dialog->OnCancel());
}

}  // namespace
