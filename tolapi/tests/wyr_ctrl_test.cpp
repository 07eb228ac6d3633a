// The client handle against a test server of this process: start-up, node and symbol lookups and
// edits (tables grown by republishing), access rights, project loads, actions and the name of the
// internal word area.
#include "wyr_ctrl_test_support.h"

#include "pitcher_catcher_support.h"

#include "tolapi/ball_command.h"
#include "tolapi/error_texts.h"
#include "tolapi/safe_master_lock.h"
#include "tolapi/tollan_attachment.h"
#include "tolapi/wyr_ctrl.h"

#include "automation/safe_array.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace tolapi;
using namespace wyr_test;

namespace {

// Runs a test server and its clients in one process, so a test can act on either side of the
// shared tables. The fixture starts the server first and then initialises a recording client;
// tests call the client, compare its return codes, and read the tables back through look-ups or
// their block sizes. Several tests reach to the server's publishing connectors to replace or
// withdraw a table under the client. Notices arrive through the message pump, so a test waiting
// for one has to pump.
constexpr DWORD kEditorId = 0x20000;

// A client that records its notices.
class RecordingClient : public CWyrCtrl {
public:
    // Kept in order of arrival as plain text, for example "finish 0 0 33", so a test can compare
    // the whole sequence at once.
    std::vector<std::string> notices;
    void OnLoadNetworkProjectFinish(DWORD ballResult, DWORD answerCode, DWORD flags) override {
        notices.push_back("finish " + std::to_string(ballResult) + " " +
                          std::to_string(answerCode) + " " + std::to_string(flags));
    }
    void OnServerStoped() override { notices.push_back("stopped"); }
    void OnSomeoneLoadNPJ(DWORD flags) override {
        notices.push_back("loaded " + std::to_string(flags));
    }
};

// The zeroed record and the bounded print leave the text terminated, and a longer text is cut to
// fit.
CName nameOf(const char* text) {
    CName name{};
    std::snprintf(name.text, sizeof(name.text), "%s", text);
    return name;
}

// A device-limit table of key 99 with one word device "ZZ" (code 0x3000, 0 to 99).
std::vector<BYTE> oneWordLimitTable() {
    // The header and its one entry lie back to back in one buffer. Size must equal that total,
    // because AddDevLimitTbl refuses a record whose size and entry counts disagree.
    std::vector<BYTE> record(sizeof(CDevLimitTbl) + sizeof(CDevLimit));
    auto* head = reinterpret_cast<CDevLimitTbl*>(record.data());
    head->Size = static_cast<DWORD>(record.size());
    head->KeyLow = 99;
    head->WordCount = 1;
    const CDevLimit word{0x3000, "ZZ", 0, 99, 1, 0};
    std::memcpy(record.data() + sizeof(CDevLimitTbl), &word, sizeof(word));
    return record;
}

class WyrCtrlTest : public testing_support::SystemHomeTest {
protected:
    // The server must be up before the client's Init, which attaches to its tables. A failed
    // assertion here makes gtest skip the test body.
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_server.start(), 0);
        m_client = std::make_unique<RecordingClient>();
        ASSERT_EQ(m_client->Init(0, kEditorId), 0);
    }
    void TearDown() override {
        // Releases the client's connectors while the system home is still in place.
        m_client.reset();
        SystemHomeTest::TearDown();
    }

    // Any id other than the node and symbol tables is taken as the device-limit table. The size is
    // that of the client's current block, so it shows whether an edit republished the table.
    size_t tableSize(DWORD id) {
        CConnector* look = nullptr;
        switch (id) {
            case kNodeTableId:
                look = m_client->GetLookNpj();
                break;
            case kSymbolTableId:
                look = m_client->GetLookSym();
                break;
            default:
                look = m_client->GetLookDev();
                break;
        }
        return look->GetBlock()->GetMemSize();
    }

    // Lists the symbols of one address in table order, which lets tests check positions as well as
    // presence.
    std::vector<std::string> symbolNames(DWORD ip) {
        std::vector<std::string> names;
        EXPECT_EQ(m_client->AttachSymbol(), 0);
        DWORD index = 0;
        // The index is never changed here: FindSymbol moves it past each hit, and the loop ends on
        // its null result. Names are copied out while the table is still attached.
        while (const CSymbol* s = m_client->FindSymbol(ip, index, false, 0))
            names.push_back(s->Name);
        m_client->DetachSymbol();
        return names;
    }

    TestServer m_server;
    std::unique_ptr<RecordingClient> m_client;
};

