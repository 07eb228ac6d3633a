// c_CellSelector: one action area of the template, bound to its control (the embedded object of a
// carrier), its shape, sheet and book, and its row in the area list. Properties of the control are
// read by name and remembered (a read never fails: the last value read, or the initial value);
// the area is kept on whole cells and at most 1500 rows high; the control's four events arrive
// through a sink on the editor's thread.
#pragma once

#include "report_editor/area_list.h"

#include "spreadsheet/shape.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace report_editor {

inline constexpr int32_t kAreaRowLimit = 1500;
inline constexpr int32_t kAreaWriteCode = 1011;  // a property write or Attach failed
inline constexpr uint32_t kAreaWriteMessage = 817;
inline constexpr int32_t kAreaReadCode = 1010;
inline constexpr uint32_t kAreaReadMessage = 816;
inline constexpr int32_t kUserModeCode = 1012;   // ShowArea and a list click
inline constexpr uint32_t kUserModeMessage = 900;
inline constexpr int32_t kPropertiesCode = 1013;
inline constexpr uint32_t kPropertiesMessage = 818;
// Write pattern of an area written downwards.
inline constexpr int32_t kWritePatternToBottom = 1;

class c_CellSelector : public std::enable_shared_from_this<c_CellSelector> {
public:
    static std::shared_ptr<c_CellSelector> create();

    // Binds the area to `oleObject` (the carrier's OLEFormat.Object, whose Object is the control)
    // and subscribes it to the control's events; book, sheet and shape are set once. Returns the
    // object held afterwards. A null object binds nothing.
    automation::DispatchPtr Attach(const automation::DispatchPtr& oleObject,
                                   const spreadsheet::Workbook& book,
                                   const spreadsheet::Worksheet& sheet,
                                   const spreadsheet::Shape& shape);

    void SnapAfterResize();
    void SnapAfterMove();
    void SetCells(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ReadShapeCells(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
    void FitShapeToCells(int32_t left, int32_t top, int32_t right, int32_t bottom);

    std::string TopLeftCellName() const;
    std::string BottomRightCellName() const;
    std::string CellRangeText() const;
    std::string SheetName();
    std::string BookName();
    std::string DeviceTypeText();
    std::string WriteDataTypeText();
    std::string WriteMethodText();
    std::string DetailsText();
    std::string DirectionText();

    // Reads of the control's properties by name (remembered; see the class comment) and writes
    // (failures end in the error tail 1011/817).
    int32_t IntegerProperty(const std::string& name);
    std::string TextProperty(const std::string& name);
    void SetIntegerProperty(const std::string& name, int32_t value);
    void SetTextProperty(const std::string& name, const std::string& value);
    std::string GroupName() { return TextProperty("GroupName"); }
    std::string NodeName() { return TextProperty("NodeName"); }
    std::string DeviceName() { return TextProperty("DeviceName"); }
    int32_t WritePattern() { return IntegerProperty("WritePattern"); }

    bool Visible() const;
    void Visible(bool show);
    void ShowArea();
    void ShowProperties();
    void DataChange();
    void SelectCells();
    // Asks the control to compare its carrier with its last look, which raises its events.
    void CheckCarrier();

    void ListRow(const AreaListRowRef& row) { m_listRow = row; }
    const AreaListRowRef& ListRow() const { return m_listRow; }
    void ReleaseListRow() { m_listRow.reset(); }
    void ReleaseAll();

    const spreadsheet::Workbook& Workbook() const { return m_book; }
    const spreadsheet::Worksheet& Sheet() const { return m_sheet; }
    const spreadsheet::Shape& Shape() const { return m_shape; }
    void Workbook(const spreadsheet::Workbook& book);
    void Sheet(const spreadsheet::Worksheet& sheet);
    void Shape(const spreadsheet::Shape& shape);

    int32_t LeftColumn() const { return m_left; }
    int32_t TopRow() const { return m_top; }
    int32_t RightColumn() const { return m_right; }
    int32_t BottomRow() const { return m_bottom; }

    // The control's events.
    void OnResize() { SnapAfterResize(); }
    void OnMove() { SnapAfterMove(); }
    void OnDelete() {}
    void OnUpdateData();

    // Shape writes made by fitting so far (a fitted area writes none).
    int32_t FitWritesForTest() const { return m_fitWrites; }

private:
    c_CellSelector() = default;
    // The control's methods face (its own Object), fetched once.
    automation::DispatchPtr methods();
    std::string kindText(const char* method, std::string& remembered);

    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    spreadsheet::Workbook m_book;
    spreadsheet::Worksheet m_sheet;
    spreadsheet::Shape m_shape;
    AreaListRowRef m_listRow;
    automation::DispatchPtr m_ole;
    automation::DispatchPtr m_control;  // m_OCXEvent: the control, subscribed to
    automation::DispatchPtr m_methods;
    std::map<std::string, int32_t, std::less<>> m_integers;
    std::map<std::string, std::string, std::less<>> m_texts;
    std::string m_deviceTypeText, m_writeDataTypeText, m_writeMethodText, m_sheetName;
    int32_t m_fitWrites = 0;
};

using CellSelectorRef = std::shared_ptr<c_CellSelector>;

}  // namespace report_editor
