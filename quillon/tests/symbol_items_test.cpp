// The symbol items: declaration texts, list texts, order and filter, the default symbol's name,
// and against the real TOLLAN.EXE the folder rebuilt from the server's table, deletion and the
// save of every node's symbols.
#include "quillon/symbol_items.h"
#include "quillon/system_dialog.h"

#include "quillon/context_menus.h"
#include "quillon/message_boxes.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"
#include "quillon/symbol_dialog.h"

#include "language_guard.h"
#include "recording_frame.h"
#include "recording_item_host.h"
#include "editor_connection.h"
#include "server_fixture.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "tolapi/connector.h"
#include "tolapi/master_image.h"
#include "tolapi/published_tables.h"
#include "tolapi/safe_master_lock.h"

#include "platform/handle.h"
#include "platform/message_box_recorder.h"
#include "platform/shared_memory.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using quillon::CSymbolFolderItem;
using quillon::CSymbolItem;
using quillon::DeclarationText;
using tolapi::CSymbol;

// Builds a symbol record from readable arguments. `kind` goes into Property, and `ip` holds the
// first octet in its top byte, so 0x0A000014 is 10.0.0.20. A test that leaves out `sampling` gets
// 1000, which is where the "1000" in some expected list texts comes from.
CSymbol symbolOf(const char* name, const char* device, platform::DWORD kind, platform::DWORD ip,
                 platform::DWORD sampling = 1000) {
    // The braces zero the whole record, so fields that are not set below hold no stray bytes when
    // the record is handed to the server.
    CSymbol symbol{};
    symbol.Property = kind;
    symbol.IPAdr = ip;
    quillon::SetSymbolName(symbol, name);
    quillon::SetSymbolDevice(symbol, device);
    symbol.SamplingTime = sampling;
    return symbol;
}

// The expected texts contain translated placeholders such as "Enter value", so the language is
// fixed to English before the first call.
TEST(SymbolDeclarationTest, TextsOverKindsAndModes) {
    quillon_test::LanguageGuard language{"en"};
    struct Case {
        int mode;
        int kind;
        const char* expected;
    };
    // The comparison is exact, so the uneven blanks after commas and the final newline are part of
    // the contract; mode 0 has no newline. Kind 12 asks for a string length where other kinds have
    // the count 1. Kind 13 has no type of its own: the function name loses its suffix and, in mode
    // 2, the type word is empty, which leaves "( type)".
    const Case cases[] = {
        {0, 3, "=TOLLAN|LINE1!TEMP"},
        {0, 12, "=TOLLAN|LINE1!TEMP"},
        {1, 0, "lErr = WriteDevice16(\"LINE1\",\"TEMP\", Enter value(Integer type) here,1)\n"},
        {1, 5, "lErr = WriteDeviceBCD16(\"LINE1\",\"TEMP\", Enter value(Integer type) here,1)\n"},
        {1, 6, "lErr = WriteDevice32(\"LINE1\",\"TEMP\", Enter value(Long type) here,1)\n"},
        {1, 12, "lErr = WriteDeviceVariant(\"LINE1\",\"TEMP\", Enter value(Variant type) here, Enter string length here,0)\n"},
        {2, 1, "lErr = ReadDeviceBit(\"LINE1\",\"TEMP\", Enter value(Integer type) here,1)\n"},
        {2, 9, "lErr = ReadDeviceBCD32(\"LINE1\",\"TEMP\", Enter value(Long type) here,1)\n"},
        {2, 10, "lErr = ReadDeviceFloat(\"LINE1\",\"TEMP\", Enter value(Single type) here,1)\n"},
        {2, 11, "lErr = ReadDeviceDouble(\"LINE1\",\"TEMP\", Enter value(Double type) here,1)\n"},
        {2, 12, "lErr = ReadDeviceVariant(\"LINE1\",\"TEMP\",Enter value(Variant type) here,Enter string length here,0)\n"},
        {3, 2, "ReadDevice16(\"LINE1\",\"TEMP\",Enter value(Receive buffer) here,1)\n"},
        {3, 12, "ReadDeviceStr(\"LINE1\",\"TEMP\",Enter character Pointer, Enter string length here)\n"},
        {4, 8, "WriteDevice32(\"LINE1\",\"TEMP\", Enter value(Transmitting buffer) here,1)\n"},
        {4, 12, "WriteDeviceStr(\"LINE1\",\"TEMP\", Enter character(Transmitting buffer) here, Enter string length here)\n"},
        {4, 13, "WriteDevice(\"LINE1\",\"TEMP\", Enter value(Transmitting buffer) here,1)\n"},
        {2, 13, "lErr = ReadDevice(\"LINE1\",\"TEMP\", Enter value( type) here,1)\n"},
    };
    // The streamed suffix names the failing row as mode/kind, for example "1/5", because every row
    // fails at the same source line.
    for (const Case& c : cases)
        EXPECT_EQ(DeclarationText(c.mode, c.kind, "LINE1", "TEMP"), c.expected) << c.mode << "/" << c.kind;
    // Every kind: a mode above 4 copies nothing, every other mode names node and symbol.
    for (int kind = 0; kind <= 12; ++kind) {
        EXPECT_EQ(DeclarationText(5, kind, "LINE1", "TEMP"), "") << kind;
        for (int mode = 0; mode <= 4; ++mode) {
            const std::string text = DeclarationText(mode, kind, "LINE1", "TEMP");
            // The table above fixes the exact wording for a sample of pairs. This sweep over 13
            // kinds and 5 modes checks only that both names appear, so a change of wording in an
            // unsampled pair would pass here.
            EXPECT_NE(text.find("LINE1"), std::string::npos) << mode << "/" << kind;
            EXPECT_NE(text.find("TEMP"), std::string::npos) << mode << "/" << kind;
        }
    }
}

