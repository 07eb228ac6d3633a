// The packed text of the control's properties: every value survives, unknown lines stay, a damaged
// line fails only its own property, names in any case.
#include "rangeselect/properties.h"

#include <gtest/gtest.h>

namespace {

using namespace outside::rangeselect;

// Dereferences the result at once, so the name must be a known one; an unknown name gives a null
// pointer.
const PropertyInfo& prop(const char* name) { return *findProperty(name); }

TEST(RangeSelectProperties, EveryValueSurvivesPackingAndUnknownLinesStay) {
    PropertySet set = PropertySet::parse("Future=kept as is\nnot a property line\n");
    // Values that could break a line format: equals signs, quotes, both kinds of line break, and a
    // backslash followed by the letter n, which must not come back as a line break.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"GroupName", "A,B=C \"quoted\""},
        {"NodeName", "line one\nline two\r\nthree"},
        {"DeviceName", "D100 \\ 終わり"},
        {"AreaCellRange1", "B2"},
        {"AreaCellRange2", "=\\n"},
    };
    for (const auto& [name, value] : texts) set.set(prop(name), value);
    set.setInteger(prop("DeviceType"), 12);
    set.setInteger(prop("GroupInOrder"), -7);
    set.setInteger(prop("FileNumber"), 2147483647);

    // Ten lines are expected: 2 unknown ones, 5 texts and 3 integers. Properties that were not set
    // get no line.
    const std::string packed = set.pack();
    // One line per property: the line breaks of values are escaped.
    EXPECT_EQ(std::count(packed.begin(), packed.end(), '\n'), 2 + 5 + 3);
    const PropertySet back = PropertySet::parse(packed);
    for (const auto& [name, value] : texts) EXPECT_EQ(back.text(prop(name)), value) << name;
    EXPECT_EQ(back.integer(prop("DeviceType")), 12);
    EXPECT_EQ(back.integer(prop("GroupInOrder")), -7);
    EXPECT_EQ(back.integer(prop("FileNumber")), 2147483647);
    EXPECT_EQ(back.pack(), packed);
    EXPECT_NE(packed.find("Future=kept as is\nnot a property line\n"), std::string::npos);
}

TEST(RangeSelectProperties, MissingLinesReadAsInitialValuesAndNamesIgnoreCase) {
    // The carriage return must be dropped with the line end, or "5\r" would not read as an
    // integer.
    const PropertySet set = PropertySet::parse("groupname=LINE2\r\nDEVICENUMBER=5\r\n");
    EXPECT_EQ(set.text(prop("GroupName")), "LINE2");
    EXPECT_EQ(set.integer(prop("DeviceNumber")), 5);
    EXPECT_EQ(set.integer(prop("HeaderTimeStamp")), 1);
    EXPECT_EQ(set.text(prop("AreaCellRange1")), "A1");
    // Compares addresses: both spellings lead to the same table entry.
    EXPECT_EQ(findProperty("writedatatype"), &prop("WriteDataType"));
    EXPECT_EQ(findProperty("Nonsense"), nullptr);
    EXPECT_EQ(propertyTable().size(), 21u);

    const PropertySet initial = PropertySet::initial();
    for (const PropertyInfo& p : propertyTable())
        EXPECT_EQ(initial.text(p), std::string(p.initial)) << p.name;
}

TEST(RangeSelectProperties, ADamagedLineFailsOnlyItsOwnProperty) {
    struct Case {
        const char* line;
        const char* property;
    };
    // The integers fail as a word, as nothing, as too large for 32 bits and for a trailing letter;
    // the texts fail for an unknown escape and for a backslash with nothing after it.
    const Case cases[] = {
        {"DeviceType=twelve", "DeviceType"},
        {"DeviceType=", "DeviceType"},
        {"DeviceType=99999999999", "DeviceType"},
        {"DeviceType=3x", "DeviceType"},
        {"GroupName=bad \\q escape", "GroupName"},
        {"GroupName=ends in \\", "GroupName"},
    };
    for (const Case& c : cases) {
        const PropertySet set = PropertySet::parse(std::string("NodeName=N1\n") + c.line + "\n");
        const PropertyInfo& damaged = prop(c.property);
        // The accessor has to match the property's kind; either one reports damage as an empty
        // optional.
        if (damaged.kind == PropertyKind::Integer)
            EXPECT_FALSE(set.integer(damaged).has_value()) << c.line;
        else
            EXPECT_FALSE(set.text(damaged).has_value()) << c.line;
        EXPECT_EQ(set.text(prop("NodeName")), "N1") << c.line;
    }
}

}  // namespace
