// The tagged text form: its lines, indentation, entities and number formats when writing, and the
// tokenizer's tolerance and error codes when reading.
#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace chartkit_test;

// Drives the tagged text form in both directions and compares exact bytes, loaded values or result
// codes. A test opens a group, registers its fields and closes the group inside a lambda;
// saveBytes turns those calls into text, and loadBytes runs the same kind of calls against given
// text. loadInGroup and saveInGroup wrap this round one group, while tests that need a signature,
// nesting or broken outer tags call loadBytes or saveBytes directly. Field results are mostly
// ignored, so a reading error has to surface in the result of the whole load.
const std::string kSign = "  <FILE:SIGN>Tollan_Sample</FILE:SIGN>\r\n";

// Loads `body` (the inside of a group "1G") with one registered field; the load result.
template <class Register>
DWORD loadInGroup(const std::string& inside, Register registerFields) {
    // The element is "G" although the group is registered as "1G", because the first character of
    // a name gives the order and never reaches the text.
    std::string bytes = "<G>\r\n" + inside + "</G>\r\n";
    return loadBytes(Form::Text, bytes, [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1G");
        registerFields(a);
        return a->EndGroup();
    });
}

// Counterpart of loadInGroup that hands back the bytes, not a result code; a test that wants a
// field's own result must capture it inside registerFields.
template <class Register>
std::string saveInGroup(Register registerFields) {
    return saveBytes(Form::Text, [&](CPermancence* a) {
        SPermancenceGroup g;
        a->BeginGroup(&g, false, "1G");
        registerFields(a);
        return a->EndGroup();
    });
}

TEST(TextPermancenceTest, WritesTheSignatureLineAndIndentedElementsWithoutTheOrderingCharacter) {
    std::string bytes = saveBytes(Form::Text, [](CPermancence* a) {
        SPermancenceGroup g;
        DWORD base = 5;
        a->FileSign("Tollan_DataBase");
        a->BeginGroup(&g, false, "1DataSourceTable");
        a->DWordField("2FieldIDBase", &base, 0);
        return a->EndGroup();
    });
    // The signature line starts with two blanks whatever follows, while elements are indented by
    // one tab per open group: none for the group and one for its field.
    EXPECT_EQ(bytes,
              "  <FILE:SIGN>Tollan_DataBase</FILE:SIGN>\r\n"
              "<DataSourceTable>\r\n"
              "\t<FieldIDBase>5</FieldIDBase>\r\n"
              "</DataSourceTable>\r\n");
}

