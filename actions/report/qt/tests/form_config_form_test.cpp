// The settings form on the offscreen platform: typing into the real widgets, every button (OK with
// a refused field and its warning box, Edit Template, Cancel, the close box, the default name, both
// references, help), and screenshots in English and Japanese.
#include "report_qt/form_config_form.h"

#include "report/error_model.h"
#include "report/routines.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

using namespace report;
using report::qt::FormConfig;

// SetUp and TearDown mirror each other: the base fixture goes up first and comes down last, and
// the report state of the thread is reset on both sides so that no error carries over from one
// test to the next.
class FormConfigFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        // Qt widgets need an application object, so this has to come before a test builds its
        // form.
        testing_support::offscreenApplication();
        ResetThreadStateForTest();
        m_boxes = std::make_unique<platform::MessageBoxRecorder>();
    }
    void TearDown() override {
        m_boxes.reset();
        // The help test installs a lambda that captures its local vector by reference. An empty
        // opener drops it here, before a later test could call into a vector that is gone.
        setHelpOpener({});
        ResetThreadStateForTest();
        ::unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Finds a widget by its object name. The check is EXPECT rather than ASSERT because the fatal
    // gtest macros only work in functions that return void; a wrong name is printed with the
    // failure.
    template <typename W>
    static W* child(QWidget& form, const char* name) {
        W* found = form.findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clears the old text in one go, then sends a key event for each character, so the edit's own
    // input handling runs as it does for a user.
    static void retype(QWidget& form, const char* name, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(form, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget& form, const char* name) {
        QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton);
    }
    // Runs the form modally; `steps` run from its event loop.
    static int32_t run(FormConfig& form, std::function<void()> steps) {
        // ShowForm blocks until the form ends, so the steps are queued first and start once its
        // event loop turns. They must end the form themselves, or run does not return.
        QTimer::singleShot(0, [steps] { steps(); });
        return form.ShowForm();
    }
    std::unique_ptr<platform::MessageBoxRecorder> m_boxes;
};

TEST_F(FormConfigFormTest, TypedSettingsPassOkAfterARefusedField) {
    FormConfigModel model("/home/user");
    FormConfig form(model);
    EXPECT_EQ(child<QLineEdit>(form, "TextFolder")->text(), "/home/user");
    EXPECT_EQ(child<QLineEdit>(form, "TextOutput")->text(), "Report_%Y%M%D.xls");
    // No template has been given yet, which keeps both buttons disabled; typing one below enables
    // OK.
    EXPECT_FALSE(child<QPushButton>(form, "CommandOK")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(form, "CommandEditTemplate")->isEnabled());

    const int32_t result = run(form, [&] {
        retype(form, "TextTemplate", "/rep/Day.xlt");
        EXPECT_TRUE(child<QPushButton>(form, "CommandOK")->isEnabled());
        // "D:" is the folder the form refuses. The click on OK then has to warn, stay open and
        // move the focus back to this field.
        retype(form, "TextFolder", "D:");
        click(form, "CommandOK");
        EXPECT_TRUE(form.isVisible()) << "a refused folder keeps the form open";
        EXPECT_EQ(form.focusWidget(), child<QLineEdit>(form, "TextFolder"));
        retype(form, "TextFolder", "/srv/reports");
        retype(form, "TextOutput", "other");
        // The default button has to replace "other" with Report_%Y%M%D.xls, which the model check
        // at the end confirms.
        click(form, "CommandDefault");
        // On the indicator: a check box takes clicks on its indicator and text only.
        QCheckBox* visible = child<QCheckBox>(form, "CheckStartVisible");
        QTest::mouseClick(visible, Qt::LeftButton, {}, QPoint(6, visible->height() / 2));
        click(form, "CommandOK");
    });
    EXPECT_EQ(result, kFormOk);
    // One box means that only the first OK warned and the second passed silently. This is an
    // ASSERT because the next line indexes the list.
    ASSERT_EQ(m_boxes->shown().size(), 1u);
    EXPECT_EQ(m_boxes->shown()[0].text, GetErrorText(kOutputFolderIncorrect));
    EXPECT_EQ(model.TextTemplate, "/rep/Day.xlt");
    EXPECT_EQ(model.TextFolder, "/srv/reports");
    EXPECT_EQ(model.TextOutput, "Report_%Y%M%D.xls");
    EXPECT_EQ(model.CheckStartVisible, 1);
}

TEST_F(FormConfigFormTest, EditTemplateCancelAndTheCloseBoxEndTheForm) {
    {
        FormConfigModel model("/home/user");
        // Edit Template is disabled while the template is empty. Without this value the click
        // would do nothing and the modal run would not end.
        model.TextTemplate = "/rep/Day.xlt";
        FormConfig form(model);
        EXPECT_EQ(run(form, [&] { click(form, "CommandEditTemplate"); }), kFormEditTemplate);
    }
    {
        FormConfigModel model("/home/user");
        FormConfig form(model);
        EXPECT_EQ(run(form, [&] { click(form, "CommandCancel"); }), kFormCancelled);
    }
    {
        FormConfigModel model("/home/user");
        FormConfig form(model);
        EXPECT_EQ(run(form, [&] { form.close(); }), kFormCancelled);
    }
    EXPECT_TRUE(m_boxes->shown().empty()) << "nothing is shown for these";
}

TEST_F(FormConfigFormTest, ReferencesHelpAndScreenshots) {
    std::vector<std::string> help;
    // Records each request as file#context, so the order and the context number can be checked
    // after the loop.
    setHelpOpener([&](const std::string& file, uint32_t context) {
        help.push_back(file + "#" + std::to_string(context));
        return true;
    });
    for (const char* language : {"en", "ja"}) {
        ::setenv("CORVANE_LANGUAGE", language, 1);
        FormConfigModel model("/home/user");
        model.TextTemplate = "/rep/Day.xlt";
        FormConfig form(model);
        std::vector<std::string> asked;
        // The choosers answer at once in place of real dialogs, which would wait for a user, and
        // they record the arguments the form passes.
        form.setTemplateFileChooser([&](QWidget*, const std::string& title, const std::string& filter,
                                        const std::string& folder, const std::string& name) {
            asked.push_back(title + "|" + filter + "|" + folder + "|" + name);
            return std::optional<std::string>("/templates/Week.ots");
        });
        form.setOutputFolderChooser([&](QWidget*, const std::string& title, const std::string& start) {
            asked.push_back(title + "|" + start);
            return std::optional<std::string>("/srv/week");
        });
        form.show();
        click(form, "CommandReferenceTemplate");
        click(form, "CommandReferenceOutput");
        EXPECT_EQ(child<QLineEdit>(form, "TextTemplate")->text(), "/templates/Week.ots");
        EXPECT_EQ(child<QLineEdit>(form, "TextFolder")->text(), "/srv/week");
        ASSERT_EQ(asked.size(), 2u);
        // The form splits the current template path for the chooser: "/rep/Day.xlt" becomes the
        // folder "/rep/", with its slash, and the name "Day.xlt".
        EXPECT_EQ(asked[0], ReportText(103) + "|" + ReportText(102) + "|/rep/|Day.xlt");
        EXPECT_EQ(asked[1], ReportText(107) + "|/home/user");
        click(form, "CommandHelp");
        // The focus is moved before F1 so that the key asks for help on this field: context 1006,
        // where the help button gave 1011.
        child<QLineEdit>(form, "TextOutput")->setFocus();
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_EQ(form.windowTitle().toStdString(), ReportText(300));
        EXPECT_FALSE(
            testing_support::saveScreenshot(form, std::string("report_form_config_") + language)
                .empty());
        form.close();
    }
    // Two languages with two requests each make four. Entries 0 and 1 come from the English round,
    // button first and F1 second.
    ASSERT_EQ(help.size(), 4u);
    EXPECT_NE(help[0].find("TolExRpt.hlp#1011"), std::string::npos) << help[0];
    EXPECT_NE(help[1].find("#1006"), std::string::npos) << help[1];
}

}  // namespace