TEST(SymbolListTextsTest, CellsKindsAndFilter) {
    quillon_test::LanguageGuard language{"en"};
    // The cells come in column order: name, scope, device, data type, polling time. The polling
    // time is a number in the record and becomes text here.
    EXPECT_EQ(quillon::SymbolListTexts(symbolOf("TEMP", "D100", 3, 0x0A000014, 500)),
              (std::vector<std::string>{"TEMP", "Local", "D100", "16 Bit(Unsigned)", "500"}));
    // A device that starts with "~DEV#" is shown as a description, not as its raw text. The scope
    // comes from the address: kGlobalSymbolIPAdr reads "Global", a node's address reads "Local".
    EXPECT_EQ(quillon::SymbolListTexts(symbolOf("G", "~DEV#0000001F", 1, tolapi::kGlobalSymbolIPAdr)),
              (std::vector<std::string>{"G", "Global", "Screen Creation Definition Symbols", "Bit", "1000"}));
    // Index 3 is the data type cell. Kinds 13 and 0 leave it blank, although DeclarationText still
    // gives a 16-bit call for kind 0, so the two functions do not share one kind table.
    EXPECT_EQ(quillon::SymbolListTexts(symbolOf("X", "D1", 13, 1))[3], "");
    EXPECT_EQ(quillon::SymbolListTexts(symbolOf("X", "D1", 0, 1))[3], "");

    // The symbol kind is read from the device text alone; it is separate from the data kind kept
    // in Property.
    EXPECT_EQ(quillon::SymbolKindOf("~QMR#100"), quillon::kSymbolQmrDevice);
    EXPECT_EQ(quillon::SymbolKindOf("~DEV#0000001F"), quillon::kSymbolScreenDefinition);
    EXPECT_EQ(quillon::SymbolKindOf("D100"), quillon::kSymbolOrdinary);

    // Hiding takes two conditions together: a name that starts with "#" and a "~QMR#" device. The
    // last two checks each drop one of them, and the symbol is listed even with the switch off.
    const CSymbol system = symbolOf("#CLOCK", "~QMR#100", 6, 1);
    EXPECT_FALSE(quillon::SymbolListed(system, false));
    EXPECT_TRUE(quillon::SymbolListed(system, true));
    EXPECT_TRUE(quillon::SymbolListed(symbolOf("#CLOCK", "D100", 6, 1), false));
    EXPECT_TRUE(quillon::SymbolListed(symbolOf("CLOCK", "~QMR#100", 6, 1), false));

    // This guard is declared after the English one and so is destroyed first, which unwinds the
    // two language changes in reverse order.
    quillon_test::LanguageGuard japanese{"ja"};
    EXPECT_EQ(quillon::SymbolListTexts(symbolOf("T", "D1", 1, tolapi::kGlobalSymbolIPAdr))[1], "グローバル");
}

// Each check looks at the sign of the result, not its size. The two symbols differ in every
// column, so no column can pass by comparing another one that happens to be equal.
TEST(SymbolListTextsTest, CompareByColumn) {
    CSymbolItem local(symbolOf("B", "D2", 6, 5, 100));
    CSymbolItem global(symbolOf("A", "D10", 3, tolapi::kGlobalSymbolIPAdr, 20));
    using quillon::CompareSymbols;
    EXPECT_GT(CompareSymbols(&local, &global, quillon::kColumnSymbolName), 0);
    EXPECT_LT(CompareSymbols(&local, &global, quillon::kColumnSymbolType), 0);  // globals last
    EXPECT_GT(CompareSymbols(&local, &global, quillon::kColumnAddress), 0);     // "D2" after "D10" byte-wise
    EXPECT_GT(CompareSymbols(&local, &global, quillon::kColumnDataType), 0);
    EXPECT_GT(CompareSymbols(&local, &global, quillon::kColumnPollingTime), 0);  // 100 after 20, not as text
    // A sort needs an item to compare equal to itself; a non-zero result here would break the
    // ordering the list relies on.
    EXPECT_EQ(CompareSymbols(&local, &local, quillon::kColumnSymbolName), 0);
}

// The rule under test: a number at the end goes up by one, a name without one gets "1", and the
// result must fit in 31 bytes without splitting a character.
TEST(DefaultSymbolTest, AdvanceName) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // 30 letters and "9" fill the 31 bytes exactly. Counting up to 10 needs one byte more, so the
    // last digit is cut and the name ends in "1".
    const std::string thirtyOne = std::string(30, 'A') + "9";
    // Each of the two characters takes three bytes. After 25 letters they end at byte 31, which
    // leaves no room for a digit. After 26 letters they would need 32, so only the first is
    // stored: 26 + 3 = 29 bytes, and the added "1" makes 30.
    const std::string kanji = "温度";  // ends in a multi-byte character
    const Case cases[] = {
        {"TEMP1", "TEMP2"},
        {"TEMP", "TEMP1"},
        {"TEMP09", "TEMP10"},
        {thirtyOne, std::string(30, 'A') + "1"},  // "...10" is 32 bytes: cut to 31
        {kanji, kanji + "1"},
        {std::string(25, 'B') + kanji, std::string(25, 'B') + kanji},  // 31 bytes: the digit does not fit
        {std::string(26, 'B') + kanji, std::string(26, 'B') + "温1"},  // 32 bytes stored whole characters only
    };
    for (const Case& c : cases) {
        CSymbol symbol{};
        // Storing already cuts an overlong name at a character boundary, so AdvanceSymbolName()
        // may start from a shorter name than the one in the table.
        quillon::SetSymbolName(symbol, c.name);
        quillon::AdvanceSymbolName(symbol);
        EXPECT_EQ(quillon::SymbolName(symbol), c.expected) << c.name;
        EXPECT_LE(std::strlen(symbol.Name), 31u);
    }
    // The default symbol is one shared object that outlives a test. It gets a name first so that
    // the reset has something to clear.
    quillon::SetSymbolName(quillon::DefaultSymbol(), "X");
    quillon::ResetDefaultSymbol(250);
    EXPECT_EQ(quillon::SymbolName(quillon::DefaultSymbol()), "");
    EXPECT_EQ(quillon::DefaultSymbol().SamplingTime, 250u);
}

