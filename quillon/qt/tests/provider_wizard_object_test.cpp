// "Quillon.ProviderWizardServer" from a client process (this test) against "Quillon.EXE" started
// as a user starts it over TOLLAN.EXE: members by position, 62110 for an unknown sheet, the
// command text put into a sheet, a rename, and the editor kept running by a living object.
#include "quillon/provider_wizard_server.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"

#include "quillon_qt/main_window.h"
#include "quillon_qt/provider_forms.h"
#include "quillon_qt/quillon_program.h"

#include "server_fixture.h"

#include "planbase/sync_schedule_tbl.h"
#include "tolapi/master_image.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"

#include "platform/system_home.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using automation::Variant;

CORVANE_TEST_CHILD(quillon_wizard_editor) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    return testing_support::execProgram((platform::installDir() / "Quillon.EXE").string(), args);
}

// Picks `text` in a combo as the user does: drop down (refilled), choose.
void pick(QWidget& form, const char* id, const char* text) {
    auto* combo = form.findChild<QComboBox*>(id);
    if (combo == nullptr) return;
    combo->showPopup();
    combo->hidePopup();
    combo->setCurrentIndex(combo->findText(QString::fromLatin1(text)));
}

void click(QWidget& form, const char* id) {
    if (auto* button = form.findChild<QPushButton*>(id)) QTest::mouseClick(button, Qt::LeftButton);
}

// The editor run inside a child process on the project `args[0]`, with a user at its windows: the
// first wizard is cancelled, printing "WIZARD:cancel" as the user clicks; the second is walked to
// "Sheet2" (interval, PANEL1 to the PC); dialog 3200 prints what its combos offer ("DIALOG:" and
// the entries) and is cancelled. Each new sheet is printed as "SHEET:<name>:<consumer device>",
// each sheet that goes away as "GONE:<name>". With `args[1]` and `args[2]` the user holds the first
// wizard open until the file args[2] exists, and meanwhile writes "open <n>" to the file args[1]
// at each turn of the wizard's event loop (n counting the turns).
CORVANE_TEST_CHILD(quillon_wizard_user) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    quillon_qt::QuillonRunHooks hooks;
    hooks.programFolder = platform::installDir().string();
    hooks.registeredProgram = (platform::installDir() / "Quillon.EXE").string();
    const std::string openFile = args.size() > 2 ? args[1] : std::string();
    const std::string releaseFile = args.size() > 2 ? args[2] : std::string();
    hooks.started = [openFile, releaseFile](quillon_qt::MainWindow& window, quillon::CQuillonDoc& doc) {
        auto* user = new QTimer(&window);
        auto wizards = std::make_shared<int>(0);
        auto printed = std::make_shared<size_t>(1);
        auto held = std::make_shared<int>(0);
        auto known = std::make_shared<std::vector<std::string>>();
        QObject::connect(user, &QTimer::timeout, user, [wizards, printed, held, known, &doc, openFile, releaseFile] {
            auto& sheets = doc.ProviderTable().sheets;
            std::vector<std::string> names;
            for (const auto& sheet : sheets) names.push_back(sheet.SheetName);
            for (const std::string& name : *known) {
                if (std::find(names.begin(), names.end(), name) != names.end()) continue;
                std::printf("GONE:%s\n", name.c_str());
                std::fflush(stdout);
            }
            *known = std::move(names);
            for (auto sheet = std::next(sheets.begin(), static_cast<std::ptrdiff_t>(std::min(*printed, sheets.size())));
                 sheet != sheets.end(); ++sheet, ++*printed) {
                const std::string consumer = sheet->firstItem != nullptr && sheet->firstItem->firstConsumer != nullptr
                                                 ? sheet->firstItem->firstConsumer->ConsumerDev
                                                 : std::string();
                std::printf("SHEET:%s:%s\n", sheet->SheetName.c_str(), consumer.c_str());
                std::fflush(stdout);
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* wizard = dynamic_cast<quillon_qt::ProviderWizardForm*>(modal)) {
                if (*wizards == 0) {
                    if (!releaseFile.empty() && !fs::exists(releaseFile)) {
                        // Written whole, then renamed: a reader never sees half of it.
                        const std::string turning = openFile + ".new";
                        std::ofstream(turning) << "open " << ++*held << "\n";
                        fs::rename(turning, openFile);
                        return;
                    }
                    ++*wizards;
                    std::printf("WIZARD:cancel\n");
                    std::fflush(stdout);
                    click(*wizard, "2");
                    return;
                }
                ++*wizards;
                click(*wizard, "12324");
                pick(*wizard, "3135", "PANEL1");
                click(*wizard, "12324");
                click(*wizard, "3140");
                click(*wizard, "12324");
                click(*wizard, "12324");
                pick(*wizard, "3162", "PC");
                click(*wizard, "12324");
                wizard->findChild<QLineEdit*>("3166")->setText("Sheet2");
                click(*wizard, "12325");
            } else if (auto* dialog = dynamic_cast<quillon_qt::ProviderInfoForm*>(modal)) {
                std::string line = "DIALOG:";
                for (auto* combo : dialog->findChildren<quillon_qt::RefillCombo*>()) {
                    combo->refill();
                    for (int i = 0; i < combo->count(); ++i) line += combo->itemText(i).toStdString() + "|";
                }
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
                click(*dialog, "2");
            }
        });
        user->start(20);
    };
    std::vector<std::string> arguments{"Quillon.EXE", args.at(0), "-N"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return quillon_qt::RunQuillon(static_cast<int>(arguments.size()), argv.data(), hooks);
}

class ProviderWizardObjectTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const fs::path target = platform::installDir() / "Quillon.EXE";
        if (!fs::exists(target)) fs::copy_file(QUILLON_PROGRAM, target);
        // An earlier test's editor left its classes registered: a client's first createObject,
        // made before this test's editor offers them, would start a registered editor for
        // automation instead of waiting for this one.
        automation::unregisterClass(quillon::kProviderWizardProgId);
        automation::unregisterClass(quillon_qt::kDocumentProgId);
    }
    // The editor ends as the desktop ends it (SIGTERM closes its window), so that it gives its
    // status word back for the next test; killed only when it does not end.
    void TearDown() override {
        if (m_editor.pid() <= 0 || m_editor.wait(0ms)) return;
        ::kill(m_editor.pid(), SIGTERM);
        if (!m_editor.wait(30s)) m_editor.kill(SIGKILL);
    }

    // A project of a panel and the PC with one sheet "Sheet1" whose item the PC's action consumes.
    std::string writeProjectWithSheet() {
        const std::string path = (testFolder() / "wizard.npj").string();
        quillon_test::writeProject(path, {{"PANEL1", 0x0A010001, 16}, {"PC", firstPcAddress(), 255}});
        planbase::CSyncScheduleTbl table;
        planbase::CPvdSheet* sheet = table.NewPvdSheet();
        planbase::CSyncScheduleDB head;
        head.SyncScheduleID = 1;
        head.Validity = 1;
        head.SheetName = "Sheet1";
        head.PorivdNodeName = "PANEL1";
        head.FirstTrigger = 2;
        head.SecondTrigger = 1;
        sheet->InitDB(&head);
        planbase::CProvidResourceDB item;
        item.SyncScheduleID = 1;
        item.ProvidAppKind = 2;
        item.ProvidDev = "D100";
        auto* stored = sheet->AddProvidResourceData(&item);
        planbase::CConsumerDB consumer;
        consumer.SyncScheduleID = 1;
        consumer.ConsumerNodeName = "PC";
        consumer.ConsumerDev = "Report";
        stored->AddConsumerData(&consumer);
        EXPECT_TRUE(table.SaveDB(path.c_str()));
        return path;
    }

    testing_support::ChildProcess m_editor;
};