TEST_F(WyrCtrlTest, InitAttachesToTheRunningServerAndCopiesItsState) {
    EXPECT_TRUE(m_client->IsInitialised());
    EXPECT_EQ(m_client->CheckServerFork(), 1);
    EXPECT_EQ(m_client->GetServerStatus(0), 2u);
    EXPECT_NE(m_client->GetPitcher(), nullptr);
    EXPECT_NE(m_client->GetLookPlc(), nullptr);
    EXPECT_EQ(m_client->GetLookPlc()->GetLadderTabCount(), 5);
    EXPECT_EQ(m_client->GetProjectFlags(), 0x21u);
    WORD port = 0;
    DWORD flags = 0;
    EXPECT_EQ(m_client->GetPortNo(&port, &flags), 0);
    EXPECT_EQ(port, 8000);

    // The count before and after the second Init must match; a higher one would mean that the
    // first set of connectors was never released.
    const DWORD used = m_client->GetUsedConnectorCount();
    ASSERT_EQ(m_client->Init(0, kEditorId), 0) << "a second Init remakes every connector";
    EXPECT_EQ(m_client->GetUsedConnectorCount(), used);
    EXPECT_TRUE(m_client->IsInitialised());
    m_client->MenberDelete();
    EXPECT_FALSE(m_client->IsInitialised());
    EXPECT_EQ(m_client->GetUsedConnectorCount(), used - 7) << "pitcher and six Looks released";
}