// Each octet is widened to an unsigned DWORD before the shift; shifting a plain int would run into
// the sign bit for a first octet of 128 or more. ip(10, 0, 0, 20) gives 0x0A000014.
constexpr platform::DWORD ip(int a, int b, int c, int d) {
    return (static_cast<platform::DWORD>(a) << 24) | (static_cast<platform::DWORD>(b) << 16) |
           (static_cast<platform::DWORD>(c) << 8) | static_cast<platform::DWORD>(d);
}
constexpr platform::DWORD kLine1 = ip(10, 0, 0, 20);
constexpr platform::DWORD kPanel = ip(10, 0, 0, 30);

// The table stores the address as a signed LONG, so it is cast on the way in, and a test that
// reads a row back has to cast it to DWORD again before comparing.
planbase::CNodePropertyDB nodeRow(const char* name, platform::DWORD address, int type) {
    planbase::CNodePropertyDB r;
    r.My = name;
    r.IPAdr = static_cast<planbase::LONG>(address);
    r.PLCType = type;
    r.Participation = 1;
    return r;
}

// Gives each test an editor connected to the server, with a project of two nodes loaded. Symbols
// are put into the server's table with add(), FillList() of a node turns them into folder items
// and list rows, and the recording frame and host keep what the user would have seen.
class SymbolFolderTest : public quillon_test::ServerTest {
protected:
    // The order matters: the base fixture comes first, the document has its host before the
    // connection is made, and the project is opened last. If connecting fails, the macro leaves
    // SetUp() before openTwoNodes() can use an empty m_control.
    void SetUp() override {
        ServerTest::SetUp();
        m_doc.SetHost(&m_host);
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        openTwoNodes();
    }
    // Runs before the members are destroyed, so the application, document and frame are all still
    // there while the control is disconnected.
    void TearDown() override {
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }

    // LINE1 (a shipped controller type) and PANEL, without symbols.
    void openTwoNodes() {
        const std::string path = (testFolder() / "plant.npj").string();
        std::string message;
        ASSERT_EQ(planbase::createBaseProject(path, &message), 0) << message;
        NpjTableHandle handle = nullptr;
        ASSERT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
        for (const auto& row : {nodeRow("LINE1", kLine1, 16), nodeRow("PANEL", kPanel, 77)})
            ASSERT_TRUE(CDBNodePropertyRecordWrite(handle, &row));
        // The write handle is closed before the project is opened, so the application reads a
        // finished file.
        ASSERT_TRUE(CDBNodePropertyClose(handle));
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // Loading can go on after OpenDocumentFile() has returned. Messages are pumped until the
        // control reports the end, otherwise a test could start on a half-loaded project.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    // Looked up at each call, so a test that opens the project a second time does not keep a
    // pointer from the first one.
    CSymbolFolderItem& folder() { return *quillon::SymbolFolderOf(&m_doc); }
    // The name must belong to a node of the open project, since the result is dereferenced without
    // a check. A piece of another type makes the reference cast throw, which fails the test.
    quillon::CNodeItem& node(const char* name) {
        auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
        return *nodes.FindByName(name);
    }
    // Writes to the server's table through the control and bypasses the dialog, so neither its
    // checks nor the advance of the default symbol take part. A result of 0 means the server took
    // the symbol.
    void add(const CSymbol& symbol) { ASSERT_EQ(m_control->AdjustmentSymbol(&symbol, nullptr), 0); }
    // The names as displayed: rows in their current sort order, without the symbols that the
    // filter hides. Compare itemNames().
    std::vector<std::string> firstColumn() const {
        std::vector<std::string> names;
        for (const auto& row : m_frame.list.rows) names.push_back(row.texts.at(0));
        return names;
    }
    // The names as the folder holds them, in table order and including items that have no row in
    // the list.
    std::vector<std::string> itemNames() {
        std::vector<std::string> names;
        for (int i = 0; i < folder().Count(); ++i) names.push_back(quillon::SymbolName(folder().ItemAt(i)->symbol));
        return names;
    }

    // Members are built from top to bottom and destroyed from bottom to top. The language is
    // therefore set before the application exists, and m_doc must stay below m_app, which it takes
    // in its initialiser.
    quillon_test::LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    quillon_test::RecordingItemHost m_host;
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
};

TEST_F(SymbolFolderTest, NodeListShowsItsOwnAndGlobalSymbolsInTableOrder) {
    add(symbolOf("G1", "D1", 3, tolapi::kGlobalSymbolIPAdr));
    add(symbolOf("TEMP", "D100", 3, kLine1));
    add(symbolOf("OTHER", "D5", 3, kPanel));
    add(symbolOf("PRESS", "D200", 6, kLine1));
    add(symbolOf("#SYS", "~QMR#100", 6, kLine1));
    add(symbolOf("SCREEN", "~DEV#0000001F", 1, kLine1));

    bool showSystem = false;
    // The folder gets the address of the switch, not its value. Setting the variable to true
    // further down changes the next fill without another call, so the variable has to live as long
    // as fills happen.
    folder().SetSystemVariablesSwitch(&showSystem);
    node("LINE1").FillList();
    // The node starts the fill, but the list belongs to the folder, which also remembers the node
    // on show in m_pNode.
    EXPECT_TRUE(m_frame.list.IsOwner(&folder()));
    EXPECT_EQ(folder().m_pNode, &node("LINE1"));
    // OTHER is missing because it belongs to PANEL. "#SYS" is present because the switch filters
    // rows, not items.
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"G1", "TEMP", "PRESS", "#SYS", "SCREEN"}));
    // Sorted by name at first; the QMR system symbol has no row with the switch off.
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"G1", "PRESS", "SCREEN", "TEMP"}));
    ASSERT_EQ(m_frame.list.columns.size(), 5u);
    // The blank at the end belongs to the title, and the comparison is exact.
    EXPECT_EQ(m_frame.list.columns[4].title, "Polling Time(ms) ");
    for (const auto& row : m_frame.list.rows) {
        if (row.texts[0] == "SCREEN") EXPECT_EQ(row.texts[2], "Screen Creation Definition Symbols");
    }

    showSystem = true;
    node("LINE1").FillList();
    EXPECT_EQ(m_frame.list.rows.size(), 5u);
    // Only the last row is checked afterwards, since the order among the locals is not what this
    // click is about.
    m_frame.list.OnColumnClick(quillon::kColumnSymbolType);  // the globals sort after the locals
    EXPECT_EQ(firstColumn().back(), "G1");

    // Filling from another node replaces the items, so pointers taken from the earlier fill must
    // not be used any more.
    node("PANEL").FillList();
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"G1", "OTHER"}));
    // Without a current item, Previous leads to the last item while Next leads nowhere. The dialog
    // for a new symbol has no item, so it stands, in effect, behind the end of the list.
    EXPECT_EQ(folder().PreviousItem(nullptr), folder().ItemAt(1));
    EXPECT_EQ(folder().PreviousItem(folder().ItemAt(0)), nullptr);
    EXPECT_EQ(folder().NextItem(folder().ItemAt(0)), folder().ItemAt(1));
    EXPECT_EQ(folder().NextItem(folder().ItemAt(1)), nullptr);
    EXPECT_EQ(folder().NextItem(nullptr), nullptr);
    EXPECT_EQ(folder().ItemAt(2), nullptr);
    EXPECT_EQ(folder().IndexOf(nullptr), -1);
}

