// The device view program made by the launcher host in the test's process on TolEasy's test plant
// (TOLLAN.EXE and the node program): a new view with a node in the start block (wizard offscreen),
// the node's values in the table, 25 fields paged by 10, and the view saved and loaded with the
// same columns, colours and page; a file with source type 0 loads as type 1.
#include "plant_fixture.h"

#include "unitchart/settings_pages.h"
#include "unitchart/unit_chart.h"
#include "unitchart/unit_chart_wnd.h"

#include "chartkit/browser_sheet.h"
#include "chartkit/chart_kit.h"
#include "chartkit/device_registration.h"
#include "chartkit/graph_frame.h"

#include "launcher/launcher_host.h"
#include "tallyscope/program_file.h"
#include "tallyscope/view.h"

#include "platform/message_box_recorder.h"
#include "platform_qt/qt_message_pump.h"
#include "testing_qt/offscreen_widgets.h"
#include "toleasy/toleasy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace toleasy_test {
namespace {

namespace fs = std::filesystem;
using namespace chartkit;

constexpr int kFields = 25;

template <typename T>
T* child(QWidget* window, platform::UINT id) {
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UnitScopeViewTest : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        testing_support::offscreenApplication();
        setenv("CORVANE_LANGUAGE", "en", 1);
        m_folder = home() / "viewhost";
        fs::create_directories(m_folder / "TallyScope");
        fs::copy_file(UNITSCOPE_PROGRAM_FILE, m_folder / "TallyScope" / "UnitScope.INI",
                      fs::copy_options::overwrite_existing);
        if (!fs::exists(m_folder / "UnitScope.so")) fs::create_symlink(UNITSCOPE_MODULE, m_folder / "UnitScope.so");
        tallyscope::setHostFolderForTest(m_folder);
        RegistrationMemory() = SRegistrationMemory{};
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        m_host = std::make_unique<outside::launcher::LauncherHost>();
    }
    void TearDown() override {
        for (tallyscope::STallyScope* view : openViews()) {
            static_cast<CChartKit*>(view->framework)->ClearModify();
            ts_DestroyTallyScope(view);
        }
        m_host.reset();
        m_pump.reset();
        unsetenv("CORVANE_LANGUAGE");
    }

    // The open views of this process (keys are never reused and start small).
    static std::vector<tallyscope::STallyScope*> openViews() {
        std::vector<tallyscope::STallyScope*> views;
        for (platform::DWORD key = 1; key < 200; ++key) {
            if (tallyscope::STallyScope* v = ts_GetTallyScopeFromKey(key)) views.push_back(v);
        }
        return views;
    }
    static unitchart::CUnitChart* displayOf(tallyscope::STallyScope* view) {
        return dynamic_cast<unitchart::CUnitChart*>(static_cast<CChartKit*>(view->framework)->GetGraphDisplay());
    }

    fs::path m_folder;
    platform::MessageBoxRecorder m_boxes;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    // A new "Device Table" view of PRESS1 with `count` fields from D10, made through the wizard
    // offscreen (node preselected, device and count typed, Finish); null on failure.
    tallyscope::STallyScope* newTableView(int count) {
        testing_support::onNextModal([&](QWidget* sheet) {
            EXPECT_EQ(child<QComboBox>(sheet, kCtlInputNode)->currentText(), "PRESS1");
            child<QLineEdit>(sheet, kCtlInputDevice)->setText("D10");
            child<QLineEdit>(sheet, kCtlInputCount)->setText(QString::number(count));
            child<QPushButton>(sheet, kCtlSheetNext)->click();
            child<QPushButton>(sheet, kCtlSheetOK)->click();
        });
        if (m_host->startProgram("Device Table", "PRESS1") != 0) return nullptr;
        const std::vector<tallyscope::STallyScope*> views = openViews();
        return views.size() == 1 ? views[0] : nullptr;
    }

    std::unique_ptr<outside::launcher::LauncherHost> m_host;
};

