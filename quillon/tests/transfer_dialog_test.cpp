// The project transfer: its steps and messages with a TolNet double (no protection information,
// a refused password, a cancelled password dialog, failures and Cancel between steps), and a
// real transfer to the node program's nodes through TolNet.
#include "quillon/transfer_dialog.h"

#include "quillon/node_file_image.h"
#include "quillon/node_link.h"
#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "server_fixture.h"
#include "tolnet_double.h"

#include "planbase/npj_images.h"
#include "planbase/npj_records.h"

#include "nodes/node_client.h"
#include "nodes/protocol.h"

#include "tolapi/message_boxes.h"

#include "platform/message_box_recorder.h"
#include "platform/profile.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using namespace quillon;

// Expected texts come from the string table by id, so a change of wording does not break the
// tests.
std::string textOf(uint32_t id) {
    return tolapi::loadBoxString(quillonStrings(), id);
}

// Public: the table of cases prepares the fixture from outside.
class TransferDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        dialog.nodeName = "PRESS1";
        dialog.nodeIp = 0x0A010001;
        dialog.port = 5001;
        dialog.m_pHeadImage = head.data();
        dialog.m_nHeadSize = static_cast<uint32_t>(head.size());
        dialog.m_pPackImage = pack.data();
        dialog.m_nPackSize = static_cast<uint32_t>(pack.size());
        dialog.pumpMessages = [this] { ++pumps; };
        dialog.checkNode = [this](platform::DWORD) { return nodeCheck; };
        // Hands out the queued passwords in order. An empty queue returns false, which stands for
        // a cancelled password dialog, so a test that queues nothing cancels at the first
        // question.
        dialog.askPassword = [this](std::string& password) {
            if (passwords.empty()) return false;
            password = passwords.front();
            passwords.pop_front();
            return true;
        };
        dialog.OnInitDialog();
    }
    // Reads the fixture's own recorder; the table of cases uses a recorder of its own for each
    // case and does not call this.
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }
    size_t callsOf(const char* name) const { return std::count(tolnet.calls.begin(), tolnet.calls.end(), name); }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    // Declared before the dialog, so the double is installed before the dialog is built and stays
    // until after it is destroyed.
    quillon_test::TolNetDouble tolnet;
    // The two images differ in size and fill byte, so a swapped pair or a wrong length would show
    // in the written images.
    std::vector<uint8_t> head = std::vector<uint8_t>(156, 7);
    std::vector<uint8_t> pack = std::vector<uint8_t>(301, 9);
    CTransferDlg dialog{3, 2};
    uint32_t nodeCheck = 0;
    std::deque<std::string> passwords;
    int pumps = 0;
};

// Two paints must post a single message, or the transfer would be started twice. Posting is
// captured instead of delivered, so no step runs and the dialog still shows its starting state.
TEST_F(TransferDialogTest, StartsAfterTheFirstPaint) {
    std::vector<platform::UINT> posted;
    dialog.postToSelf = [&](platform::UINT message) { posted.push_back(message); };
    dialog.OnPaint();
    dialog.OnPaint();
    EXPECT_EQ(posted, std::vector<platform::UINT>{WM_NODECOMM_NEXT});
    // These two values go with the fixture's dialog{3, 2}: 4 is one more than the first argument,
    // and 2 is the second.
    EXPECT_EQ(dialog.nodesHigh, 4);
    EXPECT_EQ(dialog.nodesPos, 2);
    EXPECT_EQ(dialog.secondsText, "0 Sec.");
    EXPECT_EQ(dialog.IconId(), kTransferFirstIcon);
}