TEST_F(SymbolFolderTest, DeleteLeavesTheServerTableAndTheList) {
    add(symbolOf("TEMP", "D100", 3, kLine1));
    add(symbolOf("PRESS", "D200", 6, kLine1));
    node("LINE1").FillList();
    // Items are in table order, so index 0 is TEMP, although the sorted list shows PRESS first.
    CSymbolItem* temp = folder().ItemAt(0);
    ASSERT_NE(temp, nullptr);
    // A deletion through another node than the one on show does nothing.
    EXPECT_EQ(node("PANEL").OnDelete(temp), 0u);
    EXPECT_EQ(folder().Count(), 2);
    // Same content as a stored symbol, but a different object: the folder recognises its items by
    // pointer. This one lives on the stack, so the folder must not release it either.
    CSymbolItem stranger(symbolOf("PRESS", "D200", 6, kLine1));
    EXPECT_EQ(folder().OnDelete(&stranger), 0u);
    EXPECT_EQ(folder().Count(), 2);

    // A refused deletion returned 0 as well, so the result says nothing; the item, row and table
    // checks that follow do. The pointer `temp` is not used after this call.
    EXPECT_EQ(node("LINE1").OnDelete(temp), 0u);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"PRESS"}));
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"PRESS"}));
    tolapi::CName name{};
    std::strcpy(name.text, "TEMP");
    CSymbol found{};
    // The lookup goes through another client, not through the editor's control, so it shows what
    // the server's table really holds.
    EXPECT_FALSE(otherClient().FindSymbol(found, kLine1, &name, false, 0));
    std::strcpy(name.text, "PRESS");
    EXPECT_TRUE(otherClient().FindSymbol(found, kLine1, &name, false, 0));
}

TEST_F(SymbolFolderTest, MenusAndDeclarationsOfItems) {
    add(symbolOf("TEMP", "D100", 12, kLine1));
    add(symbolOf("QMR", "~QMR#100", 6, kLine1));
    node("LINE1").FillList();
    CSymbolItem* temp = folder().ItemAt(0);
    CSymbolItem* qmr = folder().ItemAt(1);
    // An ordinary device gets the full single-item menu, a "~QMR#" device the other one.
    EXPECT_EQ(temp->GetListMenuIdOne(), quillon::kMenuSymbolOne);
    EXPECT_EQ(qmr->GetListMenuIdOne(), quillon::kMenuSymbolOtherOne);
    EXPECT_EQ(folder().GetListMenuIdNone(), quillon::kMenuSymbolNone);
    EXPECT_EQ(folder().GetListMenuIdMany(), quillon::kMenuSymbolMany);
    EXPECT_EQ(folder().GetListMenuIdOne(), quillon::kMenuSymbolOne);  // nothing selected
    // The selection is set directly in the recorded rows. The folder then answers with the menu of
    // the selected item, not with its own default.
    for (auto& row : m_frame.list.rows) row.selected = row.item == qmr;
    EXPECT_EQ(folder().GetListMenuIdOne(), quillon::kMenuSymbolOtherOne);
    EXPECT_EQ(folder().OnListClickRow(qmr), 0u);

    // Each call leaves one entry on the recorded clipboard. Mode 5 has no text but still adds an
    // entry, the empty string. TEMP has kind 12, which is why the read declaration is the string
    // variant.
    temp->OnCopyDeclaration(quillon::kDeclareDde);
    temp->OnCopyDeclaration(quillon::kDeclareVcRead);
    temp->OnCopyDeclaration(5);
    EXPECT_EQ(m_host.clipboard,
              (std::vector<std::string>{"=TOLLAN|LINE1!TEMP",
                                        "ReadDeviceStr(\"LINE1\",\"TEMP\",Enter character Pointer, Enter string length here)\n",
                                        ""}));
}