// One text argument serves for addresses and names. Names match in any case, so "Line1" finds
// LINE1; an empty or null text gives 9406, and a text that matches no node, even a malformed
// address, gives 9353.
TEST_F(WyrCtrlTest, NodesAreFoundByAddressOrName) {
    struct Case {
        const char* text;
        int code;
        DWORD ip;
        DWORD type;
    };
    const Case cases[] = {
        {"192.168.0.5", 0, kNodes[0].ip, 16},
        {"Line1", 0, kNodes[0].ip, 16},
        {"STATION", 0, kNodes[1].ip, 0xA021},
        {"", 9406, 0, 0},
        {"NOPE", 9353, 0, 0},
        {"10.0.0.99", 9353, 0, 0},
        {"999.1.1.1", 9353, 0, 0},
    };
    for (const Case& c : cases) {
        DWORD ip = 0, type = 0;
        EXPECT_EQ(m_client->GetIPAdr(c.text, &ip, &type), c.code) << c.text;
        // The outputs are compared only on success; the test demands nothing of them after a
        // failure.
        if (c.code == 0) {
            EXPECT_EQ(ip, c.ip) << c.text;
            EXPECT_EQ(type, c.type) << c.text;
        }
    }
    EXPECT_EQ(m_client->GetIPAdr(nullptr, nullptr, nullptr), 9406);
    char name[32];
    EXPECT_EQ(m_client->IPAdrToNodeName(kNodes[2].ip, name), 0);
    EXPECT_STREQ(name, "PCNODE");
    // An address without a node is no error here: the name becomes its dotted text.
    EXPECT_EQ(m_client->IPAdrToNodeName(ipOf(10, 1, 2, 3), name), 0);
    EXPECT_STREQ(name, "10.1.2.3");

    WORD count = 0;
    EXPECT_EQ(m_client->GetAllNodesNo(&count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(m_client->GetSpecifiedNodeProperty(4, name), 0);
    EXPECT_STREQ(name, "REGISTER");
    // Five nodes have the indexes 0 to 4, so 5 is the first one past the end; the name left from
    // the previous call must be cleared.
    EXPECT_EQ(m_client->GetSpecifiedNodeProperty(5, name), 9371);
    EXPECT_STREQ(name, "");
    // Room for three of the five nodes: the call stops at the capacity and reports the number
    // written, not the number present.
    char names[3][32];
    EXPECT_EQ(m_client->GetAllNodesPropertyToStr(names, 3, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(names[2], "PCNODE");
    CComboBox box;
    // An entry from before the call shows that the box is emptied first; otherwise the count would
    // be 6 and "old" would come first.
    box.AddString("old");
    EXPECT_EQ(m_client->FindALLNodesProperty(box), 0);
    ASSERT_EQ(box.GetCount(), 5);
    EXPECT_EQ(box.GetLBText(0), "LINE1");
    automation::Variant all;
    ASSERT_EQ(m_client->GetAllNodesPropertyToVariant(&all), 0);
    ASSERT_TRUE(all.isArray());
    std::string last;
    ASSERT_EQ(all.asArray()->at(4)->toText(&last), 0);
    EXPECT_EQ(last, "REGISTER");
}

// Each edit starts from LINE1 and collides with another node by name, by address or by both; the
// last row collides with two different nodes at once.
TEST_F(WyrCtrlTest, NodeEditsThatWouldTakeAnotherNodesNameOrAddressChangeNothing) {
    const CNodeProperty line1 = makeNode("LINE1", kNodes[0].ip, 16);
    struct Case {
        const char* what;
        CNodeProperty edited;
    };
    const Case cases[] = {
        {"name of another node", makeNode("STATION", kNodes[0].ip, 16)},
        {"address of another node", makeNode("LINE1", kNodes[1].ip, 16)},
        {"name and address of one other node", makeNode("STATION", kNodes[1].ip, 16)},
        {"name of one node, address of another", makeNode("PCNODE", kNodes[1].ip, 16)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_client->AdjustmentNodeProperty(&c.edited, &line1), 9352) << c.what;
        // Every node is checked after each refusal, so an edit that was partly written before
        // being refused is noticed, and the next case starts from known data.
        for (const TestNode& n : kNodes) {
            DWORD ip = 0, type = 0;
            ASSERT_EQ(m_client->GetIPAdr(n.name, &ip, &type), 0) << c.what << ": " << n.name;
            EXPECT_EQ(ip, n.ip) << c.what << ": " << n.name;
            EXPECT_EQ(type, n.type) << c.what << ": " << n.name;
        }
    }
}

TEST_F(WyrCtrlTest, NodeAddressChangeMovesItsSymbolsAndDropsThoseAlreadyThere) {
    const DWORD newIp = ipOf(192, 168, 0, 50);
    // Planted at the target address before the move. It must be gone afterwards, or symbols of two
    // nodes would be mixed under one address.
    const CSymbol stale = makeSymbol(newIp, "STALE", "D1", 2);
    ASSERT_EQ(m_client->AddSymbol(&stale), 0);
    const CNodeProperty old = makeNode("LINE1", kNodes[0].ip, 16);
    CNodeProperty moved = makeNode("LINE1", newIp, 16);
    moved.ErrorBeep = 1;
    ASSERT_EQ(m_client->AdjustmentNodeProperty(&moved, &old), 0);
    DWORD ip = 0;
    ASSERT_EQ(m_client->GetIPAdr("LINE1", &ip, nullptr), 0);
    EXPECT_EQ(ip, newIp);
    // The list has the moved symbols in their old order and no STALE.
    EXPECT_EQ(symbolNames(newIp),
              (std::vector<std::string>{"TEMP", "FLAG", "TOTAL", "Q5", "QBIT", "BROKEN"}));
    EXPECT_TRUE(symbolNames(kNodes[0].ip).empty());

    // Renaming keeps the address; a record for a new address and name is added.
    CNodeProperty renamed = makeNode("LINE9", newIp, 16);
    // The previous record has to be the one now in the table, so this passes the moved node and
    // not the original.
    ASSERT_EQ(m_client->AdjustmentNodeProperty(&renamed, &moved), 0);
    EXPECT_EQ(m_client->GetIPAdr("LINE1", nullptr, nullptr), 9353);
    const CNodeProperty fresh = makeNode("FRESH", ipOf(192, 168, 0, 77), 16);
    // With no previous record the edit becomes an addition.
    ASSERT_EQ(m_client->AdjustmentNodeProperty(&fresh, nullptr), 0);
    ASSERT_EQ(m_client->GetIPAdr("FRESH", &ip, nullptr), 0);

    // Deletes by address alone, which brings the count back to the five nodes of the start.
    m_client->DeleteNodeProperty(ipOf(192, 168, 0, 77), nullptr);
    EXPECT_EQ(m_client->GetIPAdr("FRESH", nullptr, nullptr), 9353);
    WORD count = 0;
    m_client->GetAllNodesNo(&count);
    EXPECT_EQ(count, 5);
}

TEST_F(WyrCtrlTest, FullNodeAndDeviceLimitTablesAreRepublishedLarger) {
    const size_t nodeEnd = kNodeChainOffset + std::size(kNodes) * kNodePropertyFullSize;
    // The published node table has just 8 bytes after its last record, so the very next node
    // forces a growth.
    ASSERT_EQ(tableSize(kNodeTableId), nodeEnd + 8);
    const CNodeProperty extra = makeNode("EXTRA", ipOf(192, 168, 0, 30), 16);
    ASSERT_EQ(m_client->AddNodeProperty(&extra), 0);
    // Growth adds the new record plus a reserve of 10680 bytes; the second node then fits into
    // that reserve and the size stays.
    EXPECT_EQ(tableSize(kNodeTableId), nodeEnd + 8 + kNodePropertyFullSize + 10680);
    ASSERT_EQ(m_client->GetIPAdr("EXTRA", nullptr, nullptr), 0);
    const CNodeProperty second = makeNode("SECOND", ipOf(192, 168, 0, 31), 16);
    ASSERT_EQ(m_client->AddNodeProperty(&second), 0);
    EXPECT_EQ(tableSize(kNodeTableId), nodeEnd + 8 + kNodePropertyFullSize + 10680)
        << "room left: no growth";
    ASSERT_EQ(m_client->GetIPAdr("SECOND", nullptr, nullptr), 0);

    const size_t limits = tableSize(kDevLimitTableId);
    std::vector<BYTE> record = oneWordLimitTable();
    auto* head = reinterpret_cast<CDevLimitTbl*>(record.data());
    ASSERT_EQ(m_client->AddDevLimitTbl(head), 0);
    // The same scheme with another reserve: the record's own size plus 36520 bytes.
    EXPECT_EQ(tableSize(kDevLimitTableId), limits + record.size() + 36520);
    // Address 5 lies within the 0 to 99 of the new entry, so finding it under key 99 shows that
    // the record arrived intact.
    EXPECT_NE(m_client->GetLookDev()->GetDevLimit(99, 0, DEVADRSTR{0x3000, 5}), nullptr);
    head->WordCount = 7;  // the size no longer matches its entries
    EXPECT_EQ(m_client->AddDevLimitTbl(head), 9406);
}

// Pins the exact boundary. The table is a DWORD count followed by 76-byte symbols, and 4 + 51 * 76
// = 3880, so symbol 51 fills the block to its last byte and symbol 52 has to enlarge it.
TEST_F(WyrCtrlTest, SymbolTableGrowsOnlyWhenTheNextSymbolDoesNotFit) {
    // The server republishes 50 symbols in 3880 bytes: one more fits exactly.
    std::vector<BYTE> image(3880, 0);
    const DWORD fifty = 50;
    std::memcpy(image.data(), &fifty, 4);
    for (DWORD i = 0; i < fifty; ++i) {
        const CSymbol s = makeSymbol(kNodes[0].ip, ("S" + std::to_string(i)).c_str(), "D1", 2);
        std::memcpy(image.data() + 4 + i * sizeof(CSymbol), &s, sizeof(s));
    }
    CConnector* show = m_server.show(kSymbolTableId);
    // The server publishes a fresh block of exactly this size; the image built above is copied in
    // afterwards, through the new block's memory.
    ASSERT_EQ(show->NewProgram(3880), 0);
    std::memcpy(show->GetBlock()->MemAccess(), image.data(), image.size());

    const CSymbol s50 = makeSymbol(kNodes[0].ip, "S50", "D1", 2);
    ASSERT_EQ(m_client->AddSymbol(&s50), 0);
    EXPECT_EQ(tableSize(kSymbolTableId), 3880u);
    const CSymbol s51 = makeSymbol(kNodes[0].ip, "S51", "D1", 2);
    ASSERT_EQ(m_client->AddSymbol(&s51), 0);
    // The 51 symbols already present plus the old block size: 3876 + 3880 = 7756 bytes.
    EXPECT_EQ(tableSize(kSymbolTableId), 76u * 51 + 3880);
    WORD count = 0;
    ASSERT_EQ(m_client->GetAllSymbolsNo("LINE1", &count), 0);
    EXPECT_EQ(count, 52);
    CSymbol out{};
    // Index 51 is the last of 52 symbols, the one added after the growth, so reading it also
    // proves that the old content was carried over in order.
    ASSERT_EQ(m_client->GetSpecifiedSymbolProperty(&out, "LINE1", 51), 0);
    EXPECT_STREQ(out.Name, "S51");
    EXPECT_EQ(m_client->GetSpecifiedSymbolProperty(&out, "LINE1", 52), 9371);
    EXPECT_EQ(m_client->GetAllSymbolsNo("NOPE", &count), 9353);
}

TEST_F(WyrCtrlTest, SymbolsAreFoundChangedAndDeleted) {
    const DWORD line1 = kNodes[0].ip;
    CName temp = nameOf("temp");
    CSymbol found{};
    ASSERT_TRUE(m_client->FindSymbol(found, line1, &temp, false, 0));
    EXPECT_STREQ(found.Device, "D100");
    CName gtemp = nameOf("GTEMP");
    // Without the global flag only the node's own symbols are searched, so this miss and the hit
    // below differ in that one argument.
    EXPECT_FALSE(m_client->FindSymbol(found, line1, &gtemp, false, 0));
    ASSERT_TRUE(m_client->FindSymbol(found, line1, &gtemp, true, 0)) << "global fallback";
    EXPECT_EQ(found.IPAdr, kGlobalSymbolIPAdr);
    WORD count = 0;
    ASSERT_EQ(m_client->GetAllSymbolsNo(nullptr, &count), 0);
    EXPECT_EQ(count, 1) << "an empty node text stands for the global symbols";

    // Renaming TEMP to FLAG overwrites FLAG and removes TEMP.
    const CSymbol oldTemp = makeSymbol(line1, "TEMP", "D100", 3);
    const CSymbol newFlag = makeSymbol(line1, "FLAG", "D300", 3);
    // Both names exist, so the edit must leave a single FLAG with the new device; the list shows
    // it at the front and TEMP gone.
    ASSERT_EQ(m_client->AdjustmentSymbol(&newFlag, &oldTemp), 0);
    EXPECT_EQ(symbolNames(line1),
              (std::vector<std::string>{"FLAG", "TOTAL", "Q5", "QBIT", "BROKEN"}));
    CName flag = nameOf("FLAG");
    ASSERT_TRUE(m_client->FindSymbol(found, line1, &flag, false, 0));
    EXPECT_STREQ(found.Device, "D300");
    // An edit of a symbol that is not there adds it.
    const CSymbol added = makeSymbol(line1, "ADDED", "D1", 2);
    ASSERT_EQ(m_client->AdjustmentSymbol(&added, nullptr), 0);
    // Removes FLAG and leaves the others in their order, with the newly added symbol at the end.
    m_client->DeleteSymbol(&newFlag);
    EXPECT_EQ(symbolNames(line1),
              (std::vector<std::string>{"TOTAL", "Q5", "QBIT", "BROKEN", "ADDED"}));

    // Takes out just Q5 and QBIT; the other symbols of the address stay.
    EXPECT_EQ(m_client->DeleteQMRSymbol(line1), 0u);
    EXPECT_EQ(symbolNames(line1), (std::vector<std::string>{"TOTAL", "BROKEN", "ADDED"}));
    // The device text is "~DEV#" followed by the code and the address as four hex digits each, so
    // code 0x7E00 with address 3 reads 7e000003.
    const CSymbol device = makeSymbol(line1, "DEVSYM", "~DEV#7e000003", 3);
    ASSERT_EQ(m_client->AddSymbol(&device), 0);
    char text[32] = {};
    // This check takes no node address, whereas DevToS1Symbol is bound to one: the same device
    // asked for at the second node gives 9455.
    EXPECT_TRUE(m_client->S1DevCheck(DEVADRSTR{0x7E00, 3}, text));
    EXPECT_STREQ(text, "~DEV#7e000003");
    char name[32] = {};
    EXPECT_EQ(m_client->DevToS1Symbol(name, line1, DEVADRSTR{0x7E00, 3}), 0);
    EXPECT_STREQ(name, "DEVSYM");
    EXPECT_EQ(m_client->DevToS1Symbol(name, kNodes[1].ip, DEVADRSTR{0x7E00, 3}), 9455);
    EXPECT_EQ(m_client->DeleteS1Symbol(line1), 0u);
    // The text buffer may be null when only the yes or no matters.
    EXPECT_FALSE(m_client->S1DevCheck(DEVADRSTR{0x7E00, 3}, nullptr));
}

// The steps share one client and build on each other: a symbol is added, changed and deleted, and
// a node likewise, so their order matters. Reordering them could turn a write into a call that
// finds nothing to do.
TEST_F(WyrCtrlTest, EveryTableWriteAdvancesTheTableChangeCounterAndNoReadDoes) {
    CWYRMaster* master = m_client->GetWyrMaster();
    const DWORD line1 = kNodes[0].ip;
    CSymbol found{};
    CName temp = nameOf("TEMP");
    WORD count = 0;
    char name[32] = {};
    struct Step {
        const char* what;
        bool writes;
        std::function<void()> run;
    };
    const CSymbol added = makeSymbol(line1, "ADDED", "D7", 3);
    const CSymbol moved = makeSymbol(line1, "ADDED", "D8", 3);
    const CNodeProperty extra = makeNode("EXTRA", ipOf(192, 168, 0, 30), 16);
    const CNodeProperty extraMoved = makeNode("EXTRA", ipOf(192, 168, 0, 31), 16);
    std::vector<BYTE> limits = oneWordLimitTable();
    auto* head = reinterpret_cast<CDevLimitTbl*>(limits.data());
    const Step steps[] = {
        {"node look-up", false, [&] { m_client->GetIPAdr("LINE1", nullptr, nullptr); }},
        {"symbol look-up", false, [&] { m_client->FindSymbol(found, line1, &temp, true, 0); }},
        {"symbol count", false, [&] { m_client->GetAllSymbolsNo("LINE1", &count); }},
        {"S1 and QMR searches", false,
         [&] {
             m_client->DevToS1Symbol(name, line1, DEVADRSTR{0x7E00, 3});
             m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x4080, 10004}, 3);
         }},
        {"symbol added", true, [&] { m_client->AddSymbol(&added); }},
        {"symbol changed", true, [&] { m_client->AdjustmentSymbol(&moved, &added); }},
        {"symbol deleted", true, [&] { m_client->DeleteSymbol(&moved); }},
        {"QMR symbols deleted", true, [&] { m_client->DeleteQMRSymbol(line1); }},
        {"S1 symbols deleted", true, [&] { m_client->DeleteS1Symbol(line1); }},
        {"symbols moved to another address", true,
         [&] { m_client->AdjustmentSymbolIPAdr(ipOf(192, 168, 0, 40), line1); }},
        {"node added (table grown)", true, [&] { m_client->AddNodeProperty(&extra); }},
        {"node changed", true, [&] { m_client->AdjustmentNodeProperty(&extraMoved, &extra); }},
        {"node deleted", true, [&] { m_client->DeleteNodeProperty(ipOf(192, 168, 0, 31), nullptr); }},
        {"device limits added", true, [&] { m_client->AddDevLimitTbl(head); }},
        {"symbol table republished by the server", true,
         [&] {
             const std::vector<BYTE> image = symbolImage();
             CConnector* show = m_server.show(kSymbolTableId);
             // Held until the lambda ends, so creating the new block and filling it both happen
             // under the one lock.
             CSafeMasterLock lock(show);
             ASSERT_EQ(show->CreateProgram(static_cast<DWORD>(image.size())), 0);
             std::memcpy(show->GetBlock()->MemAccess(), image.data(), image.size());
         }},
        {"action table withdrawn", true, [&] { m_server.show(kActionTableId)->ShowEnd(); }},
    };
    for (const Step& step : steps) {
        // Taken anew for each step, and only a difference is asked for: how far a write advances
        // the counter is left open.
        const DWORD before = master->TableChanges();
        step.run();
        if (step.writes)
            EXPECT_NE(master->TableChanges(), before) << step.what;
        else
            EXPECT_EQ(master->TableChanges(), before) << step.what;
    }
    // The counter lives in the shared image: another opener of the image sees the same value.
    CWYRMaster other;
    ASSERT_EQ(other.Open(), 0u);
    EXPECT_EQ(other.TableChanges(), master->TableChanges());
    // The comparison is repeated after one more write, because a value merely copied when the
    // image was opened would have passed the first time.
    m_client->AddSymbol(&added);
    EXPECT_EQ(other.TableChanges(), master->TableChanges());
    other.Close();
}

TEST_F(WyrCtrlTest, NodeEditWhoseSymbolMoveFailsStillAdvancesTheTableChangeCounter) {
    // The node record is rewritten before its symbols are moved; with the symbol table
    // withdrawn the move fails, yet readers must still learn that the node table changed.
    CWYRMaster* master = m_client->GetWyrMaster();
    // Withdrawing the symbol table makes the second half of the edit fail while the node table
    // stays usable.
    m_server.show(kSymbolTableId)->ShowEnd();
    const CNodeProperty old = makeNode("LINE1", kNodes[0].ip, 16);
    const CNodeProperty moved = makeNode("LINE1", ipOf(192, 168, 0, 60), 16);
    const CNodeProperty renamedAndMoved = makeNode("LINE7", ipOf(192, 168, 0, 61), 16);
    struct Case {
        const char* what;
        const CNodeProperty* edited;
        const CNodeProperty* previous;
    };
    // The second case names the moved record as its predecessor although the first call reported
    // an error, because that call had already put the new address into the table.
    const Case cases[] = {
        {"address changed", &moved, &old},
        {"name and address changed", &renamedAndMoved, &moved},
    };
    for (const Case& c : cases) {
        const DWORD before = master->TableChanges();
        // Only a failure is required, not a particular code; the look-up below then shows that the
        // node part was done all the same.
        EXPECT_NE(m_client->AdjustmentNodeProperty(c.edited, c.previous), 0) << c.what;
        DWORD ip = 0;
        ASSERT_EQ(m_client->GetIPAdr(c.edited->NodeName, &ip, nullptr), 0) << c.what;
        EXPECT_EQ(ip, c.edited->IPAdr) << c.what << ": the node record was rewritten";
        EXPECT_NE(master->TableChanges(), before) << c.what;
    }
}

// The whole text has to match and only letter case is free. The refused rows have a different last
// digit, one digit too few or too many, a letter that is no hex digit, a changed prefix, or the
// right digits in another order.
TEST_F(WyrCtrlTest, DeviceSymbolsMatchTheirWholeDeviceTextInAnyCase) {
    const DWORD line1 = kNodes[0].ip;
    const DEVADRSTR device{0x7E0A, 0x00B3};
    struct Case {
        const char* text;
        bool names;
    };
    const Case cases[] = {
        {"~DEV#7e0a00b3", true},  {"~dev#7E0A00B3", true},  {"~Dev#7e0A00b3", true},
        {"~DEV#7e0a00b4", false}, {"~DEV#7e0a00b", false},  {"~DEV#7e0a00b30", false},
        {"~DEV#7e0a00bg", false}, {"~DEX#7e0a00b3", false}, {"-DEV#7e0a00b3", false},
        {"~DEV:7e0a00b3", false}, {"~DEV#0b37e0a0", false},
    };
    for (const Case& c : cases) {
        const CSymbol symbol = makeSymbol(line1, "DEVSYM", c.text, 3);
        // With no previous record this adds the symbol anew for each row. Its deletion at the end
        // of the loop keeps a row that must match from answering for a later one that must not.
        ASSERT_EQ(m_client->AdjustmentSymbol(&symbol, nullptr), 0) << c.text;
        char name[32] = {};
        char text[32] = {};
        EXPECT_EQ(m_client->DevToS1Symbol(name, line1, device) == 0, c.names) << c.text;
        EXPECT_EQ(m_client->S1DevCheck(device, text), c.names) << c.text;
        if (c.names) {
            EXPECT_STREQ(name, "DEVSYM");
            // The text comes back as it was stored, so a row in mixed case returns its own
            // spelling.
            EXPECT_STREQ(text, c.text);
        }
        m_client->DeleteSymbol(&symbol);
    }
}

TEST_F(WyrCtrlTest, QmrSymbolsAreFoundByAddress) {
    const DWORD line1 = kNodes[0].ip;
    char name[32] = {};
    EXPECT_EQ(m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x4080, 10004}, 3), 0);
    EXPECT_STREQ(name, "Q5");
    // Q5 sits at address 10004. Asking with code 0x4083 instead of 0x4080 gives the same symbol
    // with ".X3" appended, the 3 being the low digit of the code.
    EXPECT_EQ(m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x4083, 10004}, 1), 0);
    EXPECT_STREQ(name, "Q5 .X3");
    // The failing look-ups differ from the first one in a single value each: a later address,
    // another device code, and an address below the range of Q5.
    EXPECT_EQ(m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x4080, 10006}, 3), 9455);
    EXPECT_EQ(m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x1000, 10004}, 3), 9455);
    EXPECT_EQ(m_client->DevToQMRSymbol(name, line1, DEVADRSTR{0x4080, 9999}, 3), 9455);

    struct Seen {
        std::vector<std::string> names;
    } seen;
    // The callback captures nothing, so its results go through the context pointer. A null symbol
    // stands for an address without a name and is recorded as "-".
    const auto collect = [](void* context, void*, const CSymbol* symbol, WORD, WORD) {
        static_cast<Seen*>(context)->names.push_back(symbol ? symbol->Name : "-");
    };
    EXPECT_FALSE(m_client->FindQMRSymbol(line1, 10003, 3, collect, &seen, nullptr, false));
    // The walk covers 10003, 10004 and 10005, and only the middle one has a symbol. It returns
    // false, while the walk over 10004 alone returns true.
    EXPECT_EQ(seen.names, (std::vector<std::string>{"-", "Q5", "-"}));
    seen.names.clear();
    EXPECT_TRUE(m_client->FindQMRSymbol(line1, 10004, 1, collect, &seen, nullptr, false));
}

