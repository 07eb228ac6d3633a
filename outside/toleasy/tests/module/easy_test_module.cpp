// The action module of TolEasy's tests: its WriteAction reads a device through TolEasy while the
// data server is answering the write that called it, writes the sum of that device and the
// written value to the next device, and returns the device's value plus 1000 as its result.
#include "toleasy/toleasy.h"

#include "automation/member_table.h"
#include "automation/module.h"
#include "automation/safe_array.h"

#include <string>

namespace {

using namespace automation;

constexpr int32_t kReadFailedBase = 100000;  // the result of a failed read: base + its code

class NestedAction : public DispatchObject<NestedAction> {
public:
    static const MemberTable<NestedAction>& memberTable() {
        static const auto table =
            MemberTable<NestedAction>("EasyTest.ActionContent")
                .method("ParameterSheet", {"sinParameter", "soutParameter"},
                        [](NestedAction&, Call& call) {
                            call.result() = Variant(int32_t{1});
                            return S_OK;
                        })
                .put("Parameter", [](NestedAction& self,
                                     Call& call) { return call.putValue().toText(&self.m_node); })
                .get("DefaultAppKind",
                     [](NestedAction&, Call& call) {
                         call.result() = Variant(int16_t{3});
                         return S_OK;
                     })
                .method("InitAction", {"hWyrCtrl", "ActionName"},
                        [](NestedAction&, Call& call) {
                            call.result() = Variant(int32_t{0});
                            return S_OK;
                        })
                .method("WriteAction", {"sinNodeName", "wAppKind", "pinData", "inDataCount"},
                        &NestedAction::writeAction)
                .method("DeleteAction", {}, [](NestedAction&, Call&) { return S_OK; });
        return table;
    }

private:
    HRESULT writeAction(Call& call) {
        const SafeArray* data = call.value(2).asArray();
        int32_t written = 0;
        if (data != nullptr && data->size() > 0) data->at(0)->toI4(&written);
        uint16_t device = 0;
        const int32_t read = ReadDevice16D(m_node.c_str(), "D900", &device, 1);
        if (read != 0) {
            call.result() = Variant(kReadFailedBase + read);
            return S_OK;
        }
        const auto sum = static_cast<uint16_t>(device + written);
        const int32_t wrote = WriteDevice16(m_node.c_str(), "D901", &sum, 1);
        EasyOutputLog(64, "EasyTest:", "nested read and write done");
        call.result() = Variant(wrote != 0 ? kReadFailedBase + wrote : device + 1000);
        return S_OK;
    }

    std::string m_node;
};

DispatchPtr makeNested() {
    return makeObject<NestedAction>();
}

}  // namespace

CORVANE_AUTOMATION_MODULE({"EasyTest.ActionContent", "{3f1c7a20-5d2e-4b8a-9c61-2e7d0b4a9e01}",
                           &makeNested})