TEST_F(ProviderWizardObjectTest, ClientReachesTheRunningEditorsProject) {
    const std::string path = writeProjectWithSheet();
    m_editor = testing_support::ChildProcess::start("quillon_wizard_editor", {path, "-N"});
    automation::DispatchPtr object;
    // The editor registers its classes as it starts; the project's sheets come with its load.
    Variant result;
    automation::ErrorInfo error;
    const auto end = std::chrono::steady_clock::now() + 60s;
    automation::HRESULT hr = automation::E_FAIL;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_FALSE(m_editor.wait(0ms).has_value()) << m_editor.output();
        if (!object && automation::createObject(quillon::kProviderWizardProgId, &object, nullptr, 2s) != automation::S_OK) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        hr = automation::callMethod(object.get(), "SetCommandStyring", {Variant("#New Book"), Variant("Sheet1")},
                                    &result, &error);
        if (hr == automation::S_OK) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(hr, automation::S_OK) << error.description << "\n" << m_editor.output();
    EXPECT_EQ(result, Variant(int32_t{0}));

    // The members keep their positions 1 to 8.
    const char* members[] = {"ActionName", "EditedNewPvdSheetName", "ProviderWizardStart", "SetCommandStyring",
                             "CreateProviderSheetDlg", "DeleteProviderSheet", "AllActionRename", "ActionRename"};
    for (int id = 1; id <= 8; ++id) EXPECT_EQ(object->GetIDOfName(members[id - 1]), id);

    // An unknown sheet: 62110 with its text for members 4, 5, 6 and 8.
    const std::vector<std::pair<const char*, std::vector<Variant>>> calls = {
        {"SetCommandStyring", {Variant("x"), Variant("Gone")}},
        {"CreateProviderSheetDlg", {Variant("Gone")}},
        {"DeleteProviderSheet", {Variant("Gone")}},
        {"ActionRename", {Variant("Report"), Variant("Gone")}}};
    for (const auto& [name, args] : calls) {
        automation::ErrorInfo raised;
        EXPECT_EQ(automation::callMethod(object.get(), name, args, nullptr, &raised), automation::DISP_E_EXCEPTION)
            << name;
        EXPECT_EQ(raised.code, 62110) << name;
        EXPECT_EQ(raised.description, "The designated Provider Sheet is not registered.") << name;
    }

    // Properties and a rename by position: ActionName (1) put, AllActionRename (7) called.
    ASSERT_EQ(automation::putProperty(object.get(), "ActionName", Variant("Daily")), automation::S_OK);
    Variant name;
    ASSERT_EQ(automation::getProperty(object.get(), "ActionName", &name), automation::S_OK);
    EXPECT_EQ(name, Variant("Daily"));
    automation::DispParams params{{Variant("Report")}, {}};
    Variant renamed;
    EXPECT_EQ(object->Invoke(7, automation::DISPATCH_METHOD, params, &renamed, nullptr), automation::S_OK);
    EXPECT_EQ(renamed, Variant(int32_t{0}));
    // Below the administrator level the members that change sheets are refused with 9370.
    {
        tolapi::CWYRMaster master;
        ASSERT_EQ(master.Open(), 0u);
        const platform::DWORD level = master.GetImage()->accessLevel;
        master.GetImage()->accessLevel = 3;
        automation::ErrorInfo refused;
        EXPECT_EQ(automation::callMethod(object.get(), "DeleteProviderSheet", {Variant("Sheet1")}, nullptr, &refused),
                  automation::DISP_E_EXCEPTION);
        EXPECT_EQ(refused.code, 9370);
        EXPECT_NE(refused.description.find("administrator"), std::string::npos) << refused.description;
        master.GetImage()->accessLevel = level;
        master.Close();
    }
    // The sheet is gone after a delete; a second delete is refused.
    EXPECT_EQ(automation::callMethod(object.get(), "DeleteProviderSheet", {Variant("Sheet1")}, &result), automation::S_OK);
    automation::ErrorInfo again;
    EXPECT_EQ(automation::callMethod(object.get(), "DeleteProviderSheet", {Variant("Sheet1")}, nullptr, &again),
              automation::DISP_E_EXCEPTION);
    EXPECT_EQ(again.code, 62110);

    // The editor's window closes, but the object a client holds keeps the editor serving.
    ::kill(m_editor.pid(), SIGTERM);
    EXPECT_FALSE(m_editor.wait(1500ms).has_value()) << m_editor.output();
    ASSERT_EQ(automation::getProperty(object.get(), "ActionName", &name), automation::S_OK);
    EXPECT_EQ(name, Variant("Daily"));
    object = automation::DispatchPtr();
    const auto ended = m_editor.wait(30s);
    ASSERT_TRUE(ended.has_value()) << m_editor.output();
    EXPECT_EQ(*ended, 0) << m_editor.output();
}

// A suite of its own: the user at the editor's windows answers the wizard and the dialog.
class ProviderWizardUserTest : public ProviderWizardObjectTest {};

