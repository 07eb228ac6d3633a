// The first settings page: a new action's defaults, the template rules' click sequences, every
// Next message in its order, storing, and LoadParameterForm's missing-folder question (Yes opens
// the chooser in create mode, Cancel gives up before any page).
#include "actions/csv/param_page.h"

#include "tol_easy_double.h"

#include "platform/message_box.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;

// Runs ParamPage with no window: a message presenter records each text and returns `answer`, a
// callback stands in for the folder chooser, and the drive list has one entry. A page is built and
// loaded on the shared `state`. Tests of stored settings fill state.Parameter before they call
// loadFromRecord(). The others set fields or call the click methods, then next(). Results are read
// from the page's fields, from `shown` and `choosers`, and from what reached `state`.
class ParamPageTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The call returns the presenter it replaces, which TearDown puts back. The lambda
        // captures this, so it must not stay installed after the fixture is gone.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // The page comes back loaded with its defaults but without the stored record; a test that
    // needs the record calls loadFromRecord() itself.
    std::unique_ptr<ParamPage> page() {
        auto made = std::make_unique<ParamPage>(
            state, [this](FolderChoice& choice) {
                // The choice is recorded before it is answered, so `choosers` holds what the page
                // asked for and not what the chooser gave back.
                choosers.push_back(choice);
                // An empty chooseFolder plays a user who cancels the chooser.
                if (chooseFolder.empty()) {
                    choice.FolderDialogOK = 0;
                } else {
                    choice.ChosenFolder = chooseFolder;
                    choice.ChosenDrive = "/";
                }
            },
            [] { return std::vector<std::string>{"/"}; });
        made->load();
        return made;
    }

    // Declared before `state`, whose constructor takes it; members are built in this order.
    testing::TolEasyDouble easy;
    CsvActionState state{easy};
    std::vector<std::string> shown;
    // Read when a box is shown, so a test can change it between two calls.
    int answer = platform::IDOK;
    std::vector<FolderChoice> choosers;
    std::string chooseFolder;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(ParamPageTest, ANewActionShowsTheDesignValuesAndNextAsksForTheDataKind) {
    auto p = page();
    EXPECT_TRUE(p->fromSram);
    // -1 means that no data kind is chosen yet, which next() refuses below.
    EXPECT_EQ(p->dataKind, -1);
    EXPECT_EQ(p->dataKinds.size(), 8u);
    EXPECT_EQ(p->dataKinds.front(), "Logging data");
    EXPECT_EQ(p->saveFolder, fs::current_path().string());
    EXPECT_EQ(p->fileNames.text, "%Y%M%D%h%m%s");
    EXPECT_TRUE(p->newBook);
    EXPECT_FALSE(p->useTemplate);
    EXPECT_FALSE(p->templatePickEnabled());
    EXPECT_TRUE(p->skipWhenOpen);
    EXPECT_TRUE(p->xls);
    EXPECT_FALSE(p->csv);
    EXPECT_TRUE(p->zero);
    // The other defaults pass their checks, so the missing data kind is the only message, and the
    // step stays on the first page.
    EXPECT_FALSE(p->next());
    EXPECT_EQ(shown, std::vector<std::string>{"Choose the data which it begins to read."});
    EXPECT_EQ(state.SheetStep, kStepFirstPage);
}

TEST_F(ParamPageTest, TheTemplateRulesFollowTheClicks) {
    auto p = page();
    p->clickUseTemplate();
    EXPECT_TRUE(p->useTemplate);
    EXPECT_TRUE(p->templatePickEnabled());
    p->setXls(false);  // unchecking XLS while a template is used
    EXPECT_FALSE(p->useTemplate);
    EXPECT_FALSE(p->useTemplateEnabled);
    EXPECT_FALSE(p->templatePickEnabled());
    p->clickUseTemplate();  // disabled: nothing happens
    EXPECT_FALSE(p->useTemplate);
    p->setXls(true);  // enabled again, "Not use" stays selected
    EXPECT_TRUE(p->useTemplateEnabled);
    EXPECT_FALSE(p->useTemplate);
    EXPECT_FALSE(p->templatePickEnabled());
    p->clickUseTemplate();
    p->setCsv(true);  // CSV checked with XLS checked: nothing changes
    EXPECT_TRUE(p->templatePickEnabled());
    p->setXls(false);
    p->setCsv(false);
    EXPECT_FALSE(p->templatePickEnabled());
    // Choosing no template while XLS is off must not bring the template pick back.
    p->clickNoTemplate();
    EXPECT_FALSE(p->templatePickEnabled());
}

