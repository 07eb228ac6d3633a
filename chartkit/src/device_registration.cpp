// The device registration pages' models: method choice, the device page's checks and fields,
// the table page's rows, cell edits, Finish and OK.
#include "chartkit/device_registration.h"

#include "chartkit/common_helpers.h"
#include "chartkit/strings.h"

#include "tolapi/message_boxes.h"
#include "toleasy/toleasy.h"

#include "platform/text_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace chartkit {
namespace {

// Models the pages that register devices as fields of a data source. The method page picks manual
// or device input and resets the source when its type changes; the device page checks node, device
// and count, then makes the fields. The table page copies field properties into text rows, edits
// those and writes them back on Finish. Questions about nodes and devices go through
// IRegistrationCalls, which EasyCalls passes to the library. Device pages share the last node,
// device and type through one process-wide memory.
constexpr WORD kTypeString = 12;
constexpr size_t kRememberedName = 31;

// `text` cut to `bytes` without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // Backs up while the first byte to be dropped is a continuation byte (10xxxxxx). A three-byte
    // character at bytes 30 to 32, cut at 31, is dropped whole and 30 bytes stay.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Gives 0 for empty text, for any non-digit (a sign or a blank too) and for a value above 32 bits,
// so a caller cannot tell these from a typed 0.
DWORD Unsigned(const std::string& text) {
    if (text.empty()) return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the text is.
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<DWORD>(value);
}

class EasyCalls : public IRegistrationCalls {
public:
    bool NodeKnown(const std::string& node) override {
        char address[64] = {};
        return EasyGetIPAdr(node.c_str(), address, sizeof address, nullptr) == 0;
    }
    bool IsSymbol(const std::string& node, const std::string& device) override {
        return EasyIsS1Symbol(node.c_str(), device.c_str()) != 0;
    }
    bool AccessCountOk(const std::string& node, const std::string& device, WORD type, WORD count,
                       WORD& maximum) override {
        // The count is copied to `maximum` even when the check fails, because the caller shows it
        // in its message.
        uint16_t most = 0;
        const bool ok = EasyS1AccessCountCheck(node.c_str(), device.c_str(), type, count, 1, &most) != 0;
        maximum = most;
        return ok;
    }
    int32_t AddDevName(const std::string& node, const std::string& start, std::string& name,
                       int32_t offset, WORD type) override {
        char buffer[64] = {};
        const int32_t r = ::AddDevName(node.c_str(), start.c_str(), buffer, sizeof buffer, offset, type);
        // A failure empties the name, so no text from an earlier call is left in it.
        name = r == 0 ? buffer : "";
        return r;
    }
    bool DevNameToSymbol(const std::string& node, const std::string& device, WORD type,
                         std::string& symbol) override {
        char buffer[64] = {};
        // Unlike AddDevName above, a failure leaves the caller's `symbol` as it was.
        if (::DevNameToSymbol(node.c_str(), device.c_str(), type, buffer, sizeof buffer) != 0) return false;
        symbol = buffer;
        return true;
    }
};

}  // namespace

std::unique_ptr<IRegistrationCalls> EasyRegistrationCalls() {
    return std::make_unique<EasyCalls>();
}

// One object for the whole process, built on first use, so a new device page opens with what the
// last MakeFields stored.
SRegistrationMemory& RegistrationMemory() {
    static SRegistrationMemory memory;
    return memory;
}

// ---- method page

int CDlgSelectInputMethod::OnWizardNext() {
    // Choice 2, device input, needs source type 1; choice 1, manual input, needs type 0.
    const DWORD wanted = chosen == 2 ? 1 : 0;
    method = chosen == 2 ? 2 : 1;
    if (chosen != 1 && chosen != 2) return -1;
    // Going on with the type the source already has leaves it untouched. On a change the new type
    // is set before the reset and reported last.
    if (m_source != nullptr && static_cast<DWORD>(m_source->GetLgcType()) != wanted) {
        m_source->SetSourceType(wanted);
        m_source->AllReset();
        m_source->OnSourceTypeChanged();
    }
    return chosen == 1 ? static_cast<int>(kDlgManualInput) : static_cast<int>(kDlgInputDevice);
}

