// Test pieces of a view: a data source with a small property set, a display and a frame window
// that record what the framework asks of them.
#pragma once

#include "chartkit/chart_kit.h"
#include "chartkit/data_source.h"
#include "chartkit/graph_display.h"

#include <functional>
#include <string>
#include <vector>

namespace chartkit_test {

using namespace chartkit;

// Provides a data source, a combo box, a display and a frame that answer from public members a
// test can set, and that keep counts or notes of what they were asked. The display and the frame
// append to a log owned by the caller; given the same log, they show the order of calls across
// both. This property table fills the fields, both those made by addItem and those passed to
// InitFieldProperties.
inline const SPropertyFoundation kTestProperties[] = {
    {kPropItemName, ""},       {kPropNodeName, ""},   {kPropDeviceName, ""},
    {kPropUpperLimit, "100"},  {kPropStatus, "0"},    {kPropError, "0"},
    {0, nullptr},
};

// Implements the source calls with fixed answers. The counters tell a test how often the type was
// set and how often field properties were initialised.
class TestSource : public CDataSource {
public:
    DWORD OnInputWizard() override { return wizardResult; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override {
        // Stores the type through the base class before counting, so the source really changes
        // type.
        StoreSourceType(type);
        ++typeSets;
    }
    DWORD InitFieldProperties(CGDBField* field) override {
        ++initialised;
        return field->AddFieldPropretys(kTestProperties);
    }
    // The count covers the closing 0 in the id list as well, so index 2 is in range and yields 0,
    // the same answer as an index past the end.
    DWORD GetPropertyCount() override { return 3; }
    DWORD GetPropertyID(DWORD index) override {
        static const DWORD kIds[] = {kPropItemName, kPropUpperLimit, 0};
        return index < 3 ? kIds[index] : 0;
    }

    // An item field of the table with its device.
    CGDBField* addItem(const char* node, const char* device, WORD type, WORD count,
                       DWORD status = 0) {
        CGDBField* field = nullptr;
        // The new field comes back through the reference. If the table refuses it, the result is
        // null and no property is written.
        if (m_table.AddField(kFieldTypeItem, kTestProperties, field) != 0) return nullptr;
        // The device text serves as both item name and device name, so a test can look the field
        // up by either.
        field->AddFieldProprety(kPropItemName, device);
        field->AddFieldProprety(kPropNodeName, node);
        field->AddFieldProprety(kPropDeviceName, device);
        field->AddNewDeviceData(type, count, nullptr);
        field->AddFieldProprety(kPropStatus, status);
        return field;
    }

    DWORD wizardResult = 0;
    int typeSets = 0;
    int initialised = 0;
};

// A combo box whose items are kept in order; it starts with one stale item.
struct RecordingCombo : ComboBoxTarget {
    std::vector<std::string> items{"stale"};
    // Returns how many items are left, so a caller can delete until it gets 0. It needs at least
    // one item, since erasing from an empty vector is undefined.
    int DeleteFirstItem() override {
        items.erase(items.begin());
        return static_cast<int>(items.size());
    }
    void AddString(const char* text) override { items.push_back(text); }
};

// A display that writes each call it gets into `log`.
class RecordingDisplay : public CGraphDisplay {
public:
    // The log is borrowed and may be null. It must outlive the display, because the destructor
    // still writes to it.
    RecordingDisplay(CChartKit* framework, std::vector<std::string>* log)
        : CGraphDisplay(framework), m_log(log) {}
    ~RecordingDisplay() override { note("display deleted"); }