// Both halves are needed: with either one missing the text is empty, not a lone "LINE1!".
TEST(DeviceMonitorTextTest, NodeAndSymbolOrNothing) {
    EXPECT_EQ(quillon::DeviceMonitorText("LINE1", "TEMP"), "LINE1!TEMP");
    EXPECT_EQ(quillon::DeviceMonitorText("LINE1", ""), "");
    EXPECT_EQ(quillon::DeviceMonitorText("", "TEMP"), "");
}

// Slot 7: the node, the folder (the node's) and each symbol open a device monitor; a symbol's
// carries its name, kind, polling time and symbol kind.
TEST_F(SymbolFolderTest, DeviceMonitorsOfNodeFolderAndSymbols) {
    add(symbolOf("TEMP", "D100", 3, kLine1, 300));
    add(symbolOf("QMR", "~QMR#100", 6, kLine1, 700));
    add(symbolOf("SCREEN", "~DEV#0000001F", 1, kLine1, 50));
    node("LINE1").FillList();
    // Drops what the host recorded while the project was opened and the list filled, so the
    // comparison below sees the monitor calls alone.
    m_host.calls.clear();
    node("LINE1").OnDeviceMonitor();
    folder().OnDeviceMonitor();
    for (int i = 0; i < folder().Count(); ++i) folder().ItemAt(i)->OnDeviceMonitor();
    // The fields are node, symbol, data kind, polling time and symbol kind. The node and the
    // folder give an empty symbol and zeros. The last field runs 0, 1, 2 for the ordinary, QMR and
    // screen definition symbols.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"monitor:LINE1::0:0:0", "monitor:LINE1::0:0:0",
                                                      "monitor:LINE1:TEMP:3:300:0", "monitor:LINE1:QMR:6:700:1",
                                                      "monitor:LINE1:SCREEN:1:50:2"}));
}

TEST_F(SymbolFolderTest, SaveWritesEveryNodesSymbolsAndTheGlobals) {
    add(symbolOf("TEMP", "D100", 3, kLine1, 300));
    add(symbolOf("G1", "D1", 6, tolapi::kGlobalSymbolIPAdr));
    add(symbolOf("OTHER", "D5", 3, kPanel));
    node("PANEL").FillList();  // the node on show has only one of them
    const std::string path = (testFolder() / "saved.npj").string();
    // The save has to take its symbols from the server's table: the folder holds just G1 and OTHER
    // at this point, and TEMP would be lost if the items were written.
    ASSERT_TRUE(m_doc.SaveProjectFile(path, false));
    NpjTableHandle handle = nullptr;
    ASSERT_TRUE(CDBSymbolReadOpen(&handle, path.c_str()));
    std::vector<planbase::CSymbolDB> rows;
    // The end is tested before each read, so a file without symbols gives an empty vector and no
    // blank row.
    while (!CDBSymbolIsEOFRead(handle)) {
        planbase::CSymbolDB row;
        CDBSymbolRecordRead(handle, &row);
        rows.push_back(row);
    }
    // Fatal on purpose, because the lines below index the vector. The rows come in the order in
    // which the symbols were added, not grouped by node or sorted by name.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Symbol, "TEMP");
    EXPECT_EQ(rows[0].Device, "D100");
    EXPECT_EQ(static_cast<platform::DWORD>(rows[0].IPAdr), kLine1);
    EXPECT_EQ(rows[0].SamplingTime, 300);
    EXPECT_EQ(rows[1].Symbol, "G1");
    EXPECT_EQ(static_cast<platform::DWORD>(rows[1].IPAdr), tolapi::kGlobalSymbolIPAdr);
    EXPECT_EQ(rows[2].Symbol, "OTHER");
}

// The default symbol is shared state that survives a change of project. Loading has to reset it,
// or the first new symbol of one plant would start from the last one of another.
TEST_F(SymbolFolderTest, ResetAtLoadTakesTheEnvironmentsSamplingTime) {
    quillon::SetSymbolName(quillon::DefaultSymbol(), "LEFTOVER");
    // Both fields are given values that the reset has to replace, so a load that leaves them alone
    // is noticed.
    quillon::DefaultSymbol().SamplingTime = 1;
    openTwoNodes();
    EXPECT_EQ(quillon::SymbolName(quillon::DefaultSymbol()), "");
    EXPECT_EQ(quillon::DefaultSymbol().SamplingTime, m_control->GetEnvironment().GetDefaultSamplingTime());
}