// ---- device page

CDlgInputDevice::CDlgInputDevice(CDataSource* source, int wizardStep, IRegistrationCalls& calls)
    : m_source(source), m_mode(wizardStep != 0 ? 1 : 2), m_calls(calls) {
    // The page starts from the remembered input. Its mode is 1 as a wizard step and 2 for step 0,
    // which is how the table page opens it.
    const SRegistrationMemory& memory = RegistrationMemory();
    node = memory.node;
    device = memory.device;
    type = memory.type;
}

DWORD CDlgInputDevice::GetCount() const {
    return Unsigned(countText);
}

// Shows one message for the first failure and stores nothing, so the user can correct the page and
// have it checked again.
bool CDlgInputDevice::ParameterCheck() {
    const DWORD count = GetCount();
    if (!m_calls.NodeKnown(node)) {
        tolapi::ResErrorBox(chartkitStrings(), kMsgUnknownNode);
        return false;
    }
    // A symbol has a limit of its own, which the library knows, and a count of 0 is left to that
    // check. A plain device name needs 1 to kMaxRegisterCount.
    if (m_calls.IsSymbol(node, device)) {
        // Must come before the cast to WORD below, which would turn 65537 into 1.
        if (count > kMaxRegisterCount) {
            tolapi::ResErrorBox(chartkitStrings(), kMsgCountRange, static_cast<int>(kMaxRegisterCount));
            return false;
        }
        WORD maximum = 0;
        if (!m_calls.AccessCountOk(node, device, type, static_cast<WORD>(count), maximum)) {
            tolapi::ResErrorBox(chartkitStrings(), kMsgCountRange,
                                static_cast<int>(std::min<WORD>(maximum, kMaxRegisterCount)));
            return false;
        }
    } else if (count < 1 || count > kMaxRegisterCount) {
        tolapi::ResErrorBox(chartkitStrings(), kMsgCountRange, static_cast<int>(kMaxRegisterCount));
        return false;
    }
    // Each name that MakeFields will build is tried here first, so count 3 of a non-string type
    // tries offsets 0, 1 and 2.
    const DWORD devices = type == kTypeString ? 1 : count;
    for (DWORD i = 0; i < devices; ++i) {
        std::string name;
        if (m_calls.AddDevName(node, device, name, static_cast<int32_t>(i), type) != 0) {
            tolapi::ResErrorBox(chartkitStrings(), kMsgDeviceError);
            return false;
        }
    }
    return true;
}

// Expects ParameterCheck to have passed: it repeats no check and does not look at the result of
// AddDevName. The new fields are collected in m_made in the order of their offsets.
void CDlgInputDevice::MakeFields() {
    SRegistrationMemory& memory = RegistrationMemory();
    memory.type = type;
    // Only the remembered copies are cut; the fields below get the full node text. This also
    // happens when there is no source.
    memory.node = CutUtf8(node, kRememberedName);
    memory.device = CutUtf8(device, kRememberedName);
    const DWORD count = GetCount();
    const DWORD fields = type == kTypeString ? 1 : count;
    // The typed count is either the length of one string field or the number of fields: 4 gives
    // one field with device count 4 for a string, otherwise four fields with device count 1.
    const WORD deviceCount = type == kTypeString ? static_cast<WORD>(count) : 1;
    m_made.clear();
    if (m_source == nullptr) return;
    // A table set in m_table takes the fields instead of the source's own, but the source still
    // sets up their properties.
    CGDBTable& table = m_table != nullptr ? *m_table : m_source->GetTable();
    bool typedAsSymbol = false;
    for (DWORD i = 0; i < fields; ++i) {
        CGDBField* field = nullptr;
        // A failed add ends the loop; fields made so far stay in the table and in m_made.
        if (table.AddField(kFieldTypeItem, field) != 0 || field == nullptr) break;
        m_source->InitFieldProperties(field);
        std::string name;
        m_calls.AddDevName(node, device, name, static_cast<int32_t>(i), type);
        std::string symbol;
        const bool hasSymbol = m_calls.DevNameToSymbol(node, name, type, symbol);
        // The first field decides for the whole run. Only if its symbol is exactly what the user
        // typed are symbols stored as device names; after a typed plain device name, a symbol
        // appears in the item name alone.
        if (i == 0) typedAsSymbol = hasSymbol && symbol == device;
        field->AddFieldProprety(kPropItemName, (hasSymbol ? symbol : name).c_str());
        field->AddFieldProprety(kPropNodeName, node.c_str());
        field->AddFieldProprety(kPropDeviceName, (hasSymbol && typedAsSymbol ? symbol : name).c_str());
        field->AddNewDeviceData(type, deviceCount, nullptr);
        field->AddFieldProprety(kPropStatus, static_cast<const char*>(nullptr));
        m_made.push_back(field);
    }
}

