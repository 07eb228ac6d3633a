// Out-of-process classes: the first create starts the registered program, a second client reaches
// the same instance, a killed server gives a clean error and the next create starts a new one;
// values, references, errors and object proxies cross both ways.
#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/local_server.h"
#include "automation/safe_array.h"

#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace automation {
namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::SystemHomeTest;

// Runs a server program as a separate process and checks what a client sees through the proxies it
// gets. SetUp registers the program before each test; create() makes the proxy and notes the
// server's process id in m_servers. The proxies are locals of the test body, so they are released
// before TearDown, which then waits for the noted processes to end before the home goes away. The
// process id is the main evidence throughout: equal ids mean one shared server, different ids a
// new one.
constexpr const char* kProgId = "AutoTest.Server";

// Returns -1 when the property can't be read. TearDown copes with that value in m_servers:
// "/proc/-1/stat" does not open, so isRunning gives false at once and nothing is waited for.
int32_t serverPid(IDispatch* object) {
    Variant pid;
    if (FAILED(getProperty(object, "ProcessId", &pid))) return -1;
    return pid.asI4();
}

// True while `pid` runs; a zombie waiting for its reaper has ended.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program name stands in parentheses and may itself hold spaces or a ")", so the search
    // runs from the end. In "1234 (srv) Z 1" the last ")" is at index 9 and the state letter at 9
    // + 2 = 11.
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Runs in a process of its own and reports through its exit code and one output line. Codes 1 and
// 2 tell a failed create from a failed call; on success the line holds the server's process id and
// the count after this client's increment.
CORVANE_TEST_CHILD(secondClient) {
    DispatchPtr object;
    if (FAILED(createObject(kProgId, &object))) return 1;
    Variant count;
    if (FAILED(callMethod(object.get(), "Increment", {}, &count))) return 2;
    std::printf("%d %d\n", serverPid(object.get()), count.asI4());
    return 0;
}

class RemoteTest : public SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The program registers itself, as an installer runs it.
        ASSERT_EQ(std::system((std::string("'") + AUTOMATION_TEST_SERVER + "' /regserver").c_str()),
                  0);
    }

    void TearDown() override {
        // Servers end when their last client goes; wait so the home is removed after them.
        for (pid_t pid : m_servers) {
            // Each server gets its own ten seconds. When they run out the wait just ends, without
            // failing the test.
            auto deadline = std::chrono::steady_clock::now() + 10s;
            while (isRunning(pid) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);  // polling for the server's exit
            }
        }
        SystemHomeTest::TearDown();
    }

    // Uses EXPECT because ASSERT can't return from a function with a result. A failed create
    // therefore comes back as a null pointer, and callers must check it before use.
    DispatchPtr create() {
        DispatchPtr object;
        EXPECT_EQ(createObject(kProgId, &object), S_OK);
        if (object) m_servers.push_back(serverPid(object.get()));
        return object;
    }

    std::vector<pid_t> m_servers;
};

TEST_F(RemoteTest, RegserverWritesTheProgramPath) {
    ClassEntry entry;
    ASSERT_EQ(lookupClass(kProgId, &entry), S_OK);
    EXPECT_EQ(entry.kind, ServerKind::Local);
    EXPECT_EQ(entry.path, std::filesystem::canonical(AUTOMATION_TEST_SERVER).string());
    // Registration used a slash and lower case; this call uses a dash and upper case, so both
    // spellings of a switch have to work.
    ASSERT_EQ(std::system((std::string("'") + AUTOMATION_TEST_SERVER + "' -UNREGSERVER").c_str()),
              0);
    EXPECT_EQ(lookupClass(kProgId, &entry), REGDB_E_CLASSNOTREG);
}

