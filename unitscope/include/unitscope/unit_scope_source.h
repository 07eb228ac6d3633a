// CUnitScopeSource, the data source of the device view program UnitScope: a view's device
// fields with the twelve properties of the device table, source type 1 always, and the input
// wizard (device page, then the table page) for a new view.
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/device_registration.h"

#include <memory>

namespace unitscope {

using chartkit::DWORD;

// The device view's property table in its absolute order, ended by {0, null}.
extern const chartkit::SPropertyFoundation kUnitScopeProperties[];
constexpr DWORD kUnitScopePropertyCount = 12;
// The only source type of a device view: devices through the server.
constexpr DWORD kSourceTypeDevices = 1;

class CUnitScopeSource : public chartkit::CDataSource {
public:
    // `calls` answers the wizard's server questions (TolEasy when null).
    explicit CUnitScopeSource(std::unique_ptr<chartkit::IRegistrationCalls> calls = nullptr);
    ~CUnitScopeSource() override;

    // Slot 6: 0 when the wizard ended with OK, else 1.
    DWORD OnInputWizard() override;
    // Slot 8: nothing to do.
    void OnSourceTypeChanged() override {}
    // Slot 9: keeps only type 1; anything else leaves the stored type.
    void SetSourceType(DWORD type) override;
    // Slot 10: the property table for a new field; 0 or the first error.
    DWORD InitFieldProperties(chartkit::CGDBField* field) override;
    // Slots 11, 12.
    DWORD GetPropertyCount() override { return kUnitScopePropertyCount; }
    DWORD GetPropertyID(DWORD index) override;

    // The node the wizard preselects: the text of the view's start block behind its length word.
    std::string StartBlockNode() const;

private:
    std::unique_ptr<chartkit::IRegistrationCalls> m_calls;
};

}  // namespace unitscope
