// A field table's device reads and writes through TolEasy, TOLLAN.EXE and the node program: the
// groups of a one-time read, each data type's value, extractions, writes read back, the progress
// dialog's Cancel, and the node names of the field lists.
#include "plant_fixture.h"
#include "view_test_support.h"

#include "chartkit/dlg_one_time_read.h"
#include "chartkit/one_time_read.h"

#include "testing_qt/offscreen_widgets.h"
#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace toleasy_test {
namespace {

using namespace chartkit;
using chartkit_test::TestSource;

// The fixture opens one server handle for each test after the plant's own set-up and closes it in
// TearDown. Tests pass server() to the field and table calls and add their fields through
// m_source. As a member, m_source is destroyed after TearDown, when the handle is already gone.
class FieldDeviceTest : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        m_server = CreateTollanHandle();
        ASSERT_NE(m_server, 0u);
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a failed SetUp too, so a handle of 0 can arrive here.
        if (m_server != 0) DeleteTollanHandle(m_server);
    }
    void* server() const { return ServerPointer(m_server); }

    uint32_t m_server = 0;
    TestSource m_source;
};

TEST_F(FieldDeviceTest, LinkableDevicesShareAGroupAndAnInvalidOneKeepsItsStatus) {
    CGDBTable& table = m_source.GetTable();
    // This field stands first in the table yet appears in none of the expected groups, so the
    // grouping has to pass over it.
    CGDBField* notAnItem = nullptr;
    table.AddField(0x0300, chartkit_test::kTestProperties, notAnItem);
    CGDBField* d10 = m_source.addItem("PRESS1", "D10", 3, 1);
    CGDBField* d12 = m_source.addItem("PRESS1", "D12", 3, 2);
    CGDBField* relay = m_source.addItem("RELAY2", "0012", 3, 1);
    CGDBField* bad = m_source.addItem("PRESS1", "QQ99", 3, 1);
    CGDBField* bits = m_source.addItem("PRESS1", "M10", 1, 3);
    CGDBField* d14 = m_source.addItem("PRESS1", "D14", 3, 1);

    tolapi::CDevSpecification spec{};
    // The status for the bad name is taken from the converter itself, so the checks below compare
    // with that result and not with a fixed number.
    const int32_t conversion = EasyStrToDevSpec("PRESS1", "QQ99", 3, 0, 1, &spec, 0);
    ASSERT_NE(conversion, 0);

    // The deleter gives the work back even when an assertion leaves the test early.
    std::unique_ptr<SOneTimeWork, void (*)(SOneTimeWork*)> work(
        table.CreateOneTimeWorkForExtranction2(server(), 0, kAllPositions),
        &CGDBTable::DeleteOneTimeWork);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(bad->GetErrorCode(), static_cast<DWORD>(conversion));
    ASSERT_EQ(work->groups.size(), 3u);
    const auto fieldsOf = [&](size_t g) {
        std::vector<CGDBField*> fields;
        for (const CFieldReadInfo& r : work->groups[g]->records) fields.push_back(r.field);
        return fields;
    };
    // Groups stand in the order in which their first fields were added. D14 was added last, behind
    // another node and a bit field, and still joins D10 and D12.
    EXPECT_EQ(fieldsOf(0), (std::vector<CGDBField*>{d10, d12, d14}));
    EXPECT_EQ(fieldsOf(1), (std::vector<CGDBField*>{relay}));
    EXPECT_EQ(fieldsOf(2), (std::vector<CGDBField*>{bits}));
    // Word offsets count bytes: D12 lies two words behind D10, and 2 * 2 = 4.
    EXPECT_EQ(work->groups[0]->records[1].offset, 4u) << "two words behind D10";
    // The second group's data begins where the first group's ends, at the size the library gives
    // for the first group's specification.
    EXPECT_EQ(work->groups[1]->offset, EasyGetDataSize(&work->groups[0]->spec));
    EXPECT_TRUE(work->synchronous);
    EXPECT_EQ(work->kind, kWorkExtraction);

    // The five words fill D10 to D14, so the two-word field at D12 gets 3 and 4 and the field at
    // D14 gets 5.
    const uint16_t words[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(WriteDevice16("PRESS1", "D10", words, 5), 0);
    ASSERT_EQ(CGDBTable::OneTimeReadForExtranction2(*work), 0u);
    std::string text;
    EXPECT_EQ(d12->Extraction2(work.get(), text), 0u);
    EXPECT_EQ(text, "3,4");
    EXPECT_EQ(d14->Extraction2(work.get(), text), 0u);
    EXPECT_EQ(text, "5");
    EXPECT_EQ(bad->Extraction2(work.get(), text), static_cast<DWORD>(conversion))
        << "a field outside the work gives its error code";
    EXPECT_EQ(d10->GetPropertyValue(), 0.0) << "an extraction leaves the fields alone";

    // A second run reads anew.
    const uint16_t later[3] = {7, 8, 9};
    // D12, D13 and D14 become 7, 8 and 9. The same work is run again without being rebuilt, so old
    // data left in it would show up as "3,4".
    ASSERT_EQ(WriteDevice16("PRESS1", "D12", later, 3), 0);
    ASSERT_EQ(CGDBTable::OneTimeReadForExtranction2(*work), 0u);
    EXPECT_EQ(d12->Extraction2(work.get(), text), 0u);
    EXPECT_EQ(text, "7,8");
}

// M40 and M42 to M44 form one group although no field covers M41. The fields are extracted in the
// reverse of their table order, which shows that each finds its data by its own offset.
TEST_F(FieldDeviceTest, ExtractionOfBitsGivesOneDigitPerBit) {
    CGDBField* first = m_source.addItem("PRESS1", "M40", 1, 1);
    CGDBField* bits = m_source.addItem("PRESS1", "M42", 1, 3);
    ASSERT_EQ(first->Overwrite(server(), "1"), 0u);
    ASSERT_EQ(bits->Overwrite(server(), "1,0,1"), 0u);
    SOneTimeWork* work = m_source.GetTable().CreateOneTimeWorkForExtranction2(server(), 0, 10);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->groups.size(), 1u);
    // Bit offsets count bits where word offsets count bytes: 42 - 40 = 2.
    EXPECT_EQ(work->groups[0]->records[1].offset, 2u) << "a bit offset";
    ASSERT_EQ(CGDBTable::OneTimeReadForExtranction2(*work), 0u);
    std::string text;
    EXPECT_EQ(bits->Extraction2(work, text), 0u);
    EXPECT_EQ(text, "1,0,1");
    EXPECT_EQ(first->Extraction2(work, text), 0u);
    EXPECT_EQ(text, "1");
    // The caller owns the work and returns it through the table's own function.
    CGDBTable::DeleteOneTimeWork(work);
}

