// The device view's data source: its property table, its fixed source type and its wizard.
#include "unitscope/unit_scope_source.h"

#include "chartkit/view_program.h"
#include "tallyscope/view.h"

#include "platform/message_box.h"

#include <cstring>

namespace unitscope {

using namespace chartkit;

// Describes device fields and obtains them from the user through the input wizard. The property
// table gives new fields their layout and answers property queries by index, and its end entry
// doubles as the answer for an index out of range. The source type is set once in the constructor,
// and later calls can only store the same value. The wizard starts from the node named in the
// attached view, or from an empty name without a view.
const SPropertyFoundation kUnitScopeProperties[] = {
    {kPropItemName, nullptr},        {kPropNodeName, nullptr},        {kPropDeviceName, nullptr},
    {kPropValue, nullptr},           {kPropDeviceDataType, nullptr},  {kPropStatus, nullptr},
    {kPropError, nullptr},           {kPropDeviceCount, nullptr},     {kPropUpperLimit, nullptr},
    {kPropAlarmUpperLimit, nullptr}, {kPropAlarmLowerLimit, nullptr}, {kPropLowerLimit, nullptr},
    {0, nullptr},
};

CUnitScopeSource::CUnitScopeSource(std::unique_ptr<IRegistrationCalls> calls)
    : m_calls(std::move(calls)) {
    SetSourceType(kSourceTypeDevices);
}

CUnitScopeSource::~CUnitScopeSource() = default;

void CUnitScopeSource::SetSourceType(DWORD type) {
    if (type == kSourceTypeDevices) StoreSourceType(type);
}

DWORD CUnitScopeSource::InitFieldProperties(CGDBField* field) {
    return field->AddFieldPropretys(kUnitScopeProperties);
}

DWORD CUnitScopeSource::GetPropertyID(DWORD index) {
    // Callers stay below GetPropertyCount; the end entry answers 0 beyond it.
    return kUnitScopeProperties[index < kUnitScopePropertyCount ? index : kUnitScopePropertyCount]
        .dwPropertyID;
}

std::string CUnitScopeSource::StartBlockNode() const {
    const tallyscope::STallyScope* view = GetTallyScope();
    return view != nullptr ? chartkit::StartBlockNode(view->startBlock, sizeof view->startBlock)
                           : std::string();
}

DWORD CUnitScopeSource::OnInputWizard() {
    // Declared outside the if so that the default calls live until the wizard returns; `calls` is
    // only a plain pointer to them.
    std::unique_ptr<IRegistrationCalls> easy;
    IRegistrationCalls* calls = m_calls.get();
    if (calls == nullptr) {
        easy = EasyRegistrationCalls();
        calls = easy.get();
    }
    return RunDeviceInputWizard(*this, *calls, StartBlockNode()) == platform::IDOK ? 0 : 1;
}

}  // namespace unitscope