// The steps build on one another: each changes just enough to pass the check that stopped the one
// before. The data kind is unset from the start, yet its message comes last, which shows that the
// order of the checks decides and not merely which values are wrong.
TEST_F(ParamPageTest, NextShowsTheFirstFailingCheckInOrderAndThenStores) {
    fs::create_directories(home() / "save");
    auto p = page();
    p->openSaveFolder((home() / "save").string());
    p->openTemplateFolder((home() / "save").string());  // no ".xlt" file
    struct Step {
        std::function<void()> change;
        std::string message;
    };
    // The entries share one page and must keep their order. The fourth name also shows that a
    // colon inside %DEV[...] and an equals sign outside it are accepted.
    const Step steps[] = {
        {[&] { p->fileNames.text = "a%DEV[D1"; }, "No \"]\" in the Filename designation's %DEV."},
        {[&] { p->fileNames.text = "   "; }, "Enter file name."},
        {[&] { p->fileNames.text = "day;1"; }, "This file name contains an illegal character."},
        {[&] { p->fileNames.text = "x%DEV[KX:D1]y=1"; p->clickUseTemplate(); },
         "Specify the template file."},
        {[&] { p->clickNoTemplate(); p->setXls(false); }, "Specify the Save File."},
        {[&] { p->setCsv(true); }, "Choose the data which it begins to read."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        step.change();
        // Cleared before each call, so the comparison also proves that next() stops after one
        // message.
        shown.clear();
        EXPECT_FALSE(p->next());
        EXPECT_EQ(shown, std::vector<std::string>{step.message});
        EXPECT_FALSE(p->hidden());
    }
    // Index 1 is stored as the text "Trend data", not as a number.
    p->dataKind = 1;
    p->zero = false;
    p->newBook = false;
    shown.clear();
    ASSERT_TRUE(p->next());
    EXPECT_TRUE(shown.empty());
    const CsvActionParameter& r = state.Parameter;
    EXPECT_EQ(r.DataKindText, "Trend data");
    EXPECT_EQ(r.SaveFolder, (home() / "save").string());
    EXPECT_EQ(r.FileNameTemplate, "x%DEV[KX:D1]y=1");
    // A pair of options is stored as -1 for the chosen one and 0 for the other; newBook = false
    // therefore gives 0 and -1.
    EXPECT_EQ(std::tuple(r.NewBook, r.AppendBook, r.NoTemplate, r.UseTemplate), std::tuple(0, -1, -1, 0));
    // Check boxes are stored as 1 or 0, but ZeroFill runs the other way: zero = false is stored as
    // 1.
    EXPECT_EQ(std::tuple(r.XlsForm, r.CsvForm, r.ZeroFill), std::tuple(0, 1, 1));
    EXPECT_EQ(r.TemplateFile, "");
    EXPECT_EQ(state.SheetStep, kStepSecondPage);
    EXPECT_TRUE(p->hidden());
}

TEST_F(ParamPageTest, AMissingSaveFolderAsksAndYesOpensTheChooserInCreateMode) {
    fs::create_directories(home() / "templates");
    // The upper-case extension checks that the template list finds files whatever the case of
    // ".xlt".
    std::ofstream(home() / "templates" / "Day.XLT") << "t";
    state.ParameterString = "stored";
    auto& r = state.Parameter;
    r.SaveFolder = (home() / "gone").string();
    r.TemplateFolder = (home() / "templates").string();
    r.TemplateDrive = "/";
    r.TemplateFile = "Day.XLT";
    r.UseTemplate = kOptionOn;
    r.DataKindText = "Alarm log data";
    r.FileNameTemplate = "%NODE";
    // With both forms off the page falls back to XLS and writes that back into the record, as
    // checked below.
    r.XlsForm = 0;
    r.CsvForm = 0;
    r.ZeroFill = 1;
    answer = platform::IDYES;
    chooseFolder = home().string();
    auto p = page();
    p->loadFromRecord();
    ASSERT_EQ(choosers.size(), 1u);
    // -1 asks the chooser for create mode, the result of answering Yes; after No it is 0.
    EXPECT_EQ(choosers[0].FolderCreateChoice, -1);
    EXPECT_EQ(choosers[0].FolderTarget, 1);
    EXPECT_EQ(shown, std::vector<std::string>{"Save Folder does not exist.\r" + (home() / "gone").string() +
                                              "\r\rDo you create new folder?"});
    EXPECT_EQ(p->saveFolder, home().string());
    EXPECT_EQ(p->fileNames.text, "%NODE");
    EXPECT_TRUE(p->xls) << "neither form loads as XLS";
    EXPECT_EQ(r.XlsForm, kCheckOn);
    EXPECT_TRUE(p->useTemplate);
    EXPECT_TRUE(p->templatePickEnabled());
    EXPECT_EQ(p->templateFiles, std::vector<std::string>{"Day.XLT"});
    EXPECT_EQ(p->templateFile, 0);
    // The stored text "Alarm log data" is turned back into its place in the list, the fifth entry.
    EXPECT_EQ(p->dataKind, 4);
    EXPECT_FALSE(p->zero);
    EXPECT_EQ(state.FolderDialogOK, -1);

    // No opens it in select mode; Cancel gives up at once.
    for (int button : {platform::IDNO, platform::IDCANCEL}) {
        choosers.clear();
        shown.clear();
        // Set back to -1, so the 0 expected below must come from this pass.
        state.FolderDialogOK = -1;
        r.SaveFolder = (home() / "gone").string();
        answer = button;
        chooseFolder.clear();  // the chooser is cancelled
        auto again = page();
        again->loadFromRecord();
        EXPECT_EQ(state.FolderDialogOK, 0);
        // Both answers end with 0, but by different ways: No opens the chooser, which is then
        // cancelled, while Cancel never opens it.
        EXPECT_EQ(choosers.size(), button == platform::IDNO ? 1u : 0u);
        if (!choosers.empty()) {
            EXPECT_EQ(choosers[0].FolderCreateChoice, 0);
        }
    }
}

// The drive path holds two names of 150 characters, so the message is longer than its limit and
// the cut is really tested.
TEST_F(ParamPageTest, ADriveNotReadyAtLoadShowsRetryCancelAndRetryLoadsAgain) {
    // The save folder lies on a drive of its own, which is not ready at first.
    const fs::path drive = home() / std::string(150, 'd') / std::string(150, 'e');
    fs::create_directories(drive / "out");
    std::ofstream(drive / "out" / "Old.xls") << "x";
    auto& r = state.Parameter;
    state.ParameterString = "stored";
    r.SaveFolder = (drive / "out").string();
    r.TemplateFolder = home().string();
    // A new page starts with fromSram true, so a false value later proves that this part of the
    // record was read.
    r.FromSram = 0;
    r.FromCard = kOptionOn;
    r.FileNameTemplate = "Day";
    // The number of probes of this drive that fail. With 1, the first probe compares 1 <= 0 and
    // fails, leaving 0; the second compares 0 <= 0 and succeeds. Other drives do not touch the
    // count.
    int notReady = 1;
    std::vector<std::string> probed;
    std::vector<platform::UINT> flags;
    // Replaces the fixture's presenter to record the flags as well; m_previous still holds the
    // original for TearDown.
    platform::setMessageBoxPresenter([&](const platform::MessageBoxRequest& request) {
        shown.push_back(request.text);
        flags.push_back(request.flags);
        return answer;
    });
    const auto make = [&] {
        auto made = std::make_unique<ParamPage>(
            state, [](FolderChoice& choice) { choice.FolderDialogOK = 0; },
            [&] { return std::vector<std::string>{"/", drive.string()}; },
            [&](const std::string& probe) {
                probed.push_back(probe);
                return probe != drive.string() || notReady-- <= 0;
            });
        made->load();
        return made;
    };

    answer = platform::IDRETRY;
    auto p = make();
    p->loadFromRecord();
    ASSERT_EQ(shown.size(), 1u);
    // The description and the drive, cut to the box's 256 characters.
    const std::string full = "Device unavailable ( " + drive.string() + " )";
    EXPECT_EQ(shown[0], full.substr(0, kLoadErrorLength));
    EXPECT_EQ(flags[0], platform::MB_RETRYCANCEL | platform::MB_SETFOREGROUND);
    EXPECT_EQ(p->saveFolder, (drive / "out").string()) << "Retry loads the record";
    EXPECT_EQ(p->fileNames.text, "Day");
    // The second entry is the name of Old.xls in the save folder, without its extension.
    EXPECT_EQ(p->fileNames.items, (std::vector<std::string>{"%Y%M%D%h%m%s", "Old"}));
    // One probe failed and one followed Retry.
    EXPECT_EQ(std::count(probed.begin(), probed.end(), drive.string()), 2);

    // Cancel: the filling stops where it failed; the pages still show (no folder cancel).
    shown.clear();
    // Large enough to keep the drive unready for the rest of the test.
    notReady = 1000;
    answer = platform::IDCANCEL;
    state.FolderDialogOK = -1;
    // A fresh page, so no field filled by the successful load can hide where this one stopped.
    auto q = make();
    q->loadFromRecord();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(q->fromSram) << "what came before the failure is filled";
    EXPECT_NE(q->saveFolder, (drive / "out").string()) << "what comes after it is not";
    EXPECT_EQ(state.FolderDialogOK, -1);
}

}  // namespace
}  // namespace actions::csv
