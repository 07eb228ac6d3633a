// The export dialog and its progress dialog offscreen over a fake database: typed into,
// Export pressed, Cancel pressed in the progress dialog while the run writes (313, no file, a
// usable dialog), then a finished export; screenshots in English and Japanese.
#include "chartkit/dlg_db_export.h"

#include "export_fake_database.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace chartkit {
namespace {

namespace fs = std::filesystem;
using chartkit_test::FakeExportDatabase;
using chartkit_test::FakeRecord;

// Finds a window by its object name among the visible ones, so a hidden window counts as absent.
// The test uses it both to reach the progress dialog during a run and to show that it is gone
// afterwards.
QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) return w;
    }
    return nullptr;
}

class ExportFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // The records lie at UTC times and the date box shows local ones; with UTC as the zone,
        // 1709337600 shows as 2 March 2024 everywhere. tzset makes the C library take up the
        // change.
        setenv("TZ", "UTC0", 1);
        tzset();
        const SPropertyFoundation properties[] = {{kPropItemName, "Count"},
                                                  {kPropNodeName, "Line1"},
                                                  {kPropDeviceName, "D100"},
                                                  {kPropDeviceDataType, "16 Bit(Signed)"},
                                                  {kPropDeviceCount, "1"},
                                                  {0, nullptr}};
        CGDBField* field = nullptr;
        // A failed assertion leaves SetUp here, so field is not used while null, and gtest then
        // skips the test body.
        ASSERT_EQ(m_table.AddField(kFieldTypeItem, properties, field), 0u);
        field->AddFieldProprety(kPropStatus, DWORD{0});
        m_db.files.resize(1);
        for (int i = 0; i < 20; ++i) {
            FakeRecord r;
            // One record a minute: the last of the 20 has i = 19, at 00:19:00, with the value
            // "19".
            r.time = 1709337600 + 60 * i;  // 2024-03-02 00:00 UTC
            r.values["Count"] = std::to_string(i);
            m_db.files[0].push_back(r);
        }
        // CORVANE_HOME must be set by now, as a path cannot be built from a null pointer; this is
        // why the base class SetUp runs first.
        m_folder = fs::path(std::getenv("CORVANE_HOME")) / "out";
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    // The context points at m_table and its callback captures the fixture, so a model built from
    // it must not outlive the test.
    SExportContext context() {
        SExportContext c;
        c.timeBar = FakeExportDatabase::kBar;
        c.databasePath = "/plant/line.#DB";
        c.viewPath = "/views/Line1.#TS";
        c.table = &m_table;
        c.storeSettings = [this](const SExportSettings& s) { m_stored = s; };
        return c;
    }

    CGDBTable m_table;
    FakeExportDatabase m_db;
    fs::path m_folder;
    SExportSettings m_stored;
};

TEST_F(ExportFormTest, TypedExportCancelledThenFinishedWithScreenshots) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        platform::MessageBoxRecorder boxes;
        // Cleared in each round, so the Japanese one cannot pass on settings stored by the English
        // one.
        m_stored = {};
        CDlgDBExport model(context());
        // Each language has its own file; a file finished in the first round would break the check
        // that a cancelled run leaves none.
        const fs::path target = m_folder / (std::string("out_") + language + ".csv");
        bool cancelRun = true;
        int progressShots = 0;
        // Called for each export run, it gives the run its own copy of m_db, with a hook that acts
        // while the run is under way.
        auto runCalls = [&]() -> std::unique_ptr<IExportCalls> {
            auto calls = std::make_unique<FakeExportDatabase>(m_db);
            // cancel takes the value that cancelRun has when the run starts: true for the first
            // press of Export, false for the second.
            calls->onPosition = [&, cancel = cancelRun](int positioned) {
                // On reaching the fifth record four are done, and 4 of 20 is the 20 % expected
                // below.
                if (positioned != 5) return;
                QWidget* progress = topLevel("3323");
                ASSERT_NE(progress, nullptr);
                auto* counter = progress->findChild<QLabel*>("3108");
                ASSERT_NE(counter, nullptr);
                EXPECT_EQ(counter->text().toStdString(), "         4 / 20 :  20 %");
                EXPECT_EQ(progress->findChild<QProgressBar*>("3106")->maximum(), 20);
                // The counter rises in both runs but the picture is taken in the first, hence the
                // expected 2 at the end.
                if (progressShots++ == 0) {
                    EXPECT_FALSE(testing_support::saveScreenshot(
                                     *progress, std::string("chartkit-export-progress-") + language)
                                     .empty());
                }
                if (cancel) progress->findChild<QPushButton*>("2")->click();
            };
            return calls;
        };
        int shots = 0;
        testing_support::onNextModal([&](QWidget* window) {
            auto* name = window->findChild<QLineEdit*>("3191");
            auto* startTimed = window->findChild<QRadioButton*>("3201");
            auto* startDate = window->findChild<QDateEdit*>("3068");
            auto* valid = window->findChild<QCheckBox*>("3193");
            auto* exportButton = window->findChild<QPushButton*>("1");
            ASSERT_TRUE(name && startTimed && startDate && valid && exportButton);
            // Mode 0 disables the pickers and shows the range's bounds.
            EXPECT_FALSE(startDate->isEnabled());
            EXPECT_EQ(startDate->date(), QDate(2024, 3, 2));
            EXPECT_TRUE(valid->isChecked());
            startTimed->click();
            EXPECT_TRUE(startDate->isEnabled());
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("chartkit-export-") + language)
                             .empty());
            ++shots;
            name->setText(QString::fromStdString(target.string()));
            // Cancelled in the progress dialog: 313, no file, the dialog usable again.
            exportButton->click();
            // The run takes place inside the click, so its outcome can be checked as soon as the
            // click returns.
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(exportButton->isEnabled());
            EXPECT_TRUE(name->isEnabled());
            EXPECT_TRUE(startDate->isEnabled());
            // Asserted, because back() on an empty list is undefined.
            ASSERT_FALSE(boxes.shown().empty());
            EXPECT_EQ(boxes.shown().back().text,
                      std::string(language) == std::string("en") ? "Data export is now canceled."
                                                                 : "データ エクスポートを中止しました。");
            EXPECT_FALSE(fs::exists(target));
            EXPECT_EQ(topLevel("3323"), nullptr);
            // Again to the end.
            cancelRun = false;
            // The same dialog and file name are used again; this run has to close the dialog, as
            // the handler does nothing more to end it.
            exportButton->click();
        });
        EXPECT_EQ(ShowDBExportDialog(model, m_db, runCalls, nullptr), QDialog::Accepted);
        EXPECT_EQ(shots, 1);
        EXPECT_EQ(progressShots, 2);
        EXPECT_TRUE(fs::exists(target));
        EXPECT_EQ(m_stored.fileName, target.string());
        // Choosing the timed start took over the picker's date, the beginning of the records; the
        // end was left alone and is stored as 0.
        EXPECT_EQ(m_stored.start, 1709337600u);
        EXPECT_EQ(m_stored.end, 0u);
    }
}

}  // namespace
}  // namespace chartkit
