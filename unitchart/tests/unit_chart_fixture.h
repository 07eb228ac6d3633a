// A view for the display's tests without a launcher: ChartKit's framework (no frame window), its
// calculator, and a source with the device view's twelve properties whose fields the test adds.
#pragma once

#include "unitchart/unit_chart.h"
#include "unitchart/unit_chart_wnd.h"

#include "chartkit/chart_kit.h"
#include "chartkit/data_source.h"

#include "tallyscope/view.h"

#include <memory>
#include <string>

namespace unitchart_test {

using namespace chartkit;

// Builds a small view in memory: a source with a table of fields, a calculator, a framework and
// the display, joined through one view record. A test first adds fields to the source, may then
// change the display's settings, and finally calls attach(), which hands the view to the display
// and has the calculator update its data. The property table below is both the layout given to new
// fields and the source's answer to property queries; its {0, nullptr} entry ends it.
inline const SPropertyFoundation kTableProperties[] = {
    {kPropItemName, nullptr},   {kPropNodeName, nullptr},        {kPropDeviceName, nullptr},
    {kPropValue, nullptr},      {kPropDeviceDataType, nullptr},  {kPropStatus, nullptr},
    {kPropError, nullptr},      {kPropDeviceCount, nullptr},     {kPropUpperLimit, nullptr},
    {kPropAlarmUpperLimit, nullptr}, {kPropAlarmLowerLimit, nullptr}, {kPropLowerLimit, nullptr},
    {0, nullptr},
};

class TableSource : public CDataSource {
public:
    TableSource() { StoreSourceType(1); }
    DWORD OnInputWizard() override { return 1; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override {
        if (type == 1) StoreSourceType(type);
    }
    DWORD InitFieldProperties(CGDBField* field) override {
        return field->AddFieldPropretys(kTableProperties);
    }
    DWORD GetPropertyCount() override { return 12; }
    DWORD GetPropertyID(DWORD index) override {
        return index < 12 ? kTableProperties[index].dwPropertyID : 0;
    }

    // An item with limits 0 / 20 / 80 / 100, a value, a data type and an error code.
    CGDBField* addItem(const std::string& name, double value, WORD type = 2, DWORD error = 0) {
        CGDBField* field = nullptr;
        if (m_table.AddField(kFieldTypeItem, kTableProperties, field) != 0) return nullptr;
        field->AddFieldProprety(kPropItemName, name.c_str());
        field->AddFieldProprety(kPropNodeName, "Line1");
        field->AddFieldProprety(kPropDeviceName, ("D" + std::to_string(100 + m_table.GetFieldCount())).c_str());
        field->AddNewDeviceData(type, 1, nullptr);
        field->AddFieldProprety(kPropUpperLimit, "100");
        field->AddFieldProprety(kPropAlarmUpperLimit, "80");
        field->AddFieldProprety(kPropAlarmLowerLimit, "20");
        field->AddFieldProprety(kPropLowerLimit, "0");
        field->AddFieldProprety(kPropStatus, static_cast<DWORD>(0));
        field->SetPropertyValue(value);
        field->SetErrorCode(error);
        return field;
    }
};

// The three objects and the view record; the display is made by attach().
struct ViewFixture {
    // The display is constructed here but not yet attached, so a test can set linePerPage or load
    // an archive before attach(). The view record holds plain pointers; this struct owns the
    // objects behind them.
    ViewFixture() {
        view = std::make_unique<tallyscope::STallyScope>();
        framework = new CChartKit;
        source = new TableSource;
        calculator = new CGraphCalculator;
        view->framework = framework;
        view->source = source;
        view->calculator = calculator;
        calculator->OnAttach(view.get(), 0);
        display = new unitchart::CUnitChart(framework);
    }
    // The display is told of the end and deleted first, while calculator, source and framework
    // still exist. The view record goes last, when its unique_ptr is destroyed after this body.
    ~ViewFixture() {
        display->OnDestroyTallyScope();
        delete display;
        delete calculator;
        delete source;
        delete framework;
    }
    // Values rise by 5 from 0, so 25 items end at 5.0 * 24 = 120, past the upper limit of 100.
    void addItems(int count) {
        for (int i = 0; i < count; ++i) source->addItem("Item" + std::to_string(i + 1), 5.0 * i);
    }
    void attach() {
        display->OnAttach(view.get(), 0);
        calculator->UpdateDatas();
    }
    unitchart::CUnitChartWnd& main() { return *display->GetMainWindow(); }

    std::unique_ptr<tallyscope::STallyScope> view;
    CChartKit* framework;
    TableSource* source;
    CGraphCalculator* calculator;
    unitchart::CUnitChart* display;
};

}  // namespace unitchart_test
