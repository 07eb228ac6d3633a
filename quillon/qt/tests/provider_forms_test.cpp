// The provider forms offscreen, in English and Japanese: dialog 3200 with three rows and seven
// node blocks (every cell combo drops down and takes a choice), its grid's in-place combo and OK;
// dialog 2065; the wizard walked page by page with each page's rule. Screenshots of each.
#include "quillon/help.h"
#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/provider_wizard.h"
#include "quillon/provider_wizard_pages.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "provider_fixture.h"

#include "quillon_qt/provider_forms.h"
#include "quillon_qt/receive_grid_view.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace quillon;
using quillon_qt::ReceiveGridView;
using quillon_qt::RefillCombo;

// Drives the real forms by control id: a choice or click goes into a widget, the form passes it to
// the model it was built on, and the checks then read both the model and what the form shows. The
// models take their data from the fixture's sources and table or from objects local to the test,
// so no running editor is needed. Each model is declared before its form because the form keeps
// working on it. Within a test the order of steps counts: later checks rely on rows, cells, pages
// and scroll positions left by earlier ones.
class ProviderFormsTest : public ::testing::TestWithParam<const char*> {
protected:
    // The application must exist before a test builds its first widget. The default sheet name is
    // reached through a static function and outlives a test, so it is set anew for each one.
    void SetUp() override {
        testing_support::offscreenApplication();
        CProviderInfoDlg::DefaultSheetName() = "Sheet1";
        // Symbols are keyed by node number, the second member of a ProviderNodeRef, and not by
        // position in the node list. The number beside a name is its kind: 2 for the 16-bit
        // symbols, 1 for the bit. The provider is number 1; the loop covers 10 to 39, which
        // includes the 29 nodes (10 to 38) of the largest test.
        sources.symbols[1] = {{"D100", 2}, {"D200", 2}, {"SW", 1}};
        for (platform::DWORD a = 10; a < 40; ++a) sources.symbols[a] = {{"R1", 2}, {"R2", 2}, {"B1", 1}};
    }

