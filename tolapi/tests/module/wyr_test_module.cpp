// The action modules of the driver tests, built as one in-process module: a full one with every
// member of the contract, a lean one with only the required members, and a broken one without
// DefaultAppKind. The full module's members report what they were given through their results.
#include "tolapi/action_content.h"

#include "automation/member_table.h"
#include "automation/module.h"
#include "automation/safe_array.h"

#include <string>

namespace {

using namespace automation;
namespace ac = tolapi::action_content;

// The kind that DefaultAppKind announces is read from the parameter text "kind=<n>".
int16_t kindOf(const std::string& parameter) {
    // Searching backwards from position 0 matches at the very start only, so this is a prefix
    // test. "kind=7" gives 7, and a text without the prefix gives 12. What follows the prefix has
    // to begin with a number, since std::stoi throws otherwise.
    if (parameter.rfind("kind=", 0) != 0) return 12;
    return static_cast<int16_t>(std::stoi(parameter.substr(5)));
}

// The put of Parameter stores the text that DefaultAppKind reads later, so a caller has to set the
// parameter first to influence the kind. Without it the text is empty and the kind is 12. The
// other members do not depend on an earlier call.
class FullAction : public DispatchObject<FullAction> {
public:
    static const MemberTable<FullAction>& memberTable() {
        // Built on the first call and then shared by all FullAction objects, so the handlers keep
        // nothing of their own and reach the object through their first argument. The numbers
        // passed to call.text, call.i2, call.i4 and call.value are positions in the name list
        // beside each method, counted from 0. Changing the order of the names means changing these
        // numbers too.
        static const auto table =
            MemberTable<FullAction>("WyrTest.ActionContent")
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        [](FullAction&, Call& call) {
                            // The prefix shows that this member ran and which text it received:
                            // "abc" comes back as "sheet:abc" in the second argument, while the
                            // result says that the sheet was confirmed.
                            std::string in;
                            if (HRESULT hr = call.text(0, &in); FAILED(hr)) return hr;
                            call.value(1) = Variant("sheet:" + in);
                            call.result() = Variant(ac::kSheetConfirmed);
                            return S_OK;
                        })
                .method("ParameterSheet2", {"sinParameter", "soutParameter", "sinActionSheetName"},
                        [](FullAction&, Call& call) {
                            // The answer differs from ParameterSheet in both text and result, so a
                            // test can tell which of the two was called. Sheet name "S1" with
                            // "abc" gives "S1:abc". The out value is filled although the result
                            // says cancelled.
                            std::string in, name;
                            if (HRESULT hr = call.text(0, &in); FAILED(hr)) return hr;
                            if (HRESULT hr = call.text(2, &name); FAILED(hr)) return hr;
                            call.value(1) = Variant(name + ":" + in);
                            call.result() = Variant(ac::kSheetCancelled);
                            return S_OK;
                        })
                .put("Parameter",
                     [](FullAction& self, Call& call) {
                         // Null is refused before the conversion, so m_parameter keeps its earlier
                         // text and the caller gets an error with a source and a description.
                         if (call.putValue().isNull())
                             return call.raise("WyrTest", "no parameter", E_INVALIDARG);
                         return call.putValue().toText(&self.m_parameter);
                     })
                .get("DefaultAppKind",
                     [](FullAction& self, Call& call) {
                         // The parameter text "fail" is a switch for tests that need a property
                         // read to fail; setting that text succeeds, and the error appears only
                         // when the kind is asked for.
                         if (self.m_parameter == "fail")
                             return call.raise("WyrTest", "kind unknown", E_FAIL);
                         call.result() = Variant(kindOf(self.m_parameter));
                         return S_OK;
                     })
                .method("InitAction", {"hWyrCtrl", "ActionName"},
                        [](FullAction& self, Call& call) {
                            // The sum proves that both arguments arrived: handle 100 with the name
                            // "Run" gives 103. The length is counted in bytes.
                            int32_t handle = 0;
                            if (HRESULT hr = call.i4(0, &handle); FAILED(hr)) return hr;
                            if (HRESULT hr = call.text(1, &self.m_name); FAILED(hr)) return hr;
                            call.result() =
                                Variant(handle + static_cast<int32_t>(self.m_name.size()));
                            return S_OK;
                        })
                .method("ReadAction", {"sinNodeName", "wAppKind", "poutData", "inDataCount"},
                        &FullAction::readAction)
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &FullAction::writeAction)
                .method("ReadActionPtr", {"sinNodeName", "wAppKind", "pData", "inDataCount"},
                        [](FullAction&, Call& call) {
                            // The third argument is read as a 32-bit number and handed back
                            // unchanged. It is not used as an address here, so a test may pass a
                            // number that points nowhere.
                            int32_t address = 0;
                            if (HRESULT hr = call.i4(2, &address); FAILED(hr)) return hr;
                            call.result() = Variant(address);
                            return S_OK;
                        })
                .method("ShowAction", {},
                        [](FullAction&, Call& call) {
                            // A fixed number, enough to show that the call got through and its
                            // result came back.
                            call.result() = Variant(int32_t{55});
                            return S_OK;
                        })
                .method("DeleteAction", {}, [](FullAction&, Call&) { return S_OK; });
        return table;
    }

