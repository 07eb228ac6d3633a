// CGDBField and CGDBTable: property kinds, value texts, ids and searches, the lookup cache,
// exchange with a dialog, merging, and the archive in its load modes.
#include "chartkit/gdb_field.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/system_error_codes.h"
#include "chartkit/text_permancence.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace chartkit;

namespace {

// Builds small tables of fields from one common property set, then checks lookups, changes and
// archive loads against known names, ids and counts. The helper addItem gives each field its own
// name on top of that set, and save and load carry a table through memory in text or binary form.
// Positions, ids and the count within a type are three separate ways to reach a field, and
// removals shift the first and third but not the second. The table owns its fields, so the
// pointers the tests keep are valid just while the field stays in it.
const SPropertyFoundation kItem[] = {{kPropItemName, "Temp"},
                                     {kPropNodeName, "Node1"},
                                     {kPropDeviceName, "D100"},
                                     {kPropDeviceDataType, "16 Bit(Signed)"},
                                     {kPropDeviceCount, "1"},
                                     {kPropValue, "0"},
                                     {0, nullptr}};

// The set already holds an item name, and a field keeps one property of a kind, so the second call
// replaces the name instead of adding another.
CGDBField* addItem(CGDBTable& table, const char* name, DWORD type = kFieldTypeItem) {
    CGDBField* field = nullptr;
    EXPECT_EQ(table.AddField(type, kItem, field), 0u);
    field->AddFieldProprety(kPropItemName, name);
    return field;
}

std::vector<BYTE> save(CGDBTable& table, bool text) {
    CPermancenceMemory out(true);
    {
        // The archive lives in an inner block and is destroyed before the stream is read, so
        // output it may still hold back is written first.
        std::unique_ptr<CPermancence> archive;
        if (text) {
            archive = std::make_unique<CTextPermancence>(&out);
        } else {
            archive = std::make_unique<CBinaryPermancence>(&out);
        }
        EXPECT_EQ(table.OnPermancence(archive.get(), 0, nullptr), 0u);
    }
    DWORD size = 0;
    BYTE* data = nullptr;
    out.GetData(&size, &data);
    // Copies the bytes into the vector, because the stream they come from ends with this function.
    return {data, data + size};
}

// The form must match the one used for saving. The result code is returned unchecked, so callers
// assert it before they look at the table.
DWORD load(CGDBTable& table, const std::vector<BYTE>& bytes, int mode, bool text) {
    CPermancenceMemory in(false, static_cast<DWORD>(bytes.size()), bytes.data());
    std::unique_ptr<CPermancence> archive;
    if (text) {
        archive = std::make_unique<CTextPermancence>(&in);
    } else {
        archive = std::make_unique<CBinaryPermancence>(&in);
    }
    return table.OnPermancence(archive.get(), mode, nullptr);
}

}  // namespace

// A number and a text given as the value count as the same kind. The later one replaces the
// earlier, which leaves one property and a numeric value of 0.
TEST(GDBFieldTest, OnePropertyOfEachKindIsKept) {
    CGDBField field(kFieldTypeItem, 1);
    EXPECT_EQ(field.AddFieldProprety(kPropValue, 12.5), 0u);
    EXPECT_EQ(field.AddFieldProprety(kPropValueString, "text"), 0u);
    EXPECT_EQ(field.GetFieldPropertyCount(), 1u);
    EXPECT_EQ(field.GetPropertyValueString(), "text");
    EXPECT_EQ(field.GetPropertyValue(), 0.0);
    EXPECT_EQ(field.AddFieldProprety(kPropDeviceCount, "abc"), 0u);  // the count's own fallback
    EXPECT_EQ(field.GetDeviceCount(), 1);
    // Unlike the device count, which falls back to 1 for text that is no number, this property
    // refuses it.
    EXPECT_EQ(field.AddFieldProprety(kPropError, "x"), kErrorNonNumeric);
}

