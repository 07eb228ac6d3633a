// Field properties: the factory, the integer and number rules, exact archiving of doubles, the
// edit checks with their messages, and names.
#include "chartkit/field_property.h"

#include "chartkit/gdb_field.h"
#include "chartkit/system_error_codes.h"
#include "chartkit/text_permancence.h"
#include "platform/message_box_recorder.h"

#include "view_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace chartkit;

namespace {

// The factory hands over a raw pointer that the caller owns, and the unique_ptr takes it. EXPECT
// is used because ASSERT cannot return from a function that has a result.
std::unique_ptr<CGDBProperty> make(DWORD id) {
    CGDBProperty* p = nullptr;
    EXPECT_EQ(CGDBProperty::NewFieldProprety(id, p), 0u);
    return std::unique_ptr<CGDBProperty>(p);
}

// Saves one property as a text archive group and loads it back.
std::unique_ptr<CGDBProperty> roundTrip(CGDBProperty* original, std::string* text = nullptr) {
    // The writing archive lives in an inner scope, so its group is ended and the archive destroyed
    // before GetData fetches the bytes. Loading must use the same two keys in the same nesting.
    CPermancenceMemory out(true);
    {
        CTextPermancence archive(&out);
        SPermancenceGroup wrap;
        archive.BeginGroup(&wrap, 0, "1Wrap");
        EXPECT_EQ(CGDBProperty::OnPermancence(&archive, "4FieldProperty", original), 0u);
        EXPECT_EQ(archive.EndGroup(), 0u);
    }
    DWORD size = 0;
    BYTE* data = nullptr;
    out.GetData(&size, &data);
    if (text != nullptr) text->assign(reinterpret_cast<char*>(data), size);
    CPermancenceMemory in(false, size, data);
    CTextPermancence archive(&in);
    // ClassField does not return the object but calls OnLoadClass, which passes the null pointer
    // loaded to the same OnPermancence that did the saving. The archive's direction decides
    // whether it stores or creates.
    struct Loader : CPermancenceCallBack {
        CGDBProperty* loaded = nullptr;
        DWORD OnLoadClass(CPermancence* a, const char* key) override {
            return CGDBProperty::OnPermancence(a, key, loaded);
        }
    } loader;
    SPermancenceGroup group;
    archive.BeginGroup(&group, 0, "1Wrap");
    archive.ClassField("4FieldProperty", &loader);
    EXPECT_EQ(archive.EndGroup(), 0u);
    // Ownership passes to the caller. The result is null if nothing was loaded, which is why the
    // tests assert it before use.
    return std::unique_ptr<CGDBProperty>(loader.loaded);
}

}  // namespace

TEST(FieldPropertyTest, TheFactoryMakesTheClassOfEachId) {
    struct Case {
        DWORD id;
        EEditType edit;
        const char* english;
    };
    const Case cases[] = {
        {kPropItemName, kEditText, "Item name"},
        {kPropNodeName, kEditComboText, "Node name"},
        {kPropDeviceName, kEditDeviceAddress, "Device name"},
        {kPropDeviceDataType, kEditDropList, "Data Type"},
        {kPropStatus, kEditDropList, "Item Status"},
        {kPropValue, kEditText, "Value"},
        {kPropError, kEditNone, "Error Code"},
        {kPropLowerLimit, kEditText, "Lower Limit"},
    };
    for (const Case& c : cases) {
        auto p = make(c.id);
        EXPECT_EQ(p->GetID(), c.id);
        EXPECT_EQ(p->GetEditType(), c.edit);
        EXPECT_STREQ(p->GetAlias(2), c.english);
        EXPECT_STREQ(p->GetAlias(0), c.english);  // the test user is not Japanese
    }
    // GetAlias takes 1 for Japanese and 2 for English, while 0 follows the user's language.
    EXPECT_STREQ(make(kPropItemName)->GetAlias(1), "項目名");
    EXPECT_EQ(make(kPropDeviceDataType)->toString(), "16 Bit(Unsigned)");  // a new one holds 3
}

TEST(FieldPropertyTest, AnUnknownIdIsKeptByAStrangePropertyThroughTheArchive) {
    auto p = make(0x0901);
    EXPECT_EQ(p->GetID(), 0x0100u);
    // The property reports the common id 0x0100 for itself and keeps the id it was asked for
    // apart, so that saving does not lose it.
    EXPECT_EQ(p->GetOrgID(), 0x0901u);
    p->SetValue("payload");
    std::string text;
    auto loaded = roundTrip(p.get(), &text);
    // The archive text holds the original id in decimal: 0x0901 is 9 * 256 + 1 = 2305.
    EXPECT_NE(text.find("2305"), std::string::npos);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetOrgID(), 0x0901u);
    EXPECT_EQ(loaded->toString(), "payload");
    std::unique_ptr<CGDBProperty> clone(p->clone());
    EXPECT_EQ(clone->GetOrgID(), 0x0901u);
}