// Each data type written as text, read back by a one-time read into the field's value.
struct TypeCase {
    WORD type;
    const char* device;
    WORD count;
    const char* text;
    double value;
};

TEST_F(FieldDeviceTest, EveryDataTypeIsStoredAfterAWrite) {
    // The devices lie ten apart so that wider values do not overlap their neighbours. Several
    // values exceed a smaller or signed range: 65000 is above 32767, -70000 needs more than 16
    // bits and 4000000000 is above 2147483647. 1.5 and 2.25 are exact in binary, so they can be
    // compared for equality.
    const TypeCase cases[] = {
        {1, "M60", 1, "1", 1.0},
        {2, "D600", 1, "-5", -5.0},
        {3, "D610", 1, "65000", 65000.0},
        {4, "D620", 1, "AB12", 0xAB12},
        {5, "D630", 1, "1234", 1234.0},
        {6, "D640", 1, "-70000", -70000.0},
        {7, "D650", 1, "4000000000", 4000000000.0},
        {8, "D660", 1, "DEADBEEF", 3735928559.0},
        {9, "D670", 1, "12345678", 12345678.0},
        {10, "D680", 1, "1.5", 1.5},
        {11, "D690", 1, "2.25", 2.25},
    };
    // Kept in the order of the cases, so that index i names both a field and its expected value.
    std::vector<CGDBField*> fields;
    for (const TypeCase& c : cases) {
        CGDBField* field = m_source.addItem("PRESS1", c.device, c.type, c.count);
        ASSERT_EQ(field->Overwrite(server(), c.text), 0u) << c.type;
        fields.push_back(field);
    }
    // The text field stays out of the case table because its result is a string and not a number.
    CGDBField* text = m_source.addItem("PRESS1", "D700", 12, 6);
    ASSERT_EQ(text->Overwrite(server(), "Line A"), 0u);
    // One run reads all twelve fields, the eleven cases and the text.
    ASSERT_EQ(m_source.GetTable().OneTimeRead(server(), false), 0u);
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i]->GetErrorCode(), 0u) << cases[i].type;
        EXPECT_EQ(fields[i]->GetPropertyValue(), cases[i].value) << cases[i].type;
    }
    EXPECT_EQ(text->GetPropertyValueString(), "Line A");

    // Extraction reads the device itself and gives the values' text.
    std::string read;
    // Index 1 is the type 2 case and index 5 the type 6 case, the two with negative values.
    EXPECT_EQ(fields[1]->Extraction(server(), read), 0u);
    EXPECT_EQ(read, "-5");
    EXPECT_EQ(fields[5]->Extraction(server(), read), 0u);
    EXPECT_EQ(read, "-70000");
    CGDBField* missing = m_source.addItem("NONODE", "D1", 3, 1);
    EXPECT_NE(missing->Extraction(server(), read), 0u);
    EXPECT_EQ(missing->Overwrite(server(), "1"), missing->Extraction(server(), read))
        << "both pass the node's status on unchanged";
}

