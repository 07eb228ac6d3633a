// Node items, the Node dialog's OK chain, the network dialog's check and the node list's rows and
// sorting, without a server: the default-node rules, what a copy carries, every step of the chain
// that refuses, the normalised copy, and the compare of each column.
#include "quillon/network_dialog.h"
#include "quillon/network_item.h"
#include "quillon/node_dialog.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/strings.h"

#include "language_guard.h"

#include "tolapi/controller_types.h"
#include "tolapi/system_error_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

using quillon::CNodeItem;
using quillon::DialogFailure;
using quillon::NodeDlgFields;

// Checks the rules for nodes and network settings as plain calls, with neither server nor window.
// Controller types are built from raw table blocks and owned by the fixture, and nodes only point
// at them. NodeCheckTest adds a set of valid fields and a context; its refusal cases copy both and
// spoil the copy, so a refusal can be traced to that change. The other tests cover the default
// node, copying, labels and icons, the network fields and the list's texts and comparisons.
constexpr platform::DWORD ip(int a, int b, int c, int d) {
    return (static_cast<platform::DWORD>(a) << 24) | (static_cast<platform::DWORD>(b) << 16) |
           (static_cast<platform::DWORD>(c) << 8) | static_cast<platform::DWORD>(d);
}

// A controller type as the published table gives it: code and comment, no devices.
std::unique_ptr<tolapi::CLadderTab> makeType(platform::WORD code, const char* comment) {
    // Zero-filled, and only as long as the part before the device entries, so the type has no
    // devices.
    std::array<platform::BYTE, tolapi::kPlcBlockEntriesOffset> block{};
    std::memcpy(block.data() + 3, &code, sizeof(code));
    // The code lies at byte 3 and the comment at byte 5. At most 29 characters are copied, so a
    // longer comment would not be terminated by strncpy itself; the zeroed block does that.
    std::strncpy(reinterpret_cast<char*>(block.data() + 5), comment, 29);
    auto type = std::make_unique<tolapi::CLadderTab>();
    type->Init("TYPE.TBL", block.data(), block.size());
    return type;
}

// The node keeps a plain pointer to the type, which the caller must keep alive. Without a type the
// code is 0, so pointer and code never disagree.
CNodeItem node(const char* name, platform::DWORD address, tolapi::CLadderTab* type = nullptr) {
    CNodeItem item;
    item.row.My = name;
    item.row.IPAdr = static_cast<planbase::LONG>(address);
    item.plcTable = type;
    item.row.PLCType = type != nullptr ? type->GetPLCType() : 0;
    return item;
}

class NodeModelsTest : public ::testing::Test {
protected:
    quillon_test::LanguageGuard m_language{"en"};
    // Owns the type the test nodes point at, so it has to live as long as they do.
    std::unique_ptr<tolapi::CLadderTab> m_panel = makeType(16, "UC16 panel");
    std::unique_ptr<tolapi::CLadderTab> m_pc = makeType(255, "Windows PC");
};

