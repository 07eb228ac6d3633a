// One action area of the template: its control's properties, whole-cell placement and events.
#include "report_editor/cell_selector.h"

#include "report_editor/editor_support.h"
#include "report_editor/editor_texts.h"

#include "report/error_model.h"
#include "report/report_error.h"

#include "automation/dispatch.h"
#include "automation/member_table.h"

#include <cmath>

namespace report_editor {

using automation::Call;
using automation::DispatchPtr;
using automation::FAILED;
using automation::HRESULT;
using automation::S_OK;
using automation::Variant;
using report::CatchError;
using report::kLogError;
using report::runStep;

namespace {

// Points of the sheet that the office's 1/100 mm cannot tell apart: positions that differ by less
// are the same position (a shape written at a cell's left reads back through 1/100 mm).
constexpr double kSamePositionPoints = 72.0 / 2540.0;

// Initial values of the remembered properties (what a read answers before any read succeeded).
int32_t initialInteger(const std::string& name) {
    // These five start at 1, any other integer property at 0.
    for (const char* one : {"DeviceType", "DeviceNumber", "HeaderTimeStamp", "ItemNameUse",
                            "JpegNumber"}) {
        if (automation::sameName(name, one)) return 1;
    }
    return 0;
}

std::string initialText(const std::string& name) {
    if (automation::sameName(name, "AreaCellRange1") || automation::sameName(name, "AreaCellRange2"))
        return "A1";
    if (automation::sameName(name, "GroupName")) return "GROUP1";
    return {};
}

// A failing automation call as a step failure.
void checkCall(HRESULT hr, const automation::ErrorInfo& error) {
    if (!FAILED(hr)) return;
    throw report::ReportError(static_cast<int32_t>(hr), error.description);
}

// The control's events, handed to the area on the editor's thread. Holds the area weakly: the
// control holds the sink, and the area holds the control.
class AreaEventSink : public automation::DispatchObject<AreaEventSink> {
public:
    explicit AreaEventSink(std::weak_ptr<c_CellSelector> area) : m_area(std::move(area)) {}

    // The table is built on first use and shared by all sinks.
    static const automation::MemberTable<AreaEventSink>& memberTable() {
        static const auto table =
            automation::MemberTable<AreaEventSink>("LayoutForge.AreaEvents")
                .method("GotResizeMessage", {},
                        [](AreaEventSink& s, Call&) { return s.deliver(&c_CellSelector::OnResize); })
                .method("GotMoveMessage", {},
                        [](AreaEventSink& s, Call&) { return s.deliver(&c_CellSelector::OnMove); })
                .method("GotDeleteOCXMessage", {},
                        [](AreaEventSink& s, Call&) { return s.deliver(&c_CellSelector::OnDelete); })
                .method("GotUpdateDataMessage", {}, [](AreaEventSink& s, Call&) {
                    return s.deliver(&c_CellSelector::OnUpdateData);
                });
        return table;
    }

private:
    HRESULT deliver(void (c_CellSelector::*handler)()) {
        // lock() keeps the area alive until its handler returns; once the area is gone, an event
        // is dropped and still answered with S_OK.
        if (std::shared_ptr<c_CellSelector> area = m_area.lock()) ((*area).*handler)();
        return S_OK;
    }