// The level is a bit set tested with 2, 4 and 8 for read, write and administration: 7 contains 2
// and 4 but not 8, so it reads and writes without administering.
TEST_F(WyrCtrlTest, AccessRightsAndModeNamesFollowTheLevel) {
    struct Case {
        DWORD level;
        bool read, write, admin;
        const char* mode;
        int load;
    };
    const Case cases[] = {
        {15, true, true, true, "Administrator Mode", 0},
        {7, true, true, false, "Read/Write Mode", 9370},
        {3, true, false, false, "Read Only Mode", 9370},
        {1, false, false, false, "Read/Write Protected Mode", 9370},
        {0, false, false, false, "?", 9370},
    };
    for (const Case& c : cases) {
        m_server.setAccessLevel(c.level);
        EXPECT_EQ(m_client->CheckAccessRight(2) != 0, c.read) << c.level;
        EXPECT_EQ(m_client->CheckAccessRight(4) != 0, c.write) << c.level;
        EXPECT_EQ(m_client->CheckAccessRight(8) != 0, c.admin) << c.level;
        std::string mode;
        m_client->GetRunModeMessage(mode);
        EXPECT_EQ(mode, c.mode) << c.level;
        // Counting the balls on the server shows that a refused load is stopped in the client: the
        // count rises by one for level 15 and stays for the others.
        const size_t caught = m_server.caughtKinds().size();
        EXPECT_EQ(m_client->LoadNetworkProject("/plant/line.npj", 7, kThrowPumpAll), c.load)
            << c.level;
        EXPECT_EQ(m_server.caughtKinds().size(), caught + (c.load == 0 ? 1 : 0)) << c.level;
    }
}