TEST(GDBFieldTest, GettersGiveTheirDefaultsForMissingProperties) {
    CGDBField field(kFieldTypeItem, 1);
    EXPECT_EQ(field.GetPropertyDeviceDataType(), 2);
    EXPECT_EQ(field.GetPropertyStatus(), 2u);
    EXPECT_EQ(field.GetDeviceCount(), 1);
    EXPECT_EQ(field.GetPropertyItemName(), "");
    // The cast selects the text overload with a null pointer. The result 3 differs from the
    // default 2 of a missing property, so the two cases stay distinct.
    field.AddFieldProprety(kPropDeviceDataType, static_cast<const char*>(nullptr));
    EXPECT_EQ(field.GetPropertyDeviceDataType(), 3);
}

// Fractions are cut off and the rest is wrapped to the width of the type: 65535 as type 2 is -1,
// 65537 as type 3 is 1, and 255.9 as type 4 is 00ff. Type 1 gives 1 for a nonzero whole part, and
// an unknown type gives an empty text. The value 1e300 fits no integer type, and casting it
// directly would be undefined in C++, so it has to be bounded first.
TEST(GDBFieldTest, ValuesAreFormattedByTheirDataType) {
    struct Case {
        WORD type;
        double value;
        const char* text;
    };
    const Case cases[] = {{1, 0.4, "0"},           {1, -2.0, "1"},          {2, 65535.0, "-1"},
                          {3, 65537.0, "1"},       {4, 255.9, "00ff"},      {5, 18.0, "18"},
                          {6, 4294967295.0, "-1"}, {7, -1.0, "4294967295"}, {8, 4096.0, "00001000"},
                          {10, 1.23456, "1.235"},  {11, 2.0, "2.00000"},    {13, 1.0, ""},
                          {2, 1e300, "-1"}};
    for (const Case& c : cases) {
        CGDBField field(kFieldTypeItem, 1);
        field.AddNewDeviceData(c.type, 1, &c.value);
        EXPECT_EQ(field.toPropertyValue(), c.text) << "type " << c.type << " value " << c.value;
    }
    CGDBField text(kFieldTypeItem, 1);
    text.AddNewDeviceData(12, 1, "abc");
    EXPECT_EQ(text.toPropertyValue(), "abc");
    // The limit is stored, but a field of the text type has no numeric form to show it in, so its
    // text is empty.
    text.AddFieldProprety(kPropUpperLimit, 5.0);
    EXPECT_EQ(text.toPropertyUpperLimitValue(), "");
}

// Ids start at 1 and are not handed out again after a removal: with 2 gone, the next field gets 4.
// An id can therefore differ from position plus one, and the search has to cope with that.
TEST(GDBTableTest, IdsAndSearchesById) {
    CGDBTable table;
    EXPECT_EQ(table.FindField(DWORD{1}), nullptr);  // an empty table: nothing, no division
    CGDBField* a = addItem(table, "a");
    CGDBField* b = addItem(table, "b");
    CGDBField* c = addItem(table, "c");
    EXPECT_EQ(a->GetFieldID(), 1u);
    EXPECT_EQ(b->GetFieldID(), 2u);
    EXPECT_EQ(c->GetFieldID(), 3u);
    table.RemoveField(DWORD{2});
    CGDBField* d = addItem(table, "d");
    EXPECT_EQ(d->GetFieldID(), 4u);
    EXPECT_EQ(table.FindField(DWORD{3}), c);
    // The looks go to positions 2, 0 and 1, which makes three.
    EXPECT_EQ(table.GetLastFindLooksForTest(), 3u);  // starts at position 2, wraps, finds it at 1
    EXPECT_EQ(table.FindField(DWORD{1}), a);
    // Id 1 starts at position 0, where its field still is, so one look is enough.
    EXPECT_EQ(table.GetLastFindLooksForTest(), 1u);
    EXPECT_EQ(table.FindField(DWORD{9}), nullptr);
}