int CDlgInputDevice::OnWizardNext() {
    if (!ParameterCheck()) return -1;
    // The reset waits for the check, so a refused page keeps the old fields, and precedes
    // MakeFields, so the new fields are not caught by it.
    if (m_source != nullptr) m_source->AllReset();
    MakeFields();
    return static_cast<int>(kDlgManualInput);
}

bool CDlgInputDevice::OnOK2() {
    // As a wizard step the page makes its fields in OnWizardNext, so OK has nothing to do. In mode
    // 2 OK adds fields without resetting the source.
    if (m_mode != 2) return true;
    if (!ParameterCheck()) return false;
    MakeFields();
    return true;
}

// Result 0 brings a name and a type, 1 changes nothing and stays quiet, and any other value shows
// a message and keeps the old input.
void CDlgInputDevice::OnDeviceInput(int32_t result, const std::string& name, WORD chosenType) {
    if (result == 0) {
        device = name;
        type = chosenType;
        return;
    }
    if (result == 1) return;
    tolapi::ResErrorBox(chartkitStrings(), 264);
}

// ---- table page

CDlgManualInput::CDlgManualInput(CDataSource* source, IRegistrationCalls& calls)
    : m_source(source), m_calls(calls) {}

// m_columns fixes the order of the cells in a row, so this must run before LoadData or Append.
// After a change of columns the rows have to be loaded again, because cells are found by column
// index.
void CDlgManualInput::LoadColumns() {
    m_columns.clear();
    if (m_source == nullptr) return;
    const DWORD count = m_source->GetPropertyCount();
    for (DWORD i = 0; i < count; ++i) m_columns.push_back(m_source->GetPropertyID(i));
}

// A field without the property gives an empty cell, so a row still has one cell for each column.
std::string CDlgManualInput::cellText(CGDBField* field, DWORD id) const {
    DWORD at = 0;
    CGDBProperty* property = field->FindFieldProperty2(id, at);
    if (property == nullptr) return {};
    const std::string text = property->toString();
    return id == kPropValue ? AlignedValue(text) : text;
}

// Rebuilds the rows from the source's table; cell texts and row moves not yet written by
// OnWizardFinish are lost.
void CDlgManualInput::LoadData() {
    m_rows.clear();
    if (m_source == nullptr) return;
    CGDBTable& table = m_source->GetTable();
    CAutoIndex cursor;
    while (CGDBField* field = table.FindField(kFieldTypeItem, cursor)) {
        Row row;
        row.field = field;
        for (DWORD id : m_columns) row.cells.push_back(cellText(field, id));
        m_rows.push_back(std::move(row));
    }
}

std::string CDlgManualInput::GetHelpURL() const {
    const bool direct = m_source != nullptr && m_source->GetLgcType() == 0;
    return direct ? "./TallyScope/UnitScope/IDD_DLG_MANUAL_INPUT_1.htm"
                  : "./TallyScope/UnitScope/IDD_DLG_MANUAL_INPUT.htm";
}

bool CDlgManualInput::IsImportShown() const {
    return m_source != nullptr && m_source->GetLgcType() == 0;
}