TEST_F(NodeModelsTest, DefaultNodeStartsAtTheFirstPcAddressPlusOneAndFollowsTheLastNode) {
    CNodeItem fresh;
    // With no first node given, the error flags take their default of 1.
    quillon::ResetDefaultNode(fresh, ip(10, 0, 0, 5), nullptr);
    EXPECT_EQ(fresh.row.My, "KX1");
    EXPECT_EQ(static_cast<platform::DWORD>(fresh.row.IPAdr), ip(10, 0, 0, 6));
    EXPECT_EQ(fresh.row.ErrorBeep, 1);
    EXPECT_EQ(fresh.row.ErrorDisp, 1);
    EXPECT_EQ(fresh.row.Participation, 1);
    EXPECT_EQ(fresh.row.SeparateLimit, -1);

    CNodeItem first = node("LINE7", ip(10, 0, 0, 20));
    first.row.ErrorBeep = 0;
    first.row.ErrorDisp = 2;
    // Now the flags come from the first node, 0 and 2, and the address from the PC address alone:
    // 0 + 1. The item is used again, so values of the earlier reset must be overwritten.
    quillon::ResetDefaultNode(fresh, 0, &first);
    EXPECT_EQ(fresh.row.ErrorBeep, 0);
    EXPECT_EQ(fresh.row.ErrorDisp, 2);
    EXPECT_EQ(static_cast<platform::DWORD>(fresh.row.IPAdr), 1u);

    // After LINE7 and PANEL the default node is PANEL advanced once.
    CNodeItem panel = node("PANEL", ip(10, 0, 0, 30), m_panel.get());
    panel.row.SubnetMask = static_cast<planbase::LONG>(ip(255, 255, 255, 0));
    panel.row.DefaultRoute = static_cast<planbase::LONG>(ip(10, 0, 0, 1));
    panel.row.ErrorBeep = 1;
    panel.row.ErrorDisp = 0;
    // The fields from here to the last date are set only to show that advancing resets them.
    panel.row.SeparateLimit = 40;
    panel.row.EXTENDED_CHG_ASCI = 3;
    panel.row.ScreenData = "/projects/panel.dfw";
    panel.row.S100Date = 7;
    panel.row.S1Date = 8;
    panel.row.S10002Date = 9;
    CNodeItem next = panel;
    quillon::AdvanceDefaultNode(next);
    // A name without a number gets 1; the second advance below raises that number to 2 instead of
    // adding another digit.
    EXPECT_EQ(next.row.My, "PANEL1");
    EXPECT_EQ(static_cast<platform::DWORD>(next.row.IPAdr), ip(10, 0, 0, 31));
    EXPECT_EQ(next.row.SubnetMask, panel.row.SubnetMask);
    EXPECT_EQ(next.row.DefaultRoute, panel.row.DefaultRoute);
    EXPECT_EQ(next.row.PLCType, 16);
    // The type pointer is carried along with the code, so both still describe the same controller.
    EXPECT_EQ(next.plcTable, m_panel.get());
    EXPECT_EQ(next.row.ErrorBeep, 1);
    EXPECT_EQ(next.row.ErrorDisp, 0);
    EXPECT_EQ(next.row.SeparateLimit, -1);
    EXPECT_EQ(next.row.EXTENDED_CHG_ASCI, 0);
    EXPECT_EQ(next.row.ScreenData, "");
    EXPECT_EQ(next.row.S100Date, 0);
    EXPECT_EQ(next.row.S1Date, 0);
    EXPECT_EQ(next.row.S10002Date, 0);
    // The ID moves on with the name and the address.
    EXPECT_EQ(next.row.ID, panel.row.ID + 1);

    quillon::AdvanceDefaultNode(next);
    EXPECT_EQ(next.row.My, "PANEL2");
}

TEST_F(NodeModelsTest, AssignNeverCopiesDownLoadFlagTreeHandleOrParent) {
    CNodeItem source = node("PRESS", ip(10, 0, 0, 9), m_panel.get());
    source.row.DownLoadFlag = 1;
    source.active = 1;
    source.m_hTreeItem = 77;
    CNodeItem parent;
    source.m_pParent = &parent;

    CNodeItem target;
    target.row.DownLoadFlag = 0;
    // The target has a handle of its own, so the check can tell a value that was kept from one
    // that was copied (77) or cleared (0).
    target.m_hTreeItem = 5;
    target = source;
    EXPECT_EQ(target.row.DownLoadFlag, 0);
    EXPECT_EQ(target.m_hTreeItem, 5u);
    // A copy does not belong to the source's parent until somebody puts it into a list.
    EXPECT_EQ(target.m_pParent, nullptr);
    EXPECT_EQ(target.row.My, "PRESS");
    EXPECT_EQ(target.active, 1);
    EXPECT_EQ(target.plcTable, m_panel.get());

    // The copy constructor must leave out the same three fields; in a new item they have their
    // starting values.
    const CNodeItem copied(source);
    EXPECT_EQ(copied.row.DownLoadFlag, 0);
    EXPECT_EQ(copied.m_hTreeItem, 0u);
    EXPECT_EQ(copied.m_pParent, nullptr);
}

