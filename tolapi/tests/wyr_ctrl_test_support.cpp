// The test data server of the client-handle tests: its tables, its catcher and its serving loop,
// and the child routine through which a client's ForkServer starts it.
#include "wyr_ctrl_test_support.h"

#include "tolapi/action_content.h"
#include "tolapi/ball_header.h"
#include "tolapi/controller_types.h"

#include "laddertab/table_block.h"
#include "laddertab/table_file.h"
#include "platform/process.h"
#include "platform/system_home.h"
#include "platform/window.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <poll.h>
#include <sys/stat.h>

using namespace tolapi;

namespace wyr_test {

namespace {

const std::string kTables = TOLAPI_LADDERTAB_TABLES_DIR;
// controllerTypeImage and devLimitImage both walk this list, so their records follow its order. A
// file added here reaches both tables.
const char* const kTypeFiles[] = {"UC16.TBL", "SL4.TBL", "PC.TBL", "RP77.TBL", "RG160.TBL"};

// Copies the object's memory as it stands, padding included, so T must be a plain record without
// pointers or owning members.
template <typename T>
void append(std::vector<BYTE>& out, const T& value) {
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// A table file that cannot be read gives an empty block, and the error text is dropped. Callers
// see the failure only as a block of size zero.
std::vector<uint8_t> typeBlock(const char* file) {
    outside::laddertab::ControllerTable table;
    std::string error;
    if (!outside::laddertab::readTableFile(kTables + "/" + file, table, error)) return {};
    return outside::laddertab::makeTableBlock(table);
}

}  // namespace

// The value-initialised node leaves the fields not set here at zero. A name too long for NodeName
// is cut and still ends in a zero byte.
CNodeProperty makeNode(const char* name, DWORD ip, DWORD type) {
    CNodeProperty node{};
    node.Size = kNodePropertyFullSize;
    node.IPAdr = ip;
    node.PLCType = type;
    std::snprintf(node.NodeName, sizeof(node.NodeName), "%s", name);
    return node;
}

CSymbol makeSymbol(DWORD ip, const char* name, const char* device, WORD kind, DWORD sampling) {
    CSymbol symbol{};
    symbol.Property = kind;
    symbol.IPAdr = ip;
    std::snprintf(symbol.Name, sizeof(symbol.Name), "%s", name);
    std::snprintf(symbol.Device, sizeof(symbol.Device), "%s", device);
    symbol.SamplingTime = sampling;
    return symbol;
}

// Lays out the project head, one full-size record for each entry of kNodes and an end record. No
// node count is written here, so the end record marks where the chain stops.
std::vector<BYTE> nodeImage() {
    CProgramNPJImage head{};
    std::snprintf(head.ProjectPath, sizeof(head.ProjectPath), "/plant/line.npj");
    head.Common.Size = sizeof(CProjectCommon);
    head.Common.PortNo = 8000;
    head.Common.ProjectFlags = 0x21;
    std::vector<BYTE> image;
    append(image, head);
    for (const TestNode& n : kNodes) append(image, makeNode(n.name, n.ip, n.type));
    append(image, CChainRecordHead{8, kChainEndFlag});
    return image;
}

std::vector<BYTE> symbolImage() {
    const DWORD line1 = kNodes[0].ip;
    // Six symbols belong to the first node, GTEMP to the global address and SPEED to the second
    // node. TEMP alone has a sampling time, 500; the others take the default 0.
    const CSymbol symbols[] = {
        makeSymbol(line1, "TEMP", "D100", 3, 500),
        makeSymbol(line1, "FLAG", "M10", 1),
        makeSymbol(line1, "TOTAL", "DL10", 6),
        makeSymbol(line1, "Q5", "~QMR#5", 3),
        makeSymbol(line1, "QBIT", "~QMR#6.X3", 1),
        makeSymbol(line1, "BROKEN", "NOPE77", 3),
        makeSymbol(kGlobalSymbolIPAdr, "GTEMP", "D200", 2),
        makeSymbol(kNodes[1].ip, "SPEED", "03/LS0100", 3),
    };
    std::vector<BYTE> image;
    // The count comes from the array, here 8, and goes ahead of the fixed-size records, so this
    // image needs no end record.
    append(image, static_cast<DWORD>(std::size(symbols)));
    for (const CSymbol& s : symbols) append(image, s);
    return image;
}

std::vector<BYTE> controllerTypeImage() {
    std::vector<BYTE> image;
    for (const char* file : kTypeFiles) {
        const std::vector<uint8_t> block = typeBlock(file);
        // The zero fill covers everything before the block, so header bytes that are not written
        // below stay zero.
        std::vector<BYTE> record(kPlcRecordBlockOffset, 0);
        // Records differ in length with their block, so each starts with its full size, header
        // included: a block of 100 bytes gives kPlcRecordBlockOffset + 100.
        const DWORD size = static_cast<DWORD>(kPlcRecordBlockOffset + block.size());
        std::memcpy(record.data(), &size, 4);
        std::snprintf(reinterpret_cast<char*>(record.data() + kPlcRecordPathOffset),
                      kPlcRecordPathSize, "%s/%s", kTables.c_str(), file);
        record.insert(record.end(), block.begin(), block.end());
        image.insert(image.end(), record.begin(), record.end());
    }
    append(image, CChainRecordHead{8, kChainEndFlag});
    return image;
}

std::vector<BYTE> devLimitImage() {
    std::vector<BYTE> image;
    for (const char* file : kTypeFiles) {
        const std::vector<uint8_t> block = typeBlock(file);
        CLadderTab type;
        type.Init(file, block.data(), block.size());
        CDevLimitTbl* limits = type.CreateDevLimitTbl();
        // A type that yields no limit table is skipped, so this image can hold fewer records than
        // kTypeFiles has names.
        if (limits == nullptr) continue;
        const auto* p = reinterpret_cast<const BYTE*>(limits);
        // The table's own Size sets how much is copied, not sizeof. The copy must come before the
        // table is deleted below.
        image.insert(image.end(), p, p + limits->Size);
        CLadderTab::DeleteDevLImitTbl(limits);
    }
    append(image, CChainRecordHead{8, kChainEndFlag});
    return image;
}

std::vector<BYTE> attachmentImage() {
    std::vector<BYTE> image;
    // This count is written by hand and must be changed together with the modules array.
    append(image, DWORD{2});
    const struct {
        const char* progId;
        int32_t show;
    } modules[] = {{kFullModule, 9}, {kLeanModule, -1}};
    for (const auto& m : modules) {
        CAttachment record{};
        std::snprintf(record.Title, sizeof(record.Title), "Title of %s", m.progId);
        std::snprintf(record.ProgID, sizeof(record.ProgID), "%s", m.progId);
        // Members get the ids 1, 2, 3 and so on. The show action is overwritten afterwards, with 9
        // for the full module and -1, stored as 0xFFFFFFFF, for the lean one.
        for (int i = 0; i < action_content::kMemberCount; ++i) record.DispIds[i] = i + 1;
        record.DispIds[action_content::kShowAction] = static_cast<DWORD>(m.show);
        append(image, record);
    }
    return image;
}

std::vector<BYTE> actionImage() {
    std::vector<BYTE> records;
    // REPORT and QUIET use module numbers 1 and 2. ORPHAN uses 7, which is more than the two
    // records that attachmentImage publishes.
    const struct {
        const char* name;
        DWORD number;
        DWORD module;
        const char* parameter;
    } actions[] = {
        {"REPORT", 0xF003, 1, "sheet=1"}, {"QUIET", 0xF004, 2, ""}, {"ORPHAN", 0xF005, 7, ""}};
    for (const auto& a : actions) {
        // The parameter's length without its zero byte is added to the fixed size, yet the copy
        // below includes that byte: "sheet=1" adds 7 and copies 8. kActionFixedSize must therefore
        // already cover the first byte of Parameter.
        std::vector<BYTE> record(kActionFixedSize + std::strlen(a.parameter), 0);
        auto* action = reinterpret_cast<CAction*>(record.data());
        action->Size = static_cast<DWORD>(record.size());
        std::snprintf(action->Name, sizeof(action->Name), "%s", a.name);
        action->ActionNo = a.number;
        action->AttachmentNo = a.module;
        std::memcpy(record.data() + offsetof(CAction, Parameter), a.parameter,
                    std::strlen(a.parameter) + 1);
        records.insert(records.end(), record.begin(), record.end());
    }
    std::vector<BYTE> image;
    // The total size counts the two leading DWORDs, 8 bytes, as well as the records, so the
    // records have to be built first.
    append(image, static_cast<DWORD>(8 + records.size()));
    append(image, static_cast<DWORD>(std::size(actions)));
    image.insert(image.end(), records.begin(), records.end());
    return image;
}

// Answers every request at once with 0 and notes its kind.
struct TestServer::Catcher : public CConnector {
    std::vector<WORD> kinds;
    int OnCatchBall(DWORD throwerSlot, void* ball) override {
        // The kind is noted before the ball is fetched, so a request that then fails with 9346 is
        // still listed.
        kinds.push_back(static_cast<const CBallHeader*>(ball)->command);
        if (GatReleaseBall(throwerSlot) == nullptr) return 9346;
        ReleaseBall(throwerSlot, 0);
        return 0;
    }
};

TestServer::TestServer() : m_catcher(std::make_unique<Catcher>()) {}

// The connectors were initialised with a pointer to m_master, so they must go before it is closed.
// Leaving them to the member destructors would be too late, because those run after this body. The
// image is null-checked because start may have failed or never been called.
TestServer::~TestServer() {
    m_shows.clear();
    m_catcher.reset();
    if (CWYRMemImage* image = m_master.GetImage()) image->programStatus[0] = 0;
    m_master.Close();
}

// The status word is 1 while the tables are being set up and becomes 2 at the end. A failing step
// returns at once and leaves the status and the tables published so far as they are, for the
// destructor to clear.
int TestServer::start() {
    if (DWORD opened = m_master.Open()) return static_cast<int>(opened);
    m_master.GetImage()->programStatus[0] = 1;
    const std::pair<DWORD, std::vector<BYTE>> tables[] = {
        {kNodeTableId, nodeImage()},
        {kControllerTypeTableId, controllerTypeImage()},
        {kSymbolTableId, symbolImage()},
        {kDevLimitTableId, devLimitImage()},
        {kAttachmentTableId, attachmentImage()},
        {kActionTableId, actionImage()},
    };
    for (const auto& [id, bytes] : tables) {
        auto show = std::make_unique<CConnector>();
        if (int code = show->Init(&m_master, 0, id, EConnector_Kind::Show)) return code;
        // The block is created with exactly the image's size and must exist before MemAccess is
        // used to fill it.
        if (int code = show->CreateProgram(static_cast<DWORD>(bytes.size()))) return code;
        std::memcpy(show->GetBlock()->MemAccess(), bytes.data(), bytes.size());
        // The server keeps each Show for its whole life, since destroying the connector would end
        // its table.
        m_shows.push_back(std::move(show));
    }
    if (int code = m_catcher->Init(&m_master, 0, kServerCatcherId, EConnector_Kind::Catcher))
        return code;
    m_master.GetImage()->accessLevel = 15;
    // Set last, so that status 2 is written only after the tables, the catcher and the access
    // level are in place.
    m_master.GetImage()->programStatus[0] = 2;
    return 0;
}

// The master image must be open, as the pointer is used without a check.
void TestServer::setAccessLevel(DWORD level) {
    m_master.GetImage()->accessLevel = level;
}

// Gives nullptr for an id that has not been published. The server keeps ownership, so the pointer
// must not outlive it.
CConnector* TestServer::show(DWORD id) {
    for (auto& s : m_shows)
        if (s->GetConnectorId() == id) return s.get();
    return nullptr;
}

void TestServer::serviceQueue() {
    m_catcher->QueConnectorCheck();
}

// Refers to the live list, which grows as further requests are caught. Copy it to compare before
// and after.
const std::vector<WORD>& TestServer::caughtKinds() const {
    return m_catcher->kinds;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Output to a pipe is normally buffered in blocks, so without the flush a waiting parent might
    // not see the line.
    std::fflush(stdout);
}

std::filesystem::path stopFile() {
    return platform::systemHome() / "stop-server";
}

// Each round looks for the stop file, serves the request queue, empties the message queue and then
// waits briefly. A WM_QUIT message also ends it with 0.
int serveUntilStopped(TestServer& server) {
    for (;;) {
        if (std::filesystem::exists(stopFile())) return 0;
        server.serviceQueue();
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) return 0;
            platform::DispatchMessage(&msg);
        }
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        // Waits at most 5 ms and wakes early for a message. The limit makes sure the stop file and
        // the request queue are looked at again even when no message comes. The result is not
        // needed, as the next round does the same work either way.
        poll(&fd, 1, 5);
    }
}

void installServerProgram() {
    const std::filesystem::path install = platform::installDir();
    std::filesystem::create_directories(install);
    const std::filesystem::path program = install / "TOLLAN.EXE";
    {
        std::ofstream out(program);
        // With exec the server replaces the shell and keeps its process id, so whoever started the
        // script deals with the server itself. The quotes allow spaces in the path.
        out << "#!/bin/sh\nexec \"" << platform::programPath()
            << "\" --corvane-test-child=wyr_test_server\n";
    }
    // A newly written file has no execute permission. The inner scope has closed the stream by
    // now, so the script is complete on disk.
    chmod(program.c_str(), 0755);
}

}  // namespace wyr_test

// The server as a program of its own (started by a test, or by ForkServer through the script).
CORVANE_TEST_CHILD(wyr_test_server) {
    wyr_test::TestServer server;
    if (int code = server.start()) {
        std::printf("START FAILED %d\n", code);
        return 1;
    }
    // Printed only after start has succeeded, so a parent that reads this line knows the tables
    // and the catcher are up.
    std::printf("READY\n");
    std::fflush(stdout);
    return wyr_test::serveUntilStopped(server);
}
