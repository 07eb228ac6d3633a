// An in-process module for the tests: an action-module-shaped class with required and optional
// members, plus classes whose factory fails or throws.
#include "automation/member_table.h"
#include "automation/module.h"
#include "automation/safe_array.h"

#include <stdexcept>

namespace {

using namespace automation;

// Answers calls by name through a member table that ties each member and its parameter list to a
// handler. A handler reads its arguments from the Call, writes the result and any output arguments
// back into it, and reports success or failure as an HRESULT. Parameter is the one member that
// changes the object: it stores a text that InitAction later puts in front of its own result. The
// factories below the class cover creation that succeeds, yields nothing or throws, and the macro
// at the end publishes them.
class TestAction : public DispatchObject<TestAction> {
public:
    static const MemberTable<TestAction>& memberTable() {
        // Built on the first call and then shared by all instances, which is why handlers receive
        // the object as an argument.
        static const auto table =
            MemberTable<TestAction>("AutoTest.ActionContent")
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        &TestAction::parameterSheet)
                .put("Parameter",
                     [](TestAction& self, Call& call) {
                         return call.putValue().toText(&self.m_parameter);
                     })
                .get("DefaultAppKind",
                     [](TestAction& self, Call& call) {
                         call.result() = Variant(self.m_kind);
                         return S_OK;
                     })
                .method("InitAction", {"hWyrCtrl", "?ActionName"}, &TestAction::initAction)
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        &TestAction::readAction)
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        [](TestAction&, Call& call) {
                            return call.raise("AutoTest", "write refused", 9427);
                        });
        return table;
    }

private:
    HRESULT parameterSheet(Call& call) {
        std::string in;
        if (HRESULT hr = call.text(0, &in); FAILED(hr)) return hr;
        // Argument 1 is an output: for the input "ab" the caller finds "new:ab" there, while the
        // result is the number 1.
        call.value(1) = Variant("new:" + in);
        call.result() = Variant(int32_t{1});
        return S_OK;
    }

    HRESULT initAction(Call& call) {
        std::string name = "unnamed";
        // The "?" in the member table marks this argument as optional. With Parameter set to "p"
        // and no name given, the result is "p/unnamed".
        if (!call.isMissing(1)) {
            if (HRESULT hr = call.text(1, &name); FAILED(hr)) return hr;
        }
        call.result() = Variant(std::string(m_parameter + "/" + name));
        return S_OK;
    }

    // Fills the caller's variant with `inDataCount` 16-bit values: index * 100 + kind.
    HRESULT readAction(Call& call) {
        int16_t kind = 0, count = 0;
        if (HRESULT hr = call.i2(1, &kind); FAILED(hr)) return hr;
        if (HRESULT hr = call.i2(3, &count); FAILED(hr)) return hr;
        // Must come before the cast to unsigned below, which would turn -1 into 4294967295
        // elements. Zero passes and gives an empty array.
        if (count < 0) return call.raise("AutoTest", "negative count", 9427);
        SafeArray data;
        if (HRESULT hr = SafeArray::create(VarType::I2, {{0, static_cast<uint32_t>(count)}}, &data);
            FAILED(hr)) {
            return hr;
        }
        // With kind 12 and count 3 the elements are 12, 112 and 212.
        for (int16_t i = 0; i < count; ++i)
            *data.at(i) = Variant(static_cast<int16_t>(i * 100 + kind));
        call.value(2) = Variant(std::move(data));
        call.result() = Variant(int32_t{0});
        return S_OK;
    }

    std::string m_parameter;
    int16_t m_kind = 12;
};

DispatchPtr makeTestAction() {
    return makeObject<TestAction>();
}
// Returns normally but with a null pointer, so only a check of the pointer reveals the failure.
DispatchPtr makeNothing() {
    return DispatchPtr();
}
DispatchPtr makeThrowing() {
    throw std::runtime_error("factory exploded");
}

}  // namespace

CORVANE_AUTOMATION_MODULE(
    {"AutoTest.ActionContent", "{6F1D2A10-5B7C-4E21-9A3D-0C1E2F3A4B5C}", &makeTestAction},
    {"AutoTest.Nothing", "{6F1D2A10-5B7C-4E21-9A3D-0C1E2F3A4B5D}", &makeNothing},
    {"AutoTest.Throwing", "{6F1D2A10-5B7C-4E21-9A3D-0C1E2F3A4B5E}", &makeThrowing})
