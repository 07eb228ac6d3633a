// Cost of an automation call: an in-process call by dispatch id beside a direct virtual call, and
// a call round trip to a server in another thread over the Unix socket, in the same run.
#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/local_server.h"
#include "automation/member_table.h"

#include "bench_fixture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <stdlib.h>

namespace {

using namespace automation;

// The baseline: the same work behind a plain virtual function.
struct Adder {
    virtual ~Adder() = default;
    virtual int32_t add(int32_t a, int32_t b) = 0;
};
struct PlainAdder : Adder {
    int32_t add(int32_t a, int32_t b) override { return a + b; }
};

class AutomationAdder : public DispatchObject<AutomationAdder> {
public:
    static const MemberTable<AutomationAdder>& memberTable() {
        static const auto table = MemberTable<AutomationAdder>("Bench.Adder")
                                      .method("Add", {"a", "b"}, [](AutomationAdder&, Call& call) {
                                          int32_t a = 0, b = 0;
                                          if (HRESULT hr = call.i4(0, &a); FAILED(hr)) return hr;
                                          if (HRESULT hr = call.i4(1, &b); FAILED(hr)) return hr;
                                          call.result() = Variant(a + b);
                                          return S_OK;
                                      });
        return table;
    }
};

// Out of line, so the compiler cannot see the dynamic type and skip the virtual call.
__attribute__((noinline)) Adder* makeAdder() {
    return new PlainAdder;
}

void BM_DirectVirtualCall(benchmark::State& state) {
    Adder* adder = makeAdder();
    int32_t sum = 0;
    for (auto _ : state) {
        sum = adder->add(sum, 1);
        benchmark::DoNotOptimize(sum);
    }
    delete adder;
}
BENCHMARK(BM_DirectVirtualCall);

// The timed loop of the calls through automation: Add by its id, each sum fed to the next call.
void callAddById(benchmark::State& state, const DispatchPtr& object) {
    DISPID add = object->GetIDOfName("Add");
    DispParams params{{Variant(int32_t{0}), Variant(int32_t{1})}, {}};
    Variant result;
    for (auto _ : state) {
        object->Invoke(add, DISPATCH_METHOD, params, &result, nullptr);
        params.args[0] = result;
        benchmark::DoNotOptimize(result);
    }
}

void BM_InProcessCallById(benchmark::State& state) {
    callAddById(state, makeObject<AutomationAdder>());
}
BENCHMARK(BM_InProcessCallById);

// The server runs on its own thread in a private system home, as a program's loop would run it.
void BM_OutOfProcessRoundTrip(benchmark::State& state) {
    bench_support::TempFolder home("corvane-bench", true);  // a private CORVANE_HOME for the run
    LocalServer server;
    if (FAILED(server.start("Bench.Adder", [] { return makeObject<AutomationAdder>(); })) ||
        FAILED(registerLocalClass("Bench.Adder", "{B0000000-0000-4000-8000-000000000001}",
                                  "/nonexistent"))) {
        state.SkipWithError("server did not start");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] {
        while (!stop) server.serve(std::chrono::milliseconds(20));
    });
    {
        DispatchPtr object;
        if (FAILED(createObject("Bench.Adder", &object))) {
            state.SkipWithError("create failed");
        } else {
            callAddById(state, object);
        }
    }
    stop = true;
    serving.join();
}
BENCHMARK(BM_OutOfProcessRoundTrip);

}  // namespace
