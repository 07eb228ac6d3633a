// One CSV output action: what the object "TolCsv.ActionContent" does for the data server (init, a
// parameter text, triggers, delete) and for the editor (the settings sheet), as a plain class.
// The panel data fetch and the workbook output are reached through seams, so a trigger's
// decisions are tested without a node or a spreadsheet program. Calls come on one thread.
#pragma once

#include "actions/common/tol_easy.h"
#include "actions/csv/csv_action_state.h"
#include "actions/csv/tol_net.h"

#include "automation/result_codes.h"
#include "automation/variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::csv {

// InitAction's results.
inline constexpr int32_t kInitHandleMade = 0;
inline constexpr int32_t kInitNoHandle = 1;
// ParameterSheet's results.
inline constexpr int32_t kSheetAccepted = 1;
inline constexpr int32_t kSheetCancelled = 2;
inline constexpr int16_t kDefaultAppKind = 2;
// Largest inDataCount of ReadAction whose values (100 + index) still fit 16 bits.
inline constexpr int16_t kMaxReadCount = 32668;

// The two settings pages as ParameterSheet drives them. A page shown modally sets SheetStep when
// the user leaves it: the first page's Next 3 and Cancel 1, the second page's Back 2 and OK 0; a
// page closed any other way leaves it as it was.
class SettingsPages {
public:
    virtual ~SettingsPages() = default;
    // Fills the first page from the record; may set FolderDialogOK to 0 when the user gives up.
    virtual void loadFirstPage(CsvActionState& state) = 0;
    virtual void loadSecondPage(CsvActionState& state) = 0;
    // Drops both pages, so they start from their designed values.
    virtual void unloadPages() = 0;
    // Refreshes the range-pick button of the second page before it shows.
    virtual void refreshSecondPage(CsvActionState& state) = 0;
    virtual void showFirstPage(CsvActionState& state) = 0;
    virtual void showSecondPage(CsvActionState& state) = 0;
};

class CsvAction {
public:
    // Fetches the node's data into `csvFileName` (which it may rename): 0, 1, 325 or 326.
    using DataOutPutFn = std::function<int32_t(CsvAction&, const std::string& node, std::string& csvFileName)>;
    // Writes the workbook from TempCsvPath.
    using OutputWorkbookFn = std::function<void(CsvAction&)>;

    // `easy` and `tolNet` outlive the action.
    explicit CsvAction(TolEasyApi& easy, TolNetApi& tolNet = linkedTolNet());

    int32_t InitAction(int32_t hWyrCtrl, const std::string& actionName);
    void Parameter(const std::string& parameterText) { m_state.ParameterString = parameterText; }
    // `out` receives inDataCount + 1 elements: 100, 101, ... and one empty. DISP_E_OVERFLOW for a
    // count below 0 or above kMaxReadCount (out then untouched).
    automation::HRESULT ReadAction(const std::string& node, int16_t appKind, automation::Variant& out,
                                   int16_t inDataCount, int32_t& result);
    // One trigger: always 0; everything is reported through the server log.
    int32_t WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                        int16_t inDataCount);
    int16_t DefaultAppKind() const { return kDefaultAppKind; }
    int32_t DeleteAction();
    // 1 accepted (`out` the new text) or 2 cancelled (`out` the text handed in).
    int32_t ParameterSheet(const std::string& in, std::string& out, SettingsPages& pages);
    // Fetches the node's data of the chosen kind (Data_OutPut results: 0 fetched, 1 backup read
    // failed or a run-time error, 325 node address unknown, 326 card file not delivered).
    int32_t Data_OutPut(const std::string& node, std::string& csvFileName);

    void setDataOutPut(DataOutPutFn fn) { m_dataOutPut = std::move(fn); }
    void setOutputWorkbook(OutputWorkbookFn fn) { m_outputWorkbook = std::move(fn); }

    CsvActionState& state() { return m_state; }
    uint32_t serverHandle() const { return m_serverHandle; }

private:
    void writeSteps(const std::string& node, int16_t appKind, const automation::Variant& data);
    void endTrigger();

    int32_t fetchSteps(const std::string& node, std::string& csvFileName);

    CsvActionState m_state;
    TolNetApi* m_tolNet;
    int32_t m_hWyrCtrl = 0;
    uint32_t m_serverHandle = 0;
    automation::Variant m_readArray;
    DataOutPutFn m_dataOutPut;
    OutputWorkbookFn m_outputWorkbook;
};

}  // namespace actions::csv
