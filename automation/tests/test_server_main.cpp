// An out-of-process server program for the tests ("AutoTest.Server"): registers itself with
// "/regserver", serves with "/Automation" until its last client leaves.
#include "automation/local_server.h"
#include "automation/member_table.h"
#include "automation/safe_array.h"

#include <unistd.h>

namespace {

using namespace automation;

// Serves one class from its own process and lets callers see which process and which object
// answered. main deals with the command line first; only a start for automation goes on to claim
// the prog id and run the serving loop. The counter belongs to the process and the name to each
// object, so an object made by Child has its own name but continues the same count.
int32_t g_sharedCounter = 0;  // one per server process: shows that clients share the instance

class TestServerObject : public DispatchObject<TestServerObject> {
public:
    static const MemberTable<TestServerObject>& memberTable() {
        static const auto table =
            MemberTable<TestServerObject>("AutoTest.Server")
                .get("ProcessId",
                     [](TestServerObject&, Call& call) {
                         call.result() = Variant(int32_t(getpid()));
                         return S_OK;
                     })
                .method("Increment", {},
                        [](TestServerObject&, Call& call) {
                            // Incremented before it is returned, so the first call in a new
                            // process answers 1.
                            call.result() = Variant(++g_sharedCounter);
                            return S_OK;
                        })
                .method("Echo", {"value"},
                        [](TestServerObject&, Call& call) {
                            // Passes the variant on without looking at its type, so one member
                            // serves for plain values, arrays and objects.
                            call.result() = call.value(0);
                            return S_OK;
                        })
                .property(
                    "Name",
                    [](TestServerObject& self, Call& call) {
                        call.result() = Variant(self.m_name);
                        return S_OK;
                    },
                    [](TestServerObject& self, Call& call) {
                        return call.putValue().toText(&self.m_name);
                    })
                .method("Fill", {"data", "count"}, &TestServerObject::fill)
                .method("Fail", {},
                        [](TestServerObject&, Call& call) {
                            return call.raise("AutoTest.Server", "refused by server", 62110);
                        })
                .method("Child", {"name"}, &TestServerObject::child);
        return table;
    }

private:
    // Builds a table with rows 1 to count and columns 1 to 2: the row number, then its text, so
    // row 3 holds 3 and "row 3". The argument is assigned only after the table is complete; a bad
    // count or a failed allocation leaves it as it was.
    HRESULT fill(Call& call) {
        int32_t count = 0;
        if (HRESULT hr = call.i4(1, &count); FAILED(hr)) return hr;
        SafeArray data;
        if (HRESULT hr = SafeArray::create(VarType::Variant,
                                           {{1, static_cast<uint32_t>(count)}, {1, 2}}, &data);
            FAILED(hr)) {
            return hr;
        }
        for (int32_t i = 1; i <= count; ++i) {
            *data.at(i, 1) = Variant(i);
            *data.at(i, 2) = Variant("row " + std::to_string(i));
        }
        call.value(0) = Variant(std::move(data));
        return S_OK;
    }

    HRESULT child(Call& call) {
        auto object = makeObject<TestServerObject>();
        std::string name;
        if (HRESULT hr = call.text(0, &name); FAILED(hr)) return hr;
        // The cast is valid because the object was created as this very class at the top of the
        // method. The name is set directly, without a call through the member table.
        static_cast<TestServerObject*>(object.get())->m_name = name;
        call.result() = Variant(object);
        return S_OK;
    }

    std::string m_name;
};

}  // namespace

int main(int argc, char** argv) {
    // Decides the exit code for every start that does not serve: 0 after registering or
    // unregistering, which callers check as success, and 1 when handling the command line failed.
    switch (handleServerCommandLine(argc, argv, "AutoTest.Server",
                                    "{0A8B7C6D-1E2F-4A3B-8C9D-5E6F7A8B9C0D}")) {
        case ServerStart::Registered:
        case ServerStart::Unregistered:
            return 0;
        case ServerStart::Failed:
            return 1;
        case ServerStart::Normal:
            return 0;  // nothing to show without a switch
        case ServerStart::Automation:
            break;
    }
    LocalServer server;
    HRESULT hr = server.start("AutoTest.Server", [] { return makeObject<TestServerObject>(); });
    // Not an error: the prog id is already taken by a running server, so this process ends with 0
    // and leaves clients to that one.
    if (hr == CO_E_OBJISREG) return 0;  // another instance serves already
    // Differs from the 1 above, so the exit code tells a server that could not start from a failed
    // command line.
    if (FAILED(hr)) return 2;
    server.runUntilUnused(std::chrono::seconds(30));
    return 0;
}
