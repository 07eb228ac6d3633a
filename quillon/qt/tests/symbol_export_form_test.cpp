// The Symbol Export form offscreen: the Draftwell format and its note only for one node, the typed
// file name, the format and the global box reach the model on Export; screenshots in both languages.
#include "quillon/symbol_files.h"

#include "language_guard.h"

#include "quillon_qt/symbol_export_form.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// Checks the export dialog for one node and for several, with the number passed to the model
// deciding which formats the form offers. Input travels from the widgets to the model when Export
// is pressed, while the browse button goes through the model's chooseFile callback and puts the
// chosen path back into the edit field. The language and the separate home are fixture members, so
// both are in force before the model and form are built and until the test object is destroyed.
class SymbolExportFormTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
    // GetParam() can be used in a member initializer because gtest sets the parameter before it
    // constructs the fixture.
    quillon_test::LanguageGuard m_language{GetParam()};
    // Its own home: the settings the file choice reads never reach the user's.
    testing_support::ScopedSystemHome m_home;
};

TEST_P(SymbolExportFormTest, OneNodeMayChooseTheDrawingFormat) {
    CSymbolExportDlg model(1);
    quillon_qt::SymbolExportForm form(model);
    form.show();
    auto* lbe = form.findChild<QRadioButton*>("3093");
    EXPECT_TRUE(lbe->isEnabled());
    EXPECT_TRUE(form.findChild<QLabel*>("3101")->isEnabled());
    // This format is selected at the start, so the later kLbe result must come from the click.
    EXPECT_TRUE(form.findChild<QRadioButton*>("3092")->isChecked());
    QTest::keyClicks(form.findChild<QLineEdit*>("3091"), "/tmp/press1");
    QTest::mouseClick(lbe, Qt::LeftButton, {}, QPoint(6, lbe->height() / 2));
    auto* globals = form.findChild<QCheckBox*>("3095");
    QTest::mouseClick(globals, Qt::LeftButton, {}, QPoint(6, globals->height() / 2));
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_symbol_export_") + GetParam()).empty());
    QTest::mouseClick(form.findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The path stays as typed, with no extension added; DefaultExtension() reports LBE separately.
    EXPECT_EQ(model.fileName, "/tmp/press1");
    EXPECT_EQ(model.format, CSymbolExportDlg::kLbe);
    EXPECT_TRUE(model.exportGlobals);
    EXPECT_EQ(model.DefaultExtension(), "LBE");
}

TEST_P(SymbolExportFormTest, SeveralNodesOnlyInTheEditorsFormat) {
    CSymbolExportDlg model(3);
    std::string offeredFilter;
    // Takes the place of a file dialog: returning true means a file was chosen, and the path goes
    // back through the reference argument.
    model.chooseFile = [&](const std::string& filter, const std::string&, const std::string& extension, std::string& path) {
        offeredFilter = filter + " " + extension;
        path = "/tmp/chosen.lqs";
        return true;
    };
    quillon_qt::SymbolExportForm form(model);
    form.show();
    EXPECT_FALSE(form.findChild<QRadioButton*>("3093")->isEnabled());
    EXPECT_FALSE(form.findChild<QLabel*>("3101")->isEnabled());
    QTest::mouseClick(form.findChild<QPushButton*>("3094"), Qt::LeftButton);
    // The filter itself ends in "||"; the space and LQS after it come from the lambda, which joins
    // the filter and the extension.
    EXPECT_EQ(offeredFilter, "Linquo Symbol file(*.LQS)|*.lqs|All Files(*.*)|*.*|| LQS");
    EXPECT_EQ(form.findChild<QLineEdit*>("3091")->text(), "/tmp/chosen.lqs");
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_symbol_export_many_") + GetParam()).empty());
    // Button 2 ends the dialog as rejected even though a file has been chosen.
    QTest::mouseClick(form.findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

INSTANTIATE_TEST_SUITE_P(Languages, SymbolExportFormTest, ::testing::Values("en", "ja"));

}  // namespace
