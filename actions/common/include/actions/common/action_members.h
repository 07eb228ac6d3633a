// The members every action module answers alike, whatever its action: InitAction(hWyrCtrl, name)
// and the Parameter property, handed to the module's action object. Each module's member table
// names them; the argument checks live here once.
#pragma once

#include "automation/member_table.h"

#include <cstdint>
#include <string>

namespace actions {

template <class Action>
automation::HRESULT callInitAction(automation::Call& call, Action& action) {
    int32_t hWyrCtrl = 0;
    std::string name;
    if (automation::HRESULT hr = call.i4(0, &hWyrCtrl); hr != automation::S_OK) return hr;
    if (automation::HRESULT hr = call.text(1, &name); hr != automation::S_OK) return hr;
    call.result() = automation::Variant(action.InitAction(hWyrCtrl, name));
    return automation::S_OK;
}

template <class Action>
automation::HRESULT putParameter(automation::Call& call, Action& action) {
    std::string text;
    if (automation::HRESULT hr = call.putValue().toText(&text); hr != automation::S_OK) return hr;
    action.Parameter(text);
    return automation::S_OK;
}

}  // namespace actions
