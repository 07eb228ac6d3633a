// The device view's source: its property table and order, the source type held at 1 (also from
// a file with type 0), the wizard offscreen (node from the start block, device and count typed,
// Finish; Cancel), and the module exporting exactly the three factories.
#include "unitscope/unit_scope_source.h"

#include "chartkit/browser_sheet.h"
#include "chartkit/common_helpers.h"
#include "chartkit/device_registration.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/text_permancence.h"

#include "tallyscope/view.h"

#include "platform/dynamic_library.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>

namespace unitscope {
namespace {

using namespace chartkit;

// Checks the source with scripted server answers, so no real device is needed, and then inspects
// the built module from outside. The wizard tests attach a view whose start block names a node,
// register a callback for the next modal window, and only then start the wizard, which runs the
// callback while it is open. The callback types, clicks and ends the dialog; the test then reads
// the result code and, after Finish, the table. The module test compares the exported function
// names with the expected set.
class PlantCalls : public IRegistrationCalls {
public:
    bool NodeKnown(const std::string& node) override { return node == "PRESS1"; }
    bool IsSymbol(const std::string&, const std::string&) override { return false; }
    bool AccessCountOk(const std::string&, const std::string&, WORD, WORD, WORD& m) override {
        // The fifth argument returns the limit on the device count; 255 leaves room for the 25
        // typed in the wizard test.
        m = 255;
        return true;
    }
    int32_t AddDevName(const std::string&, const std::string& start, std::string& name,
                       int32_t offset, WORD) override {
        // Skips the one-letter prefix and adds the offset to the number: "D10" with offset 24
        // becomes "D34".
        name = "D" + std::to_string(std::atoi(start.c_str() + 1) + offset);
        return 0;
    }
    bool DevNameToSymbol(const std::string&, const std::string&, WORD, std::string&) override {
        return false;
    }
};

TEST(UnitScopeSourceTest, TwelvePropertiesInTheTablesOrder) {
    CUnitScopeSource source(std::make_unique<PlantCalls>());
    ASSERT_EQ(source.GetPropertyCount(), 12u);
    const DWORD expected[] = {0x0200, 0x0300, 0x0400, 0x0800, 0x0500, 0x0700,
                              0x0F00, 0x0A00, 0x0B00, 0x0C00, 0x0D00, 0x0E00};
    // The order matters as well as the set, because both the index query and a new field's
    // property positions follow the table.
    for (DWORD i = 0; i < 12; ++i) EXPECT_EQ(source.GetPropertyID(i), expected[i]) << i;
    CGDBField field(kFieldTypeItem, 1);
    EXPECT_EQ(source.InitFieldProperties(&field), 0u);
    ASSERT_EQ(field.GetFieldPropertyCount(), 12u);
    for (DWORD i = 0; i < 12; ++i) EXPECT_EQ(field.GetAtProperty(i)->GetID(), expected[i]) << i;
}

TEST(UnitScopeSourceTest, TheSourceTypeStaysOneAlsoFromAFileWithZero) {
    CUnitScopeSource source(std::make_unique<PlantCalls>());
    EXPECT_EQ(source.GetLgcType(), 1);
    // Neither call reports an error; the stored type simply stays 1.
    source.SetSourceType(0);
    source.SetSourceType(2);
    EXPECT_EQ(source.GetLgcType(), 1);
    // A well-formed archive with an empty table, so the only thing that could change is the type.
    const std::string file =
        "<DataSourceType>\r\n\t<Type>0</Type>\r\n</DataSourceType>\r\n"
        "<DataSourceTable>\r\n</DataSourceTable>\r\n";
    CPermancenceMemory stream(false, static_cast<DWORD>(file.size()),
                              reinterpret_cast<const BYTE*>(file.data()));
    CTextPermancence archive(&stream);
    // The unsuitable type does not make the load fail: it is ignored and the result is still 0.
    ASSERT_EQ(source.OnPermancence(&archive), 0u);
    EXPECT_EQ(source.GetLgcType(), 1);
}

// A view record whose start block names `node`.
std::unique_ptr<tallyscope::STallyScope> viewFor(const std::string& node) {
    auto view = std::make_unique<tallyscope::STallyScope>();
    // The length word counts itself, the text and the terminating zero: "PRESS1" gives 4 + 6 + 1 =
    // 11. An empty node gives 5.
    const uint32_t length = static_cast<uint32_t>(4 + node.size() + 1);
    std::memcpy(view->startBlock, &length, 4);
    std::memcpy(view->startBlock + 4, node.c_str(), node.size() + 1);
    return view;
}

template <typename T>
T* child(QWidget* window, platform::UINT id) {
    // Controls carry their decimal resource id as object name, which is how they are found here.
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

TEST(UnitScopeSourceTest, TheWizardPreselectsTheStartBlocksNodeAndFinishMakesTheFields) {
    // Its own home: the settings read and the windows made here never reach the user's.
    testing_support::ScopedSystemHome home;
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        // This memory outlives a single wizard run, so it is reset to keep the entries of the
        // first language out of the second pass.
        RegistrationMemory() = SRegistrationMemory{};
        platform::MessageBoxRecorder boxes;
        CUnitScopeSource source(std::make_unique<PlantCalls>());
        auto view = viewFor("PRESS1");
        source.OnAttach(view.get(), 0);
        EXPECT_EQ(source.StartBlockNode(), "PRESS1");
        // Registered before OnInputWizard, because that call returns only when the dialog has
        // ended. The captured references stay valid, as the callback runs within this loop pass.
        testing_support::onNextModal([&](QWidget* sheet) {
            EXPECT_EQ(child<QComboBox>(sheet, kCtlInputNode)->currentText(), "PRESS1");
            child<QLineEdit>(sheet, kCtlInputDevice)->setText("D10");
            child<QLineEdit>(sheet, kCtlInputCount)->setText("25");
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *sheet, std::string("unitscope-wizard-device-") + language).empty());
            // The help pane finds each page's topic in the program folder, also after a page
            // was shown (a relative address is sent every time).
            auto* host = dynamic_cast<CBrowserSheet*>(sheet);
            ASSERT_NE(host, nullptr);
            child<QToolButton>(sheet, kCtlPaneButton)->click();
            ASSERT_NE(host->GetWebBrowser(), nullptr);
            const std::string help = std::string(GetExeDirectory()) + "TallyScope/UnitScope/";
            EXPECT_EQ(host->GetWebBrowser()->GetLocationURL(), help + "IDD_INPUT_DEVICE.htm");
            // With the pane open, changing the page must also change the topic, which the next
            // check reads from the browser's address.
            child<QPushButton>(sheet, chartkit::kCtlSheetNext)->click();
            EXPECT_EQ(host->GetWebBrowser()->GetLocationURL(), help + "IDD_DLG_MANUAL_INPUT.htm");
            child<QToolButton>(sheet, kCtlPaneButton)->click();
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *sheet, std::string("unitscope-wizard-table-") + language).empty());
            // Ends the sheet with OK, the one result that OnInputWizard turns into 0.
            child<QPushButton>(sheet, chartkit::kCtlSheetOK)->click();
        });
        EXPECT_EQ(source.OnInputWizard(), 0u);
        EXPECT_TRUE(boxes.shown().empty());
        const CGDBTable& table = source.GetTable();
        ASSERT_EQ(table.GetFieldCount(kFieldTypeItem), 25u);
        // Index 24 is the last of the 25 fields. Its device name shows that the numbering ran on
        // from the typed start: D10 + 24 = D34.
        CGDBField* last = const_cast<CGDBTable&>(table).FindField(kFieldTypeItem, DWORD{24});
        EXPECT_EQ(last->GetPropertyDeviceName(), "D34");
        EXPECT_EQ(last->GetPropertyNodeName(), "PRESS1");
        EXPECT_EQ(last->GetFieldPropertyCount(), 12u);
    }
    unsetenv("CORVANE_LANGUAGE");
}