TEST_F(ProviderWizardUserTest, WizardCancelledThenFinishedAndTheDialogWithTheAction) {
    const std::string path = writeProjectWithSheet();
    m_editor = testing_support::ChildProcess::start("quillon_wizard_user", {path});
    automation::DispatchPtr object;
    Variant result;
    const auto end = std::chrono::steady_clock::now() + 60s;
    automation::HRESULT hr = automation::E_FAIL;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_FALSE(m_editor.wait(0ms).has_value()) << m_editor.output();
        if (!object && automation::createObject(quillon::kProviderWizardProgId, &object, nullptr, 2s) != automation::S_OK) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        hr = automation::callMethod(object.get(), "SetCommandStyring", {Variant("#New Book"), Variant("Sheet1")}, &result);
        if (hr == automation::S_OK) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(hr, automation::S_OK) << m_editor.output();
    const std::string action(40, 'A');
    ASSERT_EQ(automation::putProperty(object.get(), "ActionName", Variant(action)), automation::S_OK);

    ASSERT_EQ(automation::callMethod(object.get(), "ProviderWizardStart", {}, &result), automation::S_OK);
    EXPECT_EQ(result, Variant(std::string())) << "cancelled";
    ASSERT_EQ(automation::callMethod(object.get(), "ProviderWizardStart", {}, &result), automation::S_OK)
        << m_editor.output();
    EXPECT_EQ(result, Variant("Sheet2")) << m_editor.output();
    ASSERT_EQ(automation::callMethod(object.get(), "CreateProviderSheetDlg", {Variant("Sheet2")}, &result),
              automation::S_OK);
    Variant edited;
    ASSERT_EQ(automation::getProperty(object.get(), "EditedNewPvdSheetName", &edited), automation::S_OK);
    EXPECT_EQ(edited, Variant("Sheet2"));
    object = automation::DispatchPtr();
    m_editor.waitForText("SHEET:Sheet2:", 10s);
    const std::string output = m_editor.output();
    // The new sheet consumes the action (cut to 31 bytes); the dialog offered it as 31 bytes.
    EXPECT_NE(output.find("SHEET:Sheet2:" + std::string(31, 'A') + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("SHEET:", output.find("SHEET:Sheet2:") + 1), std::string::npos) << "one sheet made";
    EXPECT_NE(output.find("|" + std::string(31, 'A') + "|"), std::string::npos) << output;
    EXPECT_EQ(output.find(std::string(32, 'A')), std::string::npos) << output;
}

// The turns the user's held-open first wizard has made so far (0 before it opened).
int wizardTurns(const fs::path& opened) {
    std::ifstream in(opened);
    std::string word;
    int turns = 0;
    return in >> word >> turns && word == "open" ? turns : 0;
}

TEST_F(ProviderWizardUserTest, ASecondCallWaitsForTheWizardOfTheFirst) {
    const std::string path = writeProjectWithSheet();
    const fs::path opened = testFolder() / "wizard.open";
    const fs::path released = testFolder() / "wizard.release";
    m_editor = testing_support::ChildProcess::start("quillon_wizard_user", {path, opened.string(), released.string()});
    automation::DispatchPtr first, second;
    Variant result;
    const auto end = std::chrono::steady_clock::now() + 60s;
    automation::HRESULT hr = automation::E_FAIL;
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_FALSE(m_editor.wait(0ms).has_value()) << m_editor.output();
        if (!first && automation::createObject(quillon::kProviderWizardProgId, &first, nullptr, 2s) != automation::S_OK) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        hr = automation::callMethod(first.get(), "SetCommandStyring", {Variant("#New Book"), Variant("Sheet1")}, &result);
        if (hr == automation::S_OK) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(hr, automation::S_OK) << m_editor.output();
    // A second client connection, made before the wizard runs.
    ASSERT_EQ(automation::createObject(quillon::kProviderWizardProgId, &second, nullptr, 10s), automation::S_OK);

    Variant wizardResult, deleteResult;
    automation::HRESULT wizardHr = automation::E_FAIL, deleteHr = automation::E_FAIL;
    std::atomic<bool> wizardDone{false}, deleteStarted{false}, deleteDone{false};
    std::thread wizardCall([&] {
        wizardHr = automation::callMethod(first.get(), "ProviderWizardStart", {}, &wizardResult);
        wizardDone = true;
    });
    std::thread deleteCall;
    // Whatever fails below, the user lets the wizard go and both calls come back before the
    // threads are joined; an editor that does not answer is killed, which ends the calls.
    auto finish = [&] {
        if (!fs::exists(released)) std::ofstream(released) << "go\n";
        const auto answered = std::chrono::steady_clock::now() + 30s;
        while (!(wizardDone && (deleteDone || !deleteCall.joinable())) && std::chrono::steady_clock::now() < answered)
            std::this_thread::sleep_for(10ms);
        const bool both = wizardDone && (deleteDone || !deleteCall.joinable());
        if (!both) m_editor.kill(SIGKILL);
        wizardCall.join();
        if (deleteCall.joinable()) deleteCall.join();
        return both;
    };
    const auto until = [](const auto& condition) {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (!condition() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
        return condition();
    };

    if (!until([&] { return wizardTurns(opened) > 0; })) {
        finish();
        FAIL() << "the first call's wizard did not open\n" << m_editor.output();
    }
    deleteCall = std::thread([&] {
        deleteStarted = true;
        deleteHr = automation::callMethod(second.get(), "DeleteProviderSheet", {Variant("Sheet1")}, &deleteResult);
        deleteDone = true;
    });
    // While the first wizard is held open its event loop keeps turning with the second call
    // waiting at the editor; the second call is not served from inside it.
    const bool started = until([&] { return deleteStarted.load(); });
    const int turns = wizardTurns(opened);
    const bool turned = until([&] { return wizardTurns(opened) >= turns + 25 || deleteDone; });
    EXPECT_TRUE(started && turned) << m_editor.output();
    EXPECT_FALSE(deleteDone) << "answered while the first call's wizard was open\n" << m_editor.output();
    EXPECT_FALSE(wizardDone) << m_editor.output();

    // Closed, the wizard answers the first call, and then the second call is served.
    ASSERT_TRUE(finish()) << "a call was not answered after the wizard closed\n" << m_editor.output();
    EXPECT_EQ(wizardHr, automation::S_OK);
    EXPECT_EQ(wizardResult, Variant(std::string()));
    EXPECT_EQ(deleteHr, automation::S_OK);
    EXPECT_EQ(deleteResult, Variant(int32_t{0}));
    // The editor's own order: the sheet went away only after the user had closed the wizard.
    ASSERT_TRUE(until([&] { return m_editor.output().find("GONE:Sheet1\n") != std::string::npos; }))
        << m_editor.output();
    const std::string output = m_editor.output();
    const size_t cancelled = output.find("WIZARD:cancel\n");
    ASSERT_NE(cancelled, std::string::npos) << output;
    EXPECT_GT(output.find("GONE:Sheet1\n"), cancelled) << output;
}

// A suite of its own: an editor started for automation has no document.
class ProviderWizardObjectNoDocumentTest : public ProviderWizardObjectTest {};

TEST_F(ProviderWizardObjectNoDocumentTest, WithoutADocumentMembersGiveMinusOneAndTheWizard62107) {
    // Created by a client, the registered editor is started for automation.
    m_editor = testing_support::ChildProcess::start("quillon_wizard_editor", {"/regserver"});
    ASSERT_EQ(m_editor.wait(30s), std::optional<int>(0)) << m_editor.output();
    automation::DispatchPtr object;
    ASSERT_EQ(automation::createObject(quillon::kProviderWizardProgId, &object, nullptr, 30s), automation::S_OK);
    Variant result;
    EXPECT_EQ(automation::callMethod(object.get(), "DeleteProviderSheet", {Variant("Sheet1")}, &result), automation::S_OK);
    EXPECT_EQ(result, Variant(int32_t{-1}));
    automation::ErrorInfo raised;
    EXPECT_EQ(automation::callMethod(object.get(), "ProviderWizardStart", {}, &result, &raised),
              automation::DISP_E_EXCEPTION);
    EXPECT_EQ(raised.code, 62107);
    EXPECT_EQ(raised.description.rfind("62107 : Unable to access Quillon.", 0), 0u) << raised.description;
    // Released, the editor started for it ends on its own.
    object = automation::DispatchPtr();
}

}  // namespace
