// LayoutForge against a real office: templates made through the layer (two sheets, a picture,
// carriers of several write types) opened by the window's model as the program opens them; the
// list, the check timer's refresh rule, Add Area, snapping, the area display, Settings through a
// command-panel library that plays its dialog, OK (and a save that fails), Cancel and the close
// box, a lost office, a missing template; the window pictured in English and Japanese.
#include "report_editor/edit_template_model.h"
#include "report_editor/editor_support.h"
#include "report_editor_qt/dialog_edit_template.h"

#include "report_office_fixture.h"

#include "report/error_model.h"
#include "report/temporary_data.h"

#include "rangeselect/control.h"
#include "rangeselect/properties.h"
#include "rangeselect/texts.h"

#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"

#include "platform/dynamic_library.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace report_editor {
namespace {

using outside::rangeselect::PropertySet;
using report_office_test::readFile;

const std::string kRowLimitText =
    "Exceeds the allowed Action Area range of 1500 rows. This range will be automatically reduced "
    "to 1500 rows.";

struct AreaSpec {
    int sheet;
    std::string range;
    std::string group;
    int32_t pattern, method, dataType, deviceType;
    std::string node, device;
};

std::string packed(const AreaSpec& a) {
    using outside::rangeselect::findProperty;
    PropertySet set = PropertySet::initial();
    set.set(*findProperty("GroupName"), a.group);
    set.setInteger(*findProperty("WritePattern"), a.pattern);
    set.setInteger(*findProperty("WriteMethod"), a.method);
    set.setInteger(*findProperty("WriteDataType"), a.dataType);
    set.setInteger(*findProperty("DeviceType"), a.deviceType);
    set.set(*findProperty("NodeName"), a.node);
    set.set(*findProperty("DeviceName"), a.device);
    return set.pack();
}

class TemplateEditorOffice : public report_office_test::ReportOfficeTest {
protected:
    void SetUp() override {
        ReportOfficeTest::SetUp();
        testing_support::offscreenApplication();
        m_boxes = std::make_unique<platform::MessageBoxRecorder>();
        m_previousPresenter = outside::rangeselect::setPropertyDialogPresenter(
            [this](outside::rangeselect::PropertyDialogModel& model) {
                ++m_dialogs;
                if (!m_dialogGroup.empty()) model.setText("GroupName", m_dialogGroup);
                return true;
            });
        m_temp = file("rad1.tmp");
    }
    void TearDown() override {
        outside::rangeselect::setPropertyDialogPresenter(m_previousPresenter);
        m_boxes.reset();
        ReportOfficeTest::TearDown();
    }

    // A template of two sheets at `path`: a picture on the first, and the given areas.
    void makeTemplate(const std::string& path, const std::vector<AreaSpec>& areas) {
        const std::string picture = file("picture.png");
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QString::fromStdString(picture)));
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook book = maker.addWorkbook().value();
        spreadsheet::Worksheet first = book.worksheet(1).value();
        spreadsheet::Worksheet second = book.addWorksheetAfter(first).value();
        ASSERT_TRUE(first.insertPicture(picture).ok());
        int n = 0;
        for (const AreaSpec& a : areas) {
            const spreadsheet::Worksheet& sheet = a.sheet == 1 ? first : second;
            ASSERT_TRUE(spreadsheet::addActionArea(sheet, sheet.range(a.range).value(),
                                                   "Area" + std::to_string(++n), packed(a))
                            .ok());
        }
        ASSERT_TRUE(book.saveAs(path).ok());
        book.close(false);
        maker.quit();
    }

    void writeSettings(const std::vector<std::string>& groups,
                       const std::vector<report::ProviderSheetEntry>& sheets) {
        report::c_TemporaryData record;
        record.SetDefaults();
        record.SetGroupNames(groups, static_cast<int16_t>(groups.size()));
        for (const auto& s : sheets) record.AddProviderSheet(s);
        record.SaveToFile(m_temp);
    }

    std::unique_ptr<DialogEditTemplateModel> start(const std::string& templatePath) {
        EditTemplateOptions options;
        options.deleteProviderSheet = [this](const std::string& sheet) {
            m_deleted.push_back(sheet);
            return true;
        };
        auto model = std::make_unique<DialogEditTemplateModel>(
            std::vector<std::string>{"/File", templatePath, "/Action", "Daily Report", "/Temp",
                                     m_temp},
            options);
        model->Initialize();
        return model;
    }

    // Texts of the message boxes shown so far.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes->shown()) texts.push_back(box.text);
        return texts;
    }
    size_t countShown(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : shown()) n += t == text;
        return n;
    }

    std::unique_ptr<platform::MessageBoxRecorder> m_boxes;
    outside::rangeselect::PropertyDialogPresenter m_previousPresenter;
    int m_dialogs = 0;
    std::string m_dialogGroup;
    std::string m_temp;
    std::vector<std::string> m_deleted;
};

