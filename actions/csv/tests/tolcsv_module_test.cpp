// The module "TolCsv" as the server meets it: registered by its entry point, created by ProgID,
// members called by name, TolEasy found by name in the process.
#include "platform/dynamic_library.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <gtest/gtest.h>

namespace {

using namespace automation;

// Loads the built module and reaches it only through Automation: an object created by ProgID, with
// properties and methods called by name. SetUp loads TolEasy, registers the module and then
// creates the object, and each test works on a new one. Arguments and results travel as Variants,
// and message boxes are caught by a recorder where a call is expected to show one.
class TolCsvModuleTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The server has TolEasy loaded when it creates action modules.
        ASSERT_NE(platform::LoadLibrary(TOLCSV_TOLEASY_PATH), nullptr);
        // Registration comes before creation, because the ProgID can be found only once the class
        // is registered.
        ASSERT_EQ(registerServerLibrary(TOLCSV_MODULE_PATH), S_OK);
        ASSERT_EQ(createObject("TolCsv.ActionContent", &object), S_OK);
    }
    DispatchPtr object;
};

TEST_F(TolCsvModuleTest, DefaultAppKindIsTwo) {
    Variant kind;
    ASSERT_EQ(getProperty(object.get(), "DefaultAppKind", &kind), S_OK);
    EXPECT_EQ(kind, Variant(int16_t{2}));
}

TEST_F(TolCsvModuleTest, ReadActionFillsTheCallersVariable) {
    Variant out;
    Variant result;
    // The result comes back by two ways: the return value in `result` and the array through the
    // reference to `out`.
    ASSERT_EQ(callMethod(object.get(), "ReadAction",
                         {Variant("PLC1"), Variant(int16_t{2}), Variant::byRef(out), Variant(int16_t{2})},
                         &result),
              S_OK);
    EXPECT_EQ(result, Variant(int32_t{0}));
    ASSERT_TRUE(out.isArray());
    ASSERT_EQ(out.asArray()->size(), 3u);
    EXPECT_EQ(out.asArray()->elements()[1], Variant(int16_t{101}));
    // The same call with -1 as its last argument must fail, so that argument alone makes the
    // difference.
    EXPECT_NE(callMethod(object.get(), "ReadAction",
                         {Variant("PLC1"), Variant(int16_t{2}), Variant::byRef(out), Variant(int16_t{-1})},
                         &result),
              S_OK);
}

TEST_F(TolCsvModuleTest, ATriggerWithoutSettingsShowsParameterSetAndReturnsZero) {
    platform::MessageBoxRecorder boxes;
    ASSERT_EQ(putProperty(object.get(), "Parameter", Variant("")), S_OK);
    SafeArray data;
    SafeArray::create(VarType::Variant, {ArrayBound{0, 1}}, &data);
    *data.at(0) = Variant(int16_t{7});
    // The array is moved into the Variant, so it has to be filled before this line.
    Variant array(std::move(data));
    Variant result;
    // The call succeeds and returns 0 even without settings; the message box is the only sign that
    // nothing was set.
    ASSERT_EQ(callMethod(object.get(), "WriteAction",
                         {Variant("PLC1"), Variant(int16_t{3}), Variant::byRef(array), Variant(int16_t{1})},
                         &result),
              S_OK);
    EXPECT_EQ(result, Variant(int32_t{0}));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Parameter set");
}

TEST_F(TolCsvModuleTest, EachObjectKeepsItsOwnParameterText) {
    platform::MessageBoxRecorder boxes;
    DispatchPtr second;
    ASSERT_EQ(createObject("TolCsv.ActionContent", &second), S_OK);
    // A parameter text with pattern 1 on the second object does not reach the first.
    ASSERT_EQ(putProperty(object.get(), "Parameter", Variant("")), S_OK);
    // Set after the first object's empty text, so if the two shared one text, this later value
    // would win and the first object would no longer find its settings empty.
    ASSERT_EQ(putProperty(second.get(), "Parameter", Variant("-1,0,x,,/nonexistent,n,-1,0,-1,0,,,#,-1,0,1")),
              S_OK);
    SafeArray data;
    SafeArray::create(VarType::Variant, {ArrayBound{0, 1}}, &data);
    *data.at(0) = Variant(int16_t{7});
    Variant array(std::move(data));
    ASSERT_EQ(callMethod(object.get(), "WriteAction",
                         {Variant("PLC1"), Variant(int16_t{3}), Variant::byRef(array), Variant(int16_t{1})}),
              S_OK);
    // One box shows that the first object still sees its own empty text.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

}  // namespace

namespace {

// The data server has no window system: the member exists (the host requires it) and raises.
TEST_F(TolCsvModuleTest, ParameterSheetWithoutAWindowSystemRaisesAnError) {
    Variant out;
    Variant result;
    ErrorInfo error;
    // DISP_E_EXCEPTION means that the member was found and raised an error; an unknown name would
    // give a different code. The text comes back through `error`.
    EXPECT_EQ(callMethod(object.get(), "ParameterSheet", {Variant(""), Variant::byRef(out)}, &result,
                         &error),
              DISP_E_EXCEPTION);
    EXPECT_EQ(error.description, "The settings pages need a window system.");
}

}  // namespace