TEST(UnitScopeSourceTest, AnyEndButFinishCountsAsCancel) {
    // Its own home: the settings read and the windows made here never reach the user's.
    testing_support::ScopedSystemHome home;
    testing_support::offscreenApplication();
    CUnitScopeSource source(std::make_unique<PlantCalls>());
    // The start block holds an empty text, so the wizard opens without a node to preselect.
    auto view = viewFor("");
    source.OnAttach(view.get(), 0);
    testing_support::onNextModal([&](QWidget* sheet) {
        child<QPushButton>(sheet, chartkit::kCtlSheetCancel)->click();
    });
    // Any result of the sheet other than OK becomes 1.
    EXPECT_EQ(source.OnInputWizard(), 1u);
}

TEST(UnitScopeModuleTest, ExportsExactlyTheThreeFactories) {
    void* library = platform::LoadLibrary(UNITSCOPE_MODULE);
    ASSERT_NE(library, nullptr) << platform::lastLoaderError();
    for (const char* name : {"tsf_CreateTallyScopeFramework", "tsf_CreateTallyScopeSource",
                             "tsf_CreateTallyScopeCalculator"}) {
        EXPECT_NE(platform::GetProcAddress(library, name), nullptr) << name;
    }
    platform::FreeLibrary(library);
    // The module's own defined functions in its dynamic symbol table.
    const std::string command = std::string("nm -D --defined-only ") + UNITSCOPE_MODULE;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions;
    std::array<char, 512> line{};
    while (fgets(line.data(), line.size(), pipe) != nullptr) {
        char kind = 0;
        char name[400] = {};
        // A line holds address, kind and name. The address is skipped and not counted, so 2 means
        // that kind and name were both read; the width 399 leaves room for the terminating zero in
        // name. T marks global functions and W weak symbols, so an inline function that became
        // visible would be noticed too.
        if (std::sscanf(line.data(), "%*s %c %399s", &kind, name) == 2 && (kind == 'T' || kind == 'W')) {
            functions.insert(name);
        }
    }
    // A failed nm is caught here by its exit status, before an incomplete list is compared.
    ASSERT_EQ(pclose(pipe), 0);
    // Comparing whole sets finds an extra export as well as a lost one, which the name lookups
    // above cannot do.
    EXPECT_EQ(functions, (std::set<std::string>{"tsf_CreateTallyScopeFramework",
                                                "tsf_CreateTallyScopeSource",
                                                "tsf_CreateTallyScopeCalculator"}));
}

}  // namespace
}  // namespace unitscope
