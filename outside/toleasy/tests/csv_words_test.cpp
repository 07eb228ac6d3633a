// Packed texts and CSV words: every text survives a round trip through the builder and the reader,
// plain comma-separated node lines parse, and the reader's edges (end, past the end, numbers as
// text, small buffers) behave as callers rely on.
#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if is needed because a compiler without __has_feature could not parse the call, even
// behind a defined() test on the same line.
#define CSV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CSV_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
// Where the macro is already set, this repeats the same definition, which the preprocessor
// accepts; a different value here would be a conflict.
#define CSV_TEST_ASAN 1
#endif

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes the process's allocator hands out now.
size_t bytesInUse() {
#if defined(CSV_TEST_ASAN)
    // AddressSanitizer replaces malloc, so the C library's own figures would not see the blocks
    // the tests allocate.
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks are usually mapped on their own and counted in hblkhd, not in uordblks. Without
    // that term a text of many megabytes could come and go unnoticed.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Builds the packed text in two ToCSVEnd calls: the first has no buffer, fails with the size
// needed and leaves the builder open, the second writes the text and closes it. The size includes
// the terminating NUL, which is why one byte is dropped at the end; with no fields that leaves an
// empty string.
std::string pack(const std::vector<std::string>& fields) {
    const uint32_t builder = ToCSVStart();
    EXPECT_NE(builder, 0u);
    for (const std::string& f : fields) EXPECT_EQ(StrToCSV(builder, f.c_str()), 0);
    uint32_t needed = 0;
    EXPECT_EQ(ToCSVEnd(builder, nullptr, 0, &needed), kTolEasyTextTooLong);
    std::string text(needed, '\0');
    EXPECT_EQ(ToCSVEnd(builder, text.data(), needed, nullptr), 0);
    text.resize(needed - 1);
    return text;
}

// Reads until IsCSVEnd says stop, so an empty text gives an empty list. A field must fit 511 bytes
// plus NUL, or the expectation on CSVToStr fails. The reader is ended after the loop, also when
// the field cap breaks it off.
std::vector<std::string> unpack(const std::string& text) {
    std::vector<std::string> fields;
    const uint32_t reader = CSVToStart(text.c_str());
    EXPECT_NE(reader, 0u);
    while (IsCSVEnd(reader) == 0) {
        char field[512];
        EXPECT_EQ(CSVToStr(reader, field, sizeof field), 0);
        fields.emplace_back(field);
        if (fields.size() > 100) break;  // a reader that never ends
    }
    EXPECT_EQ(CSVToEnd(reader), 0);
    return fields;
}

class PackedTextRoundTrip : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PackedTextRoundTrip, ReadsBackTheTextsWritten) {
    const std::vector<std::string>& fields = GetParam();
    EXPECT_EQ(unpack(pack(fields)), fields);
}

