// Symbols from a drawing-software project: the variable file and screen-definition parsers on
// byte-built data, and the two imports against the test server's symbol table.
#include "quillon/drawing_symbols.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "drawing_bytes.h"
#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using namespace quillon;
using quillon_test::Bytes;

// Runs both parsing steps, bytes to records and records to names, and drops the truncation flag,
// so it suits only input whose cut is not under test.
std::vector<std::string> textsOf(const Bytes& records) {
    bool truncated = false;
    return QmrSymbolTexts(ParseQmrRecords(records.data(), records.size(), truncated));
}

TEST(QmrVariableFileTest, FunctionBlockSuffixes) {
    struct Case {
        const char* what;
        Bytes records;
        std::vector<std::string> texts;
    };
    // The mask has one bit per element index seen under a name: indexes 0, 1, 3 and 6 give 1 + 2 +
    // 8 + 64 = 0x4B. The mask, together with which elements are bits, picks the suffix table.
    Bytes timer, array, counter, mixed;
    // A timer: elements 0, 1, 3 (not bits) and 6 (a bit): mask 0x4B.
    quillon_test::qmrRecord(timer, 0xD2, "T1", 0);
    quillon_test::qmrRecord(timer, 0xD2, "T1", 1);
    quillon_test::qmrRecord(timer, 0xD2, "T1", 3);
    quillon_test::qmrRecord(timer, 0x82, "T1", 6);
    // Indexes 0 to 2 give mask 0x07, which selects no suffix table here, so the index itself is
    // expected in parentheses.
    for (int16_t i = 0; i < 3; ++i) quillon_test::qmrRecord(array, 0xD2, "A", i);
    // A counter (mask 0x7F, both kinds of members) and an element past the table of another name.
    for (int16_t i = 0; i < 7; ++i) quillon_test::qmrRecord(counter, i >= 4 ? 0x82 : 0xD2, "C1", i);
    // Index 20 lies past the seven counter members. Under C1, already known as a counter, it
    // yields the bare name, while X has no table and keeps its index as X(20).
    quillon_test::qmrRecord(counter, 0xD2, "C1", 20);
    quillon_test::qmrRecord(counter, 0xD2, "X", 20);
    // Bits only, another mask, and plain variables with zero bytes between them.
    quillon_test::qmrRecord(mixed, 0x82, "B", 0);
    quillon_test::qmrRecord(mixed, 0x82, "B", 1);
    // The parser has to step over these zero bytes to reach FLAG; taking them for the end of the
    // records would lose the last two names.
    mixed.insert(mixed.end(), 3, 0);
    // Types whose low digit is not 2 carry no index, so the expected text is the plain name
    // without parentheses.
    quillon_test::qmrRecord(mixed, 0x80, "FLAG");
    quillon_test::qmrRecord(mixed, 0x50, "REAL1");
    const Case cases[] = {
        {"timer", timer, {"T1.PT", "T1.ET", "T1.TI", "T1.Q"}},
        {"array", array, {"A(0)", "A(1)", "A(2)"}},
        {"counter", counter, {"C1.PV", "C1.CV", "C1.R", "C1.UP", "C1.QU", "C1.QD", "C1.Q", "C1", "X(20)"}},
        {"bits and plain", mixed, {"B(0)", "B(1)", "FLAG", "REAL1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(textsOf(c.records), c.texts) << c.what;
}

TEST(QmrVariableFileTest, HeadAndDamagedRecords) {
    uint32_t date = 0;
    // All four date bytes differ, so a wrong byte order would show: the head stores 04 03 02 01
    // from offset 10.
    const Bytes head = quillon_test::qmrHead(0x01020304);
    EXPECT_TRUE(ParseQmrHeader(head.data(), head.size(), date));
    EXPECT_EQ(date, 0x01020304u);
    // Same length as the real signature and different only in the last character, so a comparison
    // that stops early would wrongly accept it.
    const Bytes other = quillon_test::qmrHead(1, "SLX Symbol Fil_");
    EXPECT_FALSE(ParseQmrHeader(other.data(), other.size(), date));
    // The buffer still holds 74 bytes and only the stated size is one short, so the refusal must
    // come from the size check.
    EXPECT_FALSE(ParseQmrHeader(head.data(), 73, date));

    // A 130-byte name is one error record; the records after it still count.
    Bytes records;
    quillon_test::qmrRecord(records, 0xD0, std::string(130, 'N'));
    quillon_test::qmrRecord(records, 0xD0, "AFTER");
    // Starts as true so that the later check proves the parser clears the flag itself.
    bool truncated = true;
    auto parsed = ParseQmrRecords(records.data(), records.size(), truncated);
    // Fatal, because the checks below index both elements.
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_TRUE(parsed[0].bad);
    EXPECT_EQ(parsed[1].name, "AFTER");
    EXPECT_FALSE(truncated);

    struct Cut {
        const char* what;
        Bytes bytes;
        // Number of complete records expected ahead of the damage; the damaged one is not counted.
        size_t whole;
        bool truncated;
    };
    Bytes noTerminator, noIndex, endMark, otherType;
    quillon_test::qmrRecord(noTerminator, 0xD0, "OK");
    // A mark, a type and two letters with no closing zero: the record OK counts, the unfinished
    // one does not.
    noTerminator.insert(noTerminator.end(), {0x80, 0xD0, 'A', 'B'});
    // Type 0xD2 needs a two-byte index and only one byte is left, so not even the first record is
    // complete.
    noIndex.insert(noIndex.end(), {0x80, 0xD2, 0x01});
    quillon_test::qmrRecord(endMark, 0xD0, "OK");
    endMark.push_back(0x80);
    quillon_test::qmrRecord(otherType, 0xD0, "OK");
    // Type 0x30 is not taken as a record. The parser stops there as at a normal end, so the flag
    // must be false although bytes remain.
    otherType.insert(otherType.end(), {0x80, 0x30, 'Z', 0});
    const Cut cuts[] = {
        {"name without terminator", noTerminator, 1, true},
        {"index cut", noIndex, 0, true},
        {"mark at the end", endMark, 1, true},
        {"another type ends the records", otherType, 1, false},
    };
    for (const Cut& c : cuts) {
        // The flag variable is reused from row to row; since the last row follows three truncated
        // ones, it also shows that the parser resets it.
        parsed = ParseQmrRecords(c.bytes.data(), c.bytes.size(), truncated);
        EXPECT_EQ(parsed.size(), c.whole) << c.what;
        EXPECT_EQ(truncated, c.truncated) << c.what;
    }
}

TEST(ScreenDefinitionWalkTest, FormsKindsAndRecordsThatDoNotFit) {
    Bytes data;
    // A device record takes 34 bytes plus 4 per reference, so this one is 42 bytes long. A wrong
    // step over the references would miss the next mark and spoil all later checks.
    quillon_test::screenDevice(data, 1, "SW1", 0x0001, 0x0010, 2);
    quillon_test::screenSkipped(data, 3);
    quillon_test::screenOther(data, 0);
    quillon_test::screenDevice(data, 0, "LONGWORD", 0x0081, 0x0020, 1);
    quillon_test::screenDevice(data, 9, "OTHER", 0x0002, 0x0030, 1);
    bool truncated = true;
    auto records = WalkScreenSymbols(data.data(), data.size(), truncated);
    EXPECT_FALSE(truncated);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].name, "SW1");
    EXPECT_EQ(records[0].references, 2);
    EXPECT_EQ(records[0].address.address, 0x0010);
    EXPECT_EQ(ScreenSymbolKind(records[0]), 1);
    // A record of a skipped type still appears in the result with its type, so positions in the
    // list match positions in the data.
    EXPECT_EQ(records[1].type, 3);
    EXPECT_FALSE(records[2].device);
    EXPECT_EQ(records[2].references, 0);
    // Types 0 and 9 do not give the kind directly as type 1 does above: type 0 with code 0x0081
    // gives 7, and type 9 with code 0x0002 gives 3.
    EXPECT_EQ(ScreenSymbolKind(records[3]), 7);
    EXPECT_EQ(ScreenSymbolKind(records[4]), 3);

    // Each skip checked against what is left: the walk keeps the whole records before the cut.
    struct Cut {
        const char* what;
        Bytes tail;
    };
    Bytes refs, skipped, other, mark;
    quillon_test::screenDevice(refs, 0, "R", 1, 1, 3);
    // Three references take 12 bytes; 7 remain, which is one whole reference and part of the
    // second.
    refs.resize(refs.size() - 5);
    quillon_test::screenSkipped(skipped, 2);
    // Leaves 30 of the 31 bytes that follow the type.
    skipped.resize(skipped.size() - 1);
    quillon_test::screenOther(other, 2);
    // Two references take 8 bytes, so removing 9 also cuts the reference count in half: the count
    // must be checked before it is read.
    other.resize(other.size() - 9);
    mark = {0x7F, 0x41};
    for (const Cut& c : {Cut{"references", refs}, Cut{"31-byte skip", skipped}, Cut{"30-byte form", other},
                         Cut{"mark alone", mark}}) {
        Bytes cut;
        // A whole record precedes each damaged tail, so the expected count of 1 shows both that it
        // is kept and that the partial one is not added.
        quillon_test::screenDevice(cut, 0, "FIRST", 1, 1, 1);
        cut.insert(cut.end(), c.tail.begin(), c.tail.end());
        records = WalkScreenSymbols(cut.data(), cut.size(), truncated);
        EXPECT_EQ(records.size(), 1u) << c.what;
        EXPECT_TRUE(truncated) << c.what;
    }
    // Bytes without the mark simply end the walk.
    Bytes foreign = {0x7F, 0x42, 0, 0};
    EXPECT_TRUE(WalkScreenSymbols(foreign.data(), foreign.size(), truncated).empty());
    EXPECT_FALSE(truncated);
}

// Gives each test an editor connected to the test server with a loaded project of two nodes.
// Imports go through the node objects, and results are read back from the server's symbol table by
// node address.
class DrawingSymbolsTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A fatal check inside the helper only leaves the helper; this wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "drawing.npj").string();
        quillon_test::writeProject(path, {{"PANEL1", 0x0A020001, 16}, {"PANEL2", 0x0A020002, 16}}, 0);
        // Opening goes through the handler that connectEditor installed, which loads the project
        // through the server.
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading may still be under way when the open call returns. Messages must be pumped until
        // the flag drops, before a test looks up a node.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    void TearDown() override { quillon_test::disconnectEditor(m_app, m_owner, m_control); }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }
    // The name must be a node of the loaded project, since the result is dereferenced without a
    // check.
    CNodeItem& node(const char* name) { return *nodes().FindByName(name); }
    std::string write(const std::string& name, const Bytes& content) {
        const std::string path = (testFolder() / name).string();
        // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
        // statement, so the file is complete before its path is used.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
        return path;
    }
    std::optional<tolapi::CSymbol> symbol(platform::DWORD ip, const char* name) {
        tolapi::CName key{};
        // The zeroed key and the copy limit of one less than its size keep the text terminated; a
        // longer name would be cut.
        std::strncpy(key.text, name, sizeof key.text - 1);
        tolapi::CSymbol out{};
        if (!m_control->FindSymbol(out, ip, &key, false, 0)) return std::nullopt;
        return out;
    }

    // Declared first, so the language is set before the other members are built and restored after
    // they are gone.
    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    // Declared last and therefore destroyed before the document and the application, which it was
    // built on.
    std::unique_ptr<CServerControl> m_control;
};

