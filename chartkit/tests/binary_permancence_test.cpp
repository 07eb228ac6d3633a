// The binary record form to the byte: record heads, payloads, the signature, and damaged data,
// which must end in the archive's error codes and never read past the data.
#include "archive_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace chartkit_test;

// Pins the binary form by comparing saved bytes with hand-built ones and by loading hand-built
// bytes, both good and damaged. A record starts with a four-byte head: its kind (1 value, 2 group
// opening, 3 group closing), the first character of its key, and a 16-bit payload length with the
// low byte first. bytesOf builds such records, and loadFieldBase reads one value out of a group.
// Load bodies mostly return just the result of EndGroup, so the tests also depend on an earlier
// failure in the group still being reported there.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The results of BeginGroup and DWordField are dropped on purpose: a failure in either has to come
// back from EndGroup. The keys reduce to '1' for the group and '2' for the value, which is what
// the hand-built data uses.
DWORD loadFieldBase(const std::string& bytes, DWORD* value) {
    return loadBytes(Form::Binary, bytes, [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1DataSourceTable");
        a->DWordField("2FieldIDBase", value, 0);
        return a->EndGroup();
    });
}

TEST(BinaryPermancenceTest, WritesAGroupWithOneValueAsSixteenBytesKeyedByTheFirstCharacter) {
    std::string bytes = saveBytes(Form::Binary, [](CPermancence* a) {
        SPermancenceGroup g;
        DWORD base = 5;
        a->BeginGroup(&g, false, "1DataSourceTable");
        a->DWordField("2FieldIDBase", &base, 0);
        return a->EndGroup();
    });
    // Read in fours: 02 '1' opens the group, 01 '2' with length 4 announces the value, 05 00 00 00
    // is 5 with its low byte first, and 03 '1' closes the group.
    EXPECT_EQ(bytes, bytesOf({0x02, 0x31, 0, 0, 0x01, 0x32, 4, 0, 5, 0, 0, 0, 0x03, 0x31, 0, 0}));
    // Keys match by their first character alone.
    DWORD value = 0;
    EXPECT_EQ(loadBytes(Form::Binary, bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1Other");
                            a->DWordField("2Anything", &value, 0);
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(value, 5u);
}

TEST(BinaryPermancenceTest, AnEmptyTextThatDiffersFromItsDefaultIsWrittenAsOneNulAndLoadsEmpty) {
    char text[8] = "";
    std::string value;
    std::string bytes = saveBytes(Form::Binary, [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1G");
        a->TextField("1T", text, "abc", sizeof(text));
        a->StringField("2S", &value, "xyz");
        return a->EndGroup();
    });
    // Both values have length 1 and a single 0 as payload. Were they left out as empty, loading
    // would bring back the defaults "abc" and "xyz".
    EXPECT_EQ(bytes, bytesOf({2, '1', 0, 0, 1, '1', 1, 0, 0, 1, '2', 1, 0, 0, 3, '1', 0, 0}));
    // Other contents are put in first, so the empty results below can only come from the load.
    std::strcpy(text, "zz");
    value = "zz";
    EXPECT_EQ(loadBytes(Form::Binary, bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->TextField("1T", text, "abc", sizeof(text));
                            a->StringField("2S", &value, "xyz");
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(value, "");
}

TEST(BinaryPermancenceTest, AShorterPayloadKeepsTheRestAtDefaultsAndALongerOneIsCutToTheStorage) {
    DWORD values[3] = {};
    auto load = [&](const std::string& bytes) {
        return loadBytes(Form::Binary, bytes, [&](CPermancence* a) {
            SPermancenceGroup g;
            a->BeginGroup(&g, false, "1G");
            a->DWordField("2V", values, 9, 3);
            return a->EndGroup();
        });
    };
    // Four payload bytes fill one of the three DWORDs; the other two take the default 9 passed to
    // DWordField.
    EXPECT_EQ(load(bytesOf({2, '1', 0, 0, 1, '2', 4, 0, 1, 0, 0, 0, 3, '1', 0, 0})), 0u);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[1], 9u);
    EXPECT_EQ(values[2], 9u);
    // Sixteen bytes hold 1, 2, 3 and 4, but the storage has room for three, so the 4 is dropped.
    // The load still ends in 0, which means the closing record was found after the whole payload
    // and not after the twelve bytes used.
    std::string longer = bytesOf({2, '1', 0, 0, 1, '2', 16, 0});
    for (int i = 1; i <= 4; ++i) longer += bytesOf({i, 0, 0, 0});
    longer += bytesOf({3, '1', 0, 0});
    EXPECT_EQ(load(longer), 0u);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[2], 3u);
}

TEST(BinaryPermancenceTest, ATextPayloadWithoutNulIsTerminatedInsideTheBufferOnACharacterBoundary) {
    char text[6];
    auto load = [&](const std::string& payload) {
        // The payload size goes into the low length byte alone and the high byte stays 0, so this
        // helper suits payloads of up to 255 bytes.
        std::string bytes = bytesOf({2, '1', 0, 0, 1, 'T', static_cast<int>(payload.size()), 0}) +
                            payload + bytesOf({3, '1', 0, 0});
        return loadBytes(Form::Binary, bytes, [&](CPermancence* a) {
            SPermancenceGroup g;
            a->BeginGroup(&g, false, "1G");
            a->TextField("TT", text, "defau", sizeof(text));
            return a->EndGroup();
        });
    };
    EXPECT_EQ(load("ab"), 0u);
    EXPECT_STREQ(text, "ab");
    // Six bytes of storage leave five for characters, so "abcdefgh" ends after the 'e' and the NUL
    // takes the last byte.
    EXPECT_EQ(load("abcdefgh"), 0u);
    EXPECT_STREQ(text, "abcde");
    EXPECT_EQ(load("ab日本"), 0u);  // 2 + 3 + 3 bytes: the first character that fits whole is kept
    EXPECT_STREQ(text, "ab日");
}

TEST(BinaryPermancenceTest, SignatureComparesByteForByte) {
    // The signature reaches the stream with the first group's flush.
    std::string bytes = saveBytes(Form::Binary, [](CPermancence* a) {
        SPermancenceGroup g;
        a->FileSign("Tollan_DataBase");
        a->BeginGroup(&g, false, "1G");
        return a->EndGroup();
    });
    // The signature stands in front of the records as plain text, without a record head of its
    // own.
    EXPECT_EQ(bytes,
              "  <FILE:SIGN>Tollan_DataBase</FILE:SIGN>" + bytesOf({2, '1', 0, 0, 3, '1', 0, 0}));
    auto check = [&](const std::string& data, const char* signature) {
        return loadBytes(Form::Binary, data,
                         [&](CPermancence* a) { return a->FileSign(signature); });
    };
    EXPECT_EQ(check(bytes, "Tollan_DataBase"), 0u);
    EXPECT_EQ(check(bytes, "tollan_database"), kErrorSignature);
    // Same length and only the last character differs, so comparing a prefix or the length would
    // not be enough.
    EXPECT_EQ(check(bytes, "Tollan_DataBasX"), kErrorSignature);
    // Ten bytes end inside the opening tag: data that is too short is a read error, not a
    // signature mismatch.
    EXPECT_EQ(check(bytes.substr(0, 10), "Tollan_DataBase"), kErrorFileRead);
    // With a null signature even empty data gives 0.
    EXPECT_EQ(check("", nullptr), 0u);
}

TEST(BinaryPermancenceTest, UnknownValuesAndNestedGroupsAreSkipped) {
    // Inside group '1' come a value 'z' with two payload bytes, then group 'y' holding group 'x'
    // with a value 'q', and only then the wanted '2' with 6. The payload bytes 7 7 are no valid
    // record kind, so a skip that ignored the length would end in an error.
    std::string bytes =
        bytesOf({2, '1', 0,   0, 1, 'z', 2,   0, 7, 7, 2,   'y', 0, 0, 2, 'x', 0, 0, 1,   'q', 1, 0,
                 1, 3,   'x', 0, 0, 3,   'y', 0, 0, 1, '2', 4,   0, 6, 0, 0,   0, 3, '1', 0,   0});
    DWORD value = 0;
    EXPECT_EQ(loadFieldBase(bytes, &value), 0u);
    EXPECT_EQ(value, 6u);
}

struct DamageCase {
    const char* name;
    std::string bytes;
    DWORD expected;
};

// Lengths and counts come from files and other processes: each is bounded by what remains.
TEST(BinaryPermancenceTest, DamagedDataEndsInTheArchiveErrorCodes) {
    // Each row goes through loadFieldBase, which looks for group '1' and value '2' in it. In the
    // first row the head claims 0xFFFF bytes while two remain. The same unknown kind 7 gives
    // kErrorNoTags while the group is being searched and kErrorFileStructure once inside it.
    const DamageCase cases[] = {
        {"payload longer than the data", bytesOf({2, '1', 0, 0, 1, '2', 0xFF, 0xFF, 5, 0}),
         kErrorFileRead},
        {"head cut short", bytesOf({2, '1', 0, 0, 1, '2'}), kErrorFileRead},
        {"data end inside the group", bytesOf({2, '1', 0, 0, 1, '2', 4, 0, 5, 0, 0, 0}),
         kErrorNoCompletionTag},
        {"data end right after the opening", bytesOf({2, '1', 0, 0}), kErrorNoCompletionTag},
        {"closing of another key", bytesOf({2, '1', 0, 0, 3, '9', 0, 0}), kErrorUnplannedEndTag},
        {"value where a group is searched", bytesOf({1, '1', 0, 0}), kErrorNoTags},
        {"unknown record kind", bytesOf({2, '1', 0, 0, 7, '2', 0, 0, 3, '1', 0, 0}),
         kErrorFileStructure},
        {"unknown record kind where a group is searched", bytesOf({7, '1', 0, 0, 3, '1', 0, 0}),
         kErrorNoTags},
        {"unknown record kind of another key", bytesOf({2, '1', 0, 0, 7, 'z', 0, 0, 3, '1', 0, 0}),
         kErrorFileStructure},
        {"unknown record kind in a skipped group",
         bytesOf({2, '1', 0, 0, 2, 'y', 0, 0, 7, 'q', 0, 0, 3, 'y', 0, 0, 3, '1', 0, 0}),
         kErrorFileStructure},
        {"skipped group cut short", bytesOf({2, '1', 0, 0, 2, 'y', 0, 0, 1, 'q', 0, 0}),
         kErrorNoCompletionTag},
        {"skipped group closed by another key", bytesOf({2, '1', 0, 0, 2, 'y', 0, 0, 3, 'x', 0, 0}),
         kErrorUnplannedEndTag},
        {"skipped payload beyond the data", bytesOf({2, '1', 0, 0, 1, 'z', 9, 0, 1, 2}),
         kErrorFileRead},
        {"group record standing for a value",
         bytesOf({2, '1', 0, 0, 2, '2', 4, 0, 3, '2', 0, 0, 3, '1', 0, 0}), kErrorFileStructure},
    };
    for (const DamageCase& c : cases) {
        DWORD value = 0;
        EXPECT_EQ(loadFieldBase(c.bytes, &value), c.expected) << c.name;
    }
}

TEST(BinaryPermancenceTest, ANestedClassElementMetAsAValueGives9578) {
    struct Owner : CPermancenceCallBack {
        int calls = 0;
        // The comma expression counts the call and then returns 0, so a call would show in the
        // counter without adding an error of its own.
        DWORD OnLoadClass(CPermancence*, const char*) override { return ++calls, 0; }
    } owner;
    // Key 'C' arrives as a value record with one payload byte where ClassField needs a group. The
    // load must fail before the owner is asked to read anything, hence the zero calls below.
    DWORD r = loadBytes(Form::Binary, bytesOf({2, '1', 0, 0, 1, 'C', 1, 0, 7, 3, '1', 0, 0}),
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->ClassField("CC", &owner);
                            return a->EndGroup();
                        });
    EXPECT_EQ(r, kErrorFileStructure);
    EXPECT_EQ(owner.calls, 0);
}

TEST(BinaryPermancenceTest, DeeplyNestedUnknownGroupsEndInAnErrorInsteadOfExhaustingTheStack) {
    std::string bytes = bytesOf({2, '1', 0, 0});
    // The groups are never closed, and a shallow group cut short gives kErrorNoCompletionTag.
    // Getting kErrorFileStructure here means the load stopped because of the depth, before it
    // reached the end of the data.
    for (int i = 0; i < 100000; ++i) bytes += bytesOf({2, 'y', 0, 0});
    DWORD value = 0;
    EXPECT_EQ(loadFieldBase(bytes, &value), kErrorFileStructure);
}

TEST(BinaryPermancenceTest, APayloadBeyond65535BytesIsRefusedWhenSaving) {
    // The length field has 16 bits; 70000 does not fit and would wrap to 4464 if it were cut.
    std::string big(70000, 'a');
    DWORD r = 0;
    saveBytes(Form::Binary, [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1G");
        // The result is taken from StringField itself, since saveBytes returns the bytes and not
        // the status.
        r = a->StringField("1S", &big, "");
        a->EndGroup();
        return r;
    });
    EXPECT_EQ(r, kErrorFileWrite);
}

}  // namespace
