// The Node and Network Configuration forms offscreen against the real server: typing, the type
// combo box, Browse with a drawing-project fixture, Previous and Next across update and append
// mode with their questions, the port and password checks and the radio; screenshots of both
// forms in English and Japanese.
// The editor's and the server library's headers come before Qt's: Qt's "slots" keyword would
// rename a field of the master image.
#include "quillon/help.h"
#include "quillon/message_boxes.h"
#include "quillon/network_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "recording_frame.h"
#include "editor_connection.h"
#include "server_fixture.h"

#include "quillon_qt/main_window.h"
#include "quillon_qt/node_forms.h"
#include "testing_qt/offscreen_widgets.h"

#include "tolapi/controller_types.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "platform_qt/qt_message_pump.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using quillon::CNodeDlg;
using quillon::CNodeItem;
using quillon_test::pumpUntil;

// Reads the parameter through gtest's static GetParam, so this free function serves both fixtures
// below, which share the same parameter type. It is valid only while a parameterized test runs;
// "en" gives "_en", which keeps the pictures of the two languages apart.
std::string suffix() {
    return std::string("_") + ::testing::TestWithParam<const char*>::GetParam();
}

// Puts the first part in the top byte: ip(10, 2, 0, 1) is 0x0A020001. Each part is widened before
// the shift, because a first part of 128 or more shifted by 24 would not fit a signed int. The
// parts are not range checked.
constexpr platform::DWORD ip(int a, int b, int c, int d) {
    return (static_cast<platform::DWORD>(a) << 24) | (static_cast<platform::DWORD>(b) << 16) |
           (static_cast<platform::DWORD>(c) << 8) | static_cast<platform::DWORD>(d);
}