TEST_F(DrawingSymbolsTest, VariableFileReplacesTheNodesQmrSymbols) {
    Bytes file = quillon_test::qmrHead(0x5A5A0001);
    quillon_test::qmrRecord(file, 0xD2, "T1", 0);
    quillon_test::qmrRecord(file, 0xD2, "T1", 1);
    quillon_test::qmrRecord(file, 0xD2, "T1", 3);
    quillon_test::qmrRecord(file, 0x82, "T1", 6);
    quillon_test::qmrRecord(file, 0x50, "SPEED");
    // The overlong name is the one expected error; the five records before it are still registered
    // and the import still returns 0.
    quillon_test::qmrRecord(file, 0xD0, std::string(130, 'L'));
    CNodeItem& panel = node("PANEL1");
    int registered = 0, errors = 0;
    EXPECT_EQ(panel.OnImportQmrSymbols(write("vars.slx", file), registered, errors), 0u);
    EXPECT_EQ(registered, 5);
    EXPECT_EQ(errors, 1);
    const char* names[] = {"T1.PT", "T1.ET", "T1.TI", "T1.Q", "SPEED"};
    for (int i = 0; i < 5; ++i) {
        const auto found = symbol(0x0A020001, names[i]);
        ASSERT_TRUE(found) << names[i];
        // Devices are numbered from 1 in record order, so T1.Q at position 3 becomes ~QMR#4.
        EXPECT_EQ(std::string(found->Device), "~QMR#" + std::to_string(i + 1)) << names[i];
        // The four timer members carry property 7, bit or not; SPEED, at position 4, carries 10.
        EXPECT_EQ(found->Property, i == 4 ? 10u : 7u) << names[i];
    }
    EXPECT_EQ(static_cast<uint32_t>(panel.row.S100Date), 0x5A5A0001u);

    // Another signature, a missing file: the symbols stay.
    registered = errors = 0;
    // A wrong signature returns 0 just like a success, so only the unchanged symbols and date
    // below show that nothing was imported.
    EXPECT_EQ(panel.OnImportQmrSymbols(write("other.slx", quillon_test::qmrHead(7, "NOT A SYMBOLFIL")), registered,
                                       errors),
              0u);
    const std::string missing = (testFolder() / "none.slx").string();
    EXPECT_EQ(panel.OnImportQmrSymbols(missing, registered, errors), kQmrFileUnreadable);
    EXPECT_EQ(m_recorder.shown().back().text, "<" + missing + "> Failed to open file.");
    EXPECT_EQ(registered, 0);
    EXPECT_TRUE(symbol(0x0A020001, "T1.PT"));
    // Still the date of the first file: the rejected head's date of 7 was not stored.
    EXPECT_EQ(static_cast<uint32_t>(panel.row.S100Date), 0x5A5A0001u);

    // A new file replaces the old QMR symbols, numbered from 1 again.
    Bytes second = quillon_test::qmrHead(0x5A5A0002);
    quillon_test::qmrRecord(second, 0x80, "RUN");
    EXPECT_EQ(panel.OnImportQmrSymbols(write("second.slx", second), registered, errors), 0u);
    // T1.PT goes although the second file does not mention it: the import replaces the whole set
    // instead of merging by name.
    EXPECT_FALSE(symbol(0x0A020001, "T1.PT"));
    EXPECT_STREQ(symbol(0x0A020001, "RUN")->Device, "~QMR#1");
}