const std::vector<AreaSpec> kTwoAreas = {
    {1, "B2:D9", "Line 1", 1, 1, 1, 3, "Node A", "D100"},
    {2, "F3:G5", "Line 2", 0, 0, 0, 1, "Node B", "W20"},
};

TEST_F(TemplateEditorOffice, ListsAreasWithEightColumnsRebuiltTwiceAtStartAndClosesByTheBox) {
    const std::string path = file("Day.xlt");
    makeTemplate(path, kTwoAreas);
    const std::string before = readFile(path);
    writeSettings({"Line 1"}, {{4, "Made here"}, {8, "Form's"}, {12, "Both"}});

    std::unique_ptr<DialogEditTemplateModel> model = start(file("Day"));  // ".xlt" is added
    ASSERT_FALSE(model->Closed()) << ::testing::PrintToString(shown());
    EXPECT_EQ(model->TemplatePath(), path);
    EXPECT_EQ(model->ActionName(), "Daily Report");
    ASSERT_EQ(model->Rows().size(), 2u);
    EXPECT_EQ(model->ListFillsForTest(), 1);
    using outside::rangeselect::deviceTypeText;
    using outside::rangeselect::writeDataTypeText;
    using outside::rangeselect::writeMethodText;
    EXPECT_EQ(model->Rows()[0]->texts,
              (std::array<std::string, 8>{"Sheet1", "Line 1", writeMethodText(1), "B2 : D9",
                                          "To Bottom", writeDataTypeText(1), "Node A",
                                          "D100 / " + deviceTypeText(3)}));
    EXPECT_EQ(model->Rows()[1]->texts[3], "F3 : G5");
    EXPECT_EQ(model->Rows()[1]->texts[4], "To Right");
    EXPECT_EQ(model->Rows()[1]->texts[1], "Line 2");

    // The start resets the counts after its rebuild: the first tick rebuilds again, the next not.
    model->Tick();
    EXPECT_EQ(model->ListFillsForTest(), 2);
    model->Tick();
    EXPECT_EQ(model->ListFillsForTest(), 2);
    EXPECT_TRUE(model->TemplateBook().saved().value());
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());

    // The window with its areas, in both languages.
    for (const char* language : {"en", "ja"}) {
        ::setenv("CORVANE_LANGUAGE", language, 1);
        qt::DialogEditTemplate window(*model);
        window.load();
        ASSERT_EQ(window.list()->topLevelItemCount(), 2);
        EXPECT_EQ(window.list()->columnCount(), 8);
        EXPECT_FALSE(testing_support::saveScreenshot(
                         window, std::string("report-editor-template-") + language)
                         .empty());
        // Shrinking hides the list and the lower buttons; growing shows them again.
        window.resize(40, 300);
        EXPECT_TRUE(window.list()->isHidden());
        window.resize(700, 450);
        EXPECT_FALSE(window.list()->isHidden());
        EXPECT_EQ(window.list()->width(), 700 - 13);
    }
    ::setenv("CORVANE_LANGUAGE", "en", 1);

    // Action Area Display off hides every carrier; a click on a hidden area's row does nothing.
    model->SetAreaDisplay(false);
    EXPECT_FALSE(model->Context().areas.Item(1)->Visible());
    EXPECT_FALSE(model->Context().areas.Item(2)->Visible());
    spreadsheet::Application& app = model->Context().app;
    ASSERT_TRUE(model->TemplateBook().worksheet(2).value().range("A1").value().select().ok());
    model->ListItemClick(1);
    EXPECT_EQ(app.activeSheet().value().name().value(), "Sheet2");
    model->SetAreaDisplay(true);
    EXPECT_TRUE(model->Context().areas.Item(1)->Visible());
    model->ListItemClick(1);
    EXPECT_EQ(app.activeSheet().value().name().value(), "Sheet1");
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());

    // The close box runs Cancel: the office quits without saving, the sheets made here go.
    EXPECT_FALSE(model->QueryClose());
    EXPECT_FALSE(app.running());
    EXPECT_EQ(m_deleted, (std::vector<std::string>{"Made here", "Both"}));
    EXPECT_FALSE(std::filesystem::exists(m_temp));
    model->Tick();
    EXPECT_TRUE(model->Closed());
    EXPECT_TRUE(model->QueryClose());
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());
}

