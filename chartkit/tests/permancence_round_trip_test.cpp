// Both archive forms over both streams: every field kind and nested groups round-trip, defaults
// are not written, and the hand-written fixture of each form loads as the record it describes.
#include "archive_test_support.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

namespace {

using namespace chartkit_test;

// Saves records through an archive into memory or a file and loads them back, in the text and the
// binary form, comparing both the record and the bytes between. One OnPermancence serves both
// directions: the archive decides whether fields are written or filled. A group is opened with
// BeginGroup, given its fields and finished with EndGroup, whose result stands for the whole
// group. Reading only moves forward through the stream, so the sign and the groups have to be
// asked for in the order they were written.
enum class Medium { Memory, File };

// GoogleTest puts this into the test's name, where it must be unique and made of letters, digits
// and underscores.
std::string formCaseName(const ::testing::TestParamInfo<Form>& param) {
    return formName(param.param);
}

struct RoundTripCase {
    Form form;
    Medium medium;
};

std::string roundTripCaseName(const ::testing::TestParamInfo<RoundTripCase>& param) {
    return std::string(formName(param.param.form)) +
           (param.param.medium == Medium::Memory ? "Memory" : "File");
}

class PermancenceRoundTripTest : public testing_support::SystemHomeTest,
                                 public ::testing::WithParamInterface<RoundTripCase> {
protected:
    // Saves `record` with a signature and loads it into `loaded`; the load result.
    DWORD roundTrip(SampleRecord& record, SampleRecord& loaded, std::string* bytes) {
        const RoundTripCase& c = GetParam();
        // Sign first, then the record, in the same order as in load below. A failing sign ends
        // either one, so the record is not touched after it.
        auto save = [&](CPermancence* a) {
            DWORD r = a->FileSign("Tollan_Sample");
            return r != 0 ? r : record.OnPermancence(a);
        };
        auto load = [&](CPermancence* a) {
            DWORD r = a->FileSign("Tollan_Sample");
            return r != 0 ? r : loaded.OnPermancence(a);
        };
        if (c.medium == Medium::Memory) {
            // Starts as a failure, so a save that does not set it is noticed.
            DWORD saved = 1;
            *bytes = saveBytes(c.form, save, &saved);
            EXPECT_EQ(saved, 0u);
            return loadBytes(c.form, *bytes, load);
        }
        std::string path = (home() / "record.#TS").string();
        {
            // The inner block matters: at its end the archive goes first and then the stream,
            // whose destructor writes out the bytes still gathered. Reading the file before that
            // could find it incomplete.
            CPermancenceFile stream(true);
            EXPECT_EQ(stream.Open(path.c_str()), 0u);
            auto archive = makeArchive(c.form, &stream);
            EXPECT_EQ(save(archive.get()), 0u);
        }
        *bytes = readFile(path);
        CPermancenceFile stream(false);
        EXPECT_EQ(stream.Open(path.c_str()), 0u);
        auto archive = makeArchive(c.form, &stream);
        return load(archive.get());
    }
};

TEST_P(PermancenceRoundTripTest, EveryFieldKindAndNestedGroupsReadBackUnchanged) {
    SampleRecord record = fullSample();
    // Starts with defaults, so equality can come only from what was read.
    SampleRecord loaded;
    std::string bytes;
    ASSERT_EQ(roundTrip(record, loaded, &bytes), 0u);
    expectSameRecord(record, loaded);
}

TEST_P(PermancenceRoundTripTest, ARecordOfDefaultsWritesOnlyItsGroupAndLoadsAsDefaults) {
    SampleRecord record;
    // Starts with every field filled, so equality shows that a field absent from the data is set
    // to its default and not left as it was.
    SampleRecord loaded = fullSample();
    std::string bytes;
    ASSERT_EQ(roundTrip(record, loaded, &bytes), 0u);
    expectSameRecord(record, loaded);
    // The sign is the same tagged text in both forms; only what follows it differs.
    const std::string sign = "  <FILE:SIGN>Tollan_Sample</FILE:SIGN>";
    if (GetParam().form == Form::Text) {
        EXPECT_EQ(bytes, sign + "\r\n<Sample>\r\n</Sample>\r\n");
    } else {
        // The length 8 is given because the bytes contain zeros, at which a plain literal would
        // end. The literal is split after each hex escape, as the digit 1 would otherwise be taken
        // as part of it.
        EXPECT_EQ(bytes, sign + std::string("\x02"
                                            "1\0\0\x03"
                                            "1\0\0",
                                            8));
    }
}

TEST_P(PermancenceRoundTripTest, AnArrayWithOneChangedValueIsWrittenWhole) {
    SampleRecord record;
    // Each of the three elements has the default 7, so only the middle one differs now.
    record.dwords[1] = 9;
    SampleRecord loaded;
    std::string bytes;
    ASSERT_EQ(roundTrip(record, loaded, &bytes), 0u);
    EXPECT_EQ(loaded.dwords[0], 7u);
    EXPECT_EQ(loaded.dwords[1], 9u);
    EXPECT_EQ(loaded.dwords[2], 7u);
    if (GetParam().form == Form::Text) {
        EXPECT_NE(bytes.find("\t<DWord>7,9,7</DWord>\r\n"), std::string::npos) << bytes;
    } else {
        // Sixteen bytes: 01, the key b, the length 0c 00, then the values. The length is 12, three
        // DWORDs of four bytes, and numbers stand with their lowest byte first. The split after 01
        // keeps the letter b out of the hex escape.
        EXPECT_NE(bytes.find(std::string("\x01"
                                         "b\x0c\0\x07\0\0\0\x09\0\0\0\x07\0\0\0",
                                         16)),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(FormsAndMedia, PermancenceRoundTripTest,
                         ::testing::Values(RoundTripCase{Form::Text, Medium::Memory},
                                           RoundTripCase{Form::Text, Medium::File},
                                           RoundTripCase{Form::Binary, Medium::Memory},
                                           RoundTripCase{Form::Binary, Medium::File}),
                         roundTripCaseName);

// The fixtures were written by hand from the format descriptions: elements in another order than
// registered, tags in other case, declarations, unknown values and unknown nested groups.
class PermancenceFixtureTest : public testing_support::SystemHomeTest,
                               public ::testing::WithParamInterface<Form> {};

TEST_P(PermancenceFixtureTest, TheHandWrittenFixtureLoadsAsTheRecordItDescribes) {
    std::string path = std::string(CHARTKIT_TEST_DATA_DIR) +
                       (GetParam() == Form::Text ? "/text/sample.txt" : "/binary/sample.bin");
    CPermancenceFile stream(false);
    ASSERT_EQ(stream.Open(path.c_str()), 0u);
    auto archive = makeArchive(GetParam(), &stream);
    // The sign stands at the front of the file, so it has to be read before the record.
    ASSERT_EQ(archive->FileSign("Tollan_Sample"), 0u);
    SampleRecord loaded;
    ASSERT_EQ(loaded.OnPermancence(archive.get()), 0u);
    // fullSample and both fixture files describe the same record; a change to one needs the same
    // change in the others.
    expectSameRecord(fullSample(), loaded);
    // The text form counts the last line end as data still to come.
    EXPECT_EQ(archive->IsEnd(), GetParam() == Form::Binary);
}

TEST_P(PermancenceFixtureTest, SavingTheFixtureRecordAndLoadingItAgainGivesTheSameRecord) {
    SampleRecord record = fullSample();
    // No sign is written here, so the load below must not ask for one either.
    std::string bytes =
        saveBytes(GetParam(), [&](CPermancence* a) { return record.OnPermancence(a); });
    SampleRecord loaded;
    ASSERT_EQ(
        loadBytes(GetParam(), bytes, [&](CPermancence* a) { return loaded.OnPermancence(a); }), 0u);
    expectSameRecord(record, loaded);
}

INSTANTIATE_TEST_SUITE_P(Forms, PermancenceFixtureTest, ::testing::Values(Form::Text, Form::Binary),
                         formCaseName);

// Group reading common to both forms.
class PermancenceGroupTest : public ::testing::TestWithParam<Form> {};

TEST_P(PermancenceGroupTest, AMissingGroupWithNoDataLeftLoadsItsDefaults) {
    // Filled beforehand, so the comparison proves that the defaults were really put in.
    SampleRecord loaded = fullSample();
    EXPECT_EQ(loadBytes(GetParam(), "", [&](CPermancence* a) { return loaded.OnPermancence(a); }),
              0u);
    expectSameRecord(SampleRecord{}, loaded);
}

TEST_P(PermancenceGroupTest, AGroupIsFoundBehindOthersButNotBeforeTheReadPosition) {
    std::string bytes = saveBytes(GetParam(), [](CPermancence* a) {
        // The group objects belong to the caller and have to live until their EndGroup. In a name
        // such as 1First, the first character is the key of the binary form and the rest is the
        // tag of the text form.
        SPermancenceGroup first, second;
        DWORD one = 1, two = 2;
        a->BeginGroup(&first, false, "1First");
        a->DWordField("1Value", &one, 0);
        a->EndGroup();
        a->BeginGroup(&second, false, "2Second");
        a->DWordField("1Value", &two, 0);
        return a->EndGroup();
    });
    // r1 starts at 1, which neither form is expected to give, so a result that was never set would
    // show.
    DWORD second = 0, first = 0, r1 = 1;
    DWORD r2 = loadBytes(GetParam(), bytes, [&](CPermancence* a) {
        SPermancenceGroup g2, g1;
        // The second group is asked for first: the search passes over First to reach it, and there
        // is no way back for the request that follows.
        a->BeginGroup(&g2, false, "2Second");
        a->DWordField("1Value", &second, 0);
        DWORD r = a->EndGroup();
        a->BeginGroup(&g1, false, "1First");
        a->DWordField("1Value", &first, 0);
        r1 = a->EndGroup();
        return r;
    });
    EXPECT_EQ(r2, 0u);
    // Absent either way; the text form also reports that only a line end was left to search.
    EXPECT_EQ(r1, GetParam() == Form::Text ? kErrorReachedFileEnd : 0u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(first, 0u);  // it stood before the read position: absent, defaults
}

TEST_P(PermancenceGroupTest, AnElementThatOccursTwiceKeepsTheLaterValue) {
    std::string bytes = saveBytes(GetParam(), [](CPermancence* a) {
        SPermancenceGroup g;
        DWORD one = 1, two = 2;
        a->BeginGroup(&g, false, "1G");
        // Two calls with the same key write two elements, 1 and then 2, into one group.
        a->DWordField("1Value", &one, 0);
        a->DWordField("1Value", &two, 0);
        return a->EndGroup();
    });
    DWORD value = 0;
    EXPECT_EQ(loadBytes(GetParam(), bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            // Registered once while the data holds the element twice; the later
                            // one overwrites the earlier, leaving 2.
                            a->DWordField("1Value", &value, 0);
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(value, 2u);
}

TEST_P(PermancenceGroupTest, ACallbackGivenAKeyItDoesNotOwnStopsTheLoadWith9576) {
    // Refuses whatever key it is given, as a class does that does not know the key.
    struct Refusing : CPermancenceCallBack {
        DWORD OnLoadClass(CPermancence*, const char*) override {
            return kErrorUnsupportedParameter;
        }
    } refusing;
    SampleRecord record = fullSample();
    std::string bytes =
        saveBytes(GetParam(), [&](CPermancence* a) { return record.OnPermancence(a); });
    EXPECT_EQ(loadBytes(GetParam(), bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1Sample");
                            // The one field registered here. The record's other elements are
                            // unknown to this group and are passed over, so the result comes from
                            // the callback alone.
                            a->ClassField("jChild", &refusing);
                            return a->EndGroup();
                        }),
              kErrorUnsupportedParameter);
}

TEST_P(PermancenceGroupTest, TheFiftyFirstFieldOfAGroupIsRefusedWithoutWritingPastTheGroup) {
    DWORD values[51] = {};
    DWORD r = loadBytes(GetParam(), "", [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1G");
        DWORD last = 0;
        // A group has room for 50 fields. The indexes 0 to 49 fill it, and last ends up with the
        // answer to index 50, the one that finds no room.
        for (int i = 0; i < 51; ++i) last = a->DWordField("1V", &values[i], 3);
        a->EndGroup();
        return last;
    });
    EXPECT_EQ(r, kErrorFileStructure);
}

TEST_P(PermancenceGroupTest, AStringIsSavedUpToItsFirstNul) {
    // The length 5 is needed to get the NUL and the letters after it into the string; without it
    // the value would end at ab.
    const std::string value("ab\0cd", 5);
    std::string bytes = saveBytes(GetParam(), [&](CPermancence* a) {
        SPermancenceGroup g;
        // StringField takes a pointer it may write through, so it gets a copy of the constant.
        std::string saved = value;
        a->BeginGroup(&g, false, "1G");
        a->StringField("1S", &saved, "");
        return a->EndGroup();
    });
    EXPECT_EQ(bytes.find("cd"), std::string::npos) << "nothing after the NUL is written";
    // Neither the default nor the expected text, so a field left untouched would show.
    std::string loaded = "unset";
    ASSERT_EQ(loadBytes(GetParam(), bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->StringField("1S", &loaded, "");
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(loaded, "ab");
}

INSTANTIATE_TEST_SUITE_P(Forms, PermancenceGroupTest, ::testing::Values(Form::Text, Form::Binary),
                         formCaseName);

}  // namespace
