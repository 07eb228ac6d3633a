// The control by ProgID over a recording carrier site: one read of the text for many property
// reads, one write per change, a new control's values and group number, a damaged line, the
// display texts of the current settings, the events, and the property dialog through a presenter.
#include "rangeselect/control.h"
#include "rangeselect/properties.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/member_table.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace outside::rangeselect;
using automation::Call;
using automation::DispatchPtr;
using automation::HRESULT;
using automation::S_OK;
using automation::Variant;

// A carrier as the spreadsheet layer offers it, counting what the control asks.
class FakeSite : public automation::DispatchObject<FakeSite> {
public:
    // The packed settings. A test that wants stored values fills this before it makes the control;
    // left empty, the control takes a new control's values and writes them here.
    std::string text;
    bool exists = true;
    std::string topLeft = "B2", bottomRight = "D9";
    double width = 100, height = 50;
    // The packed texts of the book's carriers, which a new control scans for the highest group
    // number.
    std::vector<std::string> bookTexts;
    // Only reads and writes through the automation property count; a test that assigns `text`
    // directly leaves both as they are.
    int reads = 0, writes = 0;

    // Built once on the first call and shared by every site. The handlers get the object as an
    // argument, so the counts stay with each object.
    static const automation::MemberTable<FakeSite>& memberTable() {
        static const auto table =
            automation::MemberTable<FakeSite>("Test.Site")
                .property(
                    "Text",
                    [](FakeSite& s, Call& c) {
                        ++s.reads;
                        c.result() = Variant(s.text);
                        return S_OK;
                    },
                    [](FakeSite& s, Call& c) {
                        // Counted before the conversion, so a put whose value cannot become text
                        // would still show as a write.
                        ++s.writes;
                        return c.putValue().toText(&s.text);
                    })
                .get("Exists", [](FakeSite& s, Call& c) { c.result() = Variant(s.exists); return S_OK; })
                .get("TopLeftCell", [](FakeSite& s, Call& c) { c.result() = Variant(s.topLeft); return S_OK; })
                .get("BottomRightCell",
                     [](FakeSite& s, Call& c) { c.result() = Variant(s.bottomRight); return S_OK; })
                .get("Width", [](FakeSite& s, Call& c) { c.result() = Variant(s.width); return S_OK; })
                .get("Height", [](FakeSite& s, Call& c) { c.result() = Variant(s.height); return S_OK; })
                .get("BookCarrierCount",
                     [](FakeSite& s, Call& c) {
                         c.result() = Variant(static_cast<int32_t>(s.bookTexts.size()));
                         return S_OK;
                     })
                .method("BookCarrierText", {"Index"}, [](FakeSite& s, Call& c) {
                    // The index counts from 1: index 1 is `bookTexts[0]`. An index of 0 or past
                    // the end makes `at` throw instead of reading outside the vector.
                    int32_t i = 0;
                    c.i4(0, &i);
                    c.result() = Variant(s.bookTexts.at(static_cast<size_t>(i - 1)));
                    return S_OK;
                });
        return table;
    }
};

// Records the events it receives.
class EventSink : public automation::DispatchObject<EventSink> {
public:
    std::vector<std::string> events;
    static const automation::MemberTable<EventSink>& memberTable() {
        static const auto table = [] {
            auto t = automation::MemberTable<EventSink>("Test.Sink");
            // The handlers keep the bare `name` pointer after the loop, which holds because it
            // points to a string literal.
            for (const char* name : {"GotResizeMessage", "GotMoveMessage", "GotUpdateDataMessage",
                                     "GotDeleteOCXMessage"}) {
                // The table is moved into the call, and `auto` makes `next` a table of its own, so
                // the assignment back to `t` does not move `t` onto itself.
                auto next = std::move(t).method(name, {}, [name](EventSink& s, Call&) {
                    s.events.push_back(name);
                    return S_OK;
                });
                t = std::move(next);
            }
            return t;
        }();
        return table;
    }
};