TEST_F(TemplateEditorOffice, AddAreaSnapsAndOkSavesTheTemplateAndTheSettings) {
    const std::string path = file("Empty.xlt");
    makeTemplate(path, {});
    writeSettings({"NEW", "OLD"}, {{4, "Made here"}, {8, "Form's"}});
    std::unique_ptr<DialogEditTemplateModel> model = start(path);
    ASSERT_FALSE(model->Closed()) << ::testing::PrintToString(shown());
    EXPECT_TRUE(model->Rows().empty());
    EXPECT_EQ(model->ListFillsForTest(), 1);
    model->Tick();
    EXPECT_EQ(model->ListFillsForTest(), 1);  // no areas: listed once
    EditorContext& context = model->Context();
    spreadsheet::Worksheet sheet = model->TemplateBook().worksheet(1).value();

    // Add Area over B2:D9: the property dialog opens; the next tick lists it.
    m_dialogGroup = "NEW";
    ASSERT_TRUE(sheet.range("B2:D9").value().select().ok());
    model->AddArea();
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(model->Rows().empty());
    model->Tick();
    ASSERT_EQ(model->Rows().size(), 1u);
    EXPECT_EQ(model->Rows()[0]->texts[3], "B2 : D9");
    EXPECT_EQ(model->Rows()[0]->texts[1], "NEW");
    CellSelectorRef added = context.areas.Item(1);
    EXPECT_EQ(added->TextProperty("AreaCellRange1"), "B2");
    EXPECT_EQ(added->TextProperty("AreaCellRange2"), "D9");
    // The picture is no area.
    EXPECT_EQ(CountAreasInBook(context, model->TemplateBook()), 1);

    // 1501 rows: 9001 once and 1500 rows; 1500 rows: no message.
    ASSERT_TRUE(sheet.range("F20:G1520").value().select().ok());
    model->AddArea();
    model->Tick();
    EXPECT_EQ(countShown(kRowLimitText), 1u);
    ASSERT_EQ(model->Rows().size(), 2u);
    EXPECT_EQ(model->Rows()[1]->texts[3], "F20 : G1519");
    ASSERT_TRUE(sheet.range("J2:J1501").value().select().ok());
    model->AddArea();
    model->Tick();
    EXPECT_EQ(countShown(kRowLimitText), 1u);
    ASSERT_EQ(model->Rows().size(), 3u);
    EXPECT_EQ(model->Rows()[2]->texts[3], "J2 : J1501");

    // The first area dragged to 1600 rows: 9001, then 1500 rows from the same top.
    spreadsheet::Shape shape = context.areas.Item(1)->Shape();
    const double rowHeight = sheet.cells(2, 2).value().height().value();
    ASSERT_TRUE(shape.setHeight(rowHeight * 1600 - 2).ok());
    model->Tick();
    EXPECT_EQ(countShown(kRowLimitText), 2u);
    EXPECT_EQ(model->Rows()[0]->texts[3], "B2 : D1501");
    // Moved three columns right: the same size in cells.
    shape = context.areas.Item(1)->Shape();
    ASSERT_TRUE(shape.setLeft(sheet.cells(2, 5).value().left().value()).ok());
    model->Tick();
    EXPECT_EQ(model->Rows()[0]->texts[3], "E2 : G1501");
    EXPECT_EQ(context.areas.Item(1)->TextProperty("AreaCellRange2"), "G1501");
    // A second snap of a fitted area writes nothing.
    CellSelectorRef fitted = context.areas.Item(1);
    const int32_t writes = fitted->FitWritesForTest();
    fitted->SnapAfterResize();
    EXPECT_EQ(fitted->FitWritesForTest(), writes);
    EXPECT_EQ(countShown(kRowLimitText), 2u);

    // OK: the settings keep the used groups and clear flag 4; the template is saved; the office
    // and the window end.
    model->Ok();
    EXPECT_FALSE(context.app.running());
    model->Tick();
    EXPECT_TRUE(model->Closed());
    report::c_TemporaryData record;
    report::ResetThreadStateForTest();
    record.LoadFromFile(m_temp);
    EXPECT_EQ(report::GetLatchedError(), 0);
    ASSERT_EQ(record.GetGroupCount(), 1);
    EXPECT_EQ(record.GetGroupName(0), "NEW");
    ASSERT_EQ(record.GetProviderSheetCount(), 2);
    EXPECT_EQ(record.GetProviderSheet(0).Flags, 0);
    EXPECT_EQ(record.GetProviderSheet(1).Flags, 8);
    EXPECT_TRUE(m_deleted.empty());

    spreadsheet::Application reader = spreadsheet::Application::create();
    spreadsheet::Workbook saved = reader.openWorkbook(path, true).value();
    auto carriers = spreadsheet::actionAreas(saved.worksheet(1).value()).value();
    ASSERT_EQ(carriers.size(), 3u);
    EXPECT_EQ(carriers[0].topLeftCell().value().address().value(), "E2");
    const automation::DispatchPtr control = [&] {
        automation::Variant object;
        automation::getProperty(spreadsheet::actionAreaObject(reader, carriers[0]).get(), "Object",
                                &object);
        return object.asObject();
    }();
    automation::Variant group;
    automation::getProperty(control.get(), "GroupName", &group);
    EXPECT_EQ(group.asText(), "NEW");
    saved.close(false);
    reader.quit();
}