TEST(TextPermancenceTest, NestingDeeperThanTenLevelsIsIndentedAndReadBack) {
    constexpr int kLevels = 12;
    std::string bytes = saveBytes(Form::Text, [](CPermancence* a) {
        // Every open level needs its own group record, so the records live in an array that
        // outlasts the matching EndGroup calls.
        SPermancenceGroup groups[kLevels];
        DWORD value = 3;
        for (auto& g : groups) a->BeginGroup(&g, false, "gN");
        a->DWordField("vV", &value, 0);
        DWORD r = 0;
        for (int i = 0; i < kLevels; ++i) r = a->EndGroup();
        return r;
    });
    // Twelve groups stand at 0 to 11 tabs, so the value inside the innermost one has 12 tabs and
    // that group's closing line has 11. The names "gN" and "vV" lose their first letter.
    EXPECT_NE(bytes.find(std::string(kLevels, '\t') + "<V>3</V>\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(std::string(kLevels - 1, '\t') + "</N>\r\n"), std::string::npos);
}

struct FormatCase {
    const char* name;
    EPermancenceKind kind;
    const char* written;
};

TEST(TextPermancenceTest, WritesEachKindInItsNumberFormat) {
    DWORD dwords[2] = {0xFFFFFFFFu, 0};
    WORD word = 65535;
    // A char is written as an unsigned number, so 0xFF must give 255 and not -1, and 'A' gives 65.
    char chars[2] = {static_cast<char>(0xFF), 'A'};
    BYTE flag = 1;
    BYTE hex[2] = {0x0A, 0xF0};
    uint64_t bits[2];
    double doubles[2] = {1.5, -2.0};
    // WriteQWords takes raw 64-bit patterns, so the doubles are copied bit by bit; a numeric
    // conversion would turn 1.5 into 1. The pattern of 1.5 is 0x3ff8000000000000.
    std::memcpy(bits, doubles, sizeof(bits));
    // Codes 2 and 1 are in the table and come out as its names, with the blank in the first name
    // escaped. 99 is not in it and comes out as the plain number.
    DWORD codes[3] = {2, 99, 1};
    std::string bytes = saveInGroup([&](CPermancence* a) {
        a->DWordField("aDWord", dwords, 7, 2);
        a->WordField("bWord", &word, 0);
        a->CharField("cChar", chars, 0, 2);
        a->ByteField("dFlag", &flag, 0);
        a->WriteHexBytes("eHex", hex, 2);
        a->WriteQWords("fQWord", bits, 2);
        a->CodeField("gCode", codes, 0, kSampleCodes, 3);
    });
    EXPECT_EQ(bytes,
              "<G>\r\n"
              "\t<DWord>4294967295,0</DWord>\r\n"
              "\t<Word>65535</Word>\r\n"
              "\t<Char>255,65</Char>\r\n"
              "\t<Flag>1</Flag>\r\n"
              "\t<Hex>0x0A,0xF0</Hex>\r\n"
              "\t<QWord>0x3ff8000000000000,0xc000000000000000</QWord>\r\n"
              "\t<Code>16&nbsp;bit(signed),99,Alpha</Code>\r\n"
              "</G>\r\n");
}

// One written value with what each field width must make of it; the narrower fields keep the low
// bits of the 32-bit result.
struct NumberCase {
    const char* value;
    DWORD dword;  // into a DWORD field with the default 77
    WORD word;    // into a WORD field with the default 77
    char character;
    BYTE flag;  // into a flag byte with the default 1
};

TEST(TextPermancenceTest, ReadsNumbersInDecimalOrHexModulo2To32AndKeepsTheDefaultOtherwise) {
    // 4294967296 is 2 to the 32nd and wraps to 0. 65537 leaves 1 in 16 bits, and 321 is 0x141,
    // whose low byte 0x41 is 'A'. Digits are taken up to the first other character, so "12abc"
    // gives 12, while "letters" and "0x" have no digits and leave the default.
    const NumberCase cases[] = {
        {"0x1F", 31, 31, 31, 1},
        {"0X1f", 31, 31, 31, 1},
        {"4294967295", 0xFFFFFFFFu, 0xFFFF, static_cast<char>(0xFF), 1},
        {"4294967296", 0, 0, 0, 0},
        {"-1", 0xFFFFFFFFu, 0xFFFF, static_cast<char>(0xFF), 1},
        {"65537", 65537, 1, 1, 1},
        {"321", 321, 321, 'A', 1},
        {"0", 0, 0, 0, 0},
        {"12 \t ", 12, 12, 12, 1},  // trailing blanks written by hand
        {"12abc", 12, 12, 12, 1},
        {"letters", 77, 77, 77, 1},
        {"0x", 77, 77, 77, 1},
    };
    for (const NumberCase& c : cases) {
        // The variables start at 0, not at the defaults 77 and 1, so a default seen afterwards was
        // really stored by the field call.
        DWORD dword = 0;
        WORD word = 0;
        char character = 0;
        BYTE flag = 0;
        std::string v = c.value;
        DWORD r =
            loadInGroup("<D>" + v + "</D><W>" + v + "</W><C>" + v + "</C><F>" + v + "</F>\r\n",
                        [&](CPermancence* a) {
                            a->DWordField("1D", &dword, 77);
                            a->WordField("2W", &word, 77);
                            a->CharField("3C", &character, 77);
                            // A flag becomes 0 or 1 from the whole number: 31 and 321 both give 1.
                            a->ByteField("4F", &flag, 1);
                        });
        // Text that is not a number is no error; the load still succeeds with the default.
        EXPECT_EQ(r, 0u) << c.value;
        EXPECT_EQ(dword, c.dword) << c.value;
        EXPECT_EQ(word, c.word) << c.value;
        EXPECT_EQ(character, c.character) << c.value;
        EXPECT_EQ(flag, c.flag) << c.value;
    }
}

// The hex form carries the exact bits, so 0x3ff8000000000000 reads as 1.5 and not as a large
// integer. Signs and exponents are accepted in the decimal form.
TEST(TextPermancenceTest, ReadsDoublesAsDecimalOrAsTheirBitsInHex) {
    const struct {
        const char* value;
        double expected;
    } cases[] = {{"1.5", 1.5},
                 {"+2.25", 2.25},
                 {"-1e3", -1000.0},
                 {"0x3ff8000000000000", 1.5},
                 {"abc", 7.0}};
    for (const auto& c : cases) {
        double value = 0;
        DWORD r = loadInGroup(std::string("<Q>") + c.value + "</Q>\r\n",
                              [&](CPermancence* a) { doubleField(a, "1Q", &value, 7.0, 1); });
        EXPECT_EQ(r, 0u) << c.value;
        // Exact comparison is sound here because all the expected values have an exact binary
        // representation.
        EXPECT_EQ(value, c.expected) << c.value;
    }
}

TEST(TextPermancenceTest, ListsShorterThanTheFieldKeepDefaultsAndLongerOnesAreDropped) {
    // Left uninitialised on purpose of the check: whatever is compared below must have been stored
    // by the load, as a listed value or as the default 9.
    DWORD values[3];
    ASSERT_EQ(loadInGroup("<V>1</V>", [&](CPermancence* a) { a->DWordField("1V", values, 9, 3); }),
              0u);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[1], 9u);
    // Five values for three places: 4 and 5 are dropped without an error and nothing is stored
    // past values[2].
    ASSERT_EQ(loadInGroup("<V>1,2,3,4,5</V>",
                          [&](CPermancence* a) { a->DWordField("1V", values, 9, 3); }),
              0u);
    EXPECT_EQ(values[2], 3u);
    // The empty place still counts, so 3 belongs to the third element and does not move up into
    // the second.
    ASSERT_EQ(
        loadInGroup("<V>1,,3</V>", [&](CPermancence* a) { a->DWordField("1V", values, 9, 3); }),
        0u);
    EXPECT_EQ(values[1], 9u);  // an empty value keeps the default
}

TEST(TextPermancenceTest, TextsWithEntityCharactersAreEscapedAndReadBackUnchanged) {
    // Holds the characters that would otherwise change the reading: a comma separates list values,
    // '<' opens a tag, and a trailing blank would be cut.
    std::string value = "a, b<c>&'\"\td\r\ne ";
    std::string bytes = saveInGroup([&](CPermancence* a) { a->StringField("1S", &value, ""); });
    EXPECT_EQ(bytes,
              "<G>\r\n\t<S>a&#44;&nbsp;b&lt;c&gt;&amp;&apos;&quot;&tab;d&#13;&#10;e&nbsp;</S>\r\n</"
              "G>\r\n");
    std::string loaded;
    // The saved bytes already contain the "G" element, so they go to loadBytes directly;
    // loadInGroup would wrap them a second time.
    ASSERT_EQ(loadBytes(Form::Text, bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->StringField("1S", &loaded, "");
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(loaded, value);  // the escaped trailing space is not cut
}

// An unknown entity is kept as text and is not an error. In the fourth case the comma, '<' and
// line end all fall within the nine characters after "&", so they neither split the value nor open
// a tag.
TEST(TextPermancenceTest, EntitiesReadIgnoringCaseAndUnknownOnesStayAsWritten) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"&LT;x&Gt;", "<x>"},
        {"a&foo;b", "a&foo;b"},
        {"&abcdefghijk", "&abcdefghijk"},  // no ";" among the nine characters after "&"
        {"&a,b<c\r\nde", "&a,b<c\r\nde"},  // the nine characters are kept whatever they hold
        {"&#44;&NBSP;", ", "},
    };
    for (const auto& c : cases) {
        std::string loaded;
        DWORD r = loadInGroup(std::string("<S>") + c.written + "</S>\r\n",
                              [&](CPermancence* a) { a->StringField("1S", &loaded, ""); });
        EXPECT_EQ(r, 0u) << c.written;
        EXPECT_EQ(loaded, c.read) << c.written;
    }
}