TEST_F(FieldDeviceTest, AsynchronousWritesHandTheDataToTheCaller) {
    CGDBField* pair = m_source.addItem("PRESS1", "D800", 3, 2);
    // It starts as null so that the check after both refusals can show that neither of them handed
    // out a buffer.
    const char* data = nullptr;
    EXPECT_EQ(pair->ASyncOverwrite(server(), "1", data), 1u) << "one value for two";
    EXPECT_EQ(pair->ASyncOverwrite(server(), "1,x", data), 1u);
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(pair->ASyncOverwrite(server(), "31,32", data), 0u);
    ASSERT_NE(data, nullptr);
    std::string text;
    // The write may still be under way when the call returns, so the device is polled until it
    // holds both values. The buffer is freed after that, with std::free, as it now belongs to the
    // caller.
    ASSERT_TRUE(pumpUntil([&] { return pair->Extraction(server(), text) == 0 && text == "31,32"; }));
    std::free(const_cast<char*>(data));

    SOneTimeWork* work = m_source.GetTable().CreateOneTimeWorkForExtranction2(server(), 0, 10);
    ASSERT_NE(work, nullptr);
    // This overload takes its buffer from the work, so there is no pointer for the caller to free.
    ASSERT_EQ(CGDBTable::ASyncOverwrite(*work, pair, server(), "41,42"), 0u);
    ASSERT_TRUE(pumpUntil([&] { return pair->Extraction(server(), text) == 0 && text == "41,42"; }));
    // The work's buffer went to the write; a run gets one of its own again.
    ASSERT_EQ(CGDBTable::OneTimeReadForExtranction2(*work), 0u);
    EXPECT_EQ(pair->Extraction2(work, text), 0u);
    EXPECT_EQ(text, "41,42");
    CGDBTable::DeleteOneTimeWork(work);
}

TEST_F(FieldDeviceTest, CancelDuringTheSecondOfThreeGroups) {
    QApplication& application = testing_support::offscreenApplication();
    // Another node and another device kind keep the three fields apart, which gives three groups
    // and a progress range of 3.
    CGDBField* first = m_source.addItem("PRESS1", "D900", 3, 1);
    CGDBField* second = m_source.addItem("RELAY2", "0012", 3, 1);
    CGDBField* third = m_source.addItem("PRESS1", "M90", 1, 1);
    const uint16_t value = 11;
    ASSERT_EQ(WriteDevice16("PRESS1", "D900", &value, 1), 0);
    // A code of 77 beforehand makes it certain that the 1 found at the end was set by the
    // cancelled run.
    second->SetErrorCode(77);

    bool clicked = false;
    std::string deviceShown;
    QTimer watcher;
    // OneTimeRead does not return until the run ends, so the click has to come from its event
    // loop. An interval of 0 lets the watcher look each time that loop has nothing else to do.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "25067" || !top->isVisible() || clicked) continue;
            auto* bar = top->findChild<QProgressBar*>("3176");
            auto* cancel = top->findChild<QPushButton*>("2");
            // In a lambda an ASSERT leaves just the lambda, so the test itself goes on.
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(bar->maximum(), 3);
            // A bar value of 1 means that the first group is done and the second is being read.
            if (bar->value() != 1) continue;
            // The device text is copied before the click, because the click empties that label.
            deviceShown = top->findChild<QLabel*>("3178")->text().toStdString();
            cancel->click();
            clicked = true;
            EXPECT_EQ(top->findChild<QLabel*>("3177")->text(), "Cancel....");
            EXPECT_EQ(top->findChild<QLabel*>("3178")->text(), "");
        }
    });
    watcher.start();
    EXPECT_EQ(m_source.GetTable().OneTimeRead(server(), true), kWorkEndCancelled);
    watcher.stop();
    (void)application;
    // Without this check a watcher that found no dialog would go unnoticed.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(deviceShown, "RELAY2 0012");
    // The group finished before the click keeps its result; the one in progress and the one not
    // yet begun both end with code 1.
    EXPECT_EQ(first->GetErrorCode(), 0u);
    EXPECT_EQ(first->GetPropertyValue(), 11.0);
    EXPECT_EQ(second->GetErrorCode(), 1u);
    EXPECT_EQ(third->GetErrorCode(), 1u);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), "25067") << "the dialog went with the work";
}

