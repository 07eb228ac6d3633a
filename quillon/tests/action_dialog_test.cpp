// Dialog 2086's model against the server's installed-modules table: the display texts, the
// caption, the selection, and the checks of OK as a table.
#include "action_fixture.h"

namespace {

using quillon::CActionDialog;
using quillon_test::ActionServerTest;
using quillon_test::kInstalledModuleTexts;
using quillon_test::kSheet1Text;
using quillon_test::kSheet2Text;

// Checks the action dialog's model against the modules the test server lists: texts, caption,
// first selection, the rules of OK and the administrator right. Tests that need existing actions
// register them through the fixture, then build dialogs directly on the action list and read the
// recorded message boxes. The dialog takes a working copy and the registered action being edited,
// both null for a plain new one. The expected selection 1 is the position of Sheet One's text in
// the fixture's list.
TEST_F(ActionServerTest, TheDialogListsTheInstalledModulesByTheirDisplayTexts) {
    CActionDialog fresh(actions(), nullptr, nullptr);
    EXPECT_EQ(fresh.ModuleTexts(), kInstalledModuleTexts);
    EXPECT_EQ(fresh.Caption(), "Register Action");
    EXPECT_EQ(fresh.m_strName, "") << "without a working copy the name starts empty";
    EXPECT_EQ(fresh.InitialSelection(), -1);

    ASSERT_EQ(registerAction("EDITED", kSheet1Text, "1:x"), 1);
    quillon::CActionItem* action = actions().Actions()[0].get();
    quillon::CActionItem work = *action;
    CActionDialog edit(actions(), &work, action);
    EXPECT_EQ(edit.Caption(), "Edit Action");
    EXPECT_EQ(edit.m_strName, "EDITED");
    EXPECT_EQ(edit.InitialSelection(), 1);
    EXPECT_EQ(edit.ModuleTexts()[edit.InitialSelection()], kSheet1Text);
}

TEST_F(ActionServerTest, DisplayTextsFollowTheAccessBits) {
    struct Case {
        platform::DWORD access;
        const char* text;
    };
    // 1 and 2 name a single right and 3 both; 0 and 4 contain neither bit and leave the bare
    // title.
    const Case cases[] = {{1, "Pump (Read)"}, {2, "Pump (Write)"}, {3, "Pump (Read/Write)"}, {0, "Pump"}, {4, "Pump"}};
    for (const Case& c : cases) {
        tolapi::CAttachment record{};
        std::snprintf(record.Title, sizeof record.Title, "Pump");
        record.Access = c.access;
        EXPECT_EQ(quillon::moduleDisplayText(record), c.text) << c.access;
    }
}

TEST_F(ActionServerTest, TheChecksOfOk) {
    ASSERT_EQ(registerAction("TAKEN", kSheet1Text, "1:x"), 1);
    ASSERT_EQ(registerAction("MINE", kSheet2Text, "1:y"), 1);
    // Registered second, hence index 1. Rows with editMine set use it as the action being edited.
    quillon::CActionItem* mine = actions().Actions()[1].get();
    struct Case {
        const char* what;
        const char* name;
        const char* moduleText;
        bool editMine;
        bool closes;
        const char* storedName;  // after a close
        platform::DWORD moduleNo;
        const char* message;  // shown when the dialog stays
    };
    // The lower-case "taken" is refused as TAKEN, so a name clashes whatever its case. The
    // expected module numbers are one-based positions in the fixture's list: Sheet Two 1, Sheet
    // One 2, Writer 5. The long name keeps 26 letters and 5 digits, 31 bytes in all. A null
    // message in a refused row means that only the number of boxes is checked, not the text.
    const Case cases[] = {
        {"lower case is stored upper", "mixer", kSheet2Text, false, true, "MIXER", 1, nullptr},
        {"a leading digit", "1MIXER", kSheet2Text, false, false, nullptr, 0, "'Action Name' has an illegal character."},
        {"an empty name", "", kSheet2Text, false, false, nullptr, 0, nullptr},
        {"another action's name", "taken", kSheet2Text, false, false, nullptr, 0, "The TAKEN is already registered."},
        {"the edited action keeps its own name", "Mine", "Test Writer (Write)", true, true, "MINE", 5, nullptr},
        {"the edited action cannot take another's", "TAKEN", kSheet2Text, true, false, nullptr, 0,
         "The TAKEN is already registered."},
        {"a text of no module", "FREE", "Test Sheet Two", false, false, nullptr, 0, "Please choose the Action Contents"},
        {"no module chosen", "FREE", "", false, false, nullptr, 0, "Please choose the Action Contents"},
        {"a name cut to 31 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", kSheet1Text, false, true,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder keeps the boxes of earlier rows, so each row counts from here: none more on
        // a close, exactly one more on a refusal.
        const size_t shown = m_recorder.shown().size();
        quillon::CActionItem work = c.editMine ? *mine : quillon::CActionItem();
        // The third argument lets a row keep its own name: MINE passes because the dialog knows
        // which registered action it is editing.
        CActionDialog dialog(actions(), &work, c.editMine ? mine : nullptr);
        dialog.m_strName = c.name;
        dialog.m_strModuleText = c.moduleText;
        EXPECT_EQ(dialog.OnOK(), c.closes);
        if (c.closes) {
            EXPECT_EQ(dialog.m_strName, c.storedName);
            EXPECT_EQ(dialog.m_nModuleNo, c.moduleNo);
            EXPECT_EQ(m_recorder.shown().size(), shown);
        } else {
            // Stops the test here on a wrong count, so that back() below is not called on an empty
            // list.
            ASSERT_EQ(m_recorder.shown().size(), shown + 1);
            if (c.message != nullptr) {
                EXPECT_EQ(m_recorder.shown().back().text, c.message);
            }
        }
    }
}

TEST_F(ActionServerTest, OkAndTheRegistrationButtonNeedTheAdministratorRight) {
    tolapi::CWYRMaster* master = m_control->GetWyrMaster();
    // Level 7 is refused and 15, set further down, is accepted; the two differ in the bit of value
    // 8.
    master->GetImage()->accessLevel = 7;
    CActionDialog dialog(actions(), nullptr, nullptr);
    dialog.m_strName = "FINE";
    dialog.m_strModuleText = kSheet1Text;
    // A file is ready to be chosen, so a registration that skipped the right check would show up
    // in the file dialog count.
    m_ui.chosenFile = QUILLON_TEST_REGSERVER;
    EXPECT_FALSE(dialog.OnOK());
    dialog.OnActionRegistration();
    master->GetImage()->accessLevel = 15;
    const auto texts = shownTexts();
    // One box comes from OnOK and one from OnActionRegistration, both with the same text.
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts)
        EXPECT_EQ(text, "Cannot execute because current mode is not administrator mode.\nPlease log on again.");
    EXPECT_EQ(m_ui.fileDialogs, 0) << "nothing is chosen or loaded without the right";
    // The same dialog with unchanged input now closes, which shows that only the missing right
    // held it back.
    EXPECT_TRUE(dialog.OnOK());
}

}  // namespace