// The number counts from zero among fields of one type, while the cache holds the position in the
// whole table. Number 1 of the item type sits at position 2, because a field of another type lies
// between.
TEST(GDBTableTest, NthFieldOfATypeUsesAndDropsItsCache) {
    CGDBTable table;
    addItem(table, "0");
    addItem(table, "x", 0x0300);
    addItem(table, "1");
    addItem(table, "2");
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{1})->GetPropertyItemName(), "1");
    EXPECT_EQ(table.GetCachedPositionForTest(), 2u);
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{2})->GetPropertyItemName(), "2");
    EXPECT_EQ(table.GetCachedPositionForTest(), 3u);
    // This lies before the cached position, so the search must be able to go back instead of
    // running on from the cache.
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyItemName(), "0");
    table.RemoveFieldIndex(0);
    // A removal shifts the later fields, so the remembered position is dropped; keeping it could
    // return the wrong field.
    EXPECT_EQ(table.GetCachedPositionForTest(), 0xFFFFFFFFu);
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyItemName(), "1");
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{5}), nullptr);
    EXPECT_EQ(table.GetFieldCount(kFieldTypeItem), 2u);
}

// Fields of the given type take the list's order in the places that type had, and other types keep
// their position. Here a, other, b, c becomes b, other, a, new, and c goes because the list lacks
// it.
TEST(GDBTableTest, ExchangeTakesTheDialogsFieldsInOrder) {
    CGDBTable table;
    CGDBField* a = addItem(table, "a");
    addItem(table, "other", 0x0300);
    CGDBField* b = addItem(table, "b");
    addItem(table, "c");
    // Allocated here but not deleted, because the table takes it over in the exchange.
    auto* fresh = new CGDBField(kFieldTypeItem, 99);
    fresh->AddFieldProprety(kPropItemName, "new");
    CGDBField* list[] = {b, a, fresh};
    table.Exchange(kFieldTypeItem, list, 3);
    std::vector<std::string> names;
    for (DWORD i = 0; i < table.GetFieldCount(); ++i)
        names.push_back(table.GetField(i)->GetPropertyItemName());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "other", "a", "new"}));
    // An empty list removes all fields of the type and leaves the other types in place.
    table.Exchange(kFieldTypeItem, nullptr, 0);
    ASSERT_EQ(table.GetFieldCount(), 1u);
    EXPECT_EQ(table.GetField(0)->GetPropertyItemName(), "other");
}

// The field with status 3 is removed and the one without a status stays. The result tells whether
// something was removed, so the second call gives false.
TEST(GDBTableTest, RemovesOtherFieldsAndResets) {
    CGDBTable table;
    addItem(table, "keep");
    addItem(table, "drop")->AddFieldProprety(kPropStatus, DWORD{3});
    EXPECT_TRUE(table.RemoveOtherField());
    EXPECT_FALSE(table.RemoveOtherField());
    EXPECT_EQ(table.GetFieldCount(), 1u);
    table.AllReset();
    EXPECT_EQ(table.GetFieldCount(), 0u);
    // A full reset also restarts the ids at 1, which removing single fields does not do.
    EXPECT_EQ(addItem(table, "again")->GetFieldID(), 1u);
}

// The first property is valid and the second fails, so a half-filled field exists when the error
// occurs. It must be discarded, with a null result and no id used up.
TEST(GDBTableTest, AFailingPropertySetLeavesTheTableAsItWas) {
    CGDBTable table;
    const SPropertyFoundation bad[] = {
        {kPropItemName, "x"}, {kPropError, "not a number"}, {0, nullptr}};
    CGDBField* field = nullptr;
    EXPECT_EQ(table.AddField(kFieldTypeItem, bad, field), kErrorNonNumeric);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(table.GetFieldCount(), 0u);
    EXPECT_EQ(table.GetFieldIDBase(), 1u);
}

class GDBTableArchiveTest : public ::testing::TestWithParam<bool> {};

