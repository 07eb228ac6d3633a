// The CSV action object's members (see csv_action.h).
#include "actions/csv/csv_action.h"

#include "actions/csv/book_flows.h"
#include "actions/csv/range_pick.h"

#include "actions/csv/csv_texts.h"
#include "actions/csv/output_path.h"
#include "actions/csv/workbook_output.h"
#include "run_time_error.h"

#include "automation/safe_array.h"
#include "platform/message_box.h"

#include <filesystem>
#include <stdexcept>

namespace actions::csv {
namespace {

constexpr const char* kTagPrefix = "TolCsv:";
constexpr int32_t kFirstReadValue = 100;

// Takes either a single value or a one-dimensional array whose bounds include index 0, and returns
// that value as a 32-bit number. Failure is thrown as RunTimeError, so a caller needs a handler;
// writeSteps relies on the one in WriteAction.
int32_t firstElementAsLong(const automation::Variant& data) {
    const automation::Variant* first = &data.deref();
    if (data.isArray()) {
        const automation::SafeArray* array = data.asArray();
        if (array == nullptr || array->dims() != 1 || array->lowerBound(0) > 0 ||
            array->upperBound(0) < 0) {
            throw RunTimeError(kErrSubscript, "Subscript out of range");
        }
        first = array->at(0);
    }
    int32_t value = 0;
    // An empty element is refused here instead of being passed on as file number 0.
    if (first == nullptr || first->isEmpty() || first->toI4(&value) != automation::S_OK) {
        throw RunTimeError(kErrTypeMismatch, "Type mismatch");
    }
    return value;
}

}  // namespace

// Data output goes through m_dataOutPut, which starts out forwarding to Data_OutPut. tolNet is
// kept by address and must outlive this object.
CsvAction::CsvAction(TolEasyApi& easy, TolNetApi& tolNet)
    : m_state(easy),
      m_tolNet(&tolNet),
      m_dataOutPut([](CsvAction& self, const std::string& node, std::string& name) {
          return self.Data_OutPut(node, name);
      }) {}

// A zero handle is reported but leaves the object usable: DeleteAction then has nothing to
// release. The log tag is set before the first log call; an action named "Line1" gets
// "TolCsv:Line1:".
int32_t CsvAction::InitAction(int32_t hWyrCtrl, const std::string& actionName) {
    m_hWyrCtrl = hWyrCtrl;
    m_serverHandle = m_state.easy->CreateTollanHandle();
    m_state.ServerHandle = m_serverHandle;
    m_state.LogTag = kTagPrefix + actionName + ":";
    int32_t result = kInitHandleMade;
    if (m_serverHandle != 0) {
        m_state.log(kLogInformation, "Init Action success!");
    } else {
        m_state.log(kLogError, "Can't create Tollan handle.");
        result = kInitNoHandle;
    }
    ResetExpandedFileName(m_state);
    return result;
}

// Fills the array with running numbers from 100 and reads no device. A count out of range returns
// before out and result are touched.
automation::HRESULT CsvAction::ReadAction(const std::string&, int16_t, automation::Variant& out,
                                          int16_t inDataCount, int32_t& result) {
    if (inDataCount < 0 || inDataCount > kMaxReadCount) return automation::DISP_E_OVERFLOW;
    automation::SafeArray array;
    // The array has one element more than requested: a count of 3 gives indexes 0 to 3, of which
    // the loop fills 0 to 2 with 100, 101 and 102.
    automation::SafeArray::create(automation::VarType::Variant,
                                  {automation::ArrayBound{0, static_cast<uint32_t>(inDataCount) + 1}},
                                  &array);
    for (int32_t i = 0; i < inDataCount; ++i) {
        *array.at(i) = automation::Variant(static_cast<int16_t>(kFirstReadValue + i));
    }
    m_readArray = automation::Variant(std::move(array));
    out = m_readArray;
    result = 0;
    return automation::S_OK;
}

// Parses the settings again on each trigger, so the record follows ParameterString even after a
// cancelled sheet changed it. The return value is 0 on failure too; errors show up in the log.
int32_t CsvAction::WriteAction(const std::string& node, int16_t appKind,
                               const automation::Variant& data, int16_t) {
    ParseParameter(*m_state.easy, m_state.ParameterString, m_state.Parameter);
    try {
        writeSteps(node, appKind, data);
    } catch (const RunTimeError& error) {
        m_state.log(kLogError, errNoLine(error.number, error.what()));
        endTrigger();
    } catch (const std::exception& error) {
        m_state.log(kLogError, errNoLine(0, error.what()));
        endTrigger();
    }
    return 0;
}

void CsvAction::writeSteps(const std::string& node, int16_t appKind, const automation::Variant& data) {
    m_state.log(kLogStart, "Write Action Start");
    m_state.NodeName = node;
    int32_t fileNo = firstElementAsLong(data);
    // For kind 2 a negative number is a 16-bit value read as signed: -1 becomes 65535 and -32768
    // becomes 32768.
    if (appKind == 2 && fileNo < 0) fileNo += 65536;
    m_state.PanelFileNo = fileNo;

    const CsvActionParameter& p = m_state.Parameter;
    if (p.DataWritePattern == 0) {
        // The settings were never accepted: say so and stop, without the end line.
        platform::MessageBox(0, csvTexts().text(kTextParameterSet), "", platform::MB_OK);
        return;
    }
    // The length is checked before any output starts, so a path that is too long leaves no partial
    // result.
    if (OutputPathLength(m_state) > kMaxOutputPathLength) {
        const std::string ext = p.CsvForm == kCheckOn ? ".csv" : ".xls";
        m_state.log(kLogError, OutputPath(m_state, ext) + " : " + csvTexts().text(kTextFileNameTooLong));
    } else if (IsCsvOnly(m_state)) {
        // In this case the data goes straight to its final file, with no workbook and no temporary
        // file to remove.
        std::string target = OutputPath(m_state, ".CSV");
        m_dataOutPut(*this, m_state.NodeName, target);
    } else {
        // The path is passed by reference, so the output step can set it for the workbook step and
        // the removal below. The workbook is made only when the result is 0.
        if (m_dataOutPut(*this, m_state.NodeName, m_state.TempCsvPath) == 0) {
            if (m_outputWorkbook) {
                m_outputWorkbook(*this);
            } else {
                OfficeWorkbookFlows flows(&createSpreadsheetApplication);
                OutputWorkbook(m_state, flows);
            }
        }
        // Runs after a failed output as well. With CsvForm set the file is left alone here, and
        // the error_code overload keeps a failed removal from throwing.
        if (p.CsvForm == 0 && !m_state.TempCsvPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_state.TempCsvPath, ignored);
        }
    }
    endTrigger();
}