    // Chooses entry `index` of a combo as the user does: drop down (refilled), pick.
    static void choose(QComboBox* combo, int index) {
        // The drop-down comes first because it refills the list; only then does the count tell
        // whether the index exists. A failed ASSERT here leaves this helper only, and the calling
        // test goes on.
        combo->showPopup();
        combo->hidePopup();
        ASSERT_GT(combo->count(), index) << combo->objectName().toStdString();
        combo->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand for the form to see a choice.
        emit combo->activated(index);
    }
    template <typename T>
    static T* child(QWidget& parent, int id) {
        // Controls carry their id in decimal as object name. The search goes through all
        // descendants and gives one match, so an id used on several pages must be looked up from
        // its own page. A missing control is recorded as a failure and comes back as null.
        auto* found = parent.findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    // gtest builds a new fixture for each test and language, so the count of recorded boxes starts
    // at zero each time. Within a test the boxes add up.
    platform::MessageBoxRecorder boxes;
    quillon_test::TableSources sources;
    planbase::CSyncScheduleTbl table;
};

TEST_P(ProviderFormsTest, InformationDialogWithThreeRowsAndSevenBlocks) {
    // Declared first and so destroyed last: the form and the model are gone before the guard ends.
    quillon_test::LanguageGuard language(GetParam());
    std::vector<ProviderNodeRef> nodes{{"PANEL1", 1, quillon_test::kPanelType}};
    // Position and number differ: nodes[5] is NODE5 with number 14. The provider is also nodes[0],
    // which is why it gets a block of its own as block 0.
    for (int i = 0; i < 29; ++i)
        nodes.push_back({"NODE" + std::to_string(i + 1), static_cast<platform::DWORD>(10 + i), quillon_test::kPanelType});
    CProviderInfoDlg model(nodes.front(), nodes, table, sources);
    quillon_qt::ProviderInfoForm form(model);
    form.resize(1100, 760);
    form.show();

    // Three rows: 16-bit, 16-bit, bit.
    choose(child<RefillCombo>(form, 3310), 1);
    // Entry 0 is the empty choice, so 1, 2 and 3 are D100, D200 and SW. The rows are filled from
    // the top because a row opens once the one before it has a device.
    choose(child<RefillCombo>(form, 3320), 2);
    choose(child<RefillCombo>(form, 3330), 3);
    ASSERT_EQ(model.rowCount, 3);
    EXPECT_EQ(model.rows[2].device, "SW");
    EXPECT_EQ(model.BlocksInView(), 7);
    // Every one of the 21 cell combos drops down and takes a choice.
    for (int id = kFirstCellCombo; id < kFirstCellCombo + kMaxCellCombos; ++id) {
        auto* combo = child<RefillCombo>(form, id);
        ASSERT_NE(combo, nullptr);
        // Cell ids run through the blocks with one id per row in use, three here: offset 5 is
        // block 1, row 2.
        const int row = (id - kFirstCellCombo) % 3;
        choose(combo, 1);
        // The counts include the empty entry: "", R1, R2 make 3 for a 16-bit row, and "", B1 make
        // 2 for the bit row. Block 0 gives the same counts with D100, D200 and SW.
        EXPECT_EQ(combo->count(), row == 2 ? 2 : 3) << id;  // the bit row offers B1 only
    }
    // Block 0 is the provider itself, with its own symbols.
    EXPECT_EQ(model.nodeEntries[0].device[0], "D100");
    // With the scroll bar at 0, block n shows nodeEntries[n], so the block number can index the
    // model directly.
    for (int block = 1; block < 7; ++block) {
        const ConsumerEntry& entry = model.nodeEntries[static_cast<size_t>(block)];
        EXPECT_EQ(entry.device[0], "R1");
        EXPECT_EQ(entry.device[2], "B1");
        EXPECT_TRUE(model.ArrowShown(block, 2));
    }
    EXPECT_EQ(form.findChild<QWidget*>(QString::number(kFirstCellCombo + kMaxCellCombos)), nullptr);
    // An arrow from each row's device to every cell in view that now consumes it.
    const auto arrows = form.arrows();
    // Seven blocks times three rows; the provider's own block is counted too.
    EXPECT_EQ(arrows.size(), 21u);
    for (const auto& arrow : arrows) EXPECT_LT(arrow.from.x(), arrow.to.x()) << arrow.comboId;
    // Each block is one line framed on its own: its button and its three cells side by side
    // inside the frame, the frames one under the other without overlapping, and every arrow
    // inside its block's frame.
    const std::vector<QRect> frames = form.blockFrames();
    ASSERT_EQ(frames.size(), 7u);
    for (size_t b = 0; b < frames.size(); ++b) {
        auto* button = child<QPushButton>(form, kFirstNodeButton + static_cast<int>(b));
        // Frames and the geometry of the button and cells are both relative to the pane that holds
        // them, so they compare without mapping.
        EXPECT_TRUE(frames[b].contains(button->geometry())) << b;
        for (int r = 0; r < 3; ++r) {
            auto* cell = child<RefillCombo>(form, kFirstCellCombo + 3 * static_cast<int>(b) + r);
            EXPECT_TRUE(frames[b].contains(cell->geometry())) << b << "/" << r;
            EXPECT_GT(cell->geometry().left(), button->geometry().right()) << b << "/" << r;
            // The centres may differ by up to 3 pixels, since controls of different heights seldom
            // centre on the same pixel.
            EXPECT_LT(std::abs(cell->geometry().center().y() - button->geometry().center().y()), 4) << b << "/" << r;
        }
        // QRect::bottom() is the last row inside the rectangle, so a greater top means no shared
        // row, while frames that touch still pass.
        if (b > 0) EXPECT_GT(frames[b].top(), frames[b - 1].bottom()) << b;
    }
    // Arrows are given in form coordinates but frames in those of the pane, so both ends are
    // mapped into the pane before the test. The pane is found as the parent of a node button.
    QWidget* pane = child<QPushButton>(form, kFirstNodeButton)->parentWidget();
    for (const auto& arrow : arrows) {
        // Integer division drops the row: offset 20, the last cell, gives block 6.
        const int block = (arrow.comboId - kFirstCellCombo) / 3;
        EXPECT_TRUE(frames[static_cast<size_t>(block)].contains(pane->mapFrom(&form, arrow.from))) << arrow.comboId;
        EXPECT_TRUE(frames[static_cast<size_t>(block)].contains(pane->mapFrom(&form, arrow.to))) << arrow.comboId;
    }
    // The node buttons open the symbol registration of their node, as does the provider's.
    QTest::mouseClick(child<QPushButton>(form, kFirstNodeButton + 2), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(form, 3301), Qt::LeftButton);
    // The names are in click order. Button 2 belongs to block 2, which is nodes[2] and so NODE2,
    // and not the second button counted from one.
    EXPECT_EQ(sources.registered, (std::vector<std::string>{"NODE2", "PANEL1"}));
    // Scrolled by five blocks, the controls go to the blocks then in view and keep their cells.
    auto* scroll = child<QScrollBar>(form, 3600);
    ASSERT_TRUE(scroll->isVisibleTo(&form));
    // Block b now shows nodes[5 + b]: block 0 is NODE5, which was block 5 when its cells were
    // chosen, and block 6 is NODE11, which has not been in view until now. The cell values
    // therefore have to come from the model and not stay with the combo.
    scroll->setValue(5);
    EXPECT_EQ(child<QPushButton>(form, kFirstNodeButton)->text(), "NODE5");
    EXPECT_EQ(child<RefillCombo>(form, kFirstCellCombo + 2)->currentText(), "B1");  // NODE5 was in view before
    EXPECT_EQ(child<RefillCombo>(form, kFirstCellCombo + 3 * 6)->currentText(), "");  // NODE11 had none
    scroll->setValue(0);

    // The trigger page: Upper Edge with its return check; then the grid's in-place combo.
    // The pages are dialogs of their own: their control ids are looked up within each page.
    auto* triggerPage = child<QWidget>(form, 9004);
    // Choosing the edge decides which of the page's controls are visible, so 3146 must appear
    // while 3144 stays away.
    QTest::mouseClick(child<QPushButton>(*triggerPage, 3117), Qt::LeftButton);
    EXPECT_EQ(model.trigger.radio, kRadioUpperEdge);
    EXPECT_TRUE(child<QWidget>(*triggerPage, 3146)->isVisible());
    EXPECT_FALSE(child<QWidget>(*triggerPage, 3144)->isVisible());
    choose(child<RefillCombo>(*triggerPage, kIdcTriggerSymbol), 3);
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_info_") + GetParam()).empty());
    // The two pane headings are drawn at twice the dialog's font.
    for (const uint32_t heading : {quillon::kStringHeadingProviderNode, quillon::kStringHeadingConsumerNodes}) {
        auto* label = child<QLabel>(form, static_cast<int>(heading));
        EXPECT_EQ(label->text(), QString::fromStdString(quillon::quillonStrings().text(heading)));
        // QFontInfo gives the size of the font really used. QFont::pixelSize() is -1 for a font
        // set in points, and doubling that would compare nothing.
        EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 2 * QFontInfo(form.font()).pixelSize()) << heading;
    }