// Connects an editor to the server and loads a project of two nodes; each test then lays a form
// over a dialog model that works on this document. Results are read from the editor's own list
// and, through a second client, from the server. The language is not set here: each test makes its
// own LanguageGuard before it builds a model or form.
class NodeFormsTest : public quillon_test::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        testing_support::offscreenApplication();
        // A fatal failure inside a helper only leaves the helper, so the macro is needed to stop
        // SetUp here too. The lines below already use m_control.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "line.npj").string();
        // The order counts: LINE1 is first, so Previous starts out disabled, and PANEL2 is last,
        // so Next on it leads to append mode. 16 and 77 are the type codes that comboIndexOf looks
        // up later.
        quillon_test::writeProject(path, {{"LINE1", ip(10, 2, 0, 1), 16}, {"PANEL2", ip(10, 2, 0, 2), 77}});
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading goes on after OpenDocumentFile has returned, so messages are pumped until the
        // control's flag falls. Counting the nodes earlier could see an unfinished list.
        ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
        ASSERT_EQ(nodes().Nodes().size(), 2u);
    }
    void TearDown() override {
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }

    // The cast to a reference throws std::bad_cast if the piece is of another class, so a caller
    // never gets an invalid list.
    quillon::CNodeListItem& nodes() {
        return dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    }
    // The forms name each widget with its control id in decimal, which lets the tests use the same
    // ids as the models. Both type and name must match. A miss is recorded with the id and gives
    // null.
    template <typename T>
    T* child(QWidget& form, int id) {
        T* widget = form.findChild<T*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Selecting everything first makes the first key replace the old text. Real key events are
    // sent, so the field reacts as it does to a user, which setText would not prove. An empty text
    // sends no key and leaves the field unchanged.
    void type(QWidget& form, int id, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(form, id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Events queued by the click are handled before the return, so the caller can check the form
    // and the model at once. An answer to a message box must be set beforehand, because the box
    // comes up during the click.
    void press(QWidget& form, int id) {
        QTest::mouseClick(child<QPushButton>(form, id), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Fills a second box with the same InitComboBox call and looks for the type's comment in it,
    // so the expected position follows the type table and no index is written into the tests.
    // Gives -1 if the type is not in the list.
    int comboIndexOf(platform::WORD code) {
        const char* comment = m_control->GetLookPlc()->GetPLCComment(code);
        tolapi::CComboBox box;
        m_control->GetLookPlc()->InitComboBox(box);
        for (int i = 0; i < box.GetCount(); ++i)
            if (box.GetLBText(i) == comment) return i;
        return -1;
    }
    std::vector<platform::UINT> shownIds(size_t from) {
        std::vector<platform::UINT> ids;
        const auto shown = m_recorder.shown();
        for (size_t i = from; i < shown.size(); ++i) ids.push_back(shown[i].flags);
        return ids;
    }
    // Asks through another client, so a true result shows that the change reached the server and
    // not just the editor's list. The comparison is made before the detach, while the found entry
    // is still attached. A failed attach, an unknown name and a different address all give false.
    bool serverHas(const char* name, platform::DWORD address) {
        tolapi::CWyrCtrl& other = otherClient();
        if (other.AttachNodeProperty() != 0) return false;
        const tolapi::CNodeProperty* found = other.FindNodeProperty(name);
        const bool result = found != nullptr && found->IPAdr == address;
        other.DetachNodeProperty();
        return result;
    }

    // Declared before the editor's objects, so it is there before them and is destroyed after
    // them.
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    // Takes m_app by its constructor, so it must stay declared after it.
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
};

// Walks one dialog through the whole cycle: LINE1, PANEL2, append mode with PANEL3 and PANEL4,
// back to PANEL3 and then PANEL2. Each step relies on the state the one before it left, so the
// blocks cannot be reordered.
TEST_P(NodeFormsTest, PreviousAndNextStepThroughUpdateAndAppendMode) {
    quillon_test::LanguageGuard language(GetParam());
    // Must be set before the form is built: it makes the separate limit field visible, which stays
    // hidden in the Browse test, where the switch is left alone.
    m_app.m_bExtendedNode = true;
    CNodeItem* line = nodes().FindByName("LINE1");
    CNodeDlg model(nodes(), line);
    // The model is initialised before the form is laid over it, so the form finds the title, mode
    // and field values ready.
    model.OnInitDialog();
    quillon_qt::NodeDialogForm form(model);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), quillon::quillonStrings().text(quillon::kStringEditNode));
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "LINE1");
    EXPECT_EQ(child<QComboBox>(form, quillon::kIdcPlcType)->currentIndex(), comboIndexOf(16));
    EXPECT_EQ(child<QLabel>(form, quillon::kIdcModeText)->text().toStdString(),
              quillon::quillonStrings().text(quillon::kStringModeUpdate));
    EXPECT_FALSE(child<QPushButton>(form, quillon::kIdcPrevious)->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(form, quillon::kIdcSeparateLimit)->isVisible());
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_node_dialog" + suffix()).empty());

    // Next saves LINE1 with its new address and moves to PANEL2.
    type(form, quillon::kIdcIpAddress, "10.2.0.50");
    press(form, quillon::kIdcNext);
    EXPECT_EQ(model.EditedNode(), nodes().FindByName("PANEL2"));
    // The pointer was fetched before the save, so this also shows that the row is changed in place
    // and the node is not replaced by a new one.
    EXPECT_EQ(static_cast<platform::DWORD>(line->row.IPAdr), ip(10, 2, 0, 50));
    EXPECT_TRUE(serverHas("LINE1", ip(10, 2, 0, 50)));
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "PANEL2");
    EXPECT_TRUE(child<QPushButton>(form, quillon::kIdcPrevious)->isEnabled());

    // Next on the last node saves it, says so (61504) and goes on in append mode.
    const size_t before = m_recorder.shown().size();
    press(form, quillon::kIdcNext);
    // The count must grow by exactly one, otherwise back() below could be a box from an earlier
    // step. It is an ASSERT because the text check has no meaning without the new box.
    ASSERT_EQ(m_recorder.shown().size(), before + 1);
    EXPECT_EQ(m_recorder.shown().back().text, quillon::quillonStrings().text(quillon::kStringUpdateThenAppend));
    EXPECT_TRUE(model.AppendMode());
    EXPECT_EQ(form.windowTitle().toStdString(), quillon::quillonStrings().text(quillon::kStringRegisterNode));
    EXPECT_EQ(child<QLabel>(form, quillon::kIdcModeText)->text().toStdString(),
              quillon::quillonStrings().text(quillon::kStringModeAppend));
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "PANEL3");
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcIpAddress)->text(), "10.2.0.3");

    // Each Next in append mode adds the node and starts again from the advanced default node.
    press(form, quillon::kIdcNext);
    EXPECT_TRUE(serverHas("PANEL3", ip(10, 2, 0, 3)));
    EXPECT_EQ(nodes().Nodes().size(), 3u);
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "PANEL4");
    EXPECT_TRUE(model.m_bModified);

    // Previous in append mode asks 61503; No stays, Yes edits the last node.
    m_recorder.answerWith({platform::IDNO});
    // Answered with No, so the unsaved PANEL4 stays in the form and append mode goes on.
    press(form, quillon::kIdcPrevious);
    EXPECT_TRUE(model.AppendMode());
    m_recorder.answerWith({platform::IDYES});
    press(form, quillon::kIdcPrevious);
    EXPECT_EQ(m_recorder.shown().back().text, quillon::quillonStrings().text(quillon::kStringToAppendMode));
    // The last node is PANEL3, as the next check shows, so PANEL4 was only a proposal in the form
    // and never entered the list.
    EXPECT_EQ(model.EditedNode(), &nodes().Nodes().back());
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "PANEL3");

    // A refused field keeps the dialog where it is, with the focus on the field.
    type(form, quillon::kIdcIpAddress, "12");
    // "12" is no full dotted address. The field is checked before the move, so Previous must stay
    // on the same node and show the error with the field's label in the current language.
    press(form, quillon::kIdcPrevious);
    EXPECT_EQ(model.EditedNode(), &nodes().Nodes().back());
    EXPECT_EQ(m_recorder.shown().back().text,
              quillon::errorBoxText(9362, {quillon::quillonStrings().text(quillon::kStringFieldIpAddress)}));
    EXPECT_EQ(model.focusControl, quillon::kIdcIpAddress);

    // Previous in update mode saves the node and edits the one before it.
    type(form, quillon::kIdcIpAddress, "10.2.0.33");
    press(form, quillon::kIdcPrevious);
    EXPECT_TRUE(serverHas("PANEL3", ip(10, 2, 0, 33)));
    EXPECT_EQ(model.EditedNode(), nodes().FindByName("PANEL2"));
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "PANEL2");
    // Cancel ends the dialog with Rejected although earlier steps have already saved nodes, so the
    // result tells only how the dialog was left.
    press(form, platform::IDCANCEL);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_P(NodeFormsTest, BrowseAndTypeChangeFillTheAppendedNode) {
    quillon_test::LanguageGuard language(GetParam());
    const fs::path dfw = testFolder() / "cell.dfw";
    // A file of 128 zero bytes except for one: the 77 put in here is the type the combo box must
    // show after Browse. The temporary stream closes at the end of its statement, so the file is
    // complete before the form reads it.
    std::string bytes(128, '\0');
    bytes[85] = 77;
    std::ofstream(dfw, std::ios::binary) << bytes;

    // With no node to edit, the dialog starts in append mode.
    CNodeDlg model(nodes(), nullptr);
    quillon::FileOpenRequest asked;
    // Takes the place of the file dialog: it keeps the request for the checks below, hands over
    // the fixture's path and returns true for a file chosen. It must be set before Browse is
    // pressed.
    model.chooseFile = [&](const quillon::FileOpenRequest& request, std::string& path) {
        asked = request;
        path = dfw.string();
        return true;
    };
    model.OnInitDialog();
    quillon_qt::NodeDialogForm form(model);
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(child<QLineEdit>(form, quillon::kIdcSeparateLimit)->isVisible());

    press(form, quillon::kIdcBrowse);
    EXPECT_EQ(asked.defaultExtension, "DFW");
    EXPECT_EQ(asked.filter, quillon::quillonStrings().text(quillon::kStringDfwFilter));
    EXPECT_NE(asked.filter.find("*.dfw"), std::string::npos);
    // The name comes from the file name without its extension, in capitals: cell.dfw gives CELL.
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcNodeName)->text(), "CELL");
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcProjectFile)->text().toStdString(), dfw.string());
    EXPECT_EQ(child<QComboBox>(form, quillon::kIdcPlcType)->currentIndex(), comboIndexOf(77));

    // A PC type: no mask and no gateway.
    child<QComboBox>(form, quillon::kIdcPlcType)->setCurrentIndex(comboIndexOf(255));
    // Changing the index emits the combo box's signal just as a choice by hand does, and that is
    // how the dependent fields learn of the new type.
    QApplication::processEvents();
    // The string data mode becomes the type's default.
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcStringMode)->text().toInt(),
              m_control->GetLookPlc()->GetRealEXTENDED_CHG_ASCII(0, 255));
    EXPECT_FALSE(child<QLineEdit>(form, quillon::kIdcSubnetMask)->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(form, quillon::kIdcGateway)->isEnabled());
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_node_dialog_append" + suffix()).empty());
    type(form, quillon::kIdcIpAddress, "10.2.0.77");
    type(form, quillon::kIdcS100Date, "5");
    press(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const CNodeItem* cell = nodes().FindByName("CELL");
    ASSERT_NE(cell, nullptr);
    // The type chosen by hand wins over the 77 read from the file, while the path taken from
    // Browse is kept with the node.
    EXPECT_EQ(cell->row.PLCType, 255);
    EXPECT_EQ(cell->row.ScreenData, dfw.string());
    EXPECT_EQ(cell->row.S100Date, 5);
    EXPECT_TRUE(serverHas("CELL", ip(10, 2, 0, 77)));
}