TEST_F(NodeModelsTest, LabelAndIconFollowTypeAndActivity) {
    CNodeItem panel = node("PANEL", ip(192, 168, 1, 10), m_panel.get());
    EXPECT_EQ(panel.GetLabel(), "PANEL (192.168.1.10) UC16 panel");
    // Without a type the comment is empty, but the blank before it stays.
    EXPECT_EQ(node("X", ip(10, 0, 0, 1)).GetLabel(), "X (10.0.0.1) ");
    struct Case {
        platform::DWORD type;
        bool active;
        int icon;
    };
    // The low byte decides: 0xFF gives the PC icon, so 1279 (0x4FF) and 0x1FF count as PCs and
    // 0x100 does not. Activity adds 6: 4 becomes 10 and 6 becomes 12.
    for (const Case& c : {Case{16, false, 4}, Case{16, true, 10}, Case{255, false, 6}, Case{1279, true, 12},
                          Case{0x1FF, false, 6}, Case{0x100, false, 4}})
        EXPECT_EQ(quillon::NodeIconIndex(c.type, c.active), c.icon) << c.type << " " << c.active;
}

// The OK chain against a list holding PRESS (10.0.0.2) and, being edited, PANEL.
class NodeCheckTest : public NodeModelsTest {
protected:
    NodeCheckTest() {
        m_press = node("PRESS", ip(10, 0, 0, 2), m_panel.get());
        // The type index in the fields counts into this list: 0 is the panel, 1 the PC.
        m_context.types = {m_panel.get(), m_pc.get()};
        // The edited node is not among the others, or keeping its own name or address would be
        // refused as a duplicate. The pointer stays valid because m_press is a member of the same
        // fixture.
        m_context.others = {&m_press};
        m_context.working = node("PANEL", ip(192, 168, 1, 9), m_panel.get());
        m_fields.name = "panel";
        m_fields.typeIndex = 0;
        m_fields.ip = "192.168.1.10";
        m_fields.mask = "255.255.255.0";
        m_fields.gateway = "";
        m_fields.separateLimit = "-1";
        m_fields.stringMode = "2";
        m_fields.s100Date = "0";
    }
    std::optional<DialogFailure> check() { return quillon::CheckNodeFields(m_fields, m_context).failure; }

    CNodeItem m_press;
    quillon::NodeCheckContext m_context;
    NodeDlgFields m_fields;
};

TEST_F(NodeCheckTest, EachStepRefusesWithItsMessageAndField) {
    using S = std::string;
    // The expected failure holds the message number, the texts put into the message and the
    // control that is to blame; 0 means no control.
    struct Case {
        const char* what;
        std::function<void(NodeDlgFields&, quillon::NodeCheckContext&)> change;
        DialogFailure expected;
    };
    // Limits are tried one step outside: 256 against 255, and 32 characters against 31. The taken
    // name is matched without regard to case, but the message repeats it as typed.
    const std::vector<Case> cases = {
        {"no right", [](auto&, auto& c) { c.administrator = false; }, {9370, {}, 0}},
        {"separate limit", [](auto& f, auto&) { f.separateLimit = "256"; }, {61714, {S("-1"), S("255")}, 3084}},
        {"string mode", [](auto& f, auto&) { f.stringMode = "x"; }, {61712, {}, 3087}},
        {"name too long", [](auto& f, auto&) { f.name = std::string(32, 'A'); }, {61715, {S("31")}, 2024}},
        {"no type", [](auto& f, auto&) { f.typeIndex = -1; }, {9360, {S("PLC Type")}, 2025}},
        {"illegal name", [](auto& f, auto&) { f.name = "1ST"; }, {9364, {S("Node Name")}, 2024}},
        {"empty name", [](auto& f, auto&) { f.name = ""; }, {9365, {S("Node Name")}, 2024}},
        {"other's name in other case", [](auto& f, auto&) { f.name = "press"; }, {11809, {S("press")}, 2024}},
        {"no dots", [](auto& f, auto&) { f.ip = "12"; }, {9362, {S("IP Address")}, 2028}},
        {"empty address", [](auto& f, auto&) { f.ip = ""; }, {9360, {S("IP Address")}, 2028}},
        {"host part zero", [](auto& f, auto&) { f.ip = "10.1.2.0"; }, {11805, {}, 2028}},
        {"bad mask", [](auto& f, auto&) { f.mask = "255.255.0"; }, {9362, {S("Sub Net Mask")}, 2029}},
        {"bad gateway", [](auto& f, auto&) { f.gateway = "300.1.1.1"; }, {9362, {S("Gateway")}, 2030}},
        {"other's address", [](auto& f, auto&) { f.ip = "10.0.0.2"; f.mask = ""; }, {11809, {S("IP Address")}, 2028}},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so no case inherits the mistake of the one before.
        NodeDlgFields fields = m_fields;
        quillon::NodeCheckContext context = m_context;
        c.change(fields, context);
        const quillon::NodeCheckResult result = quillon::CheckNodeFields(fields, context);
        ASSERT_TRUE(result.failure.has_value()) << c.what;
        EXPECT_EQ(*result.failure, c.expected) << c.what << ": " << result.failure->messageId;
    }
    // The unchanged fields pass, which shows that each refusal above came from the change made for
    // it.
    EXPECT_FALSE(check().has_value());
}