TEST_F(DrawingSymbolsTest, ScreenSymbolsUndefinedAndDates) {
    Bytes data;
    // Of the five records only LAMP is registered. UNUSED has no references and the last record
    // has an empty name.
    quillon_test::screenDevice(data, 1, "LAMP", 0x7E00, 0x0012, 1);
    quillon_test::screenDevice(data, 0, "UNUSED", 0x7E00, 0x0013, 0);
    quillon_test::screenSkipped(data, 4);
    quillon_test::screenOther(data, 0);
    quillon_test::screenDevice(data, 0, "", 0x7E00, 0x0014, 1);
    CNodeItem& panel = node("PANEL2");
    int registered = 0, errors = 0;
    EXPECT_EQ(panel.OnImportS1Symbols(data.data(), data.size(), 0x1111, 0x2222, registered, errors), 2u);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(errors, 1);
    const auto lamp = symbol(0x0A020002, "LAMP");
    ASSERT_TRUE(lamp);
    // The device text joins code and address as four hex digits each: 0x7E00 and 0x0012 give
    // 7e000012.
    EXPECT_STREQ(lamp->Device, "~DEV#7e000012");
    EXPECT_EQ(lamp->Property, 1u);
    EXPECT_FALSE(symbol(0x0A020002, "UNUSED"));
    // The two dates are kept in separate fields, so different values are passed to show a swap.
    EXPECT_EQ(panel.row.S1Date, 0x1111);
    EXPECT_EQ(panel.row.S10002Date, 0x2222);

    // The next import removes the earlier screen symbols; no data at all changes nothing.
    Bytes next;
    quillon_test::screenDevice(next, 0, "GAUGE", 0x7E00, 0x0015, 3);
    registered = errors = 0;
    EXPECT_EQ(panel.OnImportS1Symbols(next.data(), next.size(), 0x1112, 0x2223, registered, errors), 0u);
    EXPECT_FALSE(symbol(0x0A020002, "LAMP"));
    EXPECT_EQ(symbol(0x0A020002, "GAUGE")->Property, 3u);
    // With no data the call still returns 0, but it shows a message and stores neither the symbols
    // nor the dates of 1 passed here.
    EXPECT_EQ(panel.OnImportS1Symbols(nullptr, 0, 1, 1, registered, errors), 0u);
    EXPECT_EQ(m_recorder.shown().back().text, "Failed to aquire Screen Creation Definition Symbols");
    EXPECT_TRUE(symbol(0x0A020002, "GAUGE"));
    EXPECT_EQ(panel.row.S1Date, 0x1112);

    // The node list imports global symbols.
    EXPECT_EQ(nodes().OnImportS1Symbols(data.data(), data.size(), 1, 1, registered, errors), 2u);
    // Looked up under the global address, not a node's. PANEL2's own LAMP was removed above, so
    // this one comes from the list's import.
    EXPECT_TRUE(symbol(tolapi::kGlobalSymbolIPAdr, "LAMP"));
}

}  // namespace