TEST_P(NodeFormsTest, NetworkFormChecksPortAndPasswordsAndTakesTheRadio) {
    quillon_test::LanguageGuard language(GetParam());
    // Must outlive the model, which gets its address; the Advanced step below changes this same
    // object.
    tolapi::CProjectCommon copy{};
    // 40000 does not fit a signed 16-bit field and is held as -25536. The form must read it as
    // unsigned, or it would show a negative port.
    copy.PortNo = static_cast<int16_t>(static_cast<uint16_t>(40000));
    copy.ProjectID = 1700000000;
    copy.ProjectFlags = 1;
    quillon::CNetworkConfigDlg model(&copy, m_control.get());
    int advancedRuns = 0;
    // Counts its runs, so that the Cancel case can prove it was not called, and sets a value that
    // must turn up in copy.
    model.advancedDialog = [&](tolapi::CProjectCommon& edited) {
        ++advancedRuns;
        edited.CharTime = 42;
    };
    model.OnInitDialog();
    quillon_qt::NetworkConfigForm form(model);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(child<QLineEdit>(form, quillon::kIdcPortNo)->text(), "40000");
    EXPECT_FALSE(child<QLineEdit>(form, quillon::kIdcProjectId)->text().isEmpty());
    EXPECT_TRUE(child<QRadioButton>(form, quillon::kIdcRadioAutomatic)->isChecked());
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_network_dialog" + suffix()).empty());

    // One below the lowest port allowed: the range in the message runs from 1025 to 65533.
    type(form, quillon::kIdcPortNo, "1024");
    press(form, platform::IDOK);
    EXPECT_EQ(m_recorder.shown().back().text, quillon::errorBoxText(quillon::kStringIntegerRange, {1025, 65533}));
    EXPECT_NE(form.result(), QDialog::Accepted);

    // A valid port is needed first, so that OK gets past the port check and reaches the password
    // comparison.
    type(form, quillon::kIdcPortNo, "40001");
    type(form, quillon::kIdcPassword, "abc");
    type(form, quillon::kIdcConfirm, "abd");
    press(form, platform::IDOK);
    EXPECT_EQ(m_recorder.shown().back().text, quillon::quillonStrings().text(quillon::kStringPasswordMismatch));
    EXPECT_EQ(model.focusControl, quillon::kIdcConfirm);

    // Advanced asks first; Cancel runs nothing.
    m_recorder.answerWith({platform::IDCANCEL});
    press(form, quillon::kIdcAdvanced);
    EXPECT_EQ(advancedRuns, 0);
    m_recorder.answerWith({platform::IDOK});
    // The edit is made through the reference and is seen in copy at once, before the network form
    // itself is accepted.
    press(form, quillon::kIdcAdvanced);
    EXPECT_EQ(advancedRuns, 1);
    EXPECT_EQ(copy.CharTime, 42u);

    // Only the confirmation is typed again. The port and the password must have survived the
    // refused OK and both Advanced clicks for the values below to come out.
    type(form, quillon::kIdcConfirm, "abc");
    QTest::mouseClick(child<QRadioButton>(form, quillon::kIdcRadioFixed), Qt::LeftButton);
    press(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.m_nPort, 40001u);
    EXPECT_EQ(model.m_strPassword, "abc");
    EXPECT_EQ(model.m_nRadio, 0);
}