// The Symbol dialog against the same plant.
class SymbolDialogTest : public SymbolFolderTest {
protected:
    // The presenter is global and may hold a lambda that captured this fixture. It is removed
    // before the fixture goes, so no later test can call into a destroyed object.
    void TearDown() override {
        quillon::SetSymbolDialogPresenter(nullptr);
        SymbolFolderTest::TearDown();
    }
    // The dialog of a new symbol of LINE1 (the list shows LINE1's symbols), opened.
    std::unique_ptr<quillon::CSymbolDlg> appendDialog() {
        node("LINE1").FillList();
        auto dialog = std::make_unique<quillon::CSymbolDlg>(*m_control, node("LINE1"), folder(), nullptr);
        // An ASSERT macro can only be used in a function that returns void, so a failed start is
        // recorded here and the dialog is returned all the same.
        EXPECT_TRUE(dialog->OnInitDialog());
        return dialog;
    }
    // Fills the free text and the split fields with the same address, so one helper serves local
    // and global symbols whichever control the dialog reads.
    void type(quillon::CSymbolDlg& dialog, const std::string& name, const std::string& device) {
        dialog.name = name;
        dialog.Controls().freeText = device;  // a global symbol's address is a free text
        splitDevice(dialog, device);
    }
    // The form's device name and address fields of `device` ("D100" -> "D", "100").
    static void splitDevice(quillon::CSymbolDlg& dialog, const std::string& device) {
        // The split is at the first digit. A text without digits counts wholly as the device name
        // and leaves the address empty.
        size_t digits = device.find_first_of("0123456789");
        if (digits == std::string::npos) digits = device.size();
        tolapi::SelectCombItem(&dialog.Controls().deviceNames, device.substr(0, digits).c_str());
        dialog.Controls().address = device.substr(digits);
    }
    // Asks the server's table through the other client and gives a copy of the record, or nullopt
    // when the name is not there under that address. The address is part of the key: TEMP1 of
    // LINE1 and a global TEMP1 are two symbols.
    std::optional<CSymbol> serverSymbol(platform::DWORD address, const char* name) {
        tolapi::CName wanted{};
        std::strcpy(wanted.text, name);
        CSymbol found{};
        if (!otherClient().FindSymbol(found, address, &wanted, false, 0)) return std::nullopt;
        return found;
    }
    // The texts are in the order in which the boxes were shown, so back() is the latest. Calling
    // back() needs at least one box.
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_recorder.shown()) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(SymbolDialogTest, MakeNameFromAddressOverShippedTypes) {
    tolapi::CPitcCncSvr* pitcher = m_control->GetPitcher();
    const auto type = static_cast<platform::DWORD>(node("LINE1").row.PLCType);
    const std::string local = quillon::MakeNameFromAddress(pitcher, "D100", false, type, 3);
    // Only the start and the end of the name are fixed, because the middle depends on how the
    // controller type writes the address. Kind 3 gives the ending "_WORD", and a global symbol
    // gets a "G" in front of the same name.
    EXPECT_EQ(local.rfind("_D", 0), 0u) << local;
    EXPECT_EQ(local.substr(local.size() - 5), "_WORD") << local;
    EXPECT_EQ(quillon::MakeNameFromAddress(pitcher, "D100", true, type, 3), "G" + local);
    // Not an address of the type: taken as typed, the blank and the slash made "_".
    EXPECT_EQ(quillon::MakeNameFromAddress(pitcher, "A B-1", false, type, 3), "_A_B_1_WORD");
    // Multi-byte characters stay whole.
    EXPECT_EQ(quillon::MakeNameFromAddress(nullptr, "温度", false, type, 3), "_温度_WORD");
}

TEST_F(SymbolDialogTest, RegisterTypedNameThenTheNextDefaultAdvances) {
    auto dialog = appendDialog();
    EXPECT_EQ(dialog->caption, "Register Symbol");
    EXPECT_EQ(dialog->modeText, "Append");
    type(*dialog, "temp1", "D100");
    // The message is guarded because it is built when the check fails, and back() on an empty
    // vector would be undefined.
    ASSERT_TRUE(dialog->OnOK()) << (shownTexts().empty() ? "" : shownTexts().back());
    const auto stored = serverSymbol(kLine1, "TEMP1");  // upper-cased
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(folder().Count(), 1);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"TEMP1"}));
    EXPECT_TRUE(m_doc.IsModified());
    // The next default is made from the name as stored: "temp1" became TEMP1, so the number at the
    // end goes to TEMP2. The device moves on as well, which the next line checks.
    EXPECT_EQ(quillon::SymbolName(quillon::DefaultSymbol()), "TEMP2");
    EXPECT_NE(quillon::SymbolDevice(quillon::DefaultSymbol()), quillon::SymbolDevice(*stored));

    // The same local name again: refused; the same name global: accepted.
    auto second = appendDialog();
    type(*second, "TEMP1", "D300");
    EXPECT_FALSE(second->OnOK());
    EXPECT_EQ(shownTexts().back(), "The TEMP1 is already registered.");
    // Setting the field does not run the dialog's reaction to the click, so the handler is called
    // by hand, as the check box would do it.
    second->global = true;
    second->OnGlobalClicked();
    type(*second, "TEMP1", "D300");
    EXPECT_TRUE(second->OnOK()) << shownTexts().back();
    EXPECT_TRUE(serverSymbol(tolapi::kGlobalSymbolIPAdr, "TEMP1").has_value());
    // LINE1's list now has its own TEMP1 and the global one, since a node also shows the global
    // symbols.
    EXPECT_EQ(firstColumn().size(), 2u);
}

TEST_F(SymbolDialogTest, AutomaticNameFollowsTheAddress) {
    auto dialog = appendDialog();
    type(*dialog, "", "D100");
    dialog->OnCreateFromAddress();
    const std::string made = dialog->name;
    // The dialog remembers the name it made. While name and m_strAutoName agree, the name counts
    // as automatic, and after OK the next one is built from the next device instead of having its
    // number raised.
    EXPECT_EQ(made, dialog->m_strAutoName);
    ASSERT_TRUE(dialog->OnOK());
    const std::string nextDevice = quillon::SymbolDevice(quillon::DefaultSymbol());
    EXPECT_NE(nextDevice, "D100");
    EXPECT_EQ(quillon::SymbolName(quillon::DefaultSymbol()),
              quillon::MakeNameFromAddress(m_control->GetPitcher(), nextDevice, false,
                                           static_cast<platform::DWORD>(node("LINE1").row.PLCType),
                                           quillon::SymbolDataKind(quillon::DefaultSymbol())));
    // Next in append mode starts from that default, the automatic name kept.
    auto next = appendDialog();
    // appendDialog() has already initialised this dialog without an automatic name. The name is
    // handed over and the initialisation run again, which imitates the dialog staying open for the
    // next symbol.
    next->m_strAutoName = dialog->m_strAutoName;
    EXPECT_TRUE(next->OnInitDialog());
    EXPECT_EQ(next->name, quillon::SymbolName(quillon::DefaultSymbol()));
    EXPECT_FALSE(next->m_strAutoName.empty());
}

