// Helpers of the archive tests: save through an archive form into bytes, load bytes back, and the
// record both hand-written fixtures describe.
#pragma once

#include "chartkit/binary_permancence.h"
#include "chartkit/text_permancence.h"
#include "sample_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace chartkit_test {

// Runs a test body against either archive form in memory and supplies the data such bodies work
// on. A Form value picks the archive class in makeArchive; saveBytes and loadBytes build the
// memory stream and the archive around the caller's body, then hand back the bytes or the body's
// result. Feeding the output of saveBytes to loadBytes gives a round trip, and expectSameRecord
// compares what went in, such as fullSample, with what came out.
enum class Form { Text, Binary };

inline const char* formName(Form form) {
    return form == Form::Text ? "Text" : "Binary";
}

inline std::unique_ptr<CPermancence> makeArchive(Form form, CPermancenceStream* stream) {
    if (form == Form::Text) return std::make_unique<CTextPermancence>(stream);
    return std::make_unique<CBinaryPermancence>(stream);
}

// Runs `body` on a saving archive over memory; the bytes written.
template <class Body>
std::string saveBytes(Form form, Body body, DWORD* result = nullptr) {
    CPermancenceMemory stream(true);
    DWORD r;
    {
        // The inner scope ends the archive's life before GetData is called, so whatever its
        // destructor still writes is in the stream by then.
        auto archive = makeArchive(form, &stream);
        r = body(archive.get());
    }
    if (result != nullptr) *result = r;
    DWORD size = 0;
    BYTE* data = nullptr;
    stream.GetData(&size, &data);
    // Built from pointer and length because the binary form contains NUL bytes; the copy is taken
    // while the stream still exists.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs `body` on a loading archive over `bytes`; its result.
template <class Body>
DWORD loadBytes(Form form, const std::string& bytes, Body body) {
    CPermancenceMemory stream(false, static_cast<DWORD>(bytes.size()),
                              reinterpret_cast<const BYTE*>(bytes.data()));
    auto archive = makeArchive(form, &stream);
    return body(archive.get());
}

// A file that cannot be opened gives an empty string and no error, so a missing fixture shows up
// later as empty data.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A record with a value other than the default in every field.
inline SampleRecord fullSample() {
    SampleRecord r;
    r.codes[0] = 2;
    r.codes[1] = 3;
    r.dwords[0] = 1;
    r.dwords[1] = 0xFFFFFFFFu;
    r.dwords[2] = 0x1F;
    r.word = 0x1234;
    r.chars[0] = 'A';
    r.chars[1] = static_cast<char>(0xFF);
    r.flag = 1;
    r.hex[0] = 0xAB;
    r.hex[1] = 0x00;
    r.doubles[0] = 1.5;
    r.doubles[1] = -2.0;
    std::strcpy(r.text, "hello world");
    r.string = "日本ab";
    r.children.resize(2);
    r.children[0].name = "first";
    r.children[0].value = 42;
    r.children[0].leaves.push_back(SampleLeaf{5});
    r.children[1].name = "second";
    return r;
}

inline void expectSameRecord(const SampleRecord& a, const SampleRecord& b) {
    EXPECT_EQ(a.codes[0], b.codes[0]);
    EXPECT_EQ(a.codes[1], b.codes[1]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.dwords[i], b.dwords[i]) << i;
    EXPECT_EQ(a.word, b.word);
    EXPECT_EQ(a.chars[0], b.chars[0]);
    EXPECT_EQ(a.chars[1], b.chars[1]);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.hex[0], b.hex[0]);
    EXPECT_EQ(a.hex[1], b.hex[1]);
    EXPECT_EQ(a.doubles[0], b.doubles[0]);
    EXPECT_EQ(a.doubles[1], b.doubles[1]);
    EXPECT_STREQ(a.text, b.text);
    EXPECT_EQ(a.string, b.string);
    // ASSERT leaves this function when the sizes differ, which keeps the loop below from indexing
    // past the end of b.children; the calling test itself carries on. The leaves are guarded in
    // the same way.
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) {
        EXPECT_EQ(a.children[i].name, b.children[i].name);
        EXPECT_EQ(a.children[i].value, b.children[i].value);
        ASSERT_EQ(a.children[i].leaves.size(), b.children[i].leaves.size());
        for (size_t j = 0; j < a.children[i].leaves.size(); ++j) {
            EXPECT_EQ(a.children[i].leaves[j].depth, b.children[i].leaves[j].depth);
        }
    }
}

}  // namespace chartkit_test