// Help on both forms opens the dialog's own topic, in the language's help page, and leaves the
// dialog as it was.
TEST_P(NodeFormsTest, HelpButtonsOpenTheirDialogsTopic) {
    // The help file and presenter are set outside the fixture and would outlast this test, and the
    // presenter holds a reference to the local topics. Both are therefore reset at the end.
    quillon_test::LanguageGuard language(GetParam());
    std::vector<uint32_t> topics;
    quillon::SetHelpFile("/install/" + quillon::quillonStrings().text(quillon::kStringHelpFile));
    quillon::SetHelpPresenter([&](const std::string& file, uint32_t context) {
        EXPECT_EQ(file, std::string("/install/") + (std::string(GetParam()) == "ja" ? "QuillonJ.hlp" : "QuillonE.hlp"));
        topics.push_back(context);
    });
    CNodeDlg nodeModel(nodes(), nodes().FindByName("LINE1"));
    nodeModel.OnInitDialog();
    quillon_qt::NodeDialogForm nodeForm(nodeModel);
    nodeForm.show();
    QApplication::processEvents();
    const QString helpText = child<QPushButton>(nodeForm, quillon::IDHELP)->text();
    EXPECT_EQ(helpText, std::string(GetParam()) == "ja" ? QString::fromUtf8("ヘルプ(&H)") : QString("&Help"));
    press(nodeForm, quillon::IDHELP);
    EXPECT_TRUE(nodeForm.isVisible());
    // 0 is the result of a dialog that has not finished, but also that of a rejected one, so the
    // visibility check before it is needed too.
    EXPECT_EQ(nodeForm.result(), 0);

    tolapi::CProjectCommon copy{};
    quillon::CNetworkConfigDlg networkModel(&copy, m_control.get());
    networkModel.OnInitDialog();
    quillon_qt::NetworkConfigForm networkForm(networkModel);
    networkForm.show();
    QApplication::processEvents();
    press(networkForm, quillon::IDHELP);
    EXPECT_TRUE(networkForm.isVisible());
    // In the order of the clicks: the node form's topic first, then the network form's.
    EXPECT_EQ(topics, (std::vector<uint32_t>{0x20000 + 2007, 0x20000 + 2006}));
    quillon::SetHelpPresenter(nullptr);
    quillon::SetHelpFile("");
}

