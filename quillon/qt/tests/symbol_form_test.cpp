// The Symbol dialog's form offscreen against TOLLAN.EXE: typing an address, "Create from Address",
// "Global Symbol", OK and Next into the next default, and the symbol list the folder fills;
// screenshots in English and Japanese.
#include "quillon/help.h"
#include "quillon/node_dialog.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/symbol_dialog.h"
#include "quillon/symbol_items.h"

#include "language_guard.h"
#include "recording_frame.h"
#include "editor_connection.h"
#include "server_fixture.h"

#include "quillon_qt/symbol_form.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using quillon_test::pumpUntil;

// Runs the symbol dialog against a live server connection and a small project written to the test
// folder. SetUp connects the editor, opens the project and waits for loading to end; a test then
// takes a node and its symbol folder, initialises the model, and only after that builds, fills and
// shows the form. Results are read in three places: the server, the folder's count and the list
// held by the recording frame. The suffix keeps the screenshots of the two languages apart, and it
// works outside the fixture because GetParam() is static and shared by classes with the same
// parameter type.
std::string suffix() {
    return std::string("_") + ::testing::TestWithParam<const char*>::GetParam();
}

// ServerTest already brings in the gtest base class, so only WithParamInterface is added;
// TestWithParam would bring in a second one.
class SymbolFormTest : public quillon_test::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The base fixture is set up first, as the connection made below relies on its server.
        ServerTest::SetUp();
        testing_support::offscreenApplication();
        // A fatal failure inside a helper only leaves that helper; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "line.npj").string();
        // LINE1 gets address 0x0A020001, the one under which the first test later looks for its
        // symbol on the server.
        quillon_test::writeProject(path, {{"LINE1", 0x0A020001, 16}, {"PANEL2", 0x0A020002, 77}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading can still be under way when OpenDocumentFile returns, so events are pumped until
        // the control clears its flag.
        ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override {
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    // Valid only once SetUp has loaded the project, since the node is looked up by name and
    // dereferenced. The reference cast throws if the piece has another type.
    quillon::CNodeItem& line() {
        auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
        return *nodes.FindByName("LINE1");
    }
    // Finds a widget by its numeric control id, which the form uses as the object name: id 10 is
    // looked up as "10". EXPECT is used because gtest's ASSERT macros cannot return from a
    // function with a result.
    template <typename T>
    T* child(QWidget& form, int id) {
        T* widget = form.findChild<T*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Events are processed after the click so that queued updates are done before the caller reads
    // the form.
    void press(QWidget& form, int id) {
        QTest::mouseClick(child<QPushButton>(form, id), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Asks through otherClient() and not through the dialog's own control, so a match does not
    // depend on what the form holds.
    bool serverHas(platform::DWORD address, const std::string& name) {
        tolapi::CName wanted{};
        // The struct starts zeroed and one byte is held back, so a name that is too long is cut
        // but still terminated.
        std::strncpy(wanted.text, name.c_str(), sizeof(wanted.text) - 1);
        tolapi::CSymbol found{};
        return otherClient().FindSymbol(found, address, &wanted, false, 0);
    }

    // Declared first among these members, so the language is set before the app is constructed and
    // restored after it is destroyed.
    quillon_test::LanguageGuard m_language{GetParam()};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    // Must follow m_app, which its initializer passes in.
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    // Empty until connectEditor fills it in SetUp.
    std::unique_ptr<quillon::CServerControl> m_control;
};

TEST_P(SymbolFormTest, TypeCreateFromAddressGlobalOkAndNext) {
    line().FillList();
    quillon::CSymbolFolderItem& folder = *quillon::SymbolFolderOf(&m_doc);
    quillon::CSymbolDlg model(*m_control, line(), folder, nullptr);
    // The model is initialised before the form is built on it; a refusal here ends the test.
    ASSERT_TRUE(model.OnInitDialog());
    quillon_qt::SymbolDialogForm form(model);
    form.initDialog();
    form.loadSymbolControls();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), quillon::quillonStrings().text(quillon::kStringRegisterSymbol));
    EXPECT_EQ(child<QLabel>(form, quillon::IDC_SYMBOL_MODE_TEXT)->text().toStdString(),
              quillon::quillonStrings().text(quillon::kStringModeAppend));

    // Device D, address 100, then a name made from it.
    QComboBox* names = child<QComboBox>(form, tolapi::IDC_DEVINPUT_DEVNAME);
    ASSERT_GE(names->findText("D", Qt::MatchStartsWith), 0);
    names->setCurrentIndex(names->findText("D", Qt::MatchStartsWith));
    QLineEdit* address = child<QLineEdit>(form, tolapi::IDC_DEVINPUT_ADDRESS);
    // Selecting everything makes the typed digits replace the default address instead of being
    // added to it.
    address->selectAll();
    QTest::keyClicks(address, "100");
    press(form, quillon::IDC_SYMBOL_FROM_ADDRESS);
    const QString made = child<QLineEdit>(form, quillon::IDC_SYMBOL_NAME)->text();
    // Only the prefix is checked, as the rest of the name is generated by the dialog.
    EXPECT_TRUE(made.startsWith("_D")) << made.toStdString();
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_symbol_dialog" + suffix()).empty());

    // Next registers it and starts the next default on the following address.
    press(form, 10);
    EXPECT_TRUE(serverHas(0x0A020001, made.toStdString()));
    EXPECT_EQ(folder.Count(), 1);
    // The same field is read again after Next: a different name that still starts with _D shows
    // that the default moved on while the device stayed D.
    const QString following = child<QLineEdit>(form, quillon::IDC_SYMBOL_NAME)->text();
    EXPECT_NE(following, made);
    EXPECT_TRUE(following.startsWith("_D")) << following.toStdString();
    EXPECT_TRUE(model.AppendMode());

    // "Global Symbol" with a typed name, then OK.
    child<QCheckBox>(form, quillon::IDC_SYMBOL_GLOBAL)->setChecked(true);
    QApplication::processEvents();
    QLineEdit* name = child<QLineEdit>(form, quillon::IDC_SYMBOL_NAME);
    name->selectAll();
    QTest::keyClicks(name, "tank");
    QLineEdit* freeText = child<QLineEdit>(form, tolapi::IDC_DEVINPUT_FREETEXT);
    // The form may show one free text field or separate device and address fields. The first takes
    // the whole "D200"; in the other case the device is chosen in the combo box and only 200 is
    // typed. isVisible() is true only because the form has been shown.
    if (freeText->isVisible()) {
        freeText->selectAll();
        QTest::keyClicks(freeText, "D200");
    } else {
        address->selectAll();
        QTest::keyClicks(address, "200");
    }
    press(form, 1);
    // The name typed as "tank" is found in upper case, and under the global address instead of
    // LINE1's.
    EXPECT_TRUE(serverHas(tolapi::kGlobalSymbolIPAdr, "TANK"));
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // The list the folder filled, as the main window's list shows it.
    ASSERT_EQ(m_frame.list.rows.size(), 2u);
    QTableWidget table(static_cast<int>(m_frame.list.rows.size()), static_cast<int>(m_frame.list.columns.size()));
    QStringList titles;
    for (const auto& column : m_frame.list.columns) titles << QString::fromStdString(column.title);
    table.setHorizontalHeaderLabels(titles);
    // Each text is copied into a new item that the table then owns, so nothing is deleted here.
    for (size_t r = 0; r < m_frame.list.rows.size(); ++r)
        for (size_t c = 0; c < m_frame.list.rows[r].texts.size(); ++c)
            table.setItem(static_cast<int>(r), static_cast<int>(c),
                          new QTableWidgetItem(QString::fromStdString(m_frame.list.rows[r].texts[c])));
    table.resizeColumnsToContents();
    table.setMinimumSize(660, 140);
    table.resize(660, 140);
    table.show();
    QApplication::processEvents();
    EXPECT_EQ(titles.size(), 5);
    EXPECT_FALSE(testing_support::saveScreenshot(table, "quillon_symbol_list" + suffix()).empty());
}

// The form's texts are its table's in the user's language; Help opens the dialog's topic and
// keeps the dialog open.
TEST_P(SymbolFormTest, TextsFromTheFormsTableAndHelp) {
    line().FillList();
    quillon::CSymbolFolderItem& folder = *quillon::SymbolFolderOf(&m_doc);
    quillon::CSymbolDlg model(*m_control, line(), folder, nullptr);
    ASSERT_TRUE(model.OnInitDialog());
    quillon_qt::SymbolDialogForm form(model);
    form.initDialog();
    form.loadSymbolControls();
    form.show();
    QApplication::processEvents();
    const bool japanese = std::string(GetParam()) == "ja";
    // One text is compared with a literal in each language; the checks below compare widgets with
    // the table, which alone would not notice a table in the wrong language.
    EXPECT_EQ(quillon_qt::symbolFormText(quillon::IDC_SYMBOL_GLOBAL), japanese ? "グローバルシンボル" : "Global Symbol");
    EXPECT_EQ(child<QCheckBox>(form, quillon::IDC_SYMBOL_GLOBAL)->text().toStdString(),
              quillon_qt::symbolFormText(quillon::IDC_SYMBOL_GLOBAL));
    EXPECT_EQ(child<QPushButton>(form, quillon::IDC_SYMBOL_FROM_ADDRESS)->text().toStdString(),
              quillon_qt::symbolFormText(quillon::IDC_SYMBOL_FROM_ADDRESS));
    QLineEdit* name = child<QLineEdit>(form, quillon::IDC_SYMBOL_NAME);
    // Relies on the form layout being the first item in the layout of the field's parent. If that
    // changes, the cast gives null and the assertion stops the test.
    auto* rows = qobject_cast<QFormLayout*>(name->parentWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(rows, nullptr);
    auto* label = qobject_cast<QLabel*>(rows->labelForField(name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), quillon_qt::symbolFormText(quillon::IDC_SYMBOL_NAME));
    EXPECT_EQ(child<QPushButton>(form, 11)->toolTip().toStdString(), quillon_qt::symbolFormText(2097));

    std::vector<uint32_t> topics;
    quillon::SetHelpFile("/install/QuillonE.hlp");
    // The presenter keeps a reference to the local topics vector, so it has to be removed before
    // this test returns.
    quillon::SetHelpPresenter([&](const std::string&, uint32_t context) { topics.push_back(context); });
    press(form, quillon::IDHELP);
    // The context is the dialog number 2035 plus 0x20000, that is 131072 + 2035 = 133107.
    EXPECT_EQ(topics, (std::vector<uint32_t>{0x20000 + 2035}));
    EXPECT_TRUE(form.isVisible());
    // Opening Help registers no symbol.
    EXPECT_EQ(folder.Count(), 0);
    quillon::SetHelpPresenter(nullptr);
    quillon::SetHelpFile("");
}

INSTANTIATE_TEST_SUITE_P(Languages, SymbolFormTest, ::testing::Values("en", "ja"));

}  // namespace