    auto* tabs = form.findChild<QTabWidget*>();
    tabs->setCurrentIndex(2);
    auto* grid = form.findChild<QTableWidget*>();
    ASSERT_EQ(grid->rowCount(), 30 * 3);
    EXPECT_EQ(grid->item(3, 0)->text(), "NODE1");
    EXPECT_EQ(grid->item(3, 2)->text(), "R1");
    // Taken after the tab is shown. The rectangle is in viewport coordinates, hence the clicks go
    // to the viewport and not to the grid, and it holds only while the grid is scrolled to the
    // top.
    const QRect cell = grid->visualItemRect(grid->item(3, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The editor combo is looked up after the click because it is the click that opens it in the
    // cell.
    auto* inPlace = grid->findChild<RefillCombo*>("3122");
    ASSERT_NE(inPlace, nullptr);
    EXPECT_GE(inPlace->view()->minimumWidth(), 350);
    choose(inPlace, 3);  // "", R1, R2, B1
    // The choice reaches the cell while the editor is still open; the checks that follow need it
    // open.
    EXPECT_EQ(grid->item(3, 3)->text(), "B1");
    // The grid is the page's own list view: a scroll closes the in-place combo first, and so
    // does any mouse button in it (a right press on another line).
    ASSERT_NE(dynamic_cast<ReceiveGridView*>(grid), nullptr);
    // The view works on the model's own receive page, so Editing() on the model and the widget in
    // the cell are two sides of one state and must change together.
    EXPECT_EQ(&dynamic_cast<ReceiveGridView*>(grid)->grid().Page(), &model.receive);
    // Asks the grid afresh at each call, because the pointer taken above is no longer usable once
    // the editor has closed.
    const auto inPlaceAt = [grid] { return grid->cellWidget(3, 3); };
    ASSERT_NE(inPlaceAt(), nullptr);
    EXPECT_TRUE(model.receive.Editing());
    // Two lines down from the top, a real change of value: a scroll bar that is set to the value
    // it already has sends no signal.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 2);
    EXPECT_EQ(inPlaceAt(), nullptr);
    EXPECT_FALSE(model.receive.Editing());
    grid->verticalScrollBar()->setValue(0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(inPlaceAt(), nullptr);
    ASSERT_TRUE(model.receive.Editing());
    // Press and release are sent apart to show that the press alone closes the editor; the release
    // later only completes the click.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    EXPECT_EQ(inPlaceAt(), nullptr);
    EXPECT_FALSE(model.receive.Editing());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    // Opened again for the screenshot.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(inPlaceAt(), nullptr);
    // A line without a receiver does not open the editor.
    EXPECT_FALSE(model.receive.Click(static_cast<int>(grid->rowCount()) - 1, 3));
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_info_receive_") + GetParam()).empty());

    tabs->setCurrentIndex(3);
    auto* detailPage = child<QWidget>(form, 9007);
    EXPECT_EQ(child<QLineEdit>(*detailPage, kIdcDetailTimeout)->text(), "15000");
    // The timeout is shown with its value but cannot be edited in this state.
    EXPECT_FALSE(child<QLineEdit>(*detailPage, kIdcDetailTimeout)->isEnabled());
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_info_detail_") + GetParam()).empty());

    // Help opens the dialog's topic.
    std::vector<uint32_t> topics;
    quillon::SetHelpFile("QuillonE.hlp");
    // The presenter is set for the whole program and holds a reference to the local vector, so it
    // must be taken out again before this test returns. The help file name is put back for the
    // same reason: later tests share it.
    quillon::SetHelpPresenter([&topics](const std::string&, uint32_t context) { topics.push_back(context); });
    QTest::mouseClick(child<QPushButton>(form, 9), Qt::LeftButton);
    quillon::SetHelpPresenter(nullptr);
    quillon::SetHelpFile("");
    EXPECT_EQ(topics, (std::vector<uint32_t>{quillon::DialogHelpContext(3200)}));
    // Button 1 is OK. Acceptance is checked together with LastCheck() of 0 and with no message box
    // in the whole test, so a refusal that was merely clicked away would show.
    QTest::mouseClick(child<QPushButton>(form, 1), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.LastCheck(), 0);
    EXPECT_EQ(model.nodeEntries[1].finishDevice[0], "B1");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_P(ProviderFormsTest, ProviderNodeDialog) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    CNodeListItem nodes(app);
    for (const char* name : {"PANEL1", "PC"}) {
        CNodeItem node;
        node.row.My = name;
        // The list size before each insertion is the offset, 0 and then 1, so the two nodes get
        // different addresses.
        node.row.IPAdr = 0x0A000001 + static_cast<int>(nodes.Nodes().size());
        nodes.Nodes().push_back(node);
    }
    CProviderNodeDlg model(nodes, sources);
    quillon_qt::ProviderNodeForm form(model);
    form.show();
    auto* list = child<QListWidget>(form, 3012);
    ASSERT_EQ(list->count(), 2);
    // OK with nothing selected must give a message and leave the dialog usable, since the same
    // form is accepted further down.
    QTest::mouseClick(child<QPushButton>(form, 1), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, quillonStrings().text(kStringSelectProviderNode));
    list->setCurrentRow(1);
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_node_") + GetParam()).empty());
    QTest::mouseClick(child<QPushButton>(form, 1), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The model hands out a pointer into the list itself and not a copy, so the node list has to
    // outlive it and stay unchanged while the pointer is used.
    EXPECT_EQ(model.selectedNode, &nodes.Nodes().back());
}

// Escape cancels the dialog from the receive page, its in-place editor closed first.
TEST_P(ProviderFormsTest, EscapeOnTheReceivePageClosesTheEditorAndCancels) {
    quillon_test::LanguageGuard language(GetParam());
    const std::vector<ProviderNodeRef> nodes{{"PANEL1", 1, quillon_test::kPanelType}, {"NODE1", 10, quillon_test::kPanelType}};
    CProviderInfoDlg model(nodes.front(), nodes, table, sources);
    quillon_qt::ProviderInfoForm form(model);
    form.resize(1100, 760);
    form.show();
    choose(child<RefillCombo>(form, 3310), 1);  // D100: a second row opens
    // Only two rows are open here, so a block takes two cell ids: offset 2 is block 1, row 0. With
    // three rows the same offset would be row 2 of block 0.
    choose(child<RefillCombo>(form, kFirstCellCombo + 2), 1);  // NODE1 row 1 takes R1
    form.findChild<QTabWidget*>()->setCurrentIndex(2);
    auto* grid = form.findChild<QTableWidget*>();
    ASSERT_EQ(grid->rowCount(), 4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(2, 3)).center());
    ASSERT_TRUE(model.receive.Editing());
    ASSERT_NE(grid->cellWidget(2, 3), nullptr);
    // The key goes to the form and not to the combo. A single press has to do both: close the
    // editor and reject the dialog.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(model.receive.Editing());
    EXPECT_EQ(grid->cellWidget(2, 3), nullptr);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

// Fixed answers for the wizard. The comma form assigns the out parameter and then returns 0 for
// success. Types tell the PC (255) from the two panels (0x21), and only PANEL1 has symbols; other
// nodes give the error 9353, so the walk must choose PANEL1 to get past the symbol pages.
class FormWizardSources : public CWizardSources {
public:
    int NodeNames(std::vector<std::string>& out) override { return out = {"PANEL1", "PC", "PANEL2"}, 0; }
    int NodeType(const std::string& node, int32_t& type) override { return type = node == "PC" ? 255 : 0x21, 0; }
    int SymbolNames(const std::string& node, std::vector<std::string>& out) override {
        if (node != "PANEL1") return 9353;
        return out = {"SW", "LAMP"}, 0;
    }
    std::string ErrorText(int code) override { return std::to_string(code); }
};

TEST_P(ProviderFormsTest, WizardWalkedPageByPage) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    CQuillonDoc doc(app);
    FormWizardSources wizardSources;
    CProviderWizardPropSheet sheet(wizardSources, &doc);
    // In this mode the provider page offers all three nodes while the consumer page offers the PC
    // alone, as checked further on.
    sheet.SetNodeFilterMode(kAutomationFilterMode);
    ASSERT_EQ(sheet.Prepare(), 0);
    quillon_qt::ProviderWizardForm form(sheet);
    form.show();
    // The usual Windows wizard ids: 12324 is Next and 12323 is Back. The two buttons belong to the
    // wizard and serve every page.
    auto* next = child<QPushButton>(form, 12324);
    auto* back = child<QPushButton>(form, 12323);
    EXPECT_FALSE(back->isEnabled());
    // Each page's bold title: scaled 1.15, weight 800, black on white, centred.
    auto* title = dynamic_cast<quillon_qt::CWizardTitleLabel*>(form.findChild<QLabel*>("3131"));
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->style().heightScale, 1.15);
    EXPECT_DOUBLE_EQ(title->style().widthScale, 1.15);
    EXPECT_EQ(title->style().textAlign, 30u);
    EXPECT_EQ(title->style().backColor, 0xFFFFFFu);
    EXPECT_EQ(title->titleFont().weight(), 800);
    EXPECT_GT(QFontInfo(title->titleFont()).pixelSize(), QFontInfo(title->font()).pixelSize());
    int titles = 0;
    for (QLabel* label : form.findChildren<QLabel*>()) titles += dynamic_cast<quillon_qt::CWizardTitleLabel*>(label) != nullptr;
    // Nine titles are found while the first page is showing, so the pages are all built with the
    // form. That is why page8 can be looked up later without being reached.
    EXPECT_EQ(titles, 9);
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_wizard_welcome_") + GetParam()).empty());
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageResource);
    QTest::mouseClick(next, Qt::LeftButton);  // no node yet: 40011
    EXPECT_EQ(form.currentPage(), kPageResource);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Search Active Node is hidden on pages 2 and 8: the user never reaches it.
    for (const auto& [page, id] : {std::pair{"page2", 3053}, std::pair{"page8", 3168}}) {
        auto* pageWidget = form.findChild<QWidget*>(page);
        ASSERT_NE(pageWidget, nullptr) << page;
        auto* search = child<QPushButton>(*pageWidget, id);
        ASSERT_NE(search, nullptr) << page;
        // isHidden() is true only for a widget hidden itself. isVisible() would be false on any
        // page that is not current and so would prove nothing.
        EXPECT_TRUE(search->isHidden()) << page;
    }
    auto* provider = child<RefillCombo>(form, 3135);
    choose(provider, 2);
    EXPECT_EQ(provider->count(), 3);  // every node may provide
    EXPECT_EQ(provider->currentText(), "PANEL2");
    // Unlike the cell combos, this list has no empty entry: 0 is PANEL1 and 2 was PANEL2. The
    // choice goes back to PANEL1 for its symbols.
    choose(provider, 0);
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageCondition);
    QTest::mouseClick(child<QPushButton>(form, 3139), Qt::LeftButton);  // device ON
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_wizard_condition_") + GetParam()).empty());
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageBitOn);
    QTest::mouseClick(next, Qt::LeftButton);  // no symbol: 62105
    EXPECT_EQ(form.currentPage(), kPageBitOn);
    // The last box is read, since earlier refusals stay in the recorder.
    EXPECT_EQ(boxes.shown().back().text, quillonStrings().text(kStringWizardNoDevice));
    // Entry 1 of SW, LAMP: the interval page must show LAMP later.
    choose(child<RefillCombo>(form, 3147), 1);
    // Register Symbol asks for page 2's node, which this document does not hold: 62104.
    auto* bitOnPage = form.findChild<QWidget*>("page5");
    ASSERT_NE(bitOnPage, nullptr);
    // Looked up inside page5, as the page is a dialog with ids of its own. The document was made
    // empty, so it does not hold PANEL1 although the sources name it.
    QTest::mouseClick(child<QPushButton>(*bitOnPage, 3148), Qt::LeftButton);
    EXPECT_EQ(boxes.shown().back().text, quillonStrings().text(kStringWizardNodeNotInProject));
    EXPECT_EQ(form.currentPage(), kPageBitOn);
    auto* checkInterval = child<QLineEdit>(form, 3150);
    checkInterval->clear();
    // Typed key by key, so the field sees edits as from a user, which setText() would not produce.
    QTest::keyClicks(checkInterval, "750");
    // Back to the conditions, then the interval page shows page 5's values.
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageCondition);
    QTest::mouseClick(child<QPushButton>(form, 3140), Qt::LeftButton);  // interval
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageInterval);
    EXPECT_EQ(child<QLineEdit>(form, 3155)->text(), "750");
    EXPECT_EQ(child<RefillCombo>(form, 3157)->currentText(), "LAMP");
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_wizard_interval_") + GetParam()).empty());
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageDest);
    auto* consumer = child<RefillCombo>(form, 3162);
    choose(consumer, 0);
    EXPECT_EQ(consumer->count(), 1);  // only the PC consumes
    EXPECT_EQ(consumer->currentText(), "PC");
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(form.currentPage(), kPageDataAdd);
    auto* name = child<QLineEdit>(form, 3166);
    EXPECT_EQ(name->text(), "Sheet1");
    name->setText(QString(32, 'n'));
    // The finish button's id is also the result the form ends with. A name of 32 characters is
    // refused with a message and the wizard stays open, so the shorter name can be tried on the
    // same page.
    QTest::mouseClick(child<QPushButton>(form, kWizardFinished), Qt::LeftButton);
    EXPECT_EQ(boxes.shown().back().text, quillonStrings().text(kStringProviderNameLength));
    name->setText("Sheet2");
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_wizard_name_") + GetParam()).empty());
    QTest::mouseClick(child<QPushButton>(form, kWizardFinished), Qt::LeftButton);
    EXPECT_EQ(form.result(), kWizardFinished);
    ProviderWizardData data;
    // Read from the sheet and not from the widgets: the values were entered on five different
    // pages, 750 and LAMP on the bit page that the final route no longer passes through.
    sheet.CollectData(data);
    EXPECT_EQ(data.triggerKind, kTriggerInterval);
    EXPECT_EQ(data.intervalMs, 750);
    EXPECT_EQ(data.symbol, "LAMP");
    EXPECT_EQ(data.consumerNode, "PC");
    EXPECT_EQ(data.sheetName, "Sheet2");
}