TEST_F(FieldDeviceTest, NodeListsComeFromTheServersTable) {
    chartkit_test::RecordingCombo combo;
    CGDBProperty* node = nullptr;
    ASSERT_EQ(CGDBProperty::NewFieldProprety(kPropNodeName, node), 0u);
    node->GetSelectItems(combo);
    // NewFieldProprety hands the new property to the caller, who deletes it.
    delete node;
    EXPECT_EQ(combo.items, (std::vector<std::string>{"PRESS1", "RELAY2", "PC3"}));
}

// The texts of the 32 Bit(Hex) rule and of the converter's.
TEST(CheckStrToBinTest, HexWordsByTheirOwnRuleOthersByTheConverter) {
    struct Row {
        WORD type;
        WORD count;
        const char* text;
        bool accepted;
    };
    // The type 8 rows allow blanks and tabs around a value, both letter cases and up to eight
    // digits. Nine digits, a blank inside a value, an empty last value and too few or too many
    // values are refused. Type 12 takes four characters for a count of 8.
    const Row rows[] = {
        {8, 2, "1a,FFFFFFFF", true},
        {8, 2, "  0 ,\tabcDEF  ", true},
        {8, 2, "123456789,1", false},
        {8, 2, "1a", false},
        {8, 2, "1,2,3", false},
        {8, 2, "1g,2", false},
        {8, 2, "1,", false},
        {8, 2, "1 2,3", false},
        {3, 2, "1,2", true},
        {3, 2, "1", false},
        {3, 1, "x", false},
        {12, 8, "text", true},
    };
    for (const Row& row : rows) {
        // The field belongs to no table and needs no server handle, as the check works on its type
        // and count.
        CGDBField field(kFieldTypeItem, 1);
        field.AddNewDeviceData(row.type, row.count, nullptr);
        EXPECT_EQ(field.CheckStrToBin(row.text), row.accepted) << row.type << " '" << row.text << "'";
    }
}

TEST(OneTimeReadDialogTest, ScreenshotsInBothLanguages) {
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        // The language is set before the dialog is built, so each pass creates a new dialog.
        setenv("CORVANE_LANGUAGE", language, 1);
        // The constructor must clear the caller's flag; 5 makes the reset visible.
        DWORD cancel = 5;
        CDlgOneTimeRead dialog(3, &cancel);
        EXPECT_EQ(cancel, 0u);
        ASSERT_TRUE(dialog.HasWindow());
        dialog.SetPos(1);
        dialog.ShowDevice("PRESS1", "D900");
        dialog.ShowError("RELAY2", "0012", 9506);
        // A device shown after an error must not replace the one that failed, so the text stays at
        // RELAY2 0012.
        dialog.ShowDevice("PC3", "D1");
        EXPECT_EQ(dialog.GetDeviceText(), "RELAY2 0012") << "an error keeps its device";
        QWidget* form = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "25067") form = top;
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->findChild<QLabel*>("3177")->text(),
                  std::string(language) == "en" ? "Error 9506" : "エラー 9506");
        // The language is part of the name, so the second picture does not overwrite the first.
        EXPECT_FALSE(testing_support::saveScreenshot(*form, std::string("chartkit-one-time-read-") +
                                                                language)
                         .empty());
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace toleasy_test
