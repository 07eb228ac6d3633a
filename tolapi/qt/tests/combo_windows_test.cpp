// Combo boxes filled by their window handle on the offscreen platform: the node names and the
// symbol names of a node from the test server's tables, the box's text kept or put back, and
// handles that stand for no combo box refused.
#include "wyr_ctrl_test_support.h"

#include "tolapi_qt/combo_windows.h"

#include "platform_qt_widgets/widget_windows.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

using namespace tolapi;
using namespace wyr_test;

namespace {

// Checks that the client's two fill calls reach a real QComboBox through its window handle. The
// fixture installs the Qt finder, starts a test server and then initialises a client; the tests
// pass that client handles from makeBox or createWidgetWindow. After a call they compare the
// items, the current index and the text, because a fill replaces the items but tries to keep the
// earlier text. The finder is shared by the whole program, so TearDown puts the previous one back.
std::vector<std::string> itemsOf(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

class ComboWindowsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Qt needs the application object before the first widget is constructed.
        testing_support::offscreenApplication();
        // Saved before the first assertion: a fatal failure below skips the test body, but
        // TearDown still runs and restores this value.
        m_previousFinder = tolapi::qt::installQtComboWindows();
        ASSERT_EQ(m_server.start(), 0);
        m_client = std::make_unique<CWyrCtrl>();
        ASSERT_EQ(m_client->Init(0, 0x20000), 0);
    }
    void TearDown() override {
        // The client goes first, while the server it was initialised against still exists.
        m_client.reset();
        setComboWindowFinder(m_previousFinder);
        SystemHomeTest::TearDown();
    }

    // An editable box (a text of no item can stand in it) with its own window handle.
    platform::HWND makeBox(QComboBox& box, const std::string& text, bool editable = true) {
        // Editability comes first, since a box that is not editable has no edit field to take the
        // text. With editable false the text argument is ignored.
        box.setEditable(editable);
        if (editable) box.setEditText(QString::fromStdString(text));
        return platform::qt::createWidgetWindow(&box);
    }

    TestServer m_server;
    std::unique_ptr<CWyrCtrl> m_client;
    ComboWindowFinder m_previousFinder;
};

TEST_F(ComboWindowsTest, NodeNamesFillTheBoxAndTheOldTextSelectsItsFirstMatch) {
    // The expected order also fixes the indexes in the cases: RELAY is 3 and REGISTER is 4, so
    // "RE" has to stop at 3.
    const std::vector<std::string> nodes = {"LINE1", "STATION", "PCNODE", "RELAY", "REGISTER"};
    struct Case {
        const char* oldText;
        int selected;
        const char* text;
    };
    const Case cases[] = {
        {"RE", 3, "RELAY"},       // the first of two items that begin with it
        {"reg", 4, "REGISTER"},   // the box's search ignores case
        {"STATION", 1, "STATION"},
        {"LINE9", -1, "LINE9"},   // no item begins with it: the text is put back
        {"", 0, "LINE1"},         // every item begins with an empty text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldText);
        QComboBox box;
        // This item would show up in the comparison if the fill did not clear the box first. It is
        // added before makeBox because the first item added also sets the text, which the old text
        // must then replace.
        box.addItem("stale item");
        const platform::HWND hwnd = makeBox(box, c.oldText);
        ASSERT_NE(hwnd, 0u);
        ASSERT_EQ(m_client->GetAllNodesPropertyToCmb(hwnd), 0);
        EXPECT_EQ(itemsOf(box), nodes);
        EXPECT_EQ(box.currentIndex(), c.selected);
        EXPECT_EQ(box.currentText().toStdString(), c.text);
    }
}

TEST_F(ComboWindowsTest, SymbolNamesOfANodeOrTheGlobalOnes) {
    QComboBox box;
    const platform::HWND hwnd = makeBox(box, "q");
    // The node is found although its name is given in lower case. The old text "q" matches both Q5
    // and QBIT, and the earlier one is selected.
    ASSERT_EQ(m_client->GetAllSymbolsPropertyToCmb("line1", hwnd), 0);
    EXPECT_EQ(itemsOf(box),
              (std::vector<std::string>{"TEMP", "FLAG", "TOTAL", "Q5", "QBIT", "BROKEN"}));
    EXPECT_EQ(box.currentText().toStdString(), "Q5");

    box.setEditText("SPEED");
    // A null node name asks for the global symbols. GTEMP does not begin with "SPEED", so the
    // index becomes -1 and the text is put back.
    ASSERT_EQ(m_client->GetAllSymbolsPropertyToCmb(nullptr, hwnd), 0);
    EXPECT_EQ(itemsOf(box), std::vector<std::string>{"GTEMP"});
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText().toStdString(), "SPEED") << "put back";

    // The text "SPEED" left by the previous step now matches this node's one symbol, so the same
    // text ends up selected at index 0.
    ASSERT_EQ(m_client->GetAllSymbolsPropertyToCmb("STATION", hwnd), 0);
    EXPECT_EQ(itemsOf(box), std::vector<std::string>{"SPEED"});
    EXPECT_EQ(box.currentIndex(), 0);

    // An unknown node has to fail before the box is cleared, which the unchanged item list shows.
    EXPECT_EQ(m_client->GetAllSymbolsPropertyToCmb("NOPE", hwnd), 9353);
    EXPECT_EQ(itemsOf(box), std::vector<std::string>{"SPEED"}) << "a refused node leaves the box";
}