TEST_F(RemoteTest, FirstCallStartsTheServerAndASecondClientReachesTheSameInstance) {
    DispatchPtr object = create();
    ASSERT_TRUE(object);
    int32_t pid = serverPid(object.get());
    EXPECT_GT(pid, 0);
    EXPECT_NE(pid, getpid());
    Variant count;
    ASSERT_EQ(callMethod(object.get(), "Increment", {}, &count), S_OK);
    EXPECT_EQ(count, Variant(int32_t{1}));

    // `object` is still held here, so its server stays up and the second client moves the same
    // counter from 1 to 2. A fresh server process would report 1 and another process id.
    auto [code, output] = testing_support::runChild("secondClient");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(output, std::to_string(pid) + " 2\n");

    // The socket is private to this user.
    struct stat info {};
    auto socket = platform::runDir() / "AutoTest.Server.automation";
    ASSERT_EQ(stat(socket.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(platform::runDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RemoteTest, KilledServerGivesACleanErrorAndTheNextCreateStartsANewOne) {
    DispatchPtr object = create();
    ASSERT_TRUE(object);
    int32_t first = serverPid(object.get());
    DISPID echo = object->GetIDOfName("Echo");  // bound once, as callers of modules do
    ASSERT_GT(echo, 0);
    // SIGKILL can't be caught, so the server gets no chance to close down in an orderly way.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    DispParams params{{Variant(1)}, {}};
    Variant value;
    // The id was fetched before the kill, so the failure comes from the call itself and not from a
    // name lookup.
    EXPECT_EQ(object->Invoke(echo, DISPATCH_METHOD, params, &value, nullptr), RPC_E_DISCONNECTED);
    // This method returns no HRESULT, so a lost connection looks the same as an unknown name.
    EXPECT_EQ(object->GetIDOfName("Echo"), DISPID_UNKNOWN);
    object.reset();  // releasing a proxy of a dead server is harmless

    DispatchPtr again = create();
    ASSERT_TRUE(again);
    int32_t second = serverPid(again.get());
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

TEST_F(RemoteTest, ValuesReferencesErrorsAndObjectsCrossTheProcessBoundary) {
    DispatchPtr object = create();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetIDOfName("NoSuchMember"), DISPID_UNKNOWN);
    EXPECT_EQ(object->GetIDOfName("echo"), object->GetIDOfName("ECHO"));

    SafeArray sent;
    // Each bound is a lower index and an element count: {-1, 2} allows the indices -1 and 0. Only
    // the second element is set below; the first keeps its initial value.
    ASSERT_EQ(SafeArray::create(VarType::R8, {{-1, 2}}, &sent), S_OK);
    *sent.at(0) = Variant(2.5);
    for (const Variant& v : {Variant("テキスト"), Variant(int16_t{-3}), Variant(true),
                             Variant::date(45000.5), Variant::currency(123456), Variant::null(),
                             Variant(), Variant::error(5), Variant(sent)}) {
        // Declared inside the loop so that a value left from the previous round can't pass for an
        // answer.
        Variant back;
        ASSERT_EQ(callMethod(object.get(), "Echo", {v}, &back), S_OK);
        EXPECT_EQ(back, v);
    }

    Variant table;
    // The variant starts empty and the server replaces it with a table of 3 rows and 2 columns,
    // both counted from 1. Element (3, 2) is thus the last one, "row 3".
    ASSERT_EQ(callMethod(object.get(), "Fill", {Variant::byRef(table), Variant(3)}), S_OK);
    ASSERT_TRUE(table.isArray());
    EXPECT_EQ(table.asArray()->dims(), 2u);
    EXPECT_EQ(*table.asArray()->at(3, 2), Variant("row 3"));
    Variant notByRef;
    // The server's handler assigns to the argument here too and reports success, but the
    // assignment stays on its side.
    ASSERT_EQ(callMethod(object.get(), "Fill", {notByRef, Variant(1)}), S_OK);
    EXPECT_TRUE(notByRef.isEmpty());  // a value argument never changes

    ErrorInfo error;
    // The return value only says that the member raised an error; source, description and code
    // arrive through `error`.
    EXPECT_EQ(callMethod(object.get(), "Fail", {}, nullptr, &error), DISP_E_EXCEPTION);
    EXPECT_EQ(error.source, "AutoTest.Server");
    EXPECT_EQ(error.description, "refused by server");
    EXPECT_EQ(error.code, 62110);

    // The parent gets a name of its own so that reading "kid" later proves the answer came from
    // the child.
    ASSERT_EQ(putProperty(object.get(), "Name", Variant("parent")), S_OK);
    Variant child;
    ASSERT_EQ(callMethod(object.get(), "Child", {Variant("kid")}, &child), S_OK);
    ASSERT_EQ(child.type(), VarType::Object);
    Variant name;
    ASSERT_EQ(getProperty(child.asObject().get(), "Name", &name), S_OK);
    EXPECT_EQ(name, Variant("kid"));
    // A proxy goes back as the server's own object; a local object cannot go at all.
    Variant echoed;
    ASSERT_EQ(callMethod(object.get(), "Echo", {child}, &echoed), S_OK);
    ASSERT_EQ(getProperty(echoed.asObject().get(), "Name", &name), S_OK);
    EXPECT_EQ(name, Variant("kid"));
    // Two proxies of one server object: releasing one leaves the other working.
    echoed = Variant();
    ASSERT_EQ(getProperty(child.asObject().get(), "Name", &name), S_OK);
    EXPECT_EQ(name, Variant("kid"));
    EXPECT_EQ(callMethod(object.get(), "Echo", {Variant(object)}, &echoed), S_OK);
}

TEST_F(RemoteTest, LocalObjectsAreRefusedAsArguments) {
    DispatchPtr object = create();
    ASSERT_TRUE(object);
    // Lives on the stack, so AddRef and Release keep no count and delete nothing; the DispatchPtr
    // wrapped around it below must not free it.
    struct Local : IDispatch {
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        DISPID GetIDOfName(std::string_view) override { return DISPID_UNKNOWN; }
        HRESULT Invoke(DISPID, uint16_t, DispParams&, Variant*, ErrorInfo*) override {
            return E_NOTIMPL;
        }
    } local;
    EXPECT_EQ(callMethod(object.get(), "Echo", {Variant(DispatchPtr(&local))}),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(callMethod(object.get(), "Echo", {Variant(1)}),
              S_OK);  // the connection is still fine
}

TEST_F(RemoteTest, ProgramThatCannotStartOrNeverServesGivesServerExecFailure) {
    ASSERT_EQ(registerLocalClass("AutoTest.Missing", "{0A8B7C6D-0000-4A3B-8C9D-5E6F7A8B9C0D}",
                                 "/nonexistent/server"),
              S_OK);
    DispatchPtr object;
    EXPECT_EQ(createObject("AutoTest.Missing", &object), CO_E_SERVER_EXEC_FAILURE);
    // This program does start, but exits at once without serving. The 300 ms limit keeps the wait
    // for it short.
    ASSERT_EQ(registerLocalClass("AutoTest.Silent", "{0A8B7C6D-0001-4A3B-8C9D-5E6F7A8B9C0D}",
                                 "/bin/true"),
              S_OK);
    EXPECT_EQ(createObject("AutoTest.Silent", &object, nullptr, 300ms), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_FALSE(object);
}

}  // namespace
}  // namespace automation