TEST_F(NodeCheckTest, MaskIsWidenedByClassBeforeTheHostTest) {
    m_fields.mask = "0.0.0.0";
    quillon::NodeCheckResult result = quillon::CheckNodeFields(m_fields, m_context);
    ASSERT_FALSE(result.failure.has_value());
    EXPECT_EQ(result.maskText, "255.255.255.0");
    EXPECT_EQ(static_cast<platform::DWORD>(result.copy.row.SubnetMask), ip(255, 255, 255, 0));

    struct Case {
        platform::DWORD address, mask, widened;
    };
    for (const Case& c : {Case{ip(10, 1, 2, 3), 0, ip(255, 0, 0, 0)}, Case{ip(172, 16, 0, 1), 0, ip(255, 255, 0, 0)},
                          Case{ip(192, 168, 1, 1), ip(0, 0, 0, 128), ip(255, 255, 255, 128)},
                          Case{ip(224, 0, 0, 1), 0, 0}})
        EXPECT_EQ(quillon::WidenMaskToClass(c.address, c.mask), c.widened) << std::hex << c.address;

    // 10.1.2.0/24: the host part is all zeros.
    m_fields.ip = "10.1.2.0";
    m_fields.mask = "255.255.255.0";
    // The class mask for 10.x is shorter than the typed one and adds nothing, so the host part is
    // the last byte: 0 here and 255 below, and both are refused.
    EXPECT_EQ(check()->messageId, 11805u);
    // All ones too.
    m_fields.ip = "10.1.2.255";
    EXPECT_EQ(check()->messageId, 11805u);
}

TEST_F(NodeCheckTest, CopyIsNormalisedAndClearingTheProjectFileClearsTheDates) {
    m_context.working.row.ScreenData = "/p/panel.dfw";
    m_context.working.row.S100Date = 3;
    m_context.working.row.S1Date = 4;
    m_context.working.row.S10002Date = 5;
    m_context.working.row.Password = "pw";
    // The date the dialog started with, kept apart from the field so that later typing does not
    // change what it says about the node.
    m_context.initialS100Date = 3;
    m_fields.typeIndex = 1;
    m_fields.projectFile = "";
    // A date is still typed, but with the project file emptied it must not be taken over.
    m_fields.s100Date = "3";
    m_fields.separateLimit = "12";
    m_fields.gateway = "192.168.1.1";
    const quillon::NodeCheckResult cleared = quillon::CheckNodeFields(m_fields, m_context);
    ASSERT_FALSE(cleared.failure.has_value());
    EXPECT_EQ(cleared.copy.row.My, "PANEL");
    EXPECT_EQ(cleared.copy.row.PLCType, 255);
    EXPECT_EQ(cleared.copy.plcTable, m_pc.get());
    EXPECT_EQ(cleared.copy.row.SeparateLimit, 12);
    EXPECT_EQ(cleared.copy.row.EXTENDED_CHG_ASCI, 2);
    EXPECT_EQ(static_cast<platform::DWORD>(cleared.copy.row.DefaultRoute), ip(192, 168, 1, 1));
    // The fields have no password; it comes from the working node, so the copy must start from
    // that and not from an empty one.
    EXPECT_EQ(cleared.copy.row.Password, "pw");
    EXPECT_EQ(cleared.copy.row.S100Date, 0);
    EXPECT_EQ(cleared.copy.row.S1Date, 0);
    EXPECT_EQ(cleared.copy.row.S10002Date, 0);
    EXPECT_TRUE(cleared.clearSymbols);

    // A node that never had a project file: nothing to clear.
    m_context.initialS100Date = 0;
    // Only the initial date differs from the call above, so it is this date that decides whether
    // symbols are to be cleared.
    EXPECT_FALSE(quillon::CheckNodeFields(m_fields, m_context).clearSymbols);
    // Keeping the file keeps the typed date and the other stamps.
    m_context.initialS100Date = 3;
    m_fields.projectFile = "/p/panel.dfw";
    m_fields.s100Date = "6";
    const quillon::NodeCheckResult kept = quillon::CheckNodeFields(m_fields, m_context);
    // The typed 6 replaces the old 3, while the stamps that have no field keep their values.
    EXPECT_EQ(kept.copy.row.S100Date, 6);
    EXPECT_EQ(kept.copy.row.S1Date, 4);
    EXPECT_FALSE(kept.clearSymbols);
}