// One empty field has to stay distinct from no field at all, so the packed form of {""} cannot be
// the empty text. Tests are named by index because the texts hold quotes, blanks and line ends
// that a test name may not contain.
INSTANTIATE_TEST_SUITE_P(
    Texts, PackedTextRoundTrip,
    ::testing::Values(std::vector<std::string>{"plain"}, std::vector<std::string>{"a,b", "c"},
                      std::vector<std::string>{"say \"hi\"", "\"", "\"\""},
                      std::vector<std::string>{"", "", ""}, std::vector<std::string>{""},
                      std::vector<std::string>{"line\nbreak", "cr\r\nlf", "\n"},
                      std::vector<std::string>{" leading", "trailing ", " "},
                      std::vector<std::string>{"温度", "ﾃｽﾄ,カンマ", "é\"ü"},
                      std::vector<std::string>{"C:/Reports/", "#", "Book1.xls", "0"}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST(PackedText, EmptyTextHoldsNoField) {
    const uint32_t reader = CSVToStart("");
    EXPECT_EQ(IsCSVEnd(reader), kCsvEnd);
    EXPECT_EQ(CSVToEnd(reader), 0);
    EXPECT_EQ(pack({}), "");
}

TEST(PackedText, PlainNodeLinesParse) {
    EXPECT_EQ(unpack("No.,Date,Time,D100,D101"),
              (std::vector<std::string>{"No.", "Date", "Time", "D100", "D101"}));
    // The closing line end belongs to no field, so the last one is "-3" and not "-3\r\n".
    EXPECT_EQ(unpack("1,2026/12/17,05:30:00,17,-3\r\n"),
              (std::vector<std::string>{"1", "2026/12/17", "05:30:00", "17", "-3"}));
    // A comma at the end opens one more, empty field: three commas give four fields.
    EXPECT_EQ(unpack("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
}

TEST(PackedText, ReadingPastTheEndLeavesTheFieldAsItWas) {
    const uint32_t reader = CSVToStart("only");
    char field[16] = "old";
    EXPECT_EQ(CSVToStr(reader, field, sizeof field), 0);
    EXPECT_STREQ(field, "only");
    EXPECT_EQ(IsCSVEnd(reader), -1);
    // A fresh text in the buffer tells a field left untouched from one that was emptied or filled
    // with the last value again.
    std::strcpy(field, "previous");
    EXPECT_NE(CSVToStr(reader, field, sizeof field), 0);
    EXPECT_STREQ(field, "previous");
    int16_t number = 42;
    EXPECT_NE(CSVToShort(reader, &number), 0);
    EXPECT_EQ(number, 42);
    CSVToEnd(reader);
}

// Readers are found per thread without the tables: two readers read in turns keep their own
// places (quoted fields too), an ended key is refused even right after its last field, and a
// reader ended by another thread is refused here.
TEST(PackedText, ReadersKeepTheirPlacesAcrossTurnsAndEndedKeysAreRefused) {
    const uint32_t first = CSVToStart("a,\"b,1\",c");
    const uint32_t second = CSVToStart("x,\"y \"\"q\"\"\",z");
    // The second reader starts before the first is read, so a single shared position would mix up
    // the rows in the turns below. Its quoted field doubles the inner quotes and reads back as y
    // "q".
    char field[32];
    const struct {
        uint32_t reader;
        const char* want;
    } turns[] = {{first, "a"}, {second, "x"}, {second, "y \"q\""}, {first, "b,1"}, {first, "c"}, {second, "z"}};
    for (const auto& t : turns) {
        ASSERT_EQ(CSVToStr(t.reader, field, sizeof field), 0) << t.want;
        EXPECT_STREQ(field, t.want);
    }
    EXPECT_EQ(IsCSVEnd(first), kCsvEnd);
    EXPECT_EQ(CSVToEnd(first), 0);
    // The key was used on this thread a moment ago, so anything remembered for it has to be
    // dropped when the reader ends.
    EXPECT_EQ(CSVToStr(first, field, sizeof field), kTolEasyIllegalHandle);
    EXPECT_EQ(CSVToEnd(first), kTolEasyIllegalHandle);

    const uint32_t shared = CSVToStart("p,q,r");
    ASSERT_EQ(CSVToStr(shared, field, sizeof field), 0);
    EXPECT_STREQ(field, "p");
    // Joining at once makes sure the reader has ended before this thread tries its key again.
    std::thread([&] { EXPECT_EQ(CSVToEnd(shared), 0); }).join();
    std::strcpy(field, "kept");
    EXPECT_EQ(CSVToStr(shared, field, sizeof field), kTolEasyIllegalHandle);
    EXPECT_STREQ(field, "kept");
    // A dead key counts as being at the end, so a loop that runs while IsCSVEnd gives 0 stops and
    // does not spin.
    EXPECT_EQ(IsCSVEnd(shared), kCsvEnd);
    CSVToEnd(second);
}

// A reader ended by another thread gives its text back at once, although the thread that read it
// last still remembers it and makes no further CSV call.
TEST(PackedText, AReaderEndedByAnotherThreadGivesItsTextBackAtOnce) {
    // 48 << 20 is 50331648 bytes, large enough to stand out from the small allocations made around
    // it, such as those for the thread.
    constexpr size_t kBytes = 48u << 20;
    std::string text(kBytes, 'x');
    // The first two bytes become a field of one letter, so the read below fits its 8-byte buffer
    // while the rest of the text stays unread.
    text.replace(0, 2, "a,");
    const uint32_t reader = CSVToStart(text.c_str());
    ASSERT_NE(reader, 0u);
    char field[8];
    ASSERT_EQ(CSVToStr(reader, field, sizeof field), 0);
    EXPECT_STREQ(field, "a");
    // The test's own copy of the text is alive at both measurements and cancels out, leaving the
    // reader's memory as the difference.
    const size_t before = bytesInUse();
    std::thread([&] { EXPECT_EQ(CSVToEnd(reader), 0); }).join();
    const size_t after = bytesInUse();
    // Both figures are unsigned. Taking the smaller one off before gives 0 if memory grew, where a
    // plain subtraction would wrap to a huge number and pass.
    EXPECT_GE(before - std::min(before, after), kBytes);
    EXPECT_EQ(CSVToStr(reader, field, sizeof field), kTolEasyIllegalHandle);
}

// An ended reader's key stays dead when the next row reuses the reader: on the thread that ended
// it, and on a thread that still remembers it as its last.
TEST(PackedText, AnEndedReadersKeyDoesNotReachTheNextRow) {
    char field[16];
    const uint32_t first = CSVToStart("a,b");
    ASSERT_EQ(CSVToStr(first, field, sizeof field), 0);
    ASSERT_EQ(CSVToEnd(first), 0);
    const uint32_t second = CSVToStart("c,d");
    // The new row needs a new key even if it takes over the ended reader's storage; with equal
    // keys the stale one would read "c" below.
    ASSERT_NE(second, first);
    EXPECT_EQ(CSVToStr(first, field, sizeof field), kTolEasyIllegalHandle);
    EXPECT_EQ(IsCSVEnd(first), kCsvEnd);
    ASSERT_EQ(CSVToStr(second, field, sizeof field), 0);
    EXPECT_STREQ(field, "c");

    // This thread remembers `second`; another thread ends it and starts its own row.
    uint32_t other = 0;
    std::thread([&] {
        EXPECT_EQ(CSVToEnd(second), 0);
        other = CSVToStart("x,y");
    }).join();
    ASSERT_NE(other, 0u);
    EXPECT_EQ(CSVToStr(second, field, sizeof field), kTolEasyIllegalHandle);
    EXPECT_EQ(IsCSVEnd(second), kCsvEnd);
    // A reader started on another thread can be read and ended here: the key is not tied to the
    // thread that made it.
    ASSERT_EQ(CSVToStr(other, field, sizeof field), 0);
    EXPECT_STREQ(field, "x");
    ASSERT_EQ(CSVToStr(other, field, sizeof field), 0);
    EXPECT_STREQ(field, "y");
    EXPECT_EQ(IsCSVEnd(other), kCsvEnd);
    EXPECT_EQ(CSVToEnd(other), 0);
    EXPECT_EQ(CSVToEnd(other), kTolEasyIllegalHandle);
}

// Threads reading readers of their own at once each get all their fields in order.
TEST(PackedText, ThreadsReadTheirOwnReadersAtOnce) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector is not resized, so no lock is needed.
    // It must outlive the threads, which hold a reference to it; the joins below see to that.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int row = 0; row < 500; ++row) {
                // Thread 2 at row 7 packs 2,7,"q,2" and wants the fields 2, 7 and q,2, so a field
                // from another thread's row shows up as a mismatch.
                const std::string line = std::to_string(t) + "," + std::to_string(row) + ",\"q,"
                                         + std::to_string(t) + "\"";
                const std::vector<std::string> want = {std::to_string(t), std::to_string(row),
                                                       "q," + std::to_string(t)};
                if (unpack(line) != want) ++wrong[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(PackedText, NumbersComeBackInTheKindsWritten) {
    const uint32_t builder = ToCSVStart();
    // -32768 and 2147483647 are the ends of the 16-bit and 32-bit ranges, and the text between
    // them has a comma, so numbers must stay in step with a quoted field.
    ASSERT_EQ(ShortToCSV(builder, -32768), 0);
    ASSERT_EQ(StrToCSV(builder, "text, with comma"), 0);
    ASSERT_EQ(LongToCSV(builder, 2147483647), 0);
    ASSERT_EQ(ShortToCSV(builder, 7), 0);
    char packed[128];
    ASSERT_EQ(ToCSVEnd(builder, packed, sizeof packed, nullptr), 0);
    const uint32_t reader = CSVToStart(packed);
    int16_t s = 0;
    int32_t l = 0;
    char text[64];
    EXPECT_EQ(CSVToShort(reader, &s), 0);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(CSVToStr(reader, text, sizeof text), 0);
    EXPECT_STREQ(text, "text, with comma");
    EXPECT_EQ(CSVToLong(reader, &l), 0);
    EXPECT_EQ(l, 2147483647);
    EXPECT_EQ(CSVToShort(reader, &s), 0);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(IsCSVEnd(reader), kCsvEnd);
    CSVToEnd(reader);
}

TEST(PackedText, ShortReadsANumberWrittenAsText) {
    // Blanks around a number are accepted. A field that is no number, or is too large, is still
    // used up: the call after 70000 gets -5, while v keeps 34 through both failures.
    const uint32_t reader = CSVToStart("12, 34 ,x,70000,-5");
    int16_t v = 0;
    EXPECT_EQ(CSVToShort(reader, &v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(CSVToShort(reader, &v), 0);
    EXPECT_EQ(v, 34);
    EXPECT_EQ(CSVToShort(reader, &v), kTolEasyTypeMismatch);
    EXPECT_EQ(CSVToShort(reader, &v), kTolEasyTypeMismatch) << "70000 does not fit 16 bits";
    EXPECT_EQ(v, 34);
    EXPECT_EQ(CSVToShort(reader, &v), 0);
    EXPECT_EQ(v, -5);
    CSVToEnd(reader);
}

TEST(PackedText, SmallBufferKeepsTheBuilderOpen) {
    const uint32_t builder = ToCSVStart();
    ASSERT_EQ(StrToCSV(builder, "abcdef"), 0);
    // "abcdef" needs 7 bytes with its NUL, so 4 are too few. The failed call reports 7 and keeps
    // the builder, which lets a caller retry with a larger buffer; the first success closes it.
    char small[4];
    uint32_t needed = 0;
    EXPECT_EQ(ToCSVEnd(builder, small, sizeof small, &needed), kTolEasyTextTooLong);
    EXPECT_EQ(needed, 7u);
    char whole[7];
    EXPECT_EQ(ToCSVEnd(builder, whole, sizeof whole, nullptr), 0);
    EXPECT_STREQ(whole, "abcdef");
    EXPECT_EQ(ToCSVEnd(builder, whole, sizeof whole, nullptr), kTolEasyIllegalHandle);
}

TEST(PackedText, FieldCutToTheBufferNeverSplitsACharacter) {
    const uint32_t reader = CSVToStart("温度計");  // 9 bytes
    // Five bytes leave four for text. Each character takes three, so one fits and the fourth byte
    // stays unused, as it would be a lone piece of the next character.
    char field[5];
    EXPECT_EQ(CSVToStr(reader, field, sizeof field), kTolEasyTextTooLong);
    EXPECT_STREQ(field, "温");
    CSVToEnd(reader);
}

TEST(PackedText, UnknownKeysAreRefused) {
    EXPECT_EQ(StrToCSV(0xFFFFFF, "x"), kTolEasyIllegalHandle);
    EXPECT_EQ(IsCSVEnd(0xFFFFFF), kCsvEnd);
    EXPECT_EQ(CSVToEnd(0xFFFFFF), kTolEasyIllegalHandle);
    const uint32_t builder = ToCSVStart();
    // Being refused as a reader must not end the builder, so closing it properly afterwards still
    // succeeds.
    EXPECT_EQ(CSVToEnd(builder), kTolEasyIllegalHandle) << "a builder is no reader";
    char out[8];
    EXPECT_EQ(ToCSVEnd(builder, out, sizeof out, nullptr), 0);
}

TEST(CsvWords, SplitAPlainSymbolLine) {
    const char* line = "10.0.0.5,TEMP,D0100,.WORD,1000";
    // GetCSVWord moves the cursor past each field and sets it to null after the last. The next
    // call on a null cursor returns non-zero, which is what ends the loop.
    const char* cursor = line;
    std::vector<std::string> fields;
    char field[64];
    while (GetCSVWord(&cursor, field, sizeof field) == 0) fields.emplace_back(field);
    EXPECT_EQ(fields, (std::vector<std::string>{"10.0.0.5", "TEMP", "D0100", ".WORD", "1000"}));
    EXPECT_EQ(cursor, nullptr);
}

TEST(CsvWords, ReadWhatSetWrites) {
    const std::vector<std::string> texts = {"Speed", "a,b", "say \"x\"", "", "温度,1"};
    std::string line;
    for (const std::string& t : texts) {
        char field[64];
        ASSERT_EQ(SetCSVWord(t.c_str(), field, sizeof field), 0);
        // The separator is left out while the line is still empty. This works because the first
        // text is not empty, so keep such a text in front.
        if (!line.empty()) line += ',';
        line += field;
    }
    const char* cursor = line.c_str();
    std::vector<std::string> back;
    char field[64];
    while (GetCSVWord(&cursor, field, sizeof field) == 0) back.emplace_back(field);
    EXPECT_EQ(back, texts);
}

TEST(CsvWords, SetCutsToTheBuffer) {
    char field[4];
    // Quoted, the text is "a,b" with its quotes, 5 bytes and a NUL. Four bytes hold the first
    // three and the NUL, so the cut result has no closing quote.
    EXPECT_EQ(SetCSVWord("a,b", field, sizeof field), kTolEasyTextTooLong);
    EXPECT_EQ(std::string(field), "\"a,");
}

TEST(ConstantText, LengthIsTheBytesStoredAsAString) {
    EXPECT_EQ(GetConstStringLenght("#New Book"), 9);
    EXPECT_EQ(GetConstStringLenght(""), 0);
    // Two characters of three bytes each give 6: bytes are counted, not characters, and the NUL is
    // left out.
    EXPECT_EQ(GetConstStringLenght("温度"), 6);
}

}  // namespace

namespace {

// Splits a whole line and checks that the cursor ended at null, which tells a line read to its end
// from one stopped by a failing field.
std::vector<std::string> words(const char* line) {
    std::vector<std::string> out;
    const char* cursor = line;
    char field[64];
    while (GetCSVWord(&cursor, field, sizeof field) == 0) out.emplace_back(field);
    EXPECT_EQ(cursor, nullptr);
    return out;
}

TEST(CsvWords, TrailingSeparatorEndsWithAnEmptyField) {
    EXPECT_EQ(words("D100,Speed,"), (std::vector<std::string>{"D100", "Speed", ""}));
    EXPECT_EQ(words(",,"), (std::vector<std::string>{"", "", ""}));
    // An empty line gives one empty field here, whereas a reader from CSVToStart("") holds none.
    EXPECT_EQ(words(""), (std::vector<std::string>{""}));
}

}  // namespace

namespace {

// What one row's reading gives: the fields (as texts), and the code that stopped it (0: none).
struct RowRead {
    std::vector<std::string> fields;
    int32_t code = 0;
    // The comparison covers the fields and the code, so two rows with equal texts but different
    // stopping codes count as different.
    bool operator==(const RowRead&) const = default;
};

// Lets the test framework print both rows in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const RowRead& row) {
    out << "code " << row.code << " fields";
    for (const std::string& f : row.fields) out << " [" << f << "]";
    return out;
}

// `count` fields read as a caller of the field calls reads them: CSVToStart, one CSVToStr per
// field into an emptied buffer of `size` bytes (stopping at the first non-zero code, whose field is
// kept too), CSVToEnd.
RowRead byFieldCalls(const std::string& text, uint32_t count, uint32_t size) {
    RowRead row;
    const uint32_t reader = CSVToStart(text.c_str());
    EXPECT_NE(reader, 0u);
    // The size has to be at least 1, because the first byte is cleared before each read.
    std::vector<char> field(size);
    for (uint32_t i = 0; i < count; ++i) {
        // A read past the end leaves the buffer alone, so without this the previous field would be
        // added a second time.
        field[0] = '\0';
        row.code = CSVToStr(reader, field.data(), size);
        row.fields.emplace_back(field.data());
        if (row.code != 0) break;
    }
    EXPECT_EQ(CSVToEnd(reader), 0);
    return row;
}

// Reads the same row in a single CSVToStrs call and turns its output into the same form. The texts
// come back to back without separators, and ends[i] is where field i stops: for "a,b,c" the ends
// are 1, 2 and 3. Room for the text's own length is given, and the call refuses less.
RowRead byRowCall(const std::string& text, uint32_t count, uint32_t size) {
    RowRead row;
    std::string texts(text.size(), '\0');
    std::vector<uint32_t> ends(count);
    uint32_t given = 0;
    row.code = CSVToStrs(text.c_str(), count, size, texts.data(), static_cast<uint32_t>(texts.size()),
                         ends.data(), &given);
    EXPECT_LE(given, count);
    for (uint32_t i = 0; i < given; ++i) {
        const uint32_t begin = i == 0 ? 0 : ends[i - 1];
        // Ends may not run backwards, or the unsigned length in the next line would wrap.
        EXPECT_LE(begin, ends[i]);
        row.fields.emplace_back(texts.substr(begin, ends[i] - begin));
    }
    return row;
}

}  // namespace

TEST(CsvRowTest, ARowCallGivesWhatTheFieldCallsGive) {
    // 150 numbers and "end" make 151 fields, so a count of 13 stops well inside the row and 160
    // runs past its end.
    const std::string wide = [] {
        std::string line;
        for (int i = 0; i < 150; ++i) line += std::to_string(i * 37) + ",";
        return line + "end\r\n";
    }();
    // The first field is longer than 64 bytes, so it cannot lie within one of the row reader's
    // steps.
    const std::string longField = std::string(70, 'y') + "," + std::string(20, 'z');
    // Some lines break the quoting rules: a quote never closed, text after a closing quote, a
    // quote inside a plain field. No particular result is laid down for them, just that both ways
    // of reading agree.
    const std::vector<std::string> lines = {
        "a,b,c",
        "a,b,c\r\n",
        "a,b,c\n",
        "a,,c,",
        ",",
        "",
        "\r\n",
        "only",
        "\"q,1\",\"say \"\"hi\"\"\",plain",
        "\"two\r\nlines\",x\r\n",
        "\"\",\"\",\"\"",
        "\"open,never closed",
        "\"closed\"junk,next",
        "mid\"quote,x",
        " lead, trail ,\tt",
        "日本語,テキスト,\"引用,あり\"",
        longField,
        wide,
    };
    for (const std::string& line : lines) {
        // The counts range from none through fewer than the fields to more than any line has, so
        // stopping early and running out of fields are both compared.
        for (uint32_t count : {0u, 1u, 2u, 3u, 5u, 13u, 160u}) {
            EXPECT_EQ(byRowCall(line, count, 512), byFieldCalls(line, count, 512))
                << "[" << line << "] count " << count;
        }
    }
    // Fields cut at the buffer size (never inside a character), quoted or not, stop the row there.
    for (const std::string& line : {std::string("short,") + std::string(40, 'x') + ",after",
                                    std::string("q,\"") + std::string(40, 'x') + "\",after",
                                    std::string("ab,") + "ééééééééé" + ",after"}) {
        // Eight bytes leave 7 for text. The x fields are cut to 7, while é takes two bytes and so
        // stops at 6, after three of them. The row then holds the first field and the cut one, and
        // "after" is not reached.
        const RowRead row = byRowCall(line, 3, 8);
        EXPECT_EQ(row, byFieldCalls(line, 3, 8)) << line;
        EXPECT_EQ(row.code, kTolEasyTextTooLong) << line;
        EXPECT_EQ(row.fields.size(), 2u) << line;
        EXPECT_LE(row.fields.back().size(), 7u) << line;
    }
}

TEST(CsvRowTest, RandomLinesReadAlikeByRowAndByField) {
    // Lines of separators, quotes, line ends, blanks and letters, long enough to cross the
    // row reader's 64-byte steps; every other line without quotes (the reader's fast way).
    const char alphabet[] = {'a', 'b', ',', ',', '\r', '\n', ' ', 'x', '7', '"'};
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The upper half is used because the low bits of such a generator repeat after short
        // cycles.
        return state >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const size_t length = next() % 150;
        const size_t letters = round % 2 == 0 ? sizeof alphabet - 1 : sizeof alphabet;
        for (size_t i = 0; i < length; ++i) line += alphabet[next() % letters];
        const uint32_t count = next() % 40;
        // With 16-byte buffers, fields over 15 bytes are cut, so the random lines compare that
        // stop as well. ASSERT ends the test at the first differing line, which the message shows.
        ASSERT_EQ(byRowCall(line, count, 16), byFieldCalls(line, count, 16)) << "[" << line << "] " << count;
    }
}

TEST(CsvRowTest, BadArgumentsGiveNothing) {
    char texts[16];
    uint32_t ends[4];
    // The 7 stands for a stale count: a refused call has to set it to 0, or a caller looping over
    // the fields would read ends that were not written.
    uint32_t given = 7;
    EXPECT_EQ(CSVToStrs(nullptr, 2, 16, texts, sizeof texts, ends, &given), kTolEasyIllegalParameter);
    EXPECT_EQ(given, 0u);
    given = 7;
    EXPECT_EQ(CSVToStrs("a,b", 2, 0, texts, sizeof texts, ends, &given), kTolEasyIllegalParameter);
    EXPECT_EQ(given, 0u);
    given = 7;
    // Less room than the text.
    EXPECT_EQ(CSVToStrs("abcd,efgh", 2, 16, texts, 8, ends, &given), kTolEasyIllegalParameter);
    EXPECT_EQ(given, 0u);
    EXPECT_EQ(CSVToStrs("a,b", 2, 16, nullptr, 0, ends, &given), kTolEasyIllegalParameter);
    EXPECT_EQ(CSVToStrs("a,b", 2, 16, texts, sizeof texts, ends, nullptr), kTolEasyIllegalParameter);
    // No field asked: nothing to write, and that is no failure.
    EXPECT_EQ(CSVToStrs("a,b", 0, 16, nullptr, 0, nullptr, &given), 0);
    EXPECT_EQ(given, 0u);
}
