// The device registration pages that add item fields to a view's field table: the input-method
// page (CDlgSelectInputMethod, 25059), the device page (CDlgInputDevice, 25061: node, start
// device, data type and count into one field per device, or one field for a string) and the
// table page (CDlgManualInput, 25060: every property of every item editable, rows added,
// deleted and moved, the order written back at Finish). The models hold the checks and the
// field table changes; the server questions go through IRegistrationCalls (TolEasy).
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace chartkit {

constexpr platform::UINT kDlgSelectInputMethod = 25059;
constexpr platform::UINT kDlgManualInput = 25060;
constexpr platform::UINT kDlgInputDevice = 25061;
constexpr platform::UINT kCtlDirectInput = 3000;
constexpr platform::UINT kCtlServerInput = 3001;
constexpr platform::UINT kCtlInputNode = 3009;
constexpr platform::UINT kCtlInputDevice = 3010;
constexpr platform::UINT kCtlInputDeviceDialog = 3011;
constexpr platform::UINT kCtlInputType = 3019;
constexpr platform::UINT kCtlInputCount = 3012;
constexpr platform::UINT kCtlManualList = 3005;
constexpr platform::UINT kCtlManualAppend = 3003;
constexpr platform::UINT kCtlManualDelete = 3006;
constexpr platform::UINT kCtlManualUp = 3007;
constexpr platform::UINT kCtlManualDown = 3008;
constexpr platform::UINT kCtlManualImport = 3002;
constexpr platform::UINT kMsgUnknownNode = 265;
constexpr platform::UINT kMsgCountRange = 266;
constexpr platform::UINT kMsgDeviceError = 267;
constexpr platform::UINT kMsgRowCountRange = 322;
constexpr platform::UINT kMsgIllegalNode = 25228;
constexpr platform::UINT kMsgIllegalDevice = 25227;
constexpr platform::UINT kStrNumberColumn = 255;
constexpr platform::UINT kStrAppendTitle = 320;
constexpr WORD kMaxRegisterCount = 255;

// The server's answers the pages need (TolEasy by default).
class IRegistrationCalls {
public:
    virtual ~IRegistrationCalls() = default;
    virtual bool NodeKnown(const std::string& node) = 0;
    virtual bool IsSymbol(const std::string& node, const std::string& device) = 0;
    // True when `count` devices may be read through the symbol; `maximum` the largest count.
    virtual bool AccessCountOk(const std::string& node, const std::string& device, WORD type,
                               WORD count, WORD& maximum) = 0;
    // The device `offset` places after `start`; 0 or the error.
    virtual int32_t AddDevName(const std::string& node, const std::string& start, std::string& name,
                               int32_t offset, WORD type) = 0;
    // The symbol of a device; false when it has none.
    virtual bool DevNameToSymbol(const std::string& node, const std::string& device, WORD type,
                                 std::string& symbol) = 0;
};
CORVANE_CHARTKIT_EXPORT std::unique_ptr<IRegistrationCalls> EasyRegistrationCalls();

// The node, device and data type the device page used last; kept for the process.
struct SRegistrationMemory {
    std::string node;
    std::string device;
    WORD type = 2;
};
CORVANE_CHARTKIT_EXPORT SRegistrationMemory& RegistrationMemory();

class CORVANE_CHARTKIT_EXPORT CDlgSelectInputMethod {
public:
    explicit CDlgSelectInputMethod(CDataSource* source) : m_source(source) {}
    int method = 2;  // 1 direct input, 2 through the server
    int chosen = 2;  // the radio: 1, 2, or 0 for none
    // Next: changes the source type when it differs (the table is emptied); the page to go to.
    int OnWizardNext();
    int GetMethod() const { return method; }

private:
    CDataSource* m_source;
};

class CORVANE_CHARTKIT_EXPORT CDlgInputDevice {
public:
    // `wizardStep` nonzero: a step of the input wizard (mode 1); 0 alone to add items (mode 2).
    CDlgInputDevice(CDataSource* source, int wizardStep, IRegistrationCalls& calls);

    std::string node;
    std::string device;
    WORD type = 2;
    std::string countText = "1";

    int GetMode() const { return m_mode; }
    void SetDefaultNode(const char* name) { node = name != nullptr ? name : ""; }
    // Each failure shows its message (topmost) and gives false.
    bool ParameterCheck();
    // Adds the fields to the source's table (nothing is checked here).
    void MakeFields();
    // Next of mode 1: the page id to go to, or -1 to stay.
    int OnWizardNext();
    // The sheet's OK: in mode 2 the check and the fields; false keeps the sheet.
    bool OnOK2();
    // TolEasy's device input dialog's answer.
    void OnDeviceInput(int32_t result, const std::string& name, WORD chosenType);
    DWORD GetAddedItemCount() const { return static_cast<DWORD>(m_made.size()); }
    CGDBField* GetAddedDBField(DWORD index) const {
        return index < m_made.size() ? m_made[index] : nullptr;
    }
    DWORD GetCount() const;
    // The table MakeFields adds to (the source's own unless set: the data edit dialog gives
    // its working copy).
    void SetFieldTable(CGDBTable* table) { m_table = table; }

private:
    CDataSource* m_source;
    CGDBTable* m_table = nullptr;
    int m_mode;
    IRegistrationCalls& m_calls;
    std::vector<CGDBField*> m_made;  // the fields belong to the table
};

class CORVANE_CHARTKIT_EXPORT CDlgManualInput {
public:
    struct Row {
        CGDBField* field = nullptr;
        std::vector<std::string> cells;  // one per property column
    };
    using DevicePageRunner = std::function<bool(CDlgInputDevice& page)>;

    CDlgManualInput(CDataSource* source, IRegistrationCalls& calls);

    // On showing the page: the property columns and a row per item field.
    void LoadColumns();
    void LoadData();
    const std::vector<DWORD>& Columns() const { return m_columns; }
    const std::vector<Row>& Rows() const { return m_rows; }
    std::string GetHelpURL() const;
    bool IsImportShown() const;
    // Append: source type 0 a "Sample%d" item; type 1 the device page alone (`runDevicePage`
    // returns true after its OK).
    void Append(const DevicePageRunner& runDevicePage);
    void Delete(std::vector<int> rows);
    void MoveUp(std::vector<int> rows);
    void MoveDown(std::vector<int> rows);
    // A cell edit: the property's check, then the text is taken (value aligned; a data type
    // change applied at once). False when the check refused it.
    bool SetCell(int row, int column, const std::string& text);
    static void CheckChangeAppKind(WORD oldType, WORD newType, CGDBField* field);
    // Finish: the rows' properties set, symbol counts checked (322), the table's items
    // replaced by the rows in order. False keeps the wizard.
    bool OnWizardFinish();
    // The sheet's OK with source type 1: every item's node and device are known (25228, 25227).
    bool OnOK2();
    // The value cell's text: trailing zeros cut, padded to six places after the point.
    static std::string AlignedValue(const std::string& text);

private:
    std::string cellText(CGDBField* field, DWORD id) const;

    CDataSource* m_source;
    IRegistrationCalls& m_calls;
    int m_counter = 0;
    std::vector<DWORD> m_columns;
    std::vector<Row> m_rows;
};

// The device page alone in an "Append" sheet (the table page's and the data edit dialog's Append);
// IDOK after its OK.
CORVANE_CHARTKIT_EXPORT int RunDevicePageSheet(CDlgInputDevice& page, QWidget* parent = nullptr);

// The input wizard of a view's data source (method, device and table pages in the help-pane
// sheet); IDOK after Finish.
CORVANE_CHARTKIT_EXPORT int RunInputWizard(CDataSource& source, IRegistrationCalls& calls,
                                           QWidget* parent = nullptr);
// The wizard of a view program whose fields always come through the server: the device page
// (mode 1, `defaultNode` preselected) first, the table page second; IDOK after Finish.
CORVANE_CHARTKIT_EXPORT int RunDeviceInputWizard(CDataSource& source, IRegistrationCalls& calls,
                                                 const std::string& defaultNode,
                                                 QWidget* parent = nullptr);

}  // namespace chartkit
