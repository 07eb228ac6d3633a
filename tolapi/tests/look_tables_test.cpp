// The Look connectors against tables published by Show connectors of this process: action
// modules, device limits, the node table's notices and a republished symbol table.
#include "pitcher_catcher_support.h"

#include "tolapi/error_texts.h"
#include "tolapi/look_tables.h"
#include "tolapi/master_image.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tolapi;
using pitcher_test::FakeOwner;

namespace {

// Every Look here registers with this id. Two connectors may use it at the same time, as the node
// table test does, since it asks for a free slot and not for a fixed one.
constexpr DWORD kClientId = 0x30000;

class LookTablesTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        // The base SetUp comes first, so that the system home is in place before the master image
        // is opened.
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_master.Open(), 0u);
    }

    // Publishes `bytes` as the table `id` through a Show of this process.
    CConnector& publish(DWORD id, const std::vector<BYTE>& bytes) {
        // The order counts: Init registers the connector, CreateProgram makes a block of the given
        // size, and only then does GetBlock have memory to copy into.
        auto show = std::make_unique<CConnector>();
        EXPECT_EQ(show->Init(&m_master, 0, id, EConnector_Kind::Show), 0);
        EXPECT_EQ(show->CreateProgram(static_cast<DWORD>(bytes.size())), 0);
        std::memcpy(show->GetBlock()->MemAccess(), bytes.data(), bytes.size());
        // The Show has to stay alive for as long as a test looks at its table. The vector holds
        // pointers, so the returned reference stays valid when later tables are published.
        m_shows.push_back(std::move(show));
        return *m_shows.back();
    }

    // Copies the bytes of a value just as they lie in memory, which suits only plain structs such
    // as the table records.
    template <typename T>
    static void append(std::vector<BYTE>& out, const T& value) {
        const auto* p = reinterpret_cast<const BYTE*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }

    // Declared before the Shows and so destroyed after them; each Show was given a pointer to this
    // master.
    CWYRMaster m_master;
    std::vector<std::unique_ptr<CConnector>> m_shows;
};