class RangeSelectControlTest : public testing_support::SystemHomeTest {
protected:
    // The base fixture goes first. English is set because the tests compare display texts, and the
    // library must be registered before `control` can create the class by its ProgID. A failed
    // registration ends the test before its body runs.
    void SetUp() override {
        SystemHomeTest::SetUp();
        ::setenv("CORVANE_LANGUAGE", "en", 1);
        ASSERT_EQ(automation::registerServerLibrary(RANGESELECT_MODULE), S_OK);
        m_siteObject = automation::makeObject<FakeSite>();
        m_site = static_cast<FakeSite*>(m_siteObject.get());
    }
    // The presenter is set for the process, not for one control, and a test's presenter may refer
    // to that test's locals, so it has to be cleared before the next test.
    void TearDown() override {
        setPropertyDialogPresenter({});
        ::unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // A control by ProgID on the fake carrier.
    DispatchPtr control() {
        DispatchPtr made;
        EXPECT_EQ(automation::createObject(kRangeSelectProgId, &made), S_OK);
        EXPECT_EQ(automation::callMethod(made.get(), "SetCarrier", {Variant(m_siteObject)}), S_OK);
        return made;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // read the caller gets an empty Variant.
    static Variant get(const DispatchPtr& object, const char* name) {
        Variant v;
        EXPECT_EQ(automation::getProperty(object.get(), name, &v), S_OK) << name;
        return v;
    }
    // Properties are read on the control itself, while methods are called on the object its
    // "Object" property gives.
    static DispatchPtr methods(const DispatchPtr& control) { return get(control, "Object").asObject(); }
    // A kind of -1 asks for the text of the control's current setting; other kinds are looked up
    // as given.
    static std::string call(const DispatchPtr& methods, const char* name, int32_t kind) {
        Variant v;
        EXPECT_EQ(automation::callMethod(methods.get(), name, {Variant(int16_t(kind))}, &v), S_OK);
        return v.asText();
    }

    // Holds the reference that keeps the site alive; `m_site` is only a typed view of the same
    // object and is valid as long as this is.
    DispatchPtr m_siteObject;
    FakeSite* m_site = nullptr;
};

TEST_F(RangeSelectControlTest, ReadsItsCarrierOnceAndWritesOncePerChange) {
    PropertySet stored = PropertySet::initial();
    // The comma is one the dialog's check would refuse; the stored text has to carry it all the
    // same.
    stored.set(*findProperty("GroupName"), "LINE,2");
    stored.setInteger(*findProperty("GroupInOrder"), 4);
    m_site->text = stored.pack();
    const DispatchPtr c = control();

    // Eighteen reads by name in any case: one read of the carrier.
    for (const char* name : {"CellClear", "RawSpace", "ColumnSpace", "FileNumberApoint",
                             "EndTimeStamp", "HeaderTimeStamp", "DeviceNumber", "DeviceType",
                             "DeviceName", "NodeName", "WriteDataType", "WritePattern",
                             "WriteMethod", "groupinorder", "GROUPNAME", "JpegNumber",
                             "FileNumber", "ItemNameUse"})
        get(c, name);
    EXPECT_EQ(m_site->reads, 1);
    EXPECT_EQ(get(c, "GroupName").asText(), "LINE,2");
    EXPECT_EQ(get(c, "GroupInOrder").asI4(), 4);

    // A changed value is written once; the same value again is not written.
    EXPECT_EQ(automation::putProperty(c.get(), "NodeName", Variant("ノード1")), S_OK);
    EXPECT_EQ(automation::putProperty(c.get(), "NodeName", Variant("ノード1")), S_OK);
    EXPECT_EQ(automation::putProperty(c.get(), "DeviceNumber", Variant(int32_t(8))), S_OK);
    // Three puts, two writes: the first node name and the device number. The repeated node name
    // adds none.
    EXPECT_EQ(m_site->writes, 2);
    // Parses what reached the carrier instead of asking the control, whose own copy would hide a
    // write that never happened.
    const PropertySet written = PropertySet::parse(m_site->text);
    EXPECT_EQ(written.text(*findProperty("NodeName")), "ノード1");
    EXPECT_EQ(written.integer(*findProperty("DeviceNumber")), 8);
    EXPECT_EQ(written.text(*findProperty("GroupName")), "LINE,2");
    // The control's own writes do not make it read the carrier again.
    EXPECT_EQ(m_site->reads, 1);
}

TEST_F(RangeSelectControlTest, ANewControlStartsAboveTheHighestGroupOrderOfItsBook) {
    PropertySet other = PropertySet::initial();
    other.setInteger(*findProperty("GroupInOrder"), 7);
    PropertySet low = PropertySet::initial();
    low.setInteger(*findProperty("GroupInOrder"), 3);
    // The highest number is neither first nor last, and the two entries without a group line must
    // not stop the scan: the highest of 3 and 7 is 7, so the new control gets 8.
    m_site->bookTexts = {low.pack(), "damaged\n", other.pack(), ""};
    const DispatchPtr c = control();
    EXPECT_EQ(get(c, "GroupInOrder").asI4(), 8);
    EXPECT_EQ(get(c, "GroupName").asText(), "GROUP1");
    EXPECT_EQ(get(c, "DeviceType").asI4(), 1);
    EXPECT_EQ(get(c, "AreaCellRange1").asText(), "A1");
    // The reads above add no further write.
    EXPECT_EQ(m_site->writes, 1) << "the new control's values are stored at once";
    EXPECT_EQ(PropertySet::parse(m_site->text).integer(*findProperty("GroupInOrder")), 8);
}

TEST_F(RangeSelectControlTest, ADamagedValueFailsItsReadAndTheTextsFollowTheSettings) {
    // Only the device type is unreadable; the lines after it are good and must still be used.
    m_site->text = "DeviceType=x\nWriteDataType=11\nWriteMethod=1\nNodeName=N1\n";
    const DispatchPtr c = control();
    Variant v;
    automation::ErrorInfo error;
    EXPECT_NE(automation::getProperty(c.get(), "DeviceType", &v, &error), S_OK);
    // The error has to name the property, so that a caller can tell which line is damaged.
    EXPECT_NE(error.description.find("DeviceType"), std::string::npos);
    EXPECT_EQ(get(c, "NodeName").asText(), "N1");

    const DispatchPtr m = methods(c);
    // The current write data type is 11, so the text is row 200 + 11 = 211.
    EXPECT_EQ(call(m, "Get_WriteDataTypeString", -1), "Screen capture (JPEG)");
    EXPECT_EQ(call(m, "Get_WriteMethodString", -1), "Append");
    // A kind given outright does not touch the damaged setting: 100 + 3 = 103.
    EXPECT_EQ(call(m, "Get_DeviceTypeString", 3), "16-bit (.WORD)");
    // One past the last device type gives an empty text, yet the call itself succeeds.
    EXPECT_EQ(call(m, "Get_DeviceTypeString", 13), "");
    // Here -1 needs the stored device type, which is damaged, so the call fails instead of
    // answering an empty text.
    EXPECT_NE(automation::callMethod(m.get(), "Get_DeviceTypeString", {Variant(int16_t(-1))}), S_OK);
    ::setenv("CORVANE_LANGUAGE", "ja", 1);
    // The same object now answers in Japanese, so the language is looked up at each call and not
    // kept from the start.
    EXPECT_EQ(call(m, "Get_WriteMethodString", -1), "追加");
    EXPECT_EQ(call(m, "Get_WriteDataTypeString", 0), "デバイス値");
}

TEST_F(RangeSelectControlTest, EventsOfResizeMoveAndDeleteGoToTheSink) {
    m_site->text = PropertySet::initial().pack();
    const DispatchPtr c = control();
    const DispatchPtr m = methods(c);
    const DispatchPtr sinkObject = automation::makeObject<EventSink>();
    auto* sink = static_cast<EventSink*>(sinkObject.get());
    ASSERT_EQ(automation::callMethod(m.get(), "Advise", {Variant(sinkObject)}), S_OK);

    // Stands for one round of checking; events come from comparing the carrier with what was seen
    // before.
    auto check = [&] { EXPECT_EQ(automation::callMethod(m.get(), "CheckCarrier", {}), S_OK); };
    check();
    EXPECT_TRUE(sink->events.empty());
    // Both corners shift by one column and one row. B2:D9 and C3:E10 are each 3 by 8 cells, and
    // the width and height stay, so this is a move and not a resize.
    m_site->topLeft = "C3";
    m_site->bottomRight = "E10";
    check();
    // The top left corner stays at C3 while the height grows, so this is a resize and not a move.
    m_site->height = 80;
    m_site->bottomRight = "E12";
    check();
    check();
    m_site->exists = false;
    check();
    check();
    // Six checks give three events: the first finds no change, the repeat after the resize adds
    // nothing, and the deletion is told once although it is checked twice.
    EXPECT_EQ(sink->events, (std::vector<std::string>{"GotMoveMessage", "GotResizeMessage",
                                                      "GotDeleteOCXMessage"}));

    // This event comes from the call itself and needs no check of the carrier, which is still
    // marked as gone here.
    ASSERT_EQ(automation::callMethod(m.get(), "DataChangeOCX", {}), S_OK);
    EXPECT_EQ(sink->events.back(), "GotUpdateDataMessage");
}

TEST_F(RangeSelectControlTest, ThePropertyDialogWritesOnOkOnlyAndNeedsAPresenter) {
    m_site->text = PropertySet::initial().pack();
    const DispatchPtr c = control();
    const DispatchPtr m = methods(c);
    const DispatchPtr sinkObject = automation::makeObject<EventSink>();
    auto* sink = static_cast<EventSink*>(sinkObject.get());
    automation::callMethod(m.get(), "Advise", {Variant(sinkObject)});

    EXPECT_NE(automation::callMethod(m.get(), "ShowPropertyDlg", {}), S_OK) << "no display";

    // Captured by reference, so the one presenter plays Cancel first and OK later.
    bool answer = false;
    setPropertyDialogPresenter([&](PropertyDialogModel& model) {
        model.setText("GroupName", "NIGHT");
        model.setInteger("WriteDataType", 12);
        return answer;
    });
    const int writesBefore = m_site->writes;
    Variant result;
    ASSERT_EQ(automation::callMethod(m.get(), "ShowPropertyDlg", {}, &result), S_OK);
    // Cancel is a normal outcome: the call succeeds and the answer is 0.
    EXPECT_EQ(result.asI4(), 0);
    EXPECT_EQ(m_site->writes, writesBefore);
    EXPECT_EQ(get(c, "GroupName").asText(), "GROUP1");
    EXPECT_TRUE(sink->events.empty());

    answer = true;
    ASSERT_EQ(automation::callMethod(m.get(), "ShowPropertyDlg", {}, &result), S_OK);
    EXPECT_EQ(result.asI4(), 1);
    // Two properties changed, but they are stored in one write and told by one event.
    EXPECT_EQ(m_site->writes, writesBefore + 1);
    EXPECT_EQ(get(c, "GroupName").asText(), "NIGHT");
    EXPECT_EQ(get(c, "WriteDataType").asI4(), 12);
    EXPECT_EQ(sink->events, std::vector<std::string>{"GotUpdateDataMessage"});
}

}  // namespace