// The parameter selects text or binary form, and both must behave alike in the four load modes.
TEST_P(GDBTableArchiveTest, SavedTablesLoadBackInEachMode) {
    bool text = GetParam();
    CGDBTable table;
    // One third has no finite decimal form, so a text archive that wrote too few digits would
    // bring back another value.
    addItem(table, "first")->AddFieldProprety(kPropUpperLimit, 1.0 / 3.0);
    addItem(table, "second");
    // Leaves ids 2 and 3 with the next id at 4, so a load that numbered the fields anew would be
    // noticed.
    table.RemoveField(DWORD{1});
    addItem(table, "third");
    auto bytes = save(table, text);

    CGDBTable loaded;
    ASSERT_EQ(load(loaded, bytes, 0, text), 0u);
    ASSERT_EQ(loaded.GetFieldCount(), 2u);
    EXPECT_EQ(loaded.GetFieldIDBase(), 4u);
    for (DWORD i = 0; i < 2; ++i) {
        CGDBField* want = table.GetField(i);
        CGDBField* got = loaded.GetField(i);
        EXPECT_EQ(got->GetFieldID(), want->GetFieldID());
        EXPECT_EQ(got->GetFieldType(), want->GetFieldType());
        ASSERT_EQ(got->GetFieldPropertyCount(), want->GetFieldPropertyCount());
        for (DWORD p = 0; p < got->GetFieldPropertyCount(); ++p) {
            EXPECT_EQ(got->GetAtProperty(p)->GetID(), want->GetAtProperty(p)->GetID());
            EXPECT_TRUE(got->GetAtProperty(p)->equ(want->GetAtProperty(p)));
        }
    }
    ASSERT_EQ(load(loaded, bytes, 0, text), 0u);  // mode 0 appends
    EXPECT_EQ(loaded.GetFieldCount(), 4u);

    CGDBTable surface;
    surface.SetDataSource(nullptr);
    ASSERT_EQ(load(surface, bytes, 1, text), 0u);
    EXPECT_EQ(surface.GetFieldCount(), 2u);
    ASSERT_EQ(load(surface, bytes, 1, text), 0u);  // equal fields: nothing added
    EXPECT_EQ(surface.GetFieldCount(), 2u);
    EXPECT_EQ(surface.GetFieldIDBase(), 4u);  // mode 1 takes the stored id base
    CGDBTable engine;
    ASSERT_EQ(load(engine, bytes, 3, text), 0u);
    EXPECT_EQ(engine.GetFieldCount(), 2u);
    EXPECT_EQ(engine.GetFieldIDBase(), 3u);  // mode 3 keeps its own, grown by its two fields

    CGDBTable view;
    // Mode 2 compares the stored fields with those present. The equal one, second, is marked as in
    // use, while third is added with status 3, the status that RemoveOtherField clears out.
    addItem(view, "second");
    ASSERT_EQ(load(view, bytes, 2, text), 0u);
    ASSERT_EQ(view.GetFieldCount(), 2u);
    EXPECT_EQ(view.GetField(0)->GetFlags(), kFieldFlagInUse);
    EXPECT_EQ(view.GetField(1)->GetPropertyStatus(), 3u);
    EXPECT_EQ(view.GetField(1)->GetPropertyItemName(), "third");
}

INSTANTIATE_TEST_SUITE_P(Forms, GDBTableArchiveTest, ::testing::Values(true, false));

// The table and the field each load nested groups of their own, so both must refuse a name they do
// not know.
TEST(GDBTableTest, NestedGroupsOfAnUnknownKindAreRefused) {
    CGDBTable table;
    CGDBField field(kFieldTypeItem, 1);
    CPermancenceMemory stream(false);
    CTextPermancence archive(&stream);
    EXPECT_EQ(table.OnLoadClass(&archive, "5Something"), kErrorUnsupportedParameter);
    EXPECT_EQ(field.OnLoadClass(&archive, "3Something"), kErrorUnsupportedParameter);
}

TEST(GDBTableTest, ClonesAreDeep) {
    CGDBTable table;
    addItem(table, "a")->AddFieldProprety(kPropValue, 4.0);
    // The caller owns the clone, hence the unique_ptr.
    std::unique_ptr<CGDBTable> copy(table.clone());
    copy->GetField(0)->SetPropertyValue(9.0);
    EXPECT_EQ(table.GetField(0)->GetPropertyValue(), 4.0);
    // The values now differ, 4 against 9, yet the fields still count as equal: the comparison
    // leaves the value out but takes in the device name changed below.
    EXPECT_TRUE(table.GetField(0)->EquField(copy->GetField(0)));
    copy->GetField(0)->AddFieldProprety(kPropDeviceName, "D200");
    EXPECT_FALSE(table.GetField(0)->EquField(copy->GetField(0)));
    EXPECT_EQ(table.FindField(copy->GetField(0), 0), nullptr);
}