TEST_F(NodeModelsTest, NetworkCheckRefusesPortAndPasswordMistakes) {
    struct Case {
        const char* port;
        const char* password;
        const char* confirm;
        platform::UINT message;  // 0: accepted
        int control;
    };
    // Both port limits are exclusive: 1025 and 65533 are the outermost accepted values. A password
    // may have 8 bytes, and bytes are what is counted, so three characters of 3 bytes each are too
    // long.
    const std::vector<Case> cases = {
        {"1024", "", "", 61714, quillon::kIdcPortNo},     {"65534", "", "", 61714, quillon::kIdcPortNo},
        {"1025", "", "", 0, 0},                           {"65533", "", "", 0, 0},
        {"40000", "", "", 0, 0},                          {"80x", "", "", 61712, quillon::kIdcPortNo},
        {"8000", "secret1", "secret2", 12604, quillon::kIdcConfirm},
        {"8000", "secret1", "secret1", 0, 0},             {"8000", "123456789", "123456789", 61715, quillon::kIdcPassword},
        {"8000", "パスワ", "パスワ", 61715, quillon::kIdcPassword},  // 9 bytes
    };
    for (const Case& c : cases) {
        platform::UINT port = 0;
        const auto refused =
            quillon::CheckNetworkFields({c.port, c.password, c.confirm, 1}, true, port);
        if (c.message == 0) {
            EXPECT_FALSE(refused.has_value()) << c.port << " " << c.password;
            // On acceptance the parsed number is handed back through the last argument.
            EXPECT_EQ(port, static_cast<platform::UINT>(std::stoul(c.port)));
        } else {
            ASSERT_TRUE(refused.has_value()) << c.port << " " << c.password;
            EXPECT_EQ(refused->messageId, c.message) << c.port << " " << c.password;
            EXPECT_EQ(refused->control, c.control) << c.port << " " << c.password;
        }
    }
    platform::UINT port = 0;
    // False as the second argument refuses even valid fields, with the message the node check
    // gives when the administrator right is missing.
    EXPECT_EQ(quillon::CheckNetworkFields({"8000", "", "", 1}, false, port)->messageId, 9370u);
}