// The loading client gets the finish with its answer codes, the other client only the
// announcement. The flags 0x21 appear as 33 in both texts.
TEST_F(WyrCtrlTest, ProjectLoadIsAnsweredAndAnnouncedToOtherClients) {
    RecordingClient other;
    ASSERT_EQ(other.Init(0, 0x30000), 0);
    ASSERT_EQ(m_client->LoadNetworkProject("/plant/line.npj", 0x21, kThrowPumpAll), 0);
    ASSERT_EQ(m_server.caughtKinds().back(), BallLoadNetworkProject);
    // The announcement reaches the other client through its messages, so it is pumped for instead
    // of being expected at once.
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return !other.notices.empty(); }));
    EXPECT_EQ(other.notices, (std::vector<std::string>{"loaded 33"}));
    EXPECT_EQ(m_client->notices.front(), "finish 0 0 33");
    // A path of 300 characters is refused with 9406, the code also used for other bad arguments.
    const std::string tooLong(300, 'p');
    EXPECT_EQ(m_client->LoadNetworkProject(tooLong.c_str(), 0, kThrowPumpAll), 9406);
}

TEST_F(WyrCtrlTest, ActionsAreFoundAndOnlyShowableOnesGoIntoTheMenu) {
    ASSERT_EQ(m_client->AttachAction(), 0);
    // The result points into the attached table, so its fields are read before DetachAction.
    const CAction* report = m_client->FindActionOnline("report");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->ActionNo, 0xF003u);
    EXPECT_STREQ(report->Parameter, "sheet=1");
    EXPECT_EQ(m_client->FindActionOnline("NOPE"), nullptr);
    m_client->DetachAction();
    CName quiet = nameOf("QUIET");
    EXPECT_TRUE(m_client->FindAction(&quiet));

    // The item already present shows where the new ones go: REPORT is inserted ahead of it, and
    // the return value counts the insertions. QUIET and ORPHAN exist as actions but are left out.
    std::vector<SActionMenuItem> menu{{1, "kept"}};
    EXPECT_EQ(m_client->ActionInsertMenu(menu), 1);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].commandId, 0x7003u);
    EXPECT_EQ(menu[0].text, "REPORT");
    EXPECT_EQ(menu[1].text, "kept");

    ASSERT_EQ(m_client->AttachAction(), 0);
    // Copied by value, because the two actions are used after the table is detached.
    const CAction orphan = *m_client->FindActionOnline("ORPHAN");
    const CAction lean = *m_client->FindActionOnline("QUIET");
    m_client->DetachAction();
    // A pointer that is not null to begin with, so the check after the first failed call proves
    // that CreateObject clears it.
    ITollanAttachment* driver = reinterpret_cast<ITollanAttachment*>(1);
    EXPECT_EQ(m_client->CreateObject(&orphan, &driver), 9422);
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(m_client->CreateObject(&lean, &driver), 9425) << "its class is not registered";
    EXPECT_EQ(driver, nullptr);
}