TEST_F(UnitScopeViewTest, ANewViewShowsTheNodesValuesPagesByTenAndComesBackFromItsFile) {
    uint16_t values[kFields];
    for (int i = 0; i < kFields; ++i) values[i] = static_cast<uint16_t>(100 + 3 * i);
    ASSERT_EQ(WriteDevice16("PRESS1", "D10", values, kFields), 0);

    tallyscope::STallyScope* view = newTableView(kFields);
    ASSERT_NE(view, nullptr);
    std::vector<tallyscope::STallyScope*> views;
    // The module's own source (its class lives in the module): twelve properties, type 1.
    auto* source = dynamic_cast<CDataSource*>(view->source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetPropertyCount(), 12u);
    EXPECT_EQ(source->GetLgcType(), 1);
    unitchart::CUnitChart* display = displayOf(view);
    ASSERT_NE(display, nullptr);
    unitchart::CUnitChartWnd* table = display->GetMainWindow();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRowCount(), kFields);
    for (int i = 0; i < kFields; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->RowField(i)->GetErrorCode(), 0u);
        EXPECT_EQ(table->RowText(i, kPropDeviceName), "D" + std::to_string(10 + i));
        EXPECT_EQ(std::stod(table->RowText(i, kPropValue)), values[i]);
    }

    // Ten lines a page and a warning colour through the settings sheet.
    testing_support::onNextModal([&](QWidget* modal) {
        auto* sheet = dynamic_cast<CBrowserSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(2);
        child<QLineEdit>(sheet->GetPage(2), unitchart::kCtlLinesPerPage)->setText("10");
        sheet->SetActivePage(3);
        child<QToolButton>(sheet->GetPage(3), unitchart::kCtlBackColorFirst + 2)->click();
        child<QPushButton>(sheet, kCtlSheetOK)->click();
    });
    ASSERT_EQ(display->OnSetteingDialog(0), 0u);
    ASSERT_EQ(table->GetLinesPerPage(), 10);
    table->GetNextButton()->click();
    table->GetNextButton()->click();
    EXPECT_EQ(display->GetSettings(0).nowDispLineNo, 20);
    EXPECT_FALSE(table->GetNextButton()->isVisibleTo(table));
    EXPECT_TRUE(static_cast<CChartKit*>(view->framework)->IsModified());
    if (CGraphFrame* frame = GraphFrameOf(static_cast<CChartKit*>(view->framework)->GetFrame())) {
        EXPECT_FALSE(testing_support::saveScreenshot(*frame->GetHost(), "unitscope-view-en").empty());
    }

    const fs::path file = home() / "table.#TS";
    ASSERT_EQ(ts_Permanence(view, file.string().c_str(), 1), 0u);
    const unitchart::CUnitScopeData columns = display->GetColumns(0);
    const unitchart::SDrawSettingParams settings = display->GetSettings(0);
    static_cast<CChartKit*>(view->framework)->ClearModify();
    ASSERT_EQ(ts_DestroyTallyScope(view), 1);
    ASSERT_TRUE(openViews().empty());

    // Loaded: the same columns, colours and page; the fields come from the file.
    ASSERT_EQ(m_host->openViewFile(file.string()), 0u);
    views = openViews();
    ASSERT_EQ(views.size(), 1u);
    unitchart::CUnitChart* loaded = displayOf(views[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetColumns(0).columns, columns.columns);
    EXPECT_EQ(loaded->GetSettings(0).alarmColor, 0x00FFFFu);
    EXPECT_EQ(loaded->GetSettings(0).alarmColor, settings.alarmColor);
    EXPECT_EQ(loaded->GetSettings(0).linePerPage, 10);
    EXPECT_EQ(loaded->GetSettings(0).nowDispLineNo, 20);
    EXPECT_EQ(loaded->GetSettings(0).faceName, settings.faceName);
    EXPECT_EQ(loaded->GetMainWindow()->GetLinesPerPage(), 10);
    EXPECT_EQ(views[0]->source != nullptr ? static_cast<CDataSource*>(views[0]->source)->GetTable().GetFieldCount(kFieldTypeItem) : 0u,
              static_cast<DWORD>(kFields));
    static_cast<CChartKit*>(views[0]->framework)->ClearModify();
    ASSERT_EQ(ts_DestroyTallyScope(views[0]), 1);

    // A file that stored source type 0 loads as type 1.
    std::string text = readFile(file);
    const std::string group = "<DataSourceType>\r\n";
    const size_t at = text.find(group);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + group.size(), "\t<Type>0</Type>\r\n");
    const fs::path typeZero = home() / "type0.#TS";
    std::ofstream(typeZero, std::ios::binary) << text;
    ASSERT_EQ(m_host->openViewFile(typeZero.string()), 0u);
    views = openViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(static_cast<CDataSource*>(views[0]->source)->GetLgcType(), 1);
}

// A view saved with a comparison keeps both tables' groups in its file, and its display opens
// both windows from them (unitchart_tests); the graph frame cancels a comparison each time it
// shows the graph (ChartKit offers none), so the reopened view shows the main table only.
TEST_F(UnitScopeViewTest, AViewSavedWithAComparisonKeepsBothGroupsAndTheFrameShowsTheMainTable) {
    tallyscope::STallyScope* view = newTableView(3);
    ASSERT_NE(view, nullptr);
    unitchart::CUnitChart* display = displayOf(view);
    ASSERT_NE(display, nullptr);
    display->OnComparison();
    ASSERT_TRUE(display->OnIsComparison());
    const fs::path file = home() / "compared.#TS";
    ASSERT_EQ(ts_Permanence(view, file.string().c_str(), 1), 0u);
    const std::string text = readFile(file);
    EXPECT_NE(text.find("<CompCUnitScopeData>"), std::string::npos) << text;
    EXPECT_NE(text.find("<CompSDrawSettingParams>"), std::string::npos);
    static_cast<CChartKit*>(view->framework)->ClearModify();
    ASSERT_EQ(ts_DestroyTallyScope(view), 1);

    ASSERT_EQ(m_host->openViewFile(file.string()), 0u);
    const std::vector<tallyscope::STallyScope*> views = openViews();
    ASSERT_EQ(views.size(), 1u);
    unitchart::CUnitChart* loaded = displayOf(views[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->OnIsComparison());
    EXPECT_EQ(loaded->GetComparisonWindow(), nullptr);
    ASSERT_NE(loaded->GetMainWindow(), nullptr);
    EXPECT_EQ(loaded->GetMainWindow()->GetRowCount(), 3);
}

}  // namespace
}  // namespace toleasy_test