    // The comma expression writes the note and then yields 0, since note itself returns nothing.
    DWORD OnPermancence(CPermancence*) override { return note("display OnPermancence"), 0; }
    bool OnIsDestroyTallyScope() override {
        note("display OnIsDestroyTallyScope");
        // Setting mayDestroy to false makes the display refuse, while the question is still
        // logged.
        return mayDestroy;
    }
    void OnDestroyTallyScopeReady() override { note("display OnDestroyTallyScopeReady"); }
    void OnDestroyTallyScope() override { note("display OnDestroyTallyScope"); }
    DWORD OnAttach(STallyScope* view, platform::HWND area) override {
        // The database pointers are set up from the view before the result is returned, even when
        // attachResult reports a failure.
        m_pointers.InitDBPtr(view);
        note("display OnAttach " + std::to_string(area));
        return attachResult;
    }
    DWORD OnSetteingDialog(int) override { return 0; }
    void OnComparison() override {}
    void OnCancelComparison() override {}
    bool OnIsComparison() override { return false; }
    CBrowserChild* OnGetBrowserChild() override { return nullptr; }
    void OnChangedDataSource() override {}
    // Data changes are counted, not logged, so they do not add entries between the calls whose
    // order is being compared.
    void OnChangedData() override { ++changed; }
    void OnMove(int, int, int, int) override {}
    void OnGetPageSize(int& width, int& height) override { width = height = 100; }
    void OnDCPaint(CDC*) override {}
    void OnGetPictureRect(int, RECT*) override {}
    bool IsLinkTimeBar() override { return linkTimeBar; }
    void SetTimeBarHandle(void* main, void* comparison) override {
        note("display SetTimeBarHandle");
        // Both handles are kept as given, so a test can compare them with the ones it expects.
        mainTimeBar = main;
        comparisonTimeBar = comparison;
    }
    void OnCreateInfoBox() override {}
    void OnEditInfoMaster() override {}
    void OnPrintClipboard() override {}
    void OnPrintOut() override {}
    void OnPrintPreview() override {}
    void OnPrintSet() override {}

    bool mayDestroy = true;
    bool linkTimeBar = false;
    DWORD attachResult = 0;
    int changed = 0;
    void* mainTimeBar = nullptr;
    void* comparisonTimeBar = nullptr;

private:
    void note(const std::string& text) {
        // Without a log the note is dropped and the display otherwise works the same.
        if (m_log != nullptr) m_log->push_back(text);
    }
    std::vector<std::string>* m_log;
};

// A frame window that records the framework's requests and answers them from its settings.
class RecordingFrame : public IGraphFrame {
public:
    RecordingFrame(CChartKit& framework, std::vector<std::string>* log)
        : m_framework(framework), m_log(log) {}
    // As with the display, the log must outlive the frame for this last entry.
    ~RecordingFrame() override { note("frame deleted"); }

    // The window handles are fixed numbers for comparison, not real windows, and asking for them
    // leaves no log entry.
    platform::HWND GetGraphArea() override { return 6002; }
    platform::HWND GetHostWindow() override { return 25055; }
    void ShowGraph() override { note("frame ShowGraph"); }
    void SetTitle(const std::string& text) override {
        title = text;
        note("frame SetTitle " + text);
    }
    bool SaveViewAs(DWORD& result) override {
        note("frame SaveViewAs");
        // The save result is filled in even when saveAsChosen is false, so the return value tells
        // whether a place was chosen and the reference tells how the save went.
        result = saveResult;
        return saveAsChosen;
    }
    DWORD SaveToPath(const std::string& path) override {
        note("frame SaveToPath " + path);
        // Shares saveResult with SaveViewAs, so one setting makes both ways of saving fail.
        return saveResult;
    }
    bool EnsureDatabase() override {
        note("frame EnsureDatabase");
        // False plays the user who picks no database.
        return databaseChosen;
    }
    void ChangeToolWithTimeBar() override { note("frame ChangeToolWithTimeBar"); }
    bool GetFrameRect(RECT& rect) override {
        rect = frameRect;
        return true;
    }
    void Destroy() override { note("frame Destroy"); }

    std::string title;
    bool saveAsChosen = true;
    DWORD saveResult = 0;
    bool databaseChosen = true;
    RECT frameRect{10, 20, 30, 40};

private:
    void note(const std::string& text) {
        if (m_log != nullptr) m_log->push_back(text);
    }
    CChartKit& m_framework;
    std::vector<std::string>* m_log;
};

}  // namespace chartkit_test