// A failing list call is not always an error: with kListNoProtection as the last error it means
// the node has no password, and the transfer goes on without asking. Any message box here would
// mean that the dialog took it for a failure.
TEST_F(TransferDialogTest, UnprotectedNodeGetsBothFilesAndAReset) {
    tolnet.results["MtoMDLE_List"] = kMtoMResultNode;
    tolnet.lastErrors["MtoMDLE_List"] = kListNoProtection;
    EXPECT_EQ(dialog.OnStartTransfer(), platform::IDOK);
    EXPECT_TRUE(recorder.shown().empty());
    ASSERT_EQ(tolnet.written.size(), 2u);
    // The position in written is the order of sending, so this also checks that the head goes
    // before the pack.
    EXPECT_EQ(tolnet.written[0], MakeNodeFileImage(head.data(), 156, kNodeFileHead));
    EXPECT_EQ(tolnet.written[1], MakeNodeFileImage(pack.data(), 301, kNodeFilePack));
    EXPECT_EQ(callsOf("MtoMDLE_Password"), 0u);
    EXPECT_EQ(callsOf("MtoMDLE_Reset"), 1u);
    EXPECT_EQ(callsOf("CloseMtoM"), 1u);
    EXPECT_EQ(dialog.stepsPos, 9);
    // A lower bound only: the messages must be pumped at least once per step, but more often is
    // allowed.
    EXPECT_GE(pumps, 9);
    EXPECT_FALSE(dialog.TimerRunning());
    EXPECT_EQ(tolnet.openedAddresses, std::vector<std::string>{"10.1.0.1"});
    EXPECT_EQ(tolnet.freed.size(), 1u);
}

// With isProtected set, the list call succeeds and reports protection, which leads to the password
// question. A refusal must show a message and ask again instead of ending the transfer.
TEST_F(TransferDialogTest, ProtectedNodeAsksAgainAfterAWrongPassword) {
    tolnet.isProtected = 1;
    passwords = {"wrong", "press"};
    int attempts = 0;
    // The double refuses the first block only.
    tolnet.results["MtoMDLE_Password"] = kMtoMResultNode;
    // The double does not compare passwords, so the refusal is lifted by hand. It is erased during
    // the second question, before the dialog sends "press"; the first attempt, "wrong", still
    // meets it.
    dialog.askPassword = [&](std::string& password) {
        if (passwords.empty()) return false;
        password = passwords.front();
        passwords.pop_front();
        if (++attempts == 2) tolnet.results.erase("MtoMDLE_Password");
        return true;
    };
    EXPECT_EQ(dialog.OnStartTransfer(), platform::IDOK);
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kTransferBadPassword)});
    EXPECT_EQ(callsOf("MtoMDLE_Password"), 2u);
    EXPECT_EQ(tolnet.written.size(), 2u);
}