// Shared by the normal end of writeSteps and both handlers in WriteAction, so an error does not
// carry the expanded file name into the next trigger.
void CsvAction::endTrigger() {
    ResetExpandedFileName(m_state);
    m_state.log(kLogEnd, "Write Action End");
}

int32_t CsvAction::DeleteAction() {
    // Both copies of the handle are cleared together, so a second call skips the release and just
    // logs.
    if (m_serverHandle != 0) {
        m_state.easy->DeleteTollanHandle(m_serverHandle);
        m_serverHandle = 0;
        m_state.ServerHandle = 0;
        m_state.log(kLogInformation, "Delete Tollan Handle");
    }
    m_state.log(kLogInformation, "Delete Action End");
    return 0;
}

int32_t CsvAction::ParameterSheet(const std::string& in, std::string& out, SettingsPages& pages) {
    m_state.ParameterString = in;
    // The first page reports a cancelled folder dialog by setting this to 0, so it must hold
    // another value before the page loads.
    m_state.FolderDialogOK = -1;
    ParseParameter(*m_state.easy, m_state.ParameterString, m_state.Parameter);
    if (!in.empty()) {
        pages.loadFirstPage(m_state);
        if (m_state.FolderDialogOK == 0) {
            out = m_state.ParameterString;
            return kSheetCancelled;
        }
        pages.loadSecondPage(m_state);
    } else {
        pages.unloadPages();
    }
    m_state.SheetStep = kStepFirstPage;
    // The pages drive this loop through SheetStep: DesignPage::ok sets the accepted step, and
    // DesignPage::back returns to the first page. A page that leaves the step unchanged is shown
    // again.
    while (m_state.SheetStep != kStepAccepted && m_state.SheetStep != kStepCancelled) {
        if (m_state.SheetStep == kStepFirstPage) {
            pages.showFirstPage(m_state);
        } else {
            pages.refreshSecondPage(m_state);
            pages.showSecondPage(m_state);
        }
    }
    if (m_state.SheetStep == kStepAccepted) {
        // The text is rebuilt from the record only on acceptance; edits made before a cancel stay
        // out of it.
        m_state.ParameterString = MakeParameter(*m_state.easy, m_state.Parameter);
        out = m_state.ParameterString;
        return kSheetAccepted;
    }
    out = m_state.ParameterString;
    return kSheetCancelled;
}

}  // namespace actions::csv
