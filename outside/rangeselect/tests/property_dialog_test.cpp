// The property dialog: its model's load, checks and write-back, and the Qt form offscreen through
// the control's ShowPropertyDlg (typed values on OK, Cancel, a refused group name), with
// screenshots in English and Japanese.
#include "rangeselect/control.h"
#include "rangeselect/properties.h"
#include "rangeselect/property_dialog_model.h"
#include "rangeselect/texts.h"
#include "rangeselect_qt/property_dialog_form.h"

#include "automation/dispatch.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>

namespace {

using namespace outside::rangeselect;
using automation::DispatchPtr;
using automation::Variant;

const PropertyInfo& prop(const char* name) { return *findProperty(name); }

TEST(RangeSelectDialogModel, EditsEveryPropertyButTheRangesAndChecksTheGroupName) {
    // One line the dialog must leave alone, one it cannot read and one it can.
    PropertySet values = PropertySet::parse("AreaCellRange1=C3\nDeviceType=broken\nRawSpace=2\n");
    PropertyDialogModel model(values);
    EXPECT_EQ(model.integer("DeviceType"), 1) << "a damaged value starts at its initial value";
    EXPECT_EQ(model.integer("RawSpace"), 2);
    // The two field lists together cover the whole table except the two cell ranges, so a new
    // property has to join a list or this count fails.
    EXPECT_EQ(PropertyDialogModel::integerFields().size() + PropertyDialogModel::textFields().size(),
              propertyTable().size() - 2);

    // The highest write data type is 12, so 40 is brought down to it instead of being refused.
    model.setInteger("WriteDataType", 40);
    EXPECT_EQ(model.integer("WriteDataType"), 12) << "kept within its range";
    // The dialog does not edit the ranges, so both calls are ignored; the checks after `apply`
    // still find C3 and the initial A1.
    model.setInteger("AreaCellRange1", 5);
    model.setText("AreaCellRange2", "Z9");

    // Blanks alone count as empty, and " #x" shows that leading blanks do not hide the number
    // sign. `validate` gives the id of the message to show, or 0 for a good name.
    for (const char* bad : {"", "   ", "A,B", "#Show", " #x"}) {
        model.setText("GroupName", bad);
        EXPECT_NE(model.validate(), 0u) << bad;
    }
    // A number sign is refused only at the beginning.
    model.setText("GroupName", "Night shift #2");
    EXPECT_EQ(model.validate(), 0u);
    // Returns true because values changed; the last check gets false from a model just loaded from
    // the same values.
    ASSERT_TRUE(model.apply(values));
    EXPECT_EQ(values.text(prop("GroupName")), "Night shift #2");
    EXPECT_EQ(values.integer(prop("DeviceType")), 1) << "the damaged line is replaced";
    EXPECT_EQ(values.text(prop("AreaCellRange1")), "C3");
    EXPECT_EQ(values.text(prop("AreaCellRange2")), "A1");
    EXPECT_FALSE(PropertyDialogModel(values).apply(values)) << "nothing changed";
}

class PropertyDialogFormTest : public testing_support::SystemHomeTest {
protected:
    // A QApplication has to exist before any widget is made, so it comes before the tests build a
    // form. Installing the Qt dialog hands back the earlier presenter, which TearDown puts back.
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        m_previous = qt::installQtPropertyDialog();
    }
    void TearDown() override {
        setPropertyDialogPresenter(m_previous);
        ::unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    template <class W>
    static W* field(QWidget* window, const char* name) {
        // Finds the widget by its object name, which the form takes from the property or button. A
        // missing one fails the expectation and gives null, which callers use at once, so names
        // here must follow the form's.
        W* found = window->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void retype(QWidget* window, const char* name, const QString& text) {
        QLineEdit* edit = field<QLineEdit>(window, name);
        // Cleared first, so the text replaces the old value; an empty `text` leaves the field
        // empty.
        edit->clear();
        // Key clicks carry Latin-1 only; other text arrives as an input method would insert it.
        bool latin = true;
        // One character from 0x80 up sends the whole text through `insert`.
        for (QChar c : text) latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    static Variant get(const DispatchPtr& object, const char* name) {
        Variant v;
        EXPECT_EQ(automation::getProperty(object.get(), name, &v), S_OK) << name;
        return v;
    }
    static constexpr automation::HRESULT S_OK = automation::S_OK;
    PropertyDialogPresenter m_previous;
};

TEST_F(PropertyDialogFormTest, TypedValuesAreTakenOnOkAndCancelChangesNothing) {
    // Made directly and given no carrier, so no registration is needed and the values checked
    // below are the control's own.
    const DispatchPtr control = makeRangeSelectInfo();
    const DispatchPtr methods = get(control, "Object").asObject();

    // Has to be set up before ShowPropertyDlg, which does not return until the dialog is closed by
    // the click at the end.
    testing_support::onNextModal([&](QWidget* window) {
        retype(window, "GroupName", "Line 2");
        retype(window, "NodeName", QString::fromUtf8("ノード1"));
        retype(window, "DeviceName", "D100");
        auto* type = field<QComboBox>(window, "WriteDataType");
        // Picks the entry by the kind stored with it, not by its place in the list.
        type->setCurrentIndex(type->findData(3));
        auto* count = field<QSpinBox>(window, "DeviceNumber");
        count->setValue(16);
        field<QCheckBox>(window, "CellClear")->setChecked(true);
        field<QPushButton>(window, "OK")->click();
    });
    Variant result;
    ASSERT_EQ(automation::callMethod(methods.get(), "ShowPropertyDlg", {}, &result), S_OK);
    EXPECT_EQ(result.asI4(), 1);
    EXPECT_EQ(get(control, "GroupName").asText(), "Line 2");
    EXPECT_EQ(get(control, "NodeName").asText(), "ノード1");
    EXPECT_EQ(get(control, "DeviceName").asText(), "D100");
    EXPECT_EQ(get(control, "WriteDataType").asI4(), 3);
    EXPECT_EQ(get(control, "DeviceNumber").asI4(), 16);
    EXPECT_EQ(get(control, "CellClear").asI4(), 1);

    testing_support::onNextModal([&](QWidget* window) {
        retype(window, "GroupName", "Changed");
        field<QPushButton>(window, "Cancel")->click();
    });
    ASSERT_EQ(automation::callMethod(methods.get(), "ShowPropertyDlg", {}, &result), S_OK);
    EXPECT_EQ(result.asI4(), 0);
    // The typed "Changed" is dropped and the name taken by the earlier OK remains.
    EXPECT_EQ(get(control, "GroupName").asText(), "Line 2");
}

TEST_F(PropertyDialogFormTest, AnEmptyGroupNameIsRefusedWithAMessage) {
    // Made before the click, so that the message is recorded instead of waiting for an answer.
    platform::MessageBoxRecorder boxes;
    PropertySet values = PropertySet::initial();
    PropertyDialogModel model(values);
    qt::PropertyDialogForm form(model);
    // Shown without a modal loop, so the test can go on while the form stays open.
    form.show();
    retype(&form, "GroupName", "");
    field<QPushButton>(&form, "OK")->click();
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, rangeSelectText(kTextGroupNameMissing));
    // The refused name did reach the model, and the id it gives is that of the message shown.
    EXPECT_EQ(model.validate(), kTextGroupNameMissing);
}

TEST_F(PropertyDialogFormTest, TheDialogIsCapturedInEnglishAndJapanese) {
    for (const char* language : {"en", "ja"}) {
        ::setenv("CORVANE_LANGUAGE", language, 1);
        PropertySet values = PropertySet::initial();
        values.set(prop("NodeName"), "NODE01");
        values.set(prop("DeviceName"), "D100");
        // Kind 4 is row 200 + 4 = 204, the logging file text, so the list shows a text that
        // differs between the languages.
        values.setInteger(prop("WriteDataType"), 4);
        PropertyDialogModel model(values);
        // Made anew for each language, after the variable is set, so that its texts are fetched in
        // that language.
        qt::PropertyDialogForm form(model);
        EXPECT_EQ(form.windowTitle().toStdString(), rangeSelectText(kTextDialogTitle));
        EXPECT_EQ(field<QComboBox>(&form, "WriteDataType")->currentText().toStdString(),
                  writeDataTypeText(4));
        const auto file =
            testing_support::saveScreenshot(form, std::string("rangeselect-properties-") + language);
        ASSERT_FALSE(file.empty());
        // Loads the saved file again: a null image would mean that it cannot be read as a picture.
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
    }
}

}  // namespace
