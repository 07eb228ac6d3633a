// The action tests' setting: the test action modules installed under "Content" and registered
// before TOLLAN.EXE starts (its installed-modules table lists them), an editor document with its
// action list connected to the server, a scripted dialog host and the modules' sheet answers.
#pragma once

#include "quillon/action_dialog.h"
#include "quillon/action_items.h"
#include "quillon/action_ui.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "language_guard.h"
#include "server_fixture.h"

#include "automation/class_registry.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon_test {

// The installed modules' titles in the table's order, as the dialog lists them.
inline const std::vector<std::string> kInstalledModuleTexts = {
    "Test Sheet Two (Read/Write)", "Test Sheet One (Read/Write)", "Test Error (Read/Write)",
    "Test Reader (Read)",          "Test Writer (Write)",
};
inline constexpr const char* kSheet2Text = "Test Sheet Two (Read/Write)";
inline constexpr const char* kSheet1Text = "Test Sheet One (Read/Write)";
inline constexpr const char* kErrorText = "Test Error (Read/Write)";

// Copies the test modules' library into "Content" and registers it there.
inline void installTestActions() {
    const std::filesystem::path content = platform::installDir() / "Content";
    std::filesystem::create_directories(content);
    const std::filesystem::path module = content / "EditorTestActions.so";
    std::filesystem::copy_file(QUILLON_TEST_ACTIONS, module, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(automation::registerServerLibrary(module.string()), automation::S_OK);
}

// What the test modules' sheets answer while it lives: "<result>[:<text>]", %p the parameter they
// were given, %n the action name.
class SheetAnswer {
public:
    explicit SheetAnswer(const std::string& script) { ::setenv("QUILLON_TEST_SHEET", script.c_str(), 1); }
    ~SheetAnswer() { ::unsetenv("QUILLON_TEST_SHEET"); }
    SheetAnswer(const SheetAnswer&) = delete;
    SheetAnswer& operator=(const SheetAnswer&) = delete;
};

// The dialog host: each run of dialog 2086 takes the next step (none left: Cancel); the file
// dialog answers with `chosenFile` (empty: cancelled).
class ScriptedActionUi : public quillon::CActionUi {
public:
    using Step = std::function<int(quillon::CActionDialog&)>;

    // A step that types `name`, picks `moduleText` and presses OK ("Parameter"); the dialog
    // closes only when the model's checks pass (else Cancel, as the user would give up).
    static Step Accept(std::string name, std::string moduleText) {
        return [name, moduleText](quillon::CActionDialog& dialog) {
            if (!name.empty()) dialog.m_strName = name;
            dialog.m_strModuleText = moduleText;
            return dialog.OnOK() ? quillon::kDialogOk : quillon::kDialogCancel;
        };
    }

    int RunActionDialog(quillon::CActionDialog& dialog) override {
        ++dialogs;
        captions.push_back(dialog.Caption());
        offeredNames.push_back(dialog.m_strName);
        if (steps.empty()) return quillon::kDialogCancel;
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(dialog);
    }
    bool ChooseModuleFile(const std::string& folder, std::string& path) override {
        ++fileDialogs;
        fileDialogFolder = folder;
        if (chosenFile.empty()) return false;
        path = chosenFile;
        return true;
    }

    std::deque<Step> steps;
    std::string chosenFile;
    int dialogs = 0;
    int fileDialogs = 0;
    std::string fileDialogFolder;
    std::vector<std::string> captions;
    std::vector<std::string> offeredNames;
};

// The windows as the document sees them: only the list is kept.
class ListOnlyFrame : public quillon::CDocumentFrame {
public:
    bool IsSaveEnabled() const override { return saveEnabled; }
    void SetSaveEnabled(bool enabled) override { saveEnabled = enabled; }
    bool ChooseSavePath(std::string&, bool) override { return false; }
    void RebuildTree() override {}
    quillon::CNpjListModel& List() override { return list; }
    void ListChanged() override {}
    quillon::CNpjTreeItem* SelectedTreeItem() override { return nullptr; }
    void DestroyMonitorWindow(platform::HWND) override {}

    bool saveEnabled = true;
    quillon::CNpjListModel list;
};

class ActionServerTest : public ServerTest {
protected:
    static void SetUpTestSuite() { StartSuite([] { installTestActions(); }); }

    void SetUp() override {
        ServerTest::SetUp();
        m_doc.SetFrame(&m_frame);
        m_owner = platform::CreateWindow(
            0, [](platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) -> platform::LRESULT { return 0; });
        m_control = std::make_unique<quillon::CServerControl>(m_app);
        m_app.m_pServerControl = m_control.get();
        ASSERT_EQ(m_control->Init(m_owner, quillon::kEditorApplicationId), 0);
        ASSERT_TRUE(m_doc.OnNewDocument());
        actions().SetUi(&m_ui);
    }
    void TearDown() override {
        m_app.m_pServerControl = nullptr;
        m_control.reset();
        platform::DestroyWindow(m_owner);
    }

    quillon::CActionListItem& actions() {
        return dynamic_cast<quillon::CActionListItem&>(m_doc.Piece(quillon::ProjectPieceKind::ActionList));
    }
    // Registers an action as the Register command does (the dialog, the module's sheet, the
    // numbering); 1 when one was added.
    int registerAction(const std::string& name, const std::string& moduleText, const std::string& sheet) {
        SheetAnswer answer(sheet);
        m_ui.steps.push_back(ScriptedActionUi::Accept(name, moduleText));
        return actions().OnRegister() == quillon::kItemChanged ? 1 : 0;
    }
    std::vector<std::string> actionNames() {
        std::vector<std::string> names;
        for (const auto& action : actions().Actions()) names.push_back(action->m_record.ActionName);
        return names;
    }
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    ListOnlyFrame m_frame;
    quillon::CQuillonDoc m_doc{m_app};
    ScriptedActionUi m_ui;
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
};

}  // namespace quillon_test