INSTANTIATE_TEST_SUITE_P(Languages, NodeFormsTest, ::testing::Values("en", "ja"));

// The node list in the main window: its columns with and without the "N" switch, and a node added
// while the tree stands.
class NodeListViewTest : public quillon_test::ServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The window brings its own frame and server control, so connectEditor is not used. The open
    // handler must be set before OpenDocumentFile, since it routes the load through the server,
    // and the pump must exist before the window.
    void SetUp() override {
        ServerTest::SetUp();
        testing_support::offscreenApplication();
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        m_app.SetDocumentOpenHandler([this](const std::string& path) {
            m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
        });
        m_window = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
        ASSERT_TRUE(m_window->Create([] { return 0; }));
        ASSERT_TRUE(m_doc.OnNewDocument());
        const std::string path = (testFolder() / "cell.npj").string();
        quillon_test::writeProject(path, {{"LINE1", ip(10, 3, 0, 1), 16}, {"PANEL2", ip(10, 3, 0, 2), 77},
                                          {"OFFICE", ip(10, 3, 0, 9), 255}});
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        ASSERT_TRUE(pumpUntil([&] { return !m_window->frame().Control()->m_bLoading; }));
        m_window->show();
        QApplication::processEvents();
    }
    // The presenter is cleared so that it does not reach the next test. The window goes before the
    // pump and, as both are reset here, before the document and application it refers to.
    void TearDown() override {
        quillon::SetNodeDialogPresenter(nullptr);
        m_window.reset();
        m_pump.reset();
    }
    // Without MatchRecursive only the top-level entries would be searched, and the nodes lie
    // deeper. Gives the first match, or null if there is none.
    QTreeWidgetItem* entry(const QString& text, Qt::MatchFlags how = Qt::MatchExactly) {
        const auto found = m_window->tree().findItems(text, how | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The mouse event goes to the viewport, because visualItemRect gives its position in viewport
    // coordinates.
    void click(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(m_window->tree().viewport(), Qt::LeftButton, {},
                          m_window->tree().visualItemRect(item).center());
        QApplication::processEvents();
    }
    // Selected by the mouse (from the root first, so that the list is filled again).
    void clickNodeList() {
        click(m_window->tree().topLevelItem(0));
        click(entry(QString::fromStdString(quillon::quillonStrings().text(quillon::kStringNetworkEntryNode))));
    }
    QStringList headers() {
        QStringList titles;
        QTreeWidgetItem* header = m_window->list().headerItem();
        for (int i = 0; i < header->columnCount(); ++i) titles << header->text(i);
        return titles;
    }

    quillon_test::LanguageGuard m_language{GetParam()};  // the tree's texts are made in SetUp
    platform::MessageBoxRecorder m_recorder;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    quillon::CQuillonApp m_app;
    quillon::CQuillonDoc m_doc{m_app};
    std::unique_ptr<quillon_qt::MainWindow> m_window;
};

TEST_P(NodeListViewTest, ColumnsWithAndWithoutTheExtendedSwitch) {
    clickNodeList();
    const auto& strings = quillon::quillonStrings();
    ASSERT_EQ(headers().size(), 6);
    EXPECT_EQ(headers()[0].toStdString(), strings.text(quillon::kStringColumnNode));
    EXPECT_EQ(headers()[5].toStdString(), strings.text(quillon::kStringColumnGateway));
    // Sorted by name at first.
    ASSERT_EQ(m_window->list().topLevelItemCount(), 3);
    EXPECT_EQ(m_window->list().topLevelItem(0)->text(0), "LINE1");
    // The project holds LINE1, PANEL2, OFFICE in that order; sorted by name, PANEL2 moves from the
    // second row to the third.
    EXPECT_EQ(m_window->list().topLevelItem(2)->text(0), "PANEL2");
    EXPECT_EQ(m_window->list().topLevelItem(2)->text(1), "10.3.0.2");
    EXPECT_FALSE(testing_support::saveScreenshot(*m_window, "quillon_node_list" + suffix()).empty());

    // The columns are made when the list is filled, so the switch shows only after the node entry
    // is selected again.
    m_app.m_bExtendedNode = true;
    clickNodeList();
    ASSERT_EQ(headers().size(), 8);
    EXPECT_EQ(headers()[6].toStdString(), strings.text(quillon::kStringColumnSeparateLimit));
    EXPECT_EQ(headers()[7].toStdString(), strings.text(quillon::kStringColumnStringMode));
    // The row shows the stored -1 with the library's default in parentheses, so the expected text
    // is built from that default.
    EXPECT_EQ(m_window->list().topLevelItem(0)->text(6).toStdString(),
              "-1:(" + std::to_string(tolapi::GetDefaultSeparateLimit()) + ")");
    EXPECT_FALSE(testing_support::saveScreenshot(*m_window, "quillon_node_list_extended" + suffix()).empty());
}

TEST_P(NodeListViewTest, AddedNodeJoinsTheTreeAndTheListAndADeletedOneLeavesThem) {
    clickNodeList();
    // Stands in for the modal dialog: it fills the fields and runs the model's own OnOK. A refused
    // entry would come back as Cancel, so the checks after OnRegister also show that the fields
    // were accepted.
    quillon::SetNodeDialogPresenter([](CNodeDlg& dialog) {
        dialog.fields.name = "CELL4";
        dialog.fields.ip = "10.3.0.4";
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    EXPECT_EQ(nodes.OnRegister(), quillon::kItemChanged);
    // Only the start is compared, since more text may follow the address.
    QTreeWidgetItem* added = entry("CELL4 (10.3.0.4) ", Qt::MatchStartsWith);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent()->text(0).toStdString(), quillon::quillonStrings().text(quillon::kStringNetworkEntryNode));
    // The list is not selected again after the registration, so the fourth row shows that it is
    // refreshed while it is displayed.
    EXPECT_EQ(m_window->list().topLevelItemCount(), 4);

    nodes.DeleteNode(nodes.FindByName("CELL4"));
    // The entry is searched for again, because the pointer found before the deletion may no longer
    // be used.
    EXPECT_EQ(entry("CELL4 (10.3.0.4) ", Qt::MatchStartsWith), nullptr);
    EXPECT_EQ(m_window->list().topLevelItemCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, NodeListViewTest, ::testing::Values("en", "ja"));

}  // namespace