TEST_F(SymbolDialogTest, EditKeepsItsRowAndChecksApply) {
    add(symbolOf("TEMP", "D100", 3, kLine1));
    node("LINE1").FillList();
    CSymbolItem* item = folder().ItemAt(0);
    quillon::CSymbolDlg dialog(*m_control, node("LINE1"), folder(), item);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.caption, "Edit Symbol");
    EXPECT_EQ(dialog.modeText, "Update");
    EXPECT_EQ(dialog.name, "TEMP");
    // A name that starts with a digit is refused. The dialog stays usable and the focus goes to
    // the name field, so the same object can be corrected and confirmed below.
    type(dialog, "1BAD", "D100");
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(dialog.focusControl, quillon::IDC_SYMBOL_NAME);
    type(dialog, "TEMP", "D200");  // an unchanged name needs no duplicate test
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(folder().Count(), 1);
    ASSERT_EQ(m_frame.list.rows.size(), 1u);
    // The edit changes the item in place: the row still points at the same object, so pointers
    // held by the list stay valid.
    EXPECT_EQ(m_frame.list.rows[0].item, item);
    // The device is compared with the server's copy and not with the typed "D200", because the
    // dialog may store the address in the controller type's own spelling.
    EXPECT_EQ(quillon::SymbolDevice(item->symbol), quillon::SymbolDevice(*serverSymbol(kLine1, "TEMP")));
    EXPECT_NE(quillon::SymbolDevice(item->symbol), "D100");
}

TEST_F(SymbolDialogTest, LockedKindsAndStepsThatSkipQmrSymbols) {
    add(symbolOf("A", "D1", 3, kLine1));
    add(symbolOf("QMR", "~QMR#100", 6, kLine1));
    add(symbolOf("SCREEN", "~DEV#0000001F", 1, kLine1));
    node("LINE1").FillList();
    quillon::CSymbolDlg qmr(*m_control, node("LINE1"), folder(), folder().ItemAt(1));
    ASSERT_TRUE(qmr.OnInitDialog());
    EXPECT_FALSE(qmr.editableAddress);
    // The device decides which sizes can be chosen. The QMR symbol offers two of the six and the
    // screen definition symbol just the first one.
    EXPECT_EQ(qmr.sizeOffered, (std::array<bool, 6>{false, false, true, true, false, false}));
    quillon::CSymbolDlg screen(*m_control, node("LINE1"), folder(), folder().ItemAt(2));
    ASSERT_TRUE(screen.OnInitDialog());
    EXPECT_EQ(screen.sizeOffered, (std::array<bool, 6>{true, false, false, false, false, false}));

    // From SCREEN, Previous passes the QMR symbol; Next from A passes it too.
    EXPECT_TRUE(screen.previousEnabled);
    // The items are A, QMR and SCREEN at 0, 1 and 2. Stepping back from 2 passes over 1 and lands
    // on 0; the next step goes from 0 straight to 2.
    screen.OnPrevious();
    EXPECT_EQ(screen.Item(), folder().ItemAt(0));
    screen.OnNext();
    EXPECT_EQ(screen.Item(), folder().ItemAt(2));
    screen.OnNext();  // past the last: append mode with 61504
    EXPECT_TRUE(screen.AppendMode());
    EXPECT_EQ(shownTexts().back(),
              "The current dialog box's data will be updated, and the mode will change from Update to Append.");
}