TEST_F(TemplateEditorOffice, AFailedSaveKeepsTheOfficeAndTheWindowThenSettingsAndCancel) {
    const std::filesystem::path folder = dir() / "gone";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Day.xlt").string();
    makeTemplate(path, kTwoAreas);
    writeSettings({"Line 1", "Old"}, {{8, "Form's"}});
    std::filesystem::create_symlink(REPORT_EDITOR_SETTINGS_PANEL,
                                    platform::installDir() / "TolPrPnl.dll");
    std::unique_ptr<DialogEditTemplateModel> model = start(path);
    ASSERT_FALSE(model->Closed()) << ::testing::PrintToString(shown());

    // Settings: one group per area reaches the dialog, which writes the file on OK.
    model->Settings();
    platform::HMODULE panel =
        platform::LoadLibrary((platform::installDir() / "TolPrPnl.dll").string());
    ASSERT_NE(panel, nullptr);
    const std::string calls =
        reinterpret_cast<const char* (*)()>(platform::GetProcAddress(panel, "TestSettings_Calls"))();
    EXPECT_EQ(calls,
              "Create\nGroup 7 Line 1\nGroup 7 Line 2\nAction 7 Daily Report\nFile 7\n"
              "Sheet 7 Sheet1\nSheet 7 Sheet2\nDoModal 7\nDelete 7\n");
    EXPECT_FALSE(model->WindowHidden());
    EXPECT_TRUE(model->TimerEnabled());
    report::c_TemporaryData record;
    record.LoadFromFile(m_temp);
    ASSERT_EQ(record.GetGroupCount(), 2);
    EXPECT_EQ(record.GetGroupName(1), "Line 2");

    // The template's folder becomes a file: OK cannot save, shows 1008 and keeps office and
    // window.
    std::filesystem::remove_all(folder);
    std::ofstream(folder.string()) << "not a folder";
    model->Ok();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Error occurred during saving of Excel data."}));
    EXPECT_TRUE(model->Context().app.running());
    model->Tick();
    EXPECT_FALSE(model->Closed());

    // Cancel: sheets flagged 4 deleted (the one the dialog made), the others kept, file gone.
    model->Cancel();
    EXPECT_EQ(m_deleted, (std::vector<std::string>{"Made"}));
    EXPECT_FALSE(std::filesystem::exists(m_temp));
    model->Tick();
    EXPECT_TRUE(model->Closed());
    EXPECT_EQ(shown().size(), 1u);
}