private:
    // Fills the caller's variant with `inDataCount` values: index * 10 + kind.
    HRESULT readAction(Call& call) {
        // The node name is not read. Kind 12 and count 3 give the values 12, 22 and 32, so the
        // values reveal both arguments.
        int16_t kind = 0, count = 0;
        if (HRESULT hr = call.i2(1, &kind); FAILED(hr)) return hr;
        if (HRESULT hr = call.i2(3, &count); FAILED(hr)) return hr;
        SafeArray data;
        // The array starts at index 0 and has one element per requested value, which matches the
        // loop below.
        if (HRESULT hr = SafeArray::create(VarType::I4, {{0, static_cast<uint32_t>(count)}}, &data);
            FAILED(hr))
            return hr;
        for (int16_t i = 0; i < count; ++i) *data.at(i) = Variant(int32_t{i * 10 + kind});
        // The array is moved into the caller's third argument and must not be used here
        // afterwards. The result 0 is separate from the data.
        call.value(2) = Variant(std::move(data));
        call.result() = Variant(int32_t{0});
        return S_OK;
    }

    // Sums the written values; node "FAIL" raises an error, as a module whose write fails does.
    HRESULT writeAction(Call& call) {
        std::string node;
        int16_t count = 0;
        if (HRESULT hr = call.text(0, &node); FAILED(hr)) return hr;
        // Checked before the count and the data are read, so this node gives the same error
        // whatever else was passed.
        if (node == "FAIL") return call.raise("WyrTest", "write refused", 0x80040201);
        if (HRESULT hr = call.i2(3, &count); FAILED(hr)) return hr;
        const SafeArray* data = call.value(2).asArray();
        // Anything that is not an array in the third argument ends the call here, before the loop
        // uses the pointer.
        if (data == nullptr) return DISP_E_TYPEMISMATCH;
        int32_t sum = 0;
        for (int16_t i = 0; i < count; ++i) {
            int32_t v = 0;
            // An element that is absent or does not convert to a number is passed over instead of
            // failing the call. Values 5 and 7 and one that does not convert give 12.
            if (const Variant* item = data->at(i); item && SUCCEEDED(item->toI4(&v))) sum += v;
        }
        call.result() = Variant(sum);
        return S_OK;
    }

    // Written by the put of Parameter and read by DefaultAppKind; stays empty until the first put.
    std::string m_parameter;
    // Filled by InitAction, which takes its length for the result.
    std::string m_name;
};

// Has no ParameterSheet2, InitAction, ReadAction or other optional member, so a caller has to cope
// with their absence. It keeps no state, and its put of Parameter accepts a value and ignores it.
class LeanAction : public DispatchObject<LeanAction> {
public:
    static const MemberTable<LeanAction>& memberTable() {
        static const auto table = MemberTable<LeanAction>("WyrTestLean.ActionContent")
                                      .method("ParameterSheet", {"sinParameter", "soutParameter"},
                                              [](LeanAction&, Call& call) {
                                                  // Reports a cancelled sheet and leaves the out
                                                  // argument as the caller passed it.
                                                  call.result() = Variant(ac::kSheetCancelled);
                                                  return S_OK;
                                              })
                                      .put("Parameter", [](LeanAction&, Call&) { return S_OK; })
                                      .get("DefaultAppKind", [](LeanAction&, Call& call) {
                                          // Always 13, unlike the 12 that FullAction gives by
                                          // default, so the two modules can be told apart by their
                                          // kind.
                                          call.result() = Variant(int16_t{13});
                                          return S_OK;
                                      });
        return table;
    }
};

// Both members succeed without setting a result, so the absent getter is what a caller has to
// notice.
class BrokenAction : public DispatchObject<BrokenAction> {
public:
    static const MemberTable<BrokenAction>& memberTable() {
        static const auto table = MemberTable<BrokenAction>("WyrTestBroken.ActionContent")
                                      .method("ParameterSheet", {"sinParameter", "soutParameter"},
                                              [](BrokenAction&, Call&) { return S_OK; })
                                      .put("Parameter", [](BrokenAction&, Call&) { return S_OK; });
        return table;
    }
};

// The three makers are plain functions because the module table below takes their addresses. Each
// call makes a new object.
DispatchPtr makeFull() {
    return makeObject<FullAction>();
}
DispatchPtr makeLean() {
    return makeObject<LeanAction>();
}
DispatchPtr makeBroken() {
    return makeObject<BrokenAction>();
}

}  // namespace

// Each entry ties a name and a class id to the maker of the object. The names repeat those given
// to the member tables, so a rename has to be made in both places to keep them equal. The ids must
// differ from one another.
CORVANE_AUTOMATION_MODULE(
    {"WyrTest.ActionContent", "{6b1e0c52-0d1a-4c6e-9f31-5a0a7e3c1001}", &makeFull},
    {"WyrTestLean.ActionContent", "{6b1e0c52-0d1a-4c6e-9f31-5a0a7e3c1002}", &makeLean},
    {"WyrTestBroken.ActionContent", "{6b1e0c52-0d1a-4c6e-9f31-5a0a7e3c1003}", &makeBroken})
