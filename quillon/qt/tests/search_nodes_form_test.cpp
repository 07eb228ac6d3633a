// The Search Active Node form against TOLLAN.EXE and the node program: the search runs through the
// real pitcher while the form shows its rows; a row chosen with the mouse is added by Entry, and
// Cancel during the search closes the form at the next answer. Screenshots in both languages.
#include "quillon/node_list_item.h"
#include "quillon/strings.h"
#include "quillon/quillon_doc.h"
#include "quillon/search_nodes_dialog.h"
#include "quillon/server_control.h"

#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "quillon_qt/search_nodes_form.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// Runs the node search form on top of a live server: the fixture connects an editor, opens a
// project holding one node and waits for the load to end. A test then builds the dialog model on
// the document's node list, builds the form on that model, and pumps until the model reports a
// finished search or an end result. Server answers change the model, and the assertions read the
// widgets to see that the form followed.
class SearchNodesFormTest : public quillon_test::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        ServerTest::SetUp();
        // A fatal assertion inside connectEditor leaves only that helper, so this wrapper stops
        // SetUp as well; m_control is dereferenced further down.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "search.npj").string();
        quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // The load may still be running when OpenDocumentFile returns, so a test starts only once
        // m_bLoading is cleared.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override { quillon_test::disconnectEditor(m_app, m_owner, m_control); }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }
    // Qt events run before done() is asked, so the widgets have caught up with the model when the
    // condition looks at them.
    bool pumpUntil(const std::function<bool()>& done) {
        return quillon_test::pumpUntil([&] {
            QApplication::processEvents();
            return done();
        });
    }

    quillon_test::LanguageGuard m_language{GetParam()};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    // m_doc is built from m_app, so m_app has to stay declared above it.
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
};

TEST_P(SearchNodesFormTest, RowsFromTheServerAndEntryOfAChosenRow) {
    CSearchNodesDlg model(nodes());
    ASSERT_EQ(model.PrepareSearch(), 0);
    quillon_qt::SearchNodesForm form(model);
    model.OnInitDialog();
    form.refresh();
    form.show();
    auto* entry = form.findChild<QPushButton*>("1");
    EXPECT_FALSE(entry->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return model.m_nState == CSearchNodesDlg::kFinished; }));
    EXPECT_EQ(m_recorder.shown().size(), 1u);  // the result message
    auto* list = form.findChild<QTreeWidget*>("3037");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(2), "PROT3");
    EXPECT_EQ(list->topLevelItem(2)->text(2), "PRESS1");
    EXPECT_FALSE(list->topLevelItem(1)->text(3).isEmpty());
    EXPECT_EQ(form.findChild<QLabel*>("3046")->text().toStdString(), quillonStrings().text(kSearchChoose));
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_search_nodes_") + GetParam()).empty());

    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // tree widget. PROT3 is row 1, hence selectedRows {1} below.
    const QRect prot3 = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, prot3.center());
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.selectedRows, std::vector<int>{1});
    ASSERT_NE(nodes().FindByName("PROT3"), nullptr);
    EXPECT_EQ(nodes().FindByName("PC9"), nullptr);
}

TEST_P(SearchNodesFormTest, CancelDuringTheSearchClosesAtTheNextAnswer) {
    CSearchNodesDlg model(nodes());
    ASSERT_EQ(model.PrepareSearch(), 0);
    quillon_qt::SearchNodesForm form(model);
    model.OnInitDialog();
    form.refresh();
    form.show();
    auto* cancel = form.findChild<QPushButton*>("2");
    // The click does not close the form yet: the button is disabled and the label changes, and the
    // test then pumps until endResult leaves 0.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(form.findChild<QLabel*>("3046")->text().toStdString(), quillonStrings().text(kSearchAborting));
    ASSERT_TRUE(pumpUntil([&] { return model.endResult != 0; }));
    EXPECT_EQ(model.endResult, platform::IDCANCEL);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(m_recorder.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, SearchNodesFormTest, ::testing::Values("en", "ja"));

}  // namespace