// The server's symbol table refuses a symbol when it is full and its next, larger block cannot be
// made: here another mapping already holds the block's name. The dialog shows the server's text,
// adds no item or row, keeps the template and the typed values, and leaves the document
// unmodified; once the block can be made, the same OK registers the symbol.
TEST_F(SymbolDialogTest, RefusedWriteAddsNothingAndKeepsTheDialog) {
    // The dialog is opened while LINE1 has no symbols, so the folder count must still be 0 after
    // the refused OK.
    auto dialog = appendDialog();
    // Fill the table up to its block's last place with PANEL's symbols (an empty table's block may
    // have no place at all).
    tolapi::CLookCncSym* look = m_control->GetLookSym();
    // The table's block is read between AttachSymbol() and DetachSymbol(). The two calls are kept
    // as a pair, and the attachment is given up before add() writes to the table.
    ASSERT_EQ(m_control->AttachSymbol(), 0);
    const size_t size = look->GetBlock()->GetMemSize();
    const platform::DWORD used =
        tolapi::UsableSymbolCount(static_cast<const platform::BYTE*>(look->GetBlock()->MemAccess()), size);
    m_control->DetachSymbol();
    // The block starts with one DWORD, followed by the symbol records. A block of 4 bytes plus ten
    // records has ten places; leftover bytes that are too few for a record are dropped by the
    // division.
    const size_t places = (size - sizeof(platform::DWORD)) / sizeof(CSymbol);
    ASSERT_GE(places, used);
    // Starting at `used` adds exactly the missing symbols: with 3 used of 10 places, FILL3 to
    // FILL9. They belong to PANEL, so they do not show up among LINE1's symbols.
    for (size_t i = used; i < places; ++i)
        add(symbolOf(("FILL" + std::to_string(i)).c_str(), "D1", 3, kPanel));
    platform::HANDLE squatter = platform::NULL_HANDLE;
    {
        // The lock covers reading the table's entry and taking the name. The braces release it
        // before the dialog writes; the handle is declared outside them because it has to last
        // until after the refused OK.
        tolapi::CSafeMasterLock lock(look);
        const tolapi::CConnectorContents* table = look->GetPartner();
        ASSERT_NE(table, nullptr);
        // Starts as true so that the check below passes only if the call really reported a new
        // mapping.
        bool existed = true;
        // The next block's name is built from the connector id and the following generation. The
        // cast keeps the generation within 16 bits, so 65535 is followed by 0. The size of 64 does
        // not matter; holding the name is what counts.
        squatter = platform::CreateFileMapping(
            tolapi::ConnectorBlockName(table->connectorId, static_cast<platform::WORD>(table->generation + 1)), 64,
            &existed);
        ASSERT_NE(squatter, platform::NULL_HANDLE);
        ASSERT_FALSE(existed);
    }
    // Filling the table through the control has left the document unmodified. Without this check
    // the same test after the refused OK would prove nothing.
    ASSERT_FALSE(m_doc.IsModified());
    // A copy, not a reference: DefaultSymbol() gives the live object, and comparing that with
    // itself would hold whatever happened.
    const CSymbol templateBefore = quillon::DefaultSymbol();

    type(*dialog, "temp1", "D100");
    EXPECT_FALSE(dialog->OnOK());
    ASSERT_FALSE(shownTexts().empty());
    EXPECT_EQ(shownTexts().back(), quillon::errorBoxText(9342, {}));
    EXPECT_TRUE(m_app.ServerFault());
    EXPECT_FALSE(serverSymbol(kLine1, "TEMP1").has_value());
    EXPECT_EQ(folder().Count(), 0);
    EXPECT_TRUE(m_frame.list.rows.empty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_FALSE(dialog->m_bModified);
    // Compares the whole record byte for byte, so a change in any field of the template is
    // noticed, not just in its name or device.
    EXPECT_EQ(std::memcmp(&quillon::DefaultSymbol(), &templateBefore, sizeof(CSymbol)), 0);
    EXPECT_EQ(dialog->name, "TEMP1");  // what was typed, as the checks normalised it
    EXPECT_TRUE(dialog->AppendMode());
    // The table is as full as before, its block the same.
    ASSERT_EQ(m_control->AttachSymbol(), 0);
    EXPECT_EQ(look->GetBlock()->GetMemSize(), size);
    EXPECT_EQ(tolapi::UsableSymbolCount(static_cast<const platform::BYTE*>(look->GetBlock()->MemAccess()), size),
              places);
    m_control->DetachSymbol();

    // Closing the handle frees the name, so the larger block can now be made. Nothing is typed
    // again: the OK that follows works with the values the dialog kept.
    platform::CloseHandle(squatter);
    EXPECT_TRUE(dialog->OnOK()) << shownTexts().back();
    EXPECT_TRUE(serverSymbol(kLine1, "TEMP1").has_value());
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"TEMP1"}));
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(SymbolDialogTest, NodeWithoutControllerTypeCancels) {
    // A copy of the node, so taking away its controller table does not touch the node in the open
    // project.
    quillon::CNodeItem untyped = node("LINE1");
    untyped.plcTable = nullptr;
    quillon::CSymbolDlg dialog(*m_control, untyped, folder(), nullptr);
    EXPECT_FALSE(dialog.OnInitDialog());
    ASSERT_FALSE(shownTexts().empty());
    // rfind() with position 0 returns 0 only when the text begins with the phrase, so the rest of
    // the message is left open.
    EXPECT_EQ(shownTexts().back().rfind("PLC type has not been selected.", 0), 0u);
}

TEST_F(SymbolDialogTest, RegisterThroughTheNodesSlot) {
    // The presenter takes the place of showing the dialog: it fills in the form, presses OK and
    // returns the result a user would have caused. OnRegister() thus runs its full course without
    // a window.
    quillon::SetSymbolDialogPresenter([this](quillon::CSymbolDlg& dialog) {
        type(dialog, "VIA", "D10");
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    node("PANEL").FillList();  // the list shows another node first
    EXPECT_EQ(node("LINE1").OnRegister(), quillon::kItemChanged);
    // Registering through LINE1 brings the folder and the list over to that node, so the new
    // symbol is visible at once.
    EXPECT_EQ(folder().m_pNode, &node("LINE1"));
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"VIA"}));
    EXPECT_TRUE(serverSymbol(kLine1, "VIA").has_value());
}

// The System Configuration dialog's DDE polling time is the polling time of the next symbol the
// user registers (the default symbol follows the stored default sampling time).
TEST_F(SymbolDialogTest, ANewDdePollingTimeReachesTheNextRegisteredSymbol) {
    m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
    const platform::DWORD before = m_control->GetEnvironment().GetDefaultSamplingTime();
    // Derived from the current value so that the two differ: 1000 would become 2250. With an equal
    // value the test would pass even if the dialog changed nothing.
    const platform::DWORD polling = before + 1250;
    quillon::SetSystemDialogPresenter([&](quillon::CSystemDlg& dialog) {
        dialog.ddePolling = std::to_string(polling);
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    EXPECT_EQ(quillon::RunSystemCommand(m_control.get()), platform::IDOK);
    // TearDown() of this fixture resets just the symbol dialog's presenter. This one holds
    // references to local variables, so it is removed as soon as the command has run.
    quillon::SetSystemDialogPresenter(nullptr);
    quillon::SetSymbolDialogPresenter([this](quillon::CSymbolDlg& dialog) {
        type(dialog, "POLLED", "D20");
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    EXPECT_EQ(node("LINE1").OnRegister(), quillon::kItemChanged);
    const std::optional<CSymbol> stored = serverSymbol(kLine1, "POLLED");
    ASSERT_TRUE(stored.has_value());
    // The polling time was not typed into the symbol dialog. It can only have come through the
    // default symbol, which shows that the new setting reached it without the project being loaded
    // again.
    EXPECT_EQ(stored->SamplingTime, polling);
    EXPECT_NE(before, polling);
}

}  // namespace