// Settings through the installed command-panel library itself: its dialog gets the areas' groups
// and the book's sheets, OK writes the settings file, and the editor's window is hidden while
// the dialog runs.
TEST_F(TemplateEditorOffice, SettingsRunsTheInstalledPanelLibrarysDialog) {
    const std::string path = file("Day.xlt");
    makeTemplate(path, kTwoAreas);
    writeSettings({"Line 1", "Old"}, {{8, "Form's"}});
    // Run apart from the tests that install the recording library under the same name.
    std::filesystem::remove(platform::installDir() / "TolPrPnl.dll");
    std::filesystem::create_symlink(REPORT_EDITOR_TOLPRPNL, platform::installDir() / "TolPrPnl.dll");
    std::unique_ptr<DialogEditTemplateModel> model = start(path);
    ASSERT_FALSE(model->Closed()) << ::testing::PrintToString(shown());
    std::vector<bool> windowShown;
    model->SetWindowShowHandler([&](bool show) { windowShown.push_back(show); });

    // The user presses the dialog's OK.
    bool dialogSeen = false;
    bool hiddenWhileOpen = false;
    int looks = 0;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
        }
        if (dialog == nullptr) {
            // Bounded: a dialog that never comes ends the wait through the test's failure.
            if (++looks > 600) QApplication::exit(1);
            return;
        }
        user.stop();
        dialogSeen = true;
        hiddenWhileOpen = model->WindowHidden();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                button->click();
                return;
            }
        }
    });
    user.start();
    model->Settings();
    user.stop();

    ASSERT_TRUE(dialogSeen);
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_EQ(windowShown, (std::vector<bool>{false, true}));
    EXPECT_FALSE(model->WindowHidden());
    EXPECT_TRUE(model->TimerEnabled());
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());
    // OK wrote the file: the areas' groups (the unused "Old" dropped), the form's sheet kept.
    report::c_TemporaryData record;
    record.LoadFromFile(m_temp);
    ASSERT_EQ(record.GetGroupCount(), 2);
    EXPECT_EQ(record.GetGroupName(0), "Line 1");
    EXPECT_EQ(record.GetGroupName(1), "Line 2");

    // Cancel deletes no sheet the editor did not make here: only flag 8 is in the file.
    model->Cancel();
    EXPECT_TRUE(m_deleted.empty());
    EXPECT_FALSE(std::filesystem::exists(m_temp));
}

TEST_F(TemplateEditorOffice, TheEditorEndsWhenItsOfficeOrTheTemplateGoes) {
    const std::string path = file("Day.xlt");
    makeTemplate(path, kTwoAreas);
    writeSettings({"Line 1"}, {{4, "Made here"}});
    const std::string template0 = readFile(path), settings0 = readFile(m_temp);
    {
        std::unique_ptr<DialogEditTemplateModel> model = start(path);
        ASSERT_FALSE(model->Closed());
        model->Context().app.killOfficeForTest();
        model->Tick();
        EXPECT_TRUE(model->Closed());
        EXPECT_TRUE(model->QueryClose());
    }
    {
        // The user closes the template's window: the office runs on without it, and ends too.
        std::unique_ptr<DialogEditTemplateModel> model = start(path);
        ASSERT_FALSE(model->Closed());
        spreadsheet::Workbook book = model->TemplateBook();
        ASSERT_TRUE(book.close(false).ok());
        model->Tick();
        EXPECT_TRUE(model->Closed());
        EXPECT_FALSE(model->Context().app.running());
    }
    {
        // The office goes while the editor looks for the template's first sheet (the user closed
        // it during the start): no office can make a sheet, so nothing is asked.
        std::unique_ptr<DialogEditTemplateModel> model = start(path);
        ASSERT_FALSE(model->Closed());
        model->Context().app.killOfficeForTest();
        EXPECT_TRUE(GetFirstSheet(model->Context()).isNull());
    }
    EXPECT_EQ(readFile(path), template0);
    EXPECT_EQ(readFile(m_temp), settings0);
    EXPECT_TRUE(m_deleted.empty());
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());
}

TEST_F(TemplateEditorOffice, AMissingTemplateIsMadeWithItsFoldersOnYesAndEndsQuietlyOnNo) {
    writeSettings({}, {});
    const std::filesystem::path missing = dir() / "new" / "deeper" / "Made";
    m_boxes->answerWith({platform::IDNO});
    {
        std::unique_ptr<DialogEditTemplateModel> model = start(missing.string());
        EXPECT_TRUE(model->Closed());
    }
    EXPECT_EQ(shown(), (std::vector<std::string>{
                           "Unable to find designated Templatebook. Make a new Templatebook?"}));
    EXPECT_FALSE(std::filesystem::exists(dir() / "new"));

    m_boxes->answerWith({platform::IDYES});
    std::unique_ptr<DialogEditTemplateModel> model = start(missing.string());
    ASSERT_FALSE(model->Closed()) << ::testing::PrintToString(shown());
    EXPECT_TRUE(std::filesystem::exists(missing.string() + ".xlt"));
    EXPECT_EQ(model->TemplatePath(), missing.string() + ".xlt");
    EXPECT_EQ(shown().size(), 2u);
    model->Cancel();
    model->Tick();
    EXPECT_TRUE(model->Closed());
}

}  // namespace
}  // namespace report_editor