// Each row breaks the transfer at one point and names the boxes, closes and resets that must
// follow. Where the node was never opened nothing is closed; after a successful open there is
// exactly one close, whichever step fails.
TEST_F(TransferDialogTest, FailuresAndCancels) {
    struct Case {
        const char* what;
        // Changes the fixture just before the run. The lambdas capture nothing and get the fixture
        // as an argument, which is why its members are public.
        std::function<void(TransferDialogTest&)> prepare;
        std::vector<std::string> boxes;
        size_t closes;
        size_t resets;
    };
    // This text takes the node name twice, so two arguments are passed; the communication error
    // takes it once.
    const std::string noResponse = tolapi::formatBoxText(quillonStrings(), kTransferNoResponse, {"PRESS1", "PRESS1"});
    const std::string commError = tolapi::formatBoxText(quillonStrings(), kTransferCommError, {"PRESS1"});
    const Case cases[] = {
        {"no response", [](auto& t) { t.tolnet.results["OpenDorERID"] = kMtoMResultLink; }, {noResponse}, 0, 0},
        {"no socket", [](auto& t) { t.tolnet.noSocket = true; }, {noResponse}, 0, 0},
        {"node check fails", [](auto& t) { t.nodeCheck = 9790; }, {textOf(9790)}, 1, 0},
        {"download refused", [](auto& t) { t.tolnet.results["MtoMDLE_Communication"] = kMtoMResultNode; },
         {commError}, 1, 0},
        {"list fails", [](auto& t) {
             // The counterpart of the unprotected node: the list call fails here too, but with a
             // last error other than kListNoProtection, so it must end the transfer.
             t.tolnet.results["MtoMDLE_List"] = kMtoMResultLink;
             t.tolnet.lastErrors["MtoMDLE_List"] = 103;
         }, {commError}, 1, 0},
        {"file write fails", [](auto& t) { t.tolnet.results["MtoMDLE_FileWrite"] = kMtoMResultNode; }, {commError}, 1, 0},
        {"password dialog cancelled", [](auto& t) { t.tolnet.isProtected = 1; }, {}, 1, 1},
        {"cancel between steps", [](auto& t) {
             // Cancels from inside the third pump, the way a click arrives while the dialog works.
             // pumps starts at 0 for each case, so the cancel falls before the first file write;
             // it closes the node, shows no box and sends no reset.
             t.dialog.pumpMessages = [&t] {
                 if (++t.pumps == 3) t.dialog.OnCancel();
             };
         }, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferDialogTest& self = *this;
        // A recorder for each case, so boxes from earlier rows are not counted again.
        platform::MessageBoxRecorder shown;
        // The double and the counters are shared by all rows, so whatever a row may have set or
        // recorded is put back first; otherwise one row's failure would carry over into the next.
        tolnet.calls.clear();
        tolnet.results.clear();
        tolnet.lastErrors.clear();
        tolnet.written.clear();
        tolnet.isProtected = 0;
        tolnet.noSocket = false;
        nodeCheck = 0;
        pumps = 0;
        // A new dialog for each row, since the last one keeps its end result and its callbacks,
        // such as the cancelling pump.
        CTransferDlg fresh(1, 1);
        fresh.nodeName = "PRESS1";
        fresh.nodeIp = 0x0A010001;
        fresh.m_pHeadImage = head.data();
        fresh.m_nHeadSize = 156;
        fresh.m_pPackImage = pack.data();
        fresh.m_nPackSize = 301;
        fresh.checkNode = [this](platform::DWORD) { return nodeCheck; };
        fresh.askPassword = [](std::string&) { return false; };
        fresh.pumpMessages = [this] { ++pumps; };
        // The rows reach the dialog through the fixture, so the new one must take its place before
        // prepare runs. The callbacks above capture the fixture and not the dialog, so they stay
        // valid after the swap.
        std::swap(dialog, fresh);
        c.prepare(self);
        EXPECT_EQ(dialog.OnStartTransfer(), platform::IDCANCEL);
        std::vector<std::string> texts;
        for (const auto& box : shown.shown()) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(callsOf("CloseMtoM"), c.closes);
        EXPECT_EQ(callsOf("MtoMDLE_Reset"), c.resets);
        // Only the failing case gets as far as one (refused) file write.
        EXPECT_EQ(tolnet.written.size(), std::string(c.what) == "file write fails" ? 1u : 0u);
        EXPECT_EQ(dialog.endResult, platform::IDCANCEL);
    }
}

// Transfers through TolNet to the node program's PRESS1 (unprotected) and PROT3 (password "press").
class TransferNodeTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // TolNet finds the nodes through the port map that the install folder's settings name.
        platform::WritePrivateProfileString("Plant", "PortMap", (home() / "ports.map").c_str(),
                                            platform::installDir() / "Tollan.INI");
        project = (testFolder() / "line.npj").string();
        quillon_test::writeProject(project, {{"PRESS1", 0x0A010001, 16}, {"PROT3", 0x0A010003, 16}}, 0);
        ASSERT_EQ(loadByOtherClient(project), 0);
        // A fatal assertion in a helper only returns from that helper; this wrapper makes SetUp
        // stop as well. The project has to be written and loaded before images can be made from
        // it.
        ASSERT_NO_FATAL_FAILURE(makeImages("PRESS1"));
    }
    void TearDown() override { CDBS20XFree(head, pack); }

    // Replaces the current pair of images. The pointers are cleared after the free, so a failed
    // make is caught by the assertion and TearDown does not free the old pair a second time.
    void makeImages(const char* node) {
        CDBS20XFree(head, pack);
        head = nullptr;
        pack = nullptr;
        CDBS20XMake(project.c_str(), node, &head, &headSize, &pack, &packSize);
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(head->Status, 0u);
    }
    // The dialog borrows head and pack, so call makeImages first: calling it afterwards would free
    // the images the dialog points to. No password callback is set here; a test on a protected
    // node adds its own.
    void prepare(CTransferDlg& dialog, const char* node, platform::DWORD ip) {
        dialog.nodeName = node;
        dialog.nodeIp = ip;
        dialog.port = 5001;
        dialog.m_pHeadImage = reinterpret_cast<const uint8_t*>(head);
        dialog.m_nHeadSize = static_cast<uint32_t>(headSize);
        dialog.m_pPackImage = reinterpret_cast<const uint8_t*>(pack);
        dialog.m_nPackSize = packSize;
        dialog.checkNode = [](platform::DWORD address) { return CheckNodeThroughServer(otherClient(), address); };
        dialog.OnInitDialog();
    }
    // The image the node last took under `number`.
    std::vector<uint8_t> imageOnNode(const char* address, uint16_t number) {
        outside::nodes::NodeDirectory directory;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(directory.loadPortMap(home() / "ports.map", error)) << error;
        outside::nodes::NodeClient client;
        if (client.connect(directory, address) != outside::nodes::NodeStatus::Ok) return {};
        outside::nodes::ByteWriter w;
        w.u16(number);
        outside::nodes::Reply r = client.request(outside::nodes::RequestKind::ProjectRead, w.data());
        return r.status == outside::nodes::NodeStatus::Ok ? r.payload : std::vector<uint8_t>{};
    }
    std::vector<uint8_t> headBytes() const {
        const auto* p = reinterpret_cast<const uint8_t*>(head);
        return {p, p + headSize};
    }
    std::vector<uint8_t> packBytes() const {
        const auto* p = reinterpret_cast<const uint8_t*>(pack);
        return {p, p + packSize};
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    std::string project;
    // Owned by the fixture: made by CDBS20XMake and given back through CDBS20XFree, never deleted
    // directly.
    planbase::CS200Data* head = nullptr;
    int headSize = 0;
    planbase::CNpjPack* pack = nullptr;
    unsigned packSize = 0;
};

