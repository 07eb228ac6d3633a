// Test pieces of the input wizard's forms: a data source with the properties the table page
// shows (item, node, device, data type, value), and the form's control by id.
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/gdb_field.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace chartkit_test {

using namespace chartkit;

inline const SPropertyFoundation kWizardProperties[] = {
    {kPropItemName, ""}, {kPropNodeName, ""}, {kPropDeviceName, ""},
    {kPropDeviceDataType, "16 Bit(Signed)"},  {kPropDeviceCount, "1"},
    {kPropValue, "0"},   {0, nullptr}};

class WizardSource : public CDataSource {
public:
    DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override { StoreSourceType(type); }
    DWORD InitFieldProperties(CGDBField* field) override {
        return field->AddFieldPropretys(kWizardProperties);
    }
    DWORD GetPropertyCount() override { return 5; }
    DWORD GetPropertyID(DWORD index) override {
        static const DWORD kIds[] = {kPropItemName, kPropNodeName, kPropDeviceName,
                                     kPropDeviceDataType, kPropValue};
        return index < 5 ? kIds[index] : 0;
    }
};

// The control of that id (a failure when there is none).
template <typename T>
T* formChild(QWidget* window, platform::UINT id) {
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

}  // namespace chartkit_test