TEST(FieldPropertyTest, DoublesArchiveExactly) {
    struct Case {
        double value;
        const char* text;  // null: the 64 bits in hexadecimal
    };
    // 0.1 and 100 have a short decimal text that reads back to the same bits. The sum 0.1 + 0.2 is
    // not the double nearest to 0.3, so a rounded "0.3" would change it, and the bits are written
    // instead.
    const Case cases[] = {{0.1, "0.1"}, {100.0, "100"}, {1.0 / 3.0, nullptr}, {0.1 + 0.2, nullptr}};
    for (const Case& c : cases) {
        auto p = make(kPropUpperLimit);
        p->SetValue(c.value);
        std::string high = p->toHighQualityString();
        if (c.text != nullptr) {
            EXPECT_EQ(high, c.text);
        } else {
            uint64_t bits = 0;
            std::memcpy(&bits, &c.value, 8);
            char expected[32];
            // Upper-case digits without padding; one third becomes 0x3FD5555555555555.
            std::snprintf(expected, sizeof(expected), "0x%llX",
                          static_cast<unsigned long long>(bits));
            EXPECT_EQ(high, expected);
        }
        std::string text;
        auto loaded = roundTrip(p.get(), &text);
        EXPECT_NE(text.find("UpperLimit"), std::string::npos);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetID(), kPropUpperLimit);
        double back = dynamic_cast<CFieldPropertyDouble*>(loaded.get())->GetValue();
        // Compares the bits, which is stricter than ==, since that would also accept a zero of the
        // other sign.
        EXPECT_EQ(std::memcmp(&back, &c.value, 8), 0);
    }
}