TEST_P(ProviderFormsTest, WizardTimePageRefusesAnIllegalTimeBothWays) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    CQuillonDoc doc(app);
    FormWizardSources wizardSources;
    CProviderWizardPropSheet sheet(wizardSources, &doc);
    ASSERT_EQ(sheet.Prepare(), 0);
    // The sheet is filled and advanced before a form exists. The node is needed because the
    // resource page does not let Next pass without one, and the time trigger makes the condition
    // page lead to the schedule page. The form then opens on the sheet's current page and not on
    // the welcome page.
    sheet.Resource().providerNode = "PANEL1";
    sheet.Condition().triggerKind = kTriggerTime;
    ASSERT_EQ(sheet.Next(), kPageResource);
    ASSERT_EQ(sheet.Next(), kPageCondition);
    ASSERT_EQ(sheet.Next(), kPageSchedule);
    quillon_qt::ProviderWizardForm form(sheet);
    form.show();
    ASSERT_EQ(form.currentPage(), kPageSchedule);
    auto* hour = child<QLineEdit>(form, 3171);
    hour->setText("7a");
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_provider_wizard_time_") + GetParam()).empty());
    // Next and then Back are both refused, each with its own message: two boxes, of which index 1
    // belongs to Back. With "7" in place of "7a", Back goes through.
    QTest::mouseClick(child<QPushButton>(form, 12324), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(form, 12323), Qt::LeftButton);
    EXPECT_EQ(form.currentPage(), kPageSchedule);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, quillonStrings().text(kStringIllegalTime));
    hour->setText("7");
    QTest::mouseClick(child<QPushButton>(form, 12323), Qt::LeftButton);
    EXPECT_EQ(form.currentPage(), kPageCondition);
}

// The five tests run once per language, ten runs in all. The code also ends each screenshot's
// name, so the Japanese pictures do not overwrite the English ones.
INSTANTIATE_TEST_SUITE_P(Languages, ProviderFormsTest, ::testing::Values("en", "ja"));

}  // namespace