TEST_F(LookTablesTest, ActionModulesAreFoundByNumberAndProgId) {
    std::vector<BYTE> image;
    // The table is a DWORD count followed directly by that many records; the count has to agree
    // with the loop below.
    append(image, DWORD{2});
    for (const char* progId : {"First.Module", "TolCsv.ActionContent"}) {
        CAttachment record{};
        std::snprintf(record.Title, sizeof(record.Title), "Title %s", progId);
        std::snprintf(record.ProgID, sizeof(record.ProgID), "%s", progId);
        append(image, record);
    }
    publish(kAttachmentTableId, image);

    CLookCncAtt look;
    ASSERT_EQ(look.Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
    ASSERT_EQ(look.CreateTable(), 0);
    EXPECT_EQ(look.GetAttachmentCount(), 2u);
    // Modules are numbered from 1, so with two of them both 0 and 3 are out of range and give
    // null.
    EXPECT_EQ(look.GetAttachment(0), nullptr);
    EXPECT_EQ(look.GetAttachment(3), nullptr);
    // The ProgID is compared without regard to case. 0 is no valid module number and so can mean
    // "not found".
    EXPECT_EQ(look.GetObjectNo("tolcsv.actioncontent"), 2u);
    EXPECT_EQ(look.GetObjectNo("Other.Module"), 0u);
    std::string title;
    look.GetAttachmentTitle(1, title);
    EXPECT_EQ(title, "Title First.Module");
    look.GetAttachmentTitle(3, title);
    // A number out of range gives the text of id 7004, not an empty title or the one left from the
    // call before.
    EXPECT_EQ(title, tolapiStrings().text(7004));
}

TEST_F(LookTablesTest, TableThatIsNotPublishedGivesEntrancesCode) {
    CLookCncAtt look;
    ASSERT_EQ(look.Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
    EXPECT_EQ(look.CreateTable(), 9344);
    // After the failed CreateTable the Look answers like an empty table, so a caller may still ask
    // it.
    EXPECT_EQ(look.GetAttachmentCount(), 0u);
    EXPECT_EQ(look.GetObjectNo("First.Module"), 0u);
}

TEST_F(LookTablesTest, DeviceLimitsAreLookedUpByTypeAndClass) {
    std::vector<BYTE> image;
    CDevLimitTbl head{};
    // The size covers the head and the two limits, but not the chain end record that follows them.
    head.Size = sizeof(head) + 2 * sizeof(CDevLimit);
    head.KeyLow = 16;
    // One bit limit and one word limit: M is the first record and D the second. The second
    // argument of GetDevLimit chooses between them, 1 for bits and 0 for words.
    head.BitCount = 1;
    head.WordCount = 1;
    append(image, head);
    append(image, CDevLimit{0x0600, "M", 0, 8191, 0, 0});
    append(image, CDevLimit{0x1000, "D", 0, 9999, 1, 0});
    append(image, CChainRecordHead{8, kChainEndFlag});
    publish(kDevLimitTableId, image);

    CLookCncDev look;
    ASSERT_EQ(look.Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
    ASSERT_EQ(look.Entrance(kDevLimitTableId), 0);
    const CDevLimit* word =
        look.GetDevLimit(16, 0, DEVADRSTR{0x1180, 5});  // class 0x11 matches 0x10
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(DWORD{word->Highest}, 9999u);
    // D exists, but among the words; asking for a bit device must not find it.
    EXPECT_EQ(look.GetDevLimit(16, 1, DEVADRSTR{0x1000, 5}), nullptr);
    // 0x0603 finds the limit stored as 0x0600: the low byte of the type plays no part in the
    // match.
    EXPECT_NE(look.GetDevLimit(16, 1, DEVADRSTR{0x0603, 5}), nullptr);
    // The only head in the table is for key 16, so 17 finds nothing although the device itself is
    // listed.
    EXPECT_EQ(look.GetDevLimit(17, 0, DEVADRSTR{0x1000, 5}), nullptr);
    EXPECT_EQ(look.GetMasterLockCount(), 0) << "every lookup detaches again";
}

TEST_F(LookTablesTest, ActionDeviceLimitNeedsNoTable) {
    CLookCncDev look;  // never entered: reading a table would fail
    ASSERT_EQ(look.Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
    // With 255 as first argument the limit named "ACT" is given without reading any table. The
    // same address with 16 gives null below, so the address alone is not enough.
    const CDevLimit* limit = look.GetDevLimit(255, 0, DEVADRSTR{0x4000, 0xF010});
    ASSERT_NE(limit, nullptr);
    EXPECT_STREQ(limit->Name, "ACT");
    EXPECT_EQ(look.GetDevLimit(16, 0, DEVADRSTR{0x4000, 0xF010}), nullptr);
}

TEST_F(LookTablesTest, NodeTableLookTellsItsOwnerOnce) {
    // Zeros up to the chain offset and then the end record at once: a valid node table with no
    // nodes.
    std::vector<BYTE> image(kNodeChainOffset, 0);
    append(image, CChainRecordHead{8, kChainEndFlag});
    publish(kNodeTableId, image);
    FakeOwner owner;
    CLookCncNpj look(&owner);
    CConnector other;
    // Both connectors look at the same table, but only the first has an owner. The cast gives both
    // list elements one pointer type.
    for (CConnector* c : {static_cast<CConnector*>(&look), &other}) {
        ASSERT_EQ(c->Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
        ASSERT_EQ(c->Entrance(kNodeTableId), 0);
    }
    ASSERT_EQ(other.ChangedProgram(0x21), 0);
    // The notice arrives as a message, so the test has to pump until it is there. 0x21 appears in
    // it as decimal 33.
    ASSERT_TRUE(pitcher_test::pumpFor([&] { return !owner.notices.empty(); }));
    EXPECT_EQ(owner.notices, (std::vector<std::string>{"loaded 33"}));

    look.OnClosedConnector();
    // The second call must add nothing: the owner is told "stopped" once, however often the close
    // is reported.
    look.OnClosedConnector();
    EXPECT_EQ(owner.notices, (std::vector<std::string>{"loaded 33", "stopped"}));
    EXPECT_FALSE(owner.initialised);
}

TEST_F(LookTablesTest, LookSeesTheRepublishedLargerSymbolTable) {
    const auto image = [](DWORD count) {
        std::vector<BYTE> bytes;
        append(bytes, count);
        for (DWORD i = 0; i < count; ++i) {
            CSymbol symbol{};
            symbol.IPAdr = i;
            std::snprintf(symbol.Name, sizeof(symbol.Name), "S%u", i);
            append(bytes, symbol);
        }
        return bytes;
    };
    CConnector& show = publish(kSymbolTableId, image(1));
    CLookCncSym look;
    ASSERT_EQ(look.Init(&m_master, 0, kClientId, EConnector_Kind::Look), 0);
    ASSERT_EQ(look.Entrance(kSymbolTableId), 0);

    const auto bigger = image(3);
    // NewProgram replaces the block by one of the new size, so the memory pointer has to be
    // fetched again for the copy that follows.
    ASSERT_EQ(show.NewProgram(static_cast<DWORD>(bigger.size())), 0);
    std::memcpy(show.GetBlock()->MemAccess(), bigger.data(), bigger.size());

    bool reopened = false;
    // The Look still holds the small block from Entrance. Attaching finds that it was replaced,
    // opens the new one and says so in reopened.
    ASSERT_EQ(look.AttachProgram(reopened), 0);
    EXPECT_TRUE(reopened);
    const auto* area = static_cast<const BYTE*>(look.GetBlock()->MemAccess());
    ASSERT_EQ(UsableSymbolCount(area, look.GetBlock()->GetMemSize()), 3u);
    // The records begin behind the 4-byte count. The third one exists only in the larger table, so
    // reading "S2" shows that the new block is in use.
    EXPECT_STREQ(reinterpret_cast<const CSymbol*>(area + 4)[2].Name, "S2");
    look.DetachProgram();
}

}  // namespace