TEST(FieldPropertyTest, IntegerAndNumberRules) {
    struct Case {
        const char* text;
        bool integerOk;
        DWORD integer;
        bool numberOk;
        double number;
    };
    // The integer rule reads leading digits and ignores the rest, so "12abc" gives 12; it allows
    // blanks around a minus but refuses a plus. The number rule must use up the whole text, so
    // even a trailing blank fails, and so does a value too large for a double. 0x with 16 digits
    // gives the bits of a double: 0x3FF0000000000000 is 1.0, while the integer rule stops at the x
    // with 0.
    const Case cases[] = {
        {"12abc", true, 12, false, 0},
        {"abc", false, 0, false, 0},
        {" \t-  7", true, 0u - 7u, false, 0},
        {"1.5 ", true, 1, false, 0},
        {" 1.5", true, 1, true, 1.5},
        {"-.25", false, 0, true, -0.25},
        {"+3", false, 0, true, 3},
        {"0x3FF0000000000000", true, 0, true, 1.0},
        {"1e999", true, 1, false, 0},
        {"", false, 0, false, 0},
        {".", false, 0, false, 0},
        {"inf", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Neither preset is compared after a refusal, so the table promises nothing about the
        // output in that case.
        DWORD integer = 99;
        EXPECT_EQ(ParseIntegerRule(c.text, &integer), c.integerOk);
        if (c.integerOk) {
            EXPECT_EQ(integer, c.integer);
        }
        double number = 0;
        EXPECT_EQ(ParseNumberRule(c.text, &number), c.numberOk);
        if (c.numberOk) {
            EXPECT_EQ(number, c.number);
        }
    }
    auto dword = make(kPropError);
    EXPECT_EQ(dword->SetValue("12abc"), 0u);
    EXPECT_EQ(dword->toString(), "12");
    // A refused text leaves the stored 12 as it was.
    EXPECT_EQ(dword->SetValue("abc"), kErrorNonNumeric);
    EXPECT_EQ(dword->toString(), "12");
    auto value = make(kPropValue);
    EXPECT_EQ(value->SetValue("1.5 "), kErrorNonNumeric);
    EXPECT_EQ(value->SetValue(" 1.5"), 0u);
    EXPECT_EQ(value->toString(), "1.500000");
    // A text property refuses a double instead of formatting it.
    EXPECT_EQ(make(kPropItemName)->SetValue(1.0), kErrorNonNumeric);
}

TEST(FieldPropertyTest, TextsKeepTheirLengthLimitAndNullRule) {
    auto text = make(kPropValueString);
    // Null counts as success but changes nothing: a new property stays empty, and further down
    // "abc" survives it.
    EXPECT_EQ(text->SetValue(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(text->toString(), "");
    text->SetValue("abc");
    text->SetValue(static_cast<const char*>(nullptr));
    EXPECT_EQ(text->toString(), "abc");
    auto* string = dynamic_cast<CFieldPropertyString*>(text.get());
    // The second argument cuts the text to that many characters. WORD{4} gives it the exact type,
    // so this overload is meant and not another.
    string->SetValue("abcdef", WORD{4});
    EXPECT_EQ(string->GetValue(), "abcd");
    std::string limit(1000, 'x');
    // The limit is inclusive: 1000 characters pass and 1001 are refused.
    EXPECT_EQ(text->CheckValue(limit.c_str()), 0u);
    limit += 'x';
    EXPECT_EQ(text->CheckValue(limit.c_str()), kErrorTooManyCharacters);
}

TEST(FieldPropertyTest, ListPropertiesTakeTheirTextsOrTheirFallback) {
    auto type = make(kPropDeviceDataType);
    // Texts are matched without regard to case, and toString gives the list's own spelling.
    EXPECT_EQ(type->SetValue("32 bit(signed)"), 0u);
    EXPECT_EQ(type->toString(), "32 Bit(Signed)");
    // An unknown text is no error to SetValue: it returns 0 and stores the fallback. Callers that
    // must notice a wrong text cannot rely on this result.
    EXPECT_EQ(type->SetValue("no such type"), 0u);
    EXPECT_EQ(type->toString(), "16 Bit(Unsigned)");
    WORD code = 0;
    EXPECT_EQ(dynamic_cast<CFieldPropertyDeviceDataType*>(type.get())->CheckValue("Float", code),
              0u);
    EXPECT_EQ(code, 10);
    auto status = make(kPropStatus);
    status->SetValue("other");
    EXPECT_EQ(status->toString(), "other");
    // The fallback depends on the property: the empty text for a status, and 1 for a device count
    // such as 300.
    status->SetValue("nonsense");
    EXPECT_EQ(status->toString(), "");
    auto count = make(kPropDeviceCount);
    count->SetValue("300");
    EXPECT_EQ(count->toString(), "1");
}

TEST(FieldPropertyTest, DeviceCountCheckAcceptsOneTo255Digits) {
    platform::MessageBoxRecorder boxes;
    auto count = make(kPropDeviceCount);
    struct Case {
        const char* text;
        bool ok;
    };
    // Blanks around the digits are accepted, but a sign, a letter or an empty text is refused. 1
    // and 255 are the inclusive ends, with 0 and 256 just outside.
    const Case cases[] = {{" 5 ", true}, {"255", true}, {"1", true},    {"+5", false},
                          {"5a", false}, {"0", false},  {"256", false}, {"", false}};
    size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(count->CheckValue2(c.text, nullptr), c.ok ? 0u : kErrorNonNumeric);
        if (!c.ok) ++shown;
        // The running total shows that a refusal opens exactly one box and an accepted text none.
        // A mismatch stops the test, so back() below has a box to look at.
        ASSERT_EQ(boxes.shown().size(), shown);
    }
    EXPECT_EQ(boxes.shown().back().text, "The number of data entries must be from 1 to 255.");
    EXPECT_TRUE(boxes.shown().back().flags & platform::MB_TOPMOST);
}

TEST(FieldPropertyTest, LimitsMustStayInOrder) {
    platform::MessageBoxRecorder boxes;
    // The four limits must satisfy lower <= alarm lower <= alarm upper <= upper, here 0, 20, 80
    // and 100. A property is checked against its neighbours in the field passed to CheckValue2.
    CGDBField field(kFieldTypeItem, 1);
    field.AddFieldProprety(kPropUpperLimit, 100.0);
    field.AddFieldProprety(kPropAlarmUpperLimit, 80.0);
    field.AddFieldProprety(kPropAlarmLowerLimit, 20.0);
    field.AddFieldProprety(kPropLowerLimit, 0.0);
    DWORD at = 0;
    CGDBProperty* upper = field.FindFieldProperty(kPropUpperLimit, at);
    // 50 lies below the alarm upper limit of 80, so it is refused and the field keeps 100.
    EXPECT_EQ(upper->CheckValue2("50", &field), kErrorNonNumeric);
    EXPECT_EQ(field.GetUpperLimitValue(), 100.0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Upper Limit must be Alarm Upper Limit or greater.");
    // CheckValue2 also stores a value it accepts: 90 is at least 80 and becomes the field's upper
    // limit.
    EXPECT_EQ(upper->CheckValue2("90", &field), 0u);
    EXPECT_EQ(field.GetUpperLimitValue(), 90.0);
    CGDBProperty* lower = field.FindFieldProperty(kPropLowerLimit, at);
    // 30 would exceed the alarm lower limit of 20. The message names the pair from the greater
    // side, so it starts with the alarm limit although the lower limit was edited.
    EXPECT_EQ(lower->CheckValue2("30", &field), kErrorNonNumeric);
    EXPECT_EQ(boxes.shown().back().text, "Alarm Lower Limit must be Lower Limit or greater.");
    EXPECT_EQ(lower->CheckValue2("x", &field), kErrorNonNumeric);
    EXPECT_EQ(boxes.shown().back().text, "Input value error. Please enter correct value.");
    // Three refusals gave three boxes; the accepted 90 gave none.
    EXPECT_EQ(boxes.shown().size(), 3u);
}

TEST(FieldPropertyTest, DataTypesListEveryKindInOrder) {
    chartkit_test::RecordingCombo types;
    make(kPropDeviceDataType)->GetSelectItems(types);
    // Asserted before the items are indexed, because items[12] exists only if all 13 were added.
    ASSERT_EQ(types.items.size(), 13u);
    EXPECT_EQ(types.items[1], "Bit");
    EXPECT_EQ(types.items[12], "String");
}