std::string CDlgManualInput::AlignedValue(const std::string& text) {
    std::string trimmed = text;
    // Zeros are cut only behind a decimal point: 100 stays 100, 2.500 becomes 2.5, and 3.000
    // becomes 3. and then 3.
    const size_t point = trimmed.find('.');
    if (point != std::string::npos) {
        while (trimmed.size() > point + 1 && trimmed.back() == '0') trimmed.pop_back();
        if (trimmed.back() == '.') trimmed.pop_back();
    }
    std::vector<char> out(trimmed.size() + 6 + 2, '\0');
    AlignDecimalText(out.data(), trimmed.c_str(), 6);
    return out.data();
}

void CDlgManualInput::Append(const DevicePageRunner& runDevicePage) {
    if (m_source == nullptr) return;
    auto appendRow = [this](CGDBField* field) {
        Row row;
        row.field = field;
        for (DWORD id : m_columns) row.cells.push_back(cellText(field, id));
        m_rows.push_back(std::move(row));
    };
    // A source of type 0 gets one new named field. Any other type lets the caller run the device
    // page and takes over the fields made there.
    if (m_source->GetLgcType() == 0) {
        CGDBField* field = nullptr;
        if (m_source->GetTable().AddField(kFieldTypeItem, field) != 0 || field == nullptr) return;
        m_source->InitFieldProperties(field);
        // Delete does not lower the counter: once Sample3 has been given out, the next name is
        // Sample4 even if that row is gone.
        field->AddFieldProprety(kPropItemName, ("Sample" + std::to_string(m_counter++)).c_str());
        appendRow(field);
        return;
    }
    // Step 0 puts the page in mode 2, so its OK makes the fields. A runner that is empty or
    // returns false adds no rows.
    CDlgInputDevice page(m_source, 0, m_calls);
    if (!runDevicePage || !runDevicePage(page)) return;
    for (DWORD i = 0; i < page.GetAddedItemCount(); ++i) appendRow(page.GetAddedDBField(i));
}

// Shortens the row list only; the fields stay in the table until OnWizardFinish hands it the
// remaining ones.
void CDlgManualInput::Delete(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    // A row named twice would otherwise take the row after it along.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Works from the highest row down, so an erase does not shift the rows still to go: of 1 and
    // 3, row 3 goes first and 1 keeps its place.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= 0 && *it < static_cast<int>(m_rows.size())) m_rows.erase(m_rows.begin() + *it);
    }
}

// Ascending order keeps a block together: rows 1 and 2 of A B C D give B A C D, then B C A D. With
// row 0 in the selection the loop ends before anything moves.
void CDlgManualInput::MoveUp(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        if (r <= 0 || r >= static_cast<int>(m_rows.size())) return;
        std::swap(m_rows[r - 1], m_rows[r]);
    }
}

// Goes from the highest row down for the same reason: rows 1 and 2 of A B C D give A B D C, then A
// D B C. A selection with the last row does not move.
void CDlgManualInput::MoveDown(std::vector<int> rows) {
    std::sort(rows.rbegin(), rows.rend());
    for (int r : rows) {
        if (r < 0 || r + 1 >= static_cast<int>(m_rows.size())) return;
        std::swap(m_rows[r], m_rows[r + 1]);
    }
}

// Strings and numbers keep their values in different properties. Only a change between the two
// kinds resets the one now in use; a change from one number type to another keeps the value.
void CDlgManualInput::CheckChangeAppKind(WORD oldType, WORD newType, CGDBField* field) {
    if (field == nullptr || oldType == newType) return;
    if (newType == kTypeString) field->AddFieldProprety(kPropValueString, "");
    else if (oldType == kTypeString) field->AddFieldProprety(kPropValue, 0.0);
}

bool CDlgManualInput::SetCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return false;
    Row& r = m_rows[row];
    const DWORD id = m_columns[column];
    DWORD at = 0;
    CGDBProperty* property = r.field->FindFieldProperty2(id, at);
    // A refused text returns before the cell is touched, so the old text stays visible.
    if (property != nullptr && property->CheckValue2(text.c_str(), r.field) != 0) return false;
    // Cells hold display text. Apart from the data type below, the property itself is written only
    // by OnWizardFinish.
    r.cells[column] = id == kPropValue ? AlignedValue(text) : text;
    if (id == kPropDeviceDataType && property != nullptr) {
        // The old type has to be read before SetValue overwrites it, or the change of kind could
        // not be noticed.
        const WORD oldType = r.field->GetPropertyDeviceDataType();
        property->SetValue(text.c_str());
        CheckChangeAppKind(oldType, r.field->GetPropertyDeviceDataType(), r.field);
    }
    return true;
}