TEST_F(WyrCtrlTest, InternalWordAreaNameFollowsTheControllerType) {
    // A node whose controller type 99 has no published entry, for the case that finds the node but
    // not its type.
    const CNodeProperty ghost = makeNode("GHOST", ipOf(192, 168, 0, 40), 99);
    ASSERT_EQ(m_client->AddNodeProperty(&ghost), 0);
    struct Case {
        const char* node;
        int code;
        const char* name;
        WORD kind;
    };
    const Case cases[] = {
        {"LINE1", 0, "LS0000", 2},
        {"STATION", 0, "01/LS0000", 2},
        {"PCNODE", 0, "LS0000", 2},
        {"RELAY", 0, "0000", 2},
        {"REGISTER", 0, "0000", 6},
        {"GHOST", 9454, "LS0000", 2},  // the type is not published: the failure is returned
        {"NOPE", 9353, "", 0},
    };
    for (const Case& c : cases) {
        char name[32] = {};
        WORD kind = 0;
        EXPECT_EQ(m_client->GetCorrectLSName(c.node, name, &kind), c.code) << c.node;
        // Only an unknown node leaves the outputs empty and unchecked. For GHOST the call fails
        // with 9454 and still fills in a default name and kind, so both are compared there too.
        if (c.code != 9353) {
            EXPECT_STREQ(name, c.name) << c.node;
            EXPECT_EQ(kind, c.kind) << c.node;
        }
    }
}

}  // namespace