TEST_F(ComboWindowsTest, ADropDownListWithoutAMatchHasNoSelection) {
    QComboBox box;
    box.addItem("STATION");
    box.addItem("GONE");
    box.setCurrentIndex(1);
    const platform::HWND hwnd = makeBox(box, "", false);
    ASSERT_EQ(m_client->GetAllNodesPropertyToCmb(hwnd), 0);
    EXPECT_EQ(box.count(), 5);
    // Without an edit field the box cannot hold a text that is not in its list, so the old text is
    // lost and nothing is selected.
    EXPECT_EQ(box.currentIndex(), -1) << "GONE is no longer an item";
    // Index 1 is STATION in the new list; the second fill clears the box and has to find it again
    // by its text.
    box.setCurrentIndex(1);
    ASSERT_EQ(m_client->GetAllNodesPropertyToCmb(hwnd), 0);
    EXPECT_EQ(box.currentText().toStdString(), "STATION");
}

TEST_F(ComboWindowsTest, HandlesOfNoComboBoxAreRefusedAndNothingIsFilled) {
    QLabel label("not a combo box");
    // The label has a valid handle, so the refusal comes from the finder's cast to QComboBox and
    // not from an unknown window.
    const platform::HWND labelWindow = platform::qt::createWidgetWindow(&label);
    ASSERT_NE(labelWindow, 0u);
    EXPECT_EQ(m_client->GetAllNodesPropertyToCmb(labelWindow), 9406);
    EXPECT_EQ(m_client->GetAllSymbolsPropertyToCmb("LINE1", labelWindow), 9406);
    EXPECT_EQ(m_client->GetAllNodesPropertyToCmb(0), 9406);

    // The handle is kept past the inner scope, where the box is destroyed, to show that a stale
    // handle is refused too.
    platform::HWND gone = 0;
    {
        QComboBox box;
        gone = makeBox(box, "");
        ASSERT_NE(gone, 0u);
    }
    EXPECT_EQ(m_client->GetAllNodesPropertyToCmb(gone), 9406) << "the box was destroyed";

    QComboBox box;
    const platform::HWND hwnd = makeBox(box, "");
    // The box is a real one with a valid handle, so the empty finder alone accounts for the
    // refusal. TearDown installs the earlier finder again.
    setComboWindowFinder({});
    EXPECT_EQ(m_client->GetAllNodesPropertyToCmb(hwnd), 9406) << "a program without the finder";
    EXPECT_EQ(box.count(), 0);
}

TEST_F(ComboWindowsTest, ScreenshotOfFilledBoxes) {
    for (const char* language : {"en", "ja"}) {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* nodes = new QComboBox;
        auto* symbols = new QComboBox;
        layout->addWidget(new QLabel(std::string(language) == "ja" ? "ノード" : "Node"));
        layout->addWidget(nodes);
        layout->addWidget(new QLabel(std::string(language) == "ja" ? "シンボル" : "Symbol"));
        layout->addWidget(symbols);
        // The prefixes "STA" and "TOT" each match one item, so the pictures show a selected entry
        // in both boxes.
        ASSERT_EQ(m_client->GetAllNodesPropertyToCmb(makeBox(*nodes, "STA")), 0);
        ASSERT_EQ(m_client->GetAllSymbolsPropertyToCmb("LINE1", makeBox(*symbols, "TOT")), 0);
        form.resize(260, 120);
        form.show();
        testing_support::saveScreenshot(form, std::string("combo-fill-") + language);
        EXPECT_EQ(nodes->currentText().toStdString(), "STATION");
        EXPECT_EQ(symbols->currentText().toStdString(), "TOTAL");
    }
}

}  // namespace