// Writes the rows one by one and hands over the row order last. If a row's count is refused, that
// row and those before it are already written, but the table has not been given the new order.
bool CDlgManualInput::OnWizardFinish() {
    if (m_source == nullptr) return true;
    int typeColumn = -1;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c] == kPropDeviceDataType) typeColumn = static_cast<int>(c);
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        Row& row = m_rows[r];
        CGDBField* field = row.field;
        // The data type goes in ahead of the other cells: a change of kind resets the value, which
        // would wipe the value cell if that had been written first.
        if (typeColumn >= 0) {
            DWORD at = 0;
            if (CGDBProperty* p = field->FindFieldProperty2(kPropDeviceDataType, at)) {
                const WORD oldType = field->GetPropertyDeviceDataType();
                p->SetValue(row.cells[typeColumn].c_str());
                CheckChangeAppKind(oldType, field->GetPropertyDeviceDataType(), field);
            }
        }
        for (size_t c = 0; c < m_columns.size(); ++c) {
            DWORD at = 0;
            CGDBProperty* p = field->FindFieldProperty2(m_columns[c], at);
            if (p == nullptr) continue;
            // Blanks at the end of a cell are not passed on to the property.
            std::string text = row.cells[c];
            while (!text.empty() && text.back() == ' ') text.pop_back();
            p->SetValue(text.c_str());
        }
        const std::string node = field->GetPropertyNodeName();
        const std::string device = field->GetPropertyDeviceName();
        if (m_calls.IsSymbol(node, device)) {
            const WORD count = field->GetDeviceCount();
            // Starts at the general limit, which the message shows when the count fails before the
            // library is asked.
            WORD maximum = kMaxRegisterCount;
            const bool ok = count <= kMaxRegisterCount &&
                            m_calls.AccessCountOk(node, device, field->GetPropertyDeviceDataType(),
                                                  count, maximum);
            if (!ok) {
                tolapi::ResErrorBox(chartkitStrings(), kMsgRowCountRange, static_cast<int>(r + 1),
                                    static_cast<int>(std::min<WORD>(maximum, kMaxRegisterCount)));
                return false;
            }
        }
    }
    std::vector<CGDBField*> fields;
    for (const Row& row : m_rows) fields.push_back(row.field);
    m_source->GetTable().Exchange(kFieldTypeItem, fields.data(), static_cast<DWORD>(fields.size()));
    return true;
}

// Checks the fields in the table, not the row texts, so it sees cell edits only after
// OnWizardFinish has written them. Sources of a type other than 1 pass unchecked.
bool CDlgManualInput::OnOK2() {
    if (m_source == nullptr || m_source->GetLgcType() != 1) return true;
    std::string checked;
    bool first = true;
    CAutoIndex cursor;
    while (CGDBField* field = m_source->GetTable().FindField(kFieldTypeItem, cursor)) {
        const std::string node = field->GetPropertyNodeName();
        // Neighbouring fields on one node, ignoring case, ask for it once: nodes A, a, B, A make
        // three queries. `first` makes sure that an empty name at the start is queried too.
        if (first || ::strcasecmp(node.c_str(), checked.c_str()) != 0) {
            first = false;
            checked = node;
            if (!m_calls.NodeKnown(node)) {
                tolapi::ResErrorBox(chartkitStrings(), kMsgIllegalNode, node);
                return false;
            }
        }
        std::string name;
        // Called only to test the device name; the name it returns is not used.
        if (m_calls.AddDevName(node, field->GetPropertyDeviceName(), name, 0,
                               field->GetPropertyDeviceDataType()) != 0) {
            tolapi::ResErrorBox(chartkitStrings(), kMsgIllegalDevice, node, field->GetPropertyDeviceName());
            return false;
        }
    }
    return true;
}

}  // namespace chartkit