TEST(TextPermancenceTest, MultiByteTextsRoundTripAndAreCutOnlyBetweenCharacters) {
    // The comma and blank between the Japanese characters make the escaping work next to
    // multi-byte sequences.
    std::string value = "日本語のテキスト, 二";
    std::string bytes = saveInGroup([&](CPermancence* a) { a->StringField("1S", &value, ""); });
    std::string loaded;
    char buffer[8];  // room for 7 bytes: two characters of three bytes each
    ASSERT_EQ(loadBytes(Form::Text, bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->StringField("1S", &loaded, "");
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(loaded, value);
    // Three characters need nine bytes. The seven that fit would end inside the third character,
    // so the cut falls back to six bytes.
    ASSERT_EQ(loadInGroup("<T>日本語</T>",
                          [&](CPermancence* a) { a->TextField("1T", buffer, "", sizeof(buffer)); }),
              0u);
    EXPECT_STREQ(buffer, "日本");
    ASSERT_EQ(loadInGroup("<T>abcdefghij</T>",
                          [&](CPermancence* a) { a->TextField("1T", buffer, "", sizeof(buffer)); }),
              0u);
    EXPECT_STREQ(buffer, "abcdefg");
}

// An absent element means the default, so an empty text does not survive a save and load when its
// default is not empty.
TEST(TextPermancenceTest, AnEmptyTextWithANonEmptyDefaultIsNotWrittenAndLoadsAsTheDefault) {
    char text[16] = "";
    std::string bytes =
        saveInGroup([&](CPermancence* a) { a->TextField("1T", text, "keep", sizeof(text)); });
    EXPECT_EQ(bytes, "<G>\r\n</G>\r\n");
    ASSERT_EQ(loadBytes(Form::Text, bytes,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->TextField("1T", text, "keep", sizeof(text));
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_STREQ(text, "keep");
}

TEST(TextPermancenceTest, TagsMatchIgnoringCaseAndDeclarationsArePassedOver) {
    DWORD value = 0;
    // Declarations stand before the group, before the field and before the group's closing tag, in
    // both the "<!" and "<?" forms. Opening and closing tags also differ from each other in case,
    // not just from the registered names.
    std::string text =
        "<!-- a comment -->\r\n<g>\r\n<?note?>\t<FIELDidBASE>5</fieldidbase>\r\n<!-- x --></g>\r\n";
    ASSERT_EQ(loadBytes(Form::Text, text,
                        [&](CPermancence* a) {
                            SPermancenceGroup g;
                            a->BeginGroup(&g, false, "1G");
                            a->DWordField("2FieldIDBase", &value, 0);
                            return a->EndGroup();
                        }),
              0u);
    EXPECT_EQ(value, 5u);
}

TEST(TextPermancenceTest,
     AMissingGroupLoadsDefaultsWhenNothingRemainsAndGives9577WhenBlanksRemain) {
    DWORD value = 4;
    auto load = [&](const std::string& text) {
        return loadBytes(Form::Text, text, [&](CPermancence* a) {
            SPermancenceGroup g;
            a->BeginGroup(&g, false, "1G");
            a->DWordField("1V", &value, 4);
            return a->EndGroup();
        });
    };
    EXPECT_EQ(load(""), 0u);
    // The unknown element is skipped whole; the V inside it must not be taken for the field of the
    // missing group.
    EXPECT_EQ(load("<Other><V>1</V></Other>"), 0u);
    EXPECT_EQ(load("\r\n \t"), kErrorReachedFileEnd);
    EXPECT_EQ(value, 4u);
}

// The text is a std::string because several cases are built by joining kSign to something else.
struct SignCase {
    const char* name;
    std::string text;
    DWORD expected;
};

// Complete elements ahead of the signature are skipped. A bare value or a closing tag ahead of it
// ends the search with the signature error, even when a correct signature follows.
TEST(TextPermancenceTest, TheSignatureIsFoundBehindOtherElementsAndComparedIgnoringCase) {
    const SignCase cases[] = {
        {"exact", kSign, 0},
        {"other case", "<file:sign>TOLLAN_SAMPLE</FILE:SIGN>", 0},
        {"behind an unknown element", "<Before><X>1</X></Before>\r\n" + kSign, 0},
        {"another signature", "  <FILE:SIGN>Tollan_DataBase</FILE:SIGN>\r\n", kErrorSignature},
        {"data beginning with a value", "Tollan_Sample" + kSign, kErrorSignature},
        {"no closing", "<FILE:SIGN>Tollan_Sample<Other>", kErrorSignature},
        {"empty data", "", kErrorSignature},
        {"a closing first", "</FILE:SIGN>", kErrorSignature},
    };
    for (const SignCase& c : cases) {
        EXPECT_EQ(loadBytes(Form::Text, c.text,
                            [](CPermancence* a) { return a->FileSign("Tollan_Sample"); }),
                  c.expected)
            << c.name;
    }
}

struct DamageCase {
    const char* name;
    std::string inside;
    DWORD expected;
};

TEST(TextPermancenceTest, DamagedTextEndsInTheArchiveErrorCodes) {
    // The text is put between the tags of "G", where V is the one registered field; U is unknown
    // and takes the skipping path, which has its own checks. The 3000-character cases are one over
    // the longest accepted token.
    const DamageCase cases[] = {
        {"line end inside a tag", "<V\r\n>1</V>", kErrorFileStructure},
        {"'<' inside a tag", "<V<>1</V>", kErrorFileStructure},
        {"values not followed by a closing", "<V>1<X>2</X></V>", kErrorFileStructure},
        {"opening among values of a skipped element", "<U>1<X></X></U>", kErrorFileStructure},
        {"closing of another name", "</Other>", kErrorUnplannedEndTag},
        {"skipped element closed by another name", "<U><X></Y></U>", kErrorUnplannedEndTag},
        {"token longer than 2999 characters", "<V>" + std::string(3000, '1') + "</V>",
         kErrorFileStructure},
        {"tag longer than 2999 characters", "<" + std::string(3000, 'V') + ">",
         kErrorFileStructure},
    };
    for (const DamageCase& c : cases) {
        DWORD value = 0;
        DWORD r = loadInGroup(c.inside, [&](CPermancence* a) { a->DWordField("1V", &value, 0); });
        EXPECT_EQ(r, c.expected) << c.name;
    }
    DWORD value = 0;
    // Adds no closing "</G>", unlike loadInGroup, so the data can stop at any point or start with
    // something other than the group.
    auto loadRaw = [&](const std::string& text) {
        return loadBytes(Form::Text, text, [&](CPermancence* a) {
            SPermancenceGroup g;
            a->BeginGroup(&g, false, "1G");
            a->DWordField("1V", &value, 0);
            return a->EndGroup();
        });
    };
    EXPECT_EQ(loadRaw("5<G></G>"), kErrorNoTags);
    EXPECT_EQ(loadRaw("<G><V>1</V>"), kErrorNoCompletionTag);
    EXPECT_EQ(loadRaw("<G>"), kErrorNoCompletionTag);
    EXPECT_EQ(loadRaw("<G><V>1</V><V"), kErrorReachedFileEnd);  // end of data inside a tag
    EXPECT_EQ(loadRaw("<G><V>a&amp"), kErrorFileStructure);     // end of data inside an entity
    // Here the data ends while an unknown element is being skipped, which must give the same code
    // as a registered group left open.
    EXPECT_EQ(loadRaw("<G><U><X>"), kErrorNoCompletionTag);
}

TEST(TextPermancenceTest, DeeplyNestedUnknownElementsEndInAnErrorInsteadOfExhaustingTheStack) {
    std::string inside;
    // Nothing closes these elements but the "</G>" added at the end. A closing of another name
    // would give kErrorUnplannedEndTag, so the expected structure error shows that the depth is
    // refused before that tag is reached.
    for (int i = 0; i < 50000; ++i) inside += "<U>";
    DWORD value = 0;
    EXPECT_EQ(loadInGroup(inside, [&](CPermancence* a) { a->DWordField("1V", &value, 0); }),
              kErrorFileStructure);
}

TEST(TextPermancenceTest, ATextLongerThanATokenIsRefusedWhenSaving) {
    std::string value(3000, 'a');
    DWORD r = 0;
    // The result is captured in the lambda because saveInGroup returns the bytes and not the code.
    saveInGroup([&](CPermancence* a) { r = a->StringField("1S", &value, ""); });
    EXPECT_EQ(r, kErrorFileWrite);
    // 2999 is the longest token the reader accepts, so the writer's limit is tested on both sides
    // of it.
    value.resize(2999);
    saveInGroup([&](CPermancence* a) { r = a->StringField("1S", &value, ""); });
    EXPECT_EQ(r, 0u);
}

TEST(TextPermancenceTest, ValuesSpanningTheReadChunksAreReadWhole) {
    // More than one 3000-byte chunk, with tokens straddling the chunk borders.
    std::string inside;
    // An element takes 9 bytes besides its digits, so the 2000 of them make 24890 bytes, more than
    // eight chunks. The varying digit count shifts the tokens against the borders. The tag
    // repeats, and the last value, 1999, wins.
    for (int i = 0; i < 2000; ++i) inside += "<V>" + std::to_string(i) + "</V>\r\n";
    DWORD value = 0;
    ASSERT_EQ(loadInGroup(inside, [&](CPermancence* a) { a->DWordField("1V", &value, 0); }), 0u);
    EXPECT_EQ(value, 1999u);
}

}  // namespace