    std::weak_ptr<c_CellSelector> m_area;
};

}  // namespace

// An area needs a shared_ptr owner before Attach(), which calls weak_from_this(): without an owner
// that gives an empty pointer, and the control's events would reach nobody.
std::shared_ptr<c_CellSelector> c_CellSelector::create() {
    return std::shared_ptr<c_CellSelector>(new c_CellSelector());
}

// Takes the control from the embedded object, subscribes to its events, then stores book, sheet
// and shape. With a null object nothing is attached, and the object held from before, if any, is
// returned.
DispatchPtr c_CellSelector::Attach(const DispatchPtr& oleObject, const spreadsheet::Workbook& book,
                                   const spreadsheet::Worksheet& sheet,
                                   const spreadsheet::Shape& shape) {
    if (oleObject) {
        m_ole = oleObject;
        runStep([&] {
            Variant control;
            automation::ErrorInfo error;
            checkCall(automation::getProperty(m_ole.get(), "Object", &control, &error), error);
            m_control = control.type() == automation::VarType::Object ? control.asObject()
                                                                       : DispatchPtr();
            report::requireObject(m_control.get());
            // The subscription goes to the object from methods(), not to the control itself;
            // methods() reads m_control, so that has to be set first.
            checkCall(automation::callMethod(
                          methods().get(), "Advise",
                          {Variant(automation::makeObject<AreaEventSink>(weak_from_this()))},
                          nullptr, &error),
                      error);
        });
        Workbook(book);
        Sheet(sheet);
        Shape(shape);
    }
    CatchError(kAreaWriteCode, kLogError, kAreaWriteMessage);
    return m_ole;
}

// Properties are read and written on m_control, while method calls go to the object behind its own
// "Object" property. That object is fetched at the first call and kept; a failed fetch leaves the
// field empty, so a later call tries again.
DispatchPtr c_CellSelector::methods() {
    if (!m_methods) {
        report::requireObject(m_control.get());
        Variant object;
        automation::ErrorInfo error;
        checkCall(automation::getProperty(m_control.get(), "Object", &object, &error), error);
        if (object.type() == automation::VarType::Object) m_methods = object.asObject();
        report::requireObject(m_methods.get());
    }
    return m_methods;
}

// ---- Properties ----------------------------------------------------------------------------

int32_t c_CellSelector::IntegerProperty(const std::string& name) {
    // The remembered value is seeded at the first request for a name, replaced by each successful
    // read, and returned when there is no control or the read fails. Such a failure is not
    // reported.
    auto it = m_integers.find(name);
    if (it == m_integers.end()) it = m_integers.emplace(name, initialInteger(name)).first;
    if (m_control) {
        Variant value;
        double number = 0;
        // Finiteness and range are tested before rounding because the result has to fit 32 bits. A
        // value of 2.5 is stored as 2; 3000000000 is refused and leaves the remembered value, as
        // does -2147483648.
        if (!FAILED(automation::getProperty(m_control.get(), name, &value)) &&
            !FAILED(value.toDouble(&number)) && std::isfinite(number) &&
            std::fabs(number) <= 2147483647.0)
            it->second = RoundHalfEven(number);
    }
    return it->second;
}

// Works as IntegerProperty() does: without a control, GroupName answers "GROUP1" unless an earlier
// read has replaced it.
std::string c_CellSelector::TextProperty(const std::string& name) {
    auto it = m_texts.find(name);
    if (it == m_texts.end()) it = m_texts.emplace(name, initialText(name)).first;
    if (m_control) {
        Variant value;
        std::string text;
        if (!FAILED(automation::getProperty(m_control.get(), name, &value)) &&
            !FAILED(value.toText(&text)))
            it->second = text;
    }
    return it->second;
}

// Writes to the control and leaves the remembered value alone; IntegerProperty() picks up the new
// one at its next successful read. Unlike a read, a write has its failure passed to CatchError().
void c_CellSelector::SetIntegerProperty(const std::string& name, int32_t value) {
    runStep([&] {
        report::requireObject(m_control.get());
        automation::ErrorInfo error;
        checkCall(automation::putProperty(m_control.get(), name, Variant(value), &error), error);
    });
    CatchError(kAreaWriteCode, kLogError, kAreaWriteMessage);
}

void c_CellSelector::SetTextProperty(const std::string& name, const std::string& value) {
    runStep([&] {
        report::requireObject(m_control.get());
        automation::ErrorInfo error;
        checkCall(automation::putProperty(m_control.get(), name, Variant(value), &error), error);
    });
    CatchError(kAreaWriteCode, kLogError, kAreaWriteMessage);
}

// The caller lends its own remembered text, which is replaced on success and returned in either
// case. methods() can throw, and the catch turns that into the remembered text as well, so a
// caller gets an answer and no error.
std::string c_CellSelector::kindText(const char* method, std::string& remembered) {
    if (!m_control) return remembered;
    try {
        Variant text;
        if (!FAILED(automation::callMethod(methods().get(), method, {Variant(int16_t(-1))}, &text)))
            remembered = text.asText();
    } catch (const report::ReportError&) {
    }
    return remembered;
}

std::string c_CellSelector::DeviceTypeText() {
    return kindText("Get_DeviceTypeString", m_deviceTypeText);
}
std::string c_CellSelector::WriteDataTypeText() {
    return kindText("Get_WriteDataTypeString", m_writeDataTypeText);
}
std::string c_CellSelector::WriteMethodText() {
    return kindText("Get_WriteMethodString", m_writeMethodText);
}

std::string c_CellSelector::DetailsText() { return DeviceName() + " / " + DeviceTypeText(); }

std::string c_CellSelector::DirectionText() {
    std::string text;
    runStep([&] {
        text = EditorText(WritePattern() == kWritePatternToBottom ? kTextToBottom : kTextToRight);
    });
    CatchError(kAreaReadCode, kLogError, kAreaReadMessage);
    return text;
}

// The name is refreshed while the sheet answers, so the last known one is still there after
// ReleaseAll() or a failing call.
std::string c_CellSelector::SheetName() {
    if (!m_sheet.isNull()) {
        if (spreadsheet::Result<std::string> name = m_sheet.name(); name.ok())
            m_sheetName = name.value();
    }
    return m_sheetName;
}

// No name is remembered here, unlike in SheetName(): a failed read leaves the text empty.
std::string c_CellSelector::BookName() {
    std::string name;
    runStep([&] { name = take(m_book.name()); });
    CatchError(kAreaReadCode, kLogError, kAreaReadMessage);
    return name;
}

// ---- Cells -----------------------------------------------------------------------------------

std::string c_CellSelector::TopLeftCellName() const {
    return ColumnLetters(m_left) + std::to_string(m_top);
}
std::string c_CellSelector::BottomRightCellName() const {
    return ColumnLetters(m_right) + std::to_string(m_bottom);
}
// Columns 2 to 4 and rows 3 to 7 give "B3 : D7".
std::string c_CellSelector::CellRangeText() const {
    return TopLeftCellName() + " : " + BottomRightCellName();
}

// The arguments carry defaults in and results out: callers fill them with the remembered cells,
// and a value that cannot be read keeps its default. Column and row are read separately, so one
// can be fresh while the other is not.
void c_CellSelector::ReadShapeCells(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    if (m_shape.isNull()) return;
    if (spreadsheet::Result<spreadsheet::Range> cell = m_shape.topLeftCell(); cell.ok()) {
        if (auto c = cell.value().column(); c.ok()) left = c.value();
        if (auto r = cell.value().row(); r.ok()) top = r.value();
    }
    if (spreadsheet::Result<spreadsheet::Range> cell = m_shape.bottomRightCell(); cell.ok()) {
        if (auto c = cell.value().column(); c.ok()) right = c.value();
        if (auto r = cell.value().row(); r.ok()) bottom = r.value();
    }
}

void c_CellSelector::SnapAfterResize() {
    if (m_sheet.isNull() || m_shape.isNull()) return;
    int32_t left = m_left, top = m_top, right = m_right, bottom = m_bottom;
    ReadShapeCells(left, top, right, bottom);
    if (bottom - top + 1 > kAreaRowLimit) {
        report::ShowWarningBox(EditorText(kTextRowLimit));
        // The top stays and the bottom is pulled up: with a limit of 1500 rows, top 10 and bottom
        // 1600 make 1591 rows, so the bottom becomes 1509. The fit below then shrinks the shape to
        // match.
        bottom = top + kAreaRowLimit - 1;
    }
    SetCells(left, top, right, bottom);
    FitShapeToCells(left, top, right, bottom);
}

void c_CellSelector::SnapAfterMove() {
    if (m_sheet.isNull() || m_shape.isNull()) return;
    int32_t left = m_left, top = m_top, right = m_right, bottom = m_bottom;
    ReadShapeCells(left, top, right, bottom);
    // A move keeps the area's size, so the bottom right cell read from the shape is replaced; a
    // shape dropped across cell borders can reach one cell further. B3 to D7 dropped at E10 gives
    // right 5 + (4 - 2) = 7 and bottom 10 + (7 - 3) = 14, which is G14. This has to precede
    // SetCells(), which overwrites the old corners.
    right = left + (m_right - m_left);
    bottom = top + (m_bottom - m_top);
    SetCells(left, top, right, bottom);
    FitShapeToCells(left, top, right, bottom);
}

// The fields are set first because the cell names written to the control and the list row are made
// from them.
void c_CellSelector::SetCells(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    if (m_ole) {
        SetTextProperty("AreaCellRange1", TopLeftCellName());
        SetTextProperty("AreaCellRange2", BottomRightCellName());
    }
    if (m_listRow) {
        SetRowTexts(m_listRow.get(), {kKeepMarker, kKeepMarker, kKeepMarker, CellRangeText(),
                                      kKeepMarker, kKeepMarker, kKeepMarker, kKeepMarker,
                                      kKeepMarker});
    }
}

void c_CellSelector::FitShapeToCells(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (m_sheet.isNull() || m_shape.isNull()) return;
    // Each step goes on past a failing one, as the fit as a whole does.
    spreadsheet::Result<spreadsheet::Range> a = m_sheet.cells(top, left);
    spreadsheet::Result<spreadsheet::Range> b = m_sheet.cells(bottom, right);
    // The shape is left alone unless both corner cells and their measures can be read.
    if (!a.ok() || !b.ok()) return;
    auto aLeft = a.value().left(), aTop = a.value().top();
    auto bLeft = b.value().left(), bTop = b.value().top();
    auto bWidth = b.value().width(), bHeight = b.value().height();
    if (!aLeft.ok() || !aTop.ok() || !bLeft.ok() || !bTop.ok() || !bWidth.ok() || !bHeight.ok())
        return;
    // Runs from the first cell's left edge to the last cell's right edge, less 1 point, so the
    // shape ends inside the last cell and does not touch the next column. With lefts 48 and 144
    // and a last width of 48 it is 144 + 48 - 48 - 1 = 143.
    const int32_t width = RoundHalfEven(bLeft.value() + bWidth.value() - aLeft.value() - 1);
    const int32_t height = RoundHalfEven(bTop.value() + bHeight.value() - aTop.value() - 1);
    auto shapeLeft = m_shape.left(), shapeTop = m_shape.top();
    auto shapeWidth = m_shape.width(), shapeHeight = m_shape.height();
    // A shape already in place is not written again. Positions may differ by less than about 0.028
    // points and sizes are compared after rounding; a measure that cannot be read counts as a
    // difference.
    if (shapeLeft.ok() && shapeTop.ok() && shapeWidth.ok() && shapeHeight.ok() &&
        std::fabs(shapeLeft.value() - aLeft.value()) < kSamePositionPoints &&
        std::fabs(shapeTop.value() - aTop.value()) < kSamePositionPoints &&
        RoundHalfEven(shapeWidth.value()) == width && RoundHalfEven(shapeHeight.value()) == height)
        return;
    // Counts fits that write, one for the four settings together.
    ++m_fitWrites;
    m_shape.setLeft(static_cast<float>(aLeft.value()));
    m_shape.setTop(static_cast<float>(aTop.value()));
    m_shape.setWidth(static_cast<float>(width));
    m_shape.setHeight(static_cast<float>(height));
}

// ---- Display and the control's methods -------------------------------------------------------

bool c_CellSelector::Visible() const {
    // A missing shape and a failing read both count as hidden, and ShowArea() then does nothing.
    if (m_shape.isNull()) return false;
    spreadsheet::Result<bool> visible = m_shape.visible();
    return visible.ok() && visible.value();
}

void c_CellSelector::Visible(bool show) {
    if (m_shape.isNull()) return;
    m_shape.setVisible(show);
}

void c_CellSelector::ShowArea() {
    if (!Visible()) return;
    runStep([&] {
        // The order matters: the office selects a shape on the active sheet, so book and sheet are
        // activated first.
        check(m_book.activate());
        check(m_sheet.activate());
        check(m_shape.select());
    });
    CatchError(kUserModeCode, report::kLogWarning, kUserModeMessage);
}

// A failure goes to CatchError() here, while DataChange() and CheckCarrier() drop theirs.
void c_CellSelector::ShowProperties() {
    runStep([&] {
        automation::ErrorInfo error;
        checkCall(automation::callMethod(methods().get(), "ShowPropertyDlg", {}, nullptr, &error),
                  error);
    });
    CatchError(kPropertiesCode, kLogError, kPropertiesMessage);
}

// The call's result is not looked at, and the catch covers methods() failing to get the inner
// object, so the caller goes on either way.
void c_CellSelector::DataChange() {
    if (!m_control) return;
    try {
        automation::callMethod(methods().get(), "DataChangeOCX", {});
    } catch (const report::ReportError&) {
    }
}

void c_CellSelector::CheckCarrier() {
    if (!m_control) return;
    try {
        automation::callMethod(methods().get(), "CheckCarrier", {});
    } catch (const report::ReportError&) {
    }
}

// Selects the cells under the shape as it stands now, with remembered values standing in for
// unread ones; the area's own corners are not changed.
void c_CellSelector::SelectCells() {
    if (m_sheet.isNull() || m_shape.isNull()) return;
    int32_t left = m_left, top = m_top, right = m_right, bottom = m_bottom;
    ReadShapeCells(left, top, right, bottom);
    auto first = m_sheet.cells(top, left);
    auto last = m_sheet.cells(bottom, right);
    if (!first.ok() || !last.ok()) return;
    if (auto range = m_sheet.range(first.value(), last.value()); range.ok()) range.value().select();
}

// The whole row is filled again from this area; without a list row the event has no effect.
void c_CellSelector::OnUpdateData() {
    if (m_listRow) FillAreaRow(m_listRow.get(), *this);
}

// With sheet and shape empty, the null checks make snapping, fitting and selecting return at once,
// and the setters below accept new objects.
void c_CellSelector::ReleaseAll() {
    m_book = {};
    m_sheet = {};
    m_shape = {};
    m_listRow.reset();
    m_ole = {};
}

// The first book is kept: a later call changes nothing until ReleaseAll() has emptied the field.
// Sheet() and Shape() follow the same rule.
void c_CellSelector::Workbook(const spreadsheet::Workbook& book) {
    if (m_book.isNull()) m_book = book;
}
void c_CellSelector::Sheet(const spreadsheet::Worksheet& sheet) {
    if (m_sheet.isNull()) m_sheet = sheet;
}
void c_CellSelector::Shape(const spreadsheet::Shape& shape) {
    if (m_shape.isNull()) m_shape = shape;
}

}  // namespace report_editor