TEST_F(TransferNodeTest, UnprotectedNodeHoldsBothImages) {
    CTransferDlg dialog(1, 1);
    prepare(dialog, "PRESS1", 0x0A010001);
    EXPECT_EQ(headSize, 156);
    ASSERT_EQ(dialog.OnStartTransfer(), platform::IDOK);
    EXPECT_TRUE(recorder.shown().empty());
    EXPECT_EQ(dialog.stepsPos, 9);
    // Compared with the bare image and not with the result of MakeNodeFileImage: what the node
    // hands back is the content without the wrapping used for sending.
    EXPECT_EQ(imageOnNode("10.1.0.1", kNodeFileHead), headBytes());
    EXPECT_EQ(imageOnNode("10.1.0.1", kNodeFilePack), packBytes());
}

TEST_F(TransferNodeTest, ProtectedNodeTakesTheRightPasswordAfterAWrongOne) {
    // SetUp made the images for PRESS1; they must be replaced before prepare copies the pointers.
    ASSERT_NO_FATAL_FAILURE(makeImages("PROT3"));
    CTransferDlg dialog(1, 1);
    prepare(dialog, "PROT3", 0x0A010003);
    std::deque<std::string> typed = {"wrong", "press"};
    // Here the node itself judges the password, so the callback only supplies the next one. A
    // third question would find the queue empty and cancel, failing the test instead of looping.
    dialog.askPassword = [&](std::string& password) {
        if (typed.empty()) return false;
        password = typed.front();
        typed.pop_front();
        return true;
    };
    ASSERT_EQ(dialog.OnStartTransfer(), platform::IDOK);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, textOf(kTransferBadPassword));
    EXPECT_EQ(imageOnNode("10.1.0.3", kNodeFileHead), headBytes());
    EXPECT_EQ(imageOnNode("10.1.0.3", kNodeFilePack), packBytes());
}

// Two dialogs run one after the other on the same recorder. The cancelled one must leave it empty,
// so the single box found at the end belongs to the second, whose node GONE7 is not in the project
// written by SetUp.
TEST_F(TransferNodeTest, CancelledPasswordAndAMissingNode) {
    CTransferDlg cancelled(1, 1);
    prepare(cancelled, "PROT3", 0x0A010003);
    cancelled.askPassword = [](std::string&) { return false; };
    EXPECT_EQ(cancelled.OnStartTransfer(), platform::IDCANCEL);
    EXPECT_TRUE(recorder.shown().empty());

    CTransferDlg missing(1, 1);
    prepare(missing, "GONE7", 0x0A010007);
    EXPECT_EQ(missing.OnStartTransfer(), platform::IDCANCEL);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, tolapi::formatBoxText(quillonStrings(), kTransferNoResponse, {"GONE7", "GONE7"}));
}

}  // namespace