TEST_F(NodeModelsTest, NetworkResultKeepsOtherFlagBitsAndPadsThePassword) {
    quillon::CQuillonApp app;
    quillon::CNetworkItem network(app);
    network.Reset(1700000000);
    EXPECT_EQ(network.common.ProjectID, 1700000000u);
    EXPECT_EQ(network.common.PortNo, 8000);
    // The default subnet mask, 255.255.255.0.
    EXPECT_EQ(network.common.RSSubnetMask, 0xFFFFFF00u);
    EXPECT_EQ(network.common.ProjectFlags, 1u);

    tolapi::CProjectCommon copy = network.common;
    // Bit 0 is clear here, so the 0x17 below shows that the radio value sets that bit alone and
    // leaves the rest of the copy's flags.
    copy.ProjectFlags = 0x16;  // what a sub-dialog set in the copy
    copy.CharTime = 1234;
    // Fills all 8 bytes, so leftovers behind the shorter password would be seen.
    std::memcpy(copy.NpjRemotePassword, "ABCDEFGH", 8);
    network.TakeDialogResult(copy, 40000, "ab", 1);
    EXPECT_EQ(network.common.ProjectFlags, 0x17u);
    EXPECT_EQ(network.common.CharTime, 1234u);
    EXPECT_EQ(static_cast<uint16_t>(network.common.PortNo), 40000);
    // Compared at full length, because a plain C string comparison would stop at the first zero
    // and miss what follows.
    EXPECT_EQ(std::string(network.common.NpjRemotePassword, 8), std::string("ab\0\0\0\0\0\0", 8));
    EXPECT_EQ(quillon::NetworkPassword(network.common), "ab");

    // The item's own settings are passed in as the source, so taking them over must also work when
    // source and target are the same object.
    network.TakeDialogResult(network.common, 8000, "12345678", 0);
    EXPECT_EQ(network.common.ProjectFlags, 0x16u);
    EXPECT_EQ(std::string(network.common.NpjRemotePassword, 8), "12345678");
    // 8 characters fill the field and leave no terminating zero, so the reader has to stop at the
    // field's end.
    EXPECT_EQ(quillon::NetworkPassword(network.common), "12345678");
    // A password is never cut inside a character.
    network.TakeDialogResult(network.common, 8000, "abc\xE3\x83\x91\xE3\x83\xAF", 0);
    // 3 + 3 + 3 bytes would be 9. The last character does not fit and is dropped whole, leaving 6
    // bytes and two zeros.
    EXPECT_EQ(std::string(network.common.NpjRemotePassword, 8), std::string("abc\xE3\x83\x91\0\0", 8));
}

TEST_F(NodeModelsTest, ListRowsAndComparersReadAddressesAsUnsignedNumbers) {
    CNodeItem low = node("B", ip(10, 0, 0, 1), m_panel.get());
    CNodeItem high = node("a", ip(200, 0, 0, 1), m_pc.get());
    low.row.SeparateLimit = -1;
    high.row.SeparateLimit = 5;
    low.row.SubnetMask = static_cast<planbase::LONG>(ip(255, 0, 0, 0));
    high.row.SubnetMask = static_cast<planbase::LONG>(ip(255, 255, 255, 0));
    low.row.EXTENDED_CHG_ASCI = 4;

    EXPECT_LT(quillon::CompareNodes(&low, &high, quillon::kColumnIp), 0);
    EXPECT_GT(quillon::CompareNodes(&high, &low, quillon::kColumnIp), 0);
    EXPECT_LT(quillon::CompareNodes(&low, &high, quillon::kColumnMask), 0);
    // The limit, unlike an address, is compared with its sign: -1 comes before 5.
    EXPECT_LT(quillon::CompareNodes(&low, &high, quillon::kColumnSeparateLimit), 0);
    EXPECT_GT(quillon::CompareNodes(&low, &high, quillon::kColumnStringMode), 0);
    // Texts byte-wise: upper case before lower case.
    EXPECT_LT(quillon::CompareNodes(&low, &high, quillon::kColumnName), 0);
    EXPECT_LT(quillon::CompareNodes(&low, &high, quillon::kColumnType), 0);  // "UC16 panel", "Windows PC"
    EXPECT_EQ(quillon::CompareNodes(&low, &low, quillon::kColumnGateway), 0);

    const std::vector<std::string> six = quillon::NodeListTexts(low, false);
    // A gateway of 0 is shown as an empty text and not as 0.0.0.0.
    EXPECT_EQ(six, (std::vector<std::string>{"B", "10.0.0.1", "UC16 panel", "", "255.0.0.0", ""}));
    const std::vector<std::string> eight = quillon::NodeListTexts(low, true);
    ASSERT_EQ(eight.size(), 8u);
    // The limit of -1 is shown with the default it stands for, while a set limit, as in the other
    // node, is shown alone.
    EXPECT_EQ(eight[6], "-1:(" + std::to_string(tolapi::GetDefaultSeparateLimit()) + ")");
    EXPECT_EQ(eight[7], "4");
    EXPECT_EQ(quillon::NodeListTexts(high, true)[6], "5");
    // An unknown type falls back to string mode 1.
    EXPECT_EQ(quillon::NodeListTexts(node("U", ip(10, 0, 0, 3)), true)[7], "1");
}

}  // namespace
