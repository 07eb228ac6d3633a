// The automation objects of the spreadsheet program: Application, Workbooks, Workbook, Worksheets,
// Worksheet, Range, Shapes, Shape, Pictures, OLEFormat and Window. Members are the ones the action
// modules call, with the spreadsheet program's parameter names so named arguments work.
#include "excel_objects.h"

#include "excel_values.h"

#include "spreadsheet/area_carrier.h"
#include "spreadsheet/excel_application.h"

#include "automation/member_table.h"
#include "automation/module.h"

#include <cctype>
#include <string>

#include <dlfcn.h>

namespace spreadsheet::excel {

using automation::Call;
using automation::DispatchObject;
using automation::DispatchPtr;
using automation::FAILED;
using automation::HRESULT;
using automation::MemberTable;
using automation::S_OK;
using automation::Variant;
using automation::VarType;

namespace {

// Serves twice: as the source name handed to call.raise and as the name of the application's
// member table. An error raised by a Range or a Shape therefore names the application as its
// source, not the object that failed.
constexpr const char* kSource = "Excel.Application";
// Codes the spreadsheet program raises: a general application error, an index out of range.
constexpr HRESULT kAppError = automation::makeCode(0x800A03EC);
// Default and sole accepted value of Shift in Range.Insert. It fits in 16 bits and is widened to
// int32_t where it is compared.
constexpr int16_t xlShiftDown = -4121;
// The one number Workbooks.Add takes as Template; any other number is refused with E_INVALIDARG,
// while text is taken as a path.
constexpr int32_t xlWBATWorksheet = -4167;
// What Worksheet.Visible reports for a shown sheet. The getter gives an int32_t, -1 or 0, and not
// a Boolean, so callers that compare with the number find what they expect.
constexpr int32_t xlSheetVisible = -1;

// Turns a failed Status into an automation error: the message goes through unchanged and the code
// is chosen from status.code. It does not test status.ok() itself, so callers must; a good status
// passed here would be raised as a general application error. Its return value is what the member
// has to return.
HRESULT raise(Call& call, const Status& status) {
    HRESULT code = kAppError;
    switch (status.code) {
        // The office was there and has gone. COM uses this code for an object whose server has
        // left, so a caller can tell it from an ordinary failure of one member.
        case ErrorCode::OfficeGone:
            code = automation::RPC_E_DISCONNECTED;
            break;
        // The office could not be reached at all, reported as a server that failed to start.
        // Application.Workbooks is where a failed start() comes through here.
        case ErrorCode::NotRunning:
            code = automation::CO_E_SERVER_EXEC_FAILURE;
            break;
        // Index and name lookups end here. Range.Item with index 0, for example, leaves its preset
        // NotFound result in place and so reaches the caller as DISP_E_BADINDEX.
        case ErrorCode::NotFound:
            code = automation::DISP_E_BADINDEX;
            break;
        case ErrorCode::InvalidArgument:
            code = automation::E_INVALIDARG;
            break;
        // Every other code keeps kAppError. A new ErrorCode that callers must recognise needs its
        // own case above, or it is lost among the general errors.
        default:
            break;
    }
    return call.raise(kSource, status.message, code);
}

// Stores a Result's value through `wrap` into the call's result, or raises its error.
template <class T, class Wrap>
HRESULT answer(Call& call, const Result<T>& result, Wrap&& wrap) {
    // wrap runs only on a good result, so the lambdas passed in use their value without checking
    // it. On failure call.result() is not touched.
    if (!result.ok()) return raise(call, result.status());
    call.result() = wrap(result.value());
    return S_OK;
}
// For values from which a Variant can be built directly, such as names, counts and flags. Handles
// such as Range or Workbook need the form with wrap, since they must first become automation
// objects.
template <class T>
HRESULT answer(Call& call, const Result<T>& result) {
    return answer(call, result, [](const T& v) { return Variant(v); });
}
// The counterpart of answer for members that give nothing back: on success call.result() stays as
// it was, and on failure the message and code are raised in the same way.
HRESULT done(Call& call, const Status& status) {
    return status.ok() ? S_OK : raise(call, status);
}

// An optional Boolean argument (absent: `fallback`).
HRESULT optionalBool(Call& call, size_t i, bool fallback, bool* out) {
    // An omitted argument is not an error, and the fallback is written to out, so the caller may
    // read it after S_OK. After a failed conversion the caller must return the code and not use
    // the value.
    if (call.isMissing(i)) {
        *out = fallback;
        return S_OK;
    }
    return call.boolean(i, out);
}

// The object behind an argument, when it is one of ours of type T.
template <class T>
T* objectArg(Call& call, size_t i) {
    // Null covers four cases alike: the argument is absent, is not an object, is a null object, or
    // is an object of another class. Callers treat them all as "not given". The pointer is
    // borrowed from the call's argument and holds no reference of its own, so it must not be kept
    // after the call.
    if (call.isMissing(i)) return nullptr;
    const Variant& v = call.value(i);
    if (v.type() != VarType::Object || !v.asObject()) return nullptr;
    // The cast looks at the C++ class of the object and not at its table name, so just the
    // wrappers defined here can match.
    return dynamic_cast<T*>(v.asObject().get());
}

class RangeObject;
class WorksheetObject;

// ---- Window -------------------------------------------------------------------------------------
class WindowObject : public DispatchObject<WindowObject> {
public:
    // A Window holds no window of its own. Both members ask the application at the time of the
    // call, so a Window kept by a caller shows the current selection and caption, not those from
    // when it was made.
    explicit WindowObject(Application app) : m_app(std::move(app)) {}
    // The table is a function-local static: built on the first use and then shared by all objects
    // of the class. That is why the member lambdas capture nothing and get their object as a
    // parameter. The same pattern is used by each class below, and state of a single object must
    // never be captured in the table.
    static const MemberTable<WindowObject>& memberTable() {
        static const auto table =
            MemberTable<WindowObject>("Excel.Window")
                .get("RangeSelection",
                     [](WindowObject& self, Call& call) {
                         // The inner lambda captures self by reference. This holds because answer
                         // calls it before returning and does not store it.
                         return answer(call, self.m_app.selection(), [&](const Range& r) {
                             return Variant(wrapRange(self.m_app, r));
                         });
                     })
                .get("Caption", [](WindowObject& self, Call& call) {
                    return answer(call, self.m_app.caption());
                });
        return table;
    }

private:
    // Held by value, so the Window counts among the objects that keep the application in use, even
    // after the caller has let go of the Application object itself.
    Application m_app;
};

// ---- OLEFormat: the embedded object of an action-area carrier -----------------------------------
class OleFormatObject : public DispatchObject<OleFormatObject> {
public:
    // Made by Shape.OLEFormat after the shape has shown that it has a progId. It takes its own
    // application and shape handles, so it does not depend on the ShapeObject it came from staying
    // alive.
    OleFormatObject(Application app, Shape shape)
        : m_app(std::move(app)), m_shape(std::move(shape)) {}
    static const MemberTable<OleFormatObject>& memberTable() {
        static const auto table =
            MemberTable<OleFormatObject>("Excel.OLEFormat")
                .get("progID", [](OleFormatObject& self,
                                  Call& call) { return answer(call, self.m_shape.progId()); })
                .get("Parent",
                     [](OleFormatObject& self, Call& call) {
                         // Each read of Parent makes a new wrapper on the same shape. Two reads
                         // give different object pointers, so callers cannot use pointer equality
                         // to tell whether two shapes are the same.
                         call.result() = Variant(wrapShape(self.m_app, self.m_shape));
                         return S_OK;
                     })
                .get("Object", [](OleFormatObject& self, Call& call) {
                    // One embedded object per OLEFormat, so its control reads its text once.
                    if (!self.m_embedded)
                        self.m_embedded = makeEmbeddedObject(self.m_app, self.m_shape);
                    // The first read stores the object and later reads hand out the same pointer.
                    // If makeEmbeddedObject gave null, nothing was stored, and the next read tries
                    // again.
                    call.result() = Variant(self.m_embedded);
                    return S_OK;
                });
        return table;
    }

private:
    Application m_app;
    Shape m_shape;
    // Lives as long as this OLEFormat and no longer. Shape.OLEFormat makes a new OleFormatObject
    // at each read, so a caller that wants one and the same embedded object must hold on to the
    // OLEFormat, or to the object itself.
    DispatchPtr m_embedded;
};

// ---- Shape / Picture ----------------------------------------------------------------------------
class ShapeObject : public DispatchObject<ShapeObject> {
public:
    // Wraps the items of both Shapes and Pictures. A picture thus has the same members and the
    // same table name as any other shape, and Type is what tells them apart.
    ShapeObject(Application app, Shape shape) : m_app(std::move(app)), m_shape(std::move(shape)) {}
    const Shape& shape() const { return m_shape; }

    static const MemberTable<ShapeObject>& memberTable() {
        static const auto table =
            MemberTable<ShapeObject>("Excel.Shape")
                .property(
                    "Name", [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.name()); },
                    [](ShapeObject& s, Call& c) {
                        std::string v;
                        // A value that cannot be converted returns its HRESULT as it is, before
                        // the shape is touched. Only failures reported by the model, such as a
                        // refused name, go through done and carry a message. The other setters
                        // here keep to the same split.
                        if (HRESULT hr = c.putValue().toText(&v); FAILED(hr)) return hr;
                        return done(c, s.m_shape.setName(v));
                    })
                .get("Type",
                     [](ShapeObject& s, Call& c) {
                         // The enumerators of ShapeKind are cast straight to the number the caller
                         // sees, so their values are part of the automation interface. Renumbering
                         // them would change what scripts read from Type.
                         return answer(c, s.m_shape.kind(), [](ShapeKind k) {
                             return Variant(static_cast<int32_t>(k));
                         });
                     })
                .property(
                    "Left", [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.left()); },
                    [](ShapeObject& s, Call& c) { return s.putPoints(c, &Shape::setLeft); })
                .property(
                    "Top", [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.top()); },
                    [](ShapeObject& s, Call& c) { return s.putPoints(c, &Shape::setTop); })
                .property(
                    "Width", [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.width()); },
                    [](ShapeObject& s, Call& c) { return s.putPoints(c, &Shape::setWidth); })
                .property(
                    "Height", [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.height()); },
                    [](ShapeObject& s, Call& c) { return s.putPoints(c, &Shape::setHeight); })
                .get("TopLeftCell",
                     [](ShapeObject& s, Call& c) {
                         // The model gives a Range, which is wrapped with this shape's
                         // application, so that the cell belongs to the same application as the
                         // shape. BottomRightCell does likewise.
                         return answer(c, s.m_shape.topLeftCell(), [&](const Range& r) {
                             return Variant(wrapRange(s.m_app, r));
                         });
                     })
                .get("BottomRightCell",
                     [](ShapeObject& s, Call& c) {
                         return answer(c, s.m_shape.bottomRightCell(), [&](const Range& r) {
                             return Variant(wrapRange(s.m_app, r));
                         });
                     })
                .property(
                    "Visible",
                    [](ShapeObject& s, Call& c) {
                        // msoTrue (-1) or msoFalse (0).
                        return answer(c, s.m_shape.visible(),
                                      [](bool v) { return Variant(int32_t(v ? -1 : 0)); });
                    },
                    [](ShapeObject& s, Call& c) {
                        // The getter gives a number, but the setter takes whatever toBool accepts
                        // and passes a plain bool on. If the conversion fails, the shape keeps its
                        // visibility.
                        bool v = false;
                        if (HRESULT hr = c.putValue().toBool(&v); FAILED(hr)) return hr;
                        return done(c, s.m_shape.setVisible(v));
                    })
                .method("Delete", {},
                        [](ShapeObject& s, Call& c) { return done(c, s.m_shape.remove()); })
                .property(
                    "OnAction",
                    [](ShapeObject& s, Call& c) { return answer(c, s.m_shape.onAction()); },
                    [](ShapeObject& s, Call& c) {
                        // The text is stored as given: whether such a macro exists is not looked
                        // up here.
                        std::string v;
                        if (HRESULT hr = c.putValue().toText(&v); FAILED(hr)) return hr;
                        return done(c, s.m_shape.setOnAction(v));
                    })
                .get("OLEFormat", [](ShapeObject& s, Call& c) {
                    // Only action-area carriers hold an embedded object; other shapes raise, as a
                    // picture does when asked for its embedded object.
                    Result<std::string> id = s.m_shape.progId();
                    // progId is asked only as a test, and the text it gives is dropped. Its error
                    // becomes the error of OLEFormat, so a shape without an embedded object fails
                    // here and not later at OLEFormat.Object.
                    if (!id.ok()) return raise(c, id.status());
                    c.result() =
                        Variant(automation::makeObject<OleFormatObject>(s.m_app, s.m_shape));
                    return S_OK;
                });
        return table;
    }

private:
    // One body for Left, Top, Width and Height, with the setter passed as a pointer to a member of
    // Shape. A setter used here must keep the signature Status(double). The number goes on without
    // any conversion of units, so the model's setters take the same unit the caller works in.
    HRESULT putPoints(Call& call, Status (Shape::*setter)(double)) {
        double v = 0;
        if (HRESULT hr = call.putValue().toDouble(&v); FAILED(hr)) return hr;
        // The setter is called on this object's own handle. Its status decides between S_OK and a
        // raised error, as with the other properties.
        return done(call, (m_shape.*setter)(v));
    }
    Application m_app;
    Shape m_shape;
};

// ---- Shapes and Pictures collections ------------------------------------------------------------
class ShapesObject : public DispatchObject<ShapesObject> {
public:
    // picturesOnly selects what Count and Item look at: the sheet's pictures or all its shapes.
    // Insert does not depend on it and adds a picture in either case.
    ShapesObject(Application app, Worksheet sheet, bool picturesOnly)
        : m_app(std::move(app)), m_sheet(std::move(sheet)), m_pictures(picturesOnly) {}
    static const MemberTable<ShapesObject>& memberTable() {
        static const auto table =
            MemberTable<ShapesObject>("Excel.Shapes")
                .get("Count",
                     [](ShapesObject& s, Call& c) {
                         // Asked from the sheet at each read, since the collection keeps no list
                         // of its own. A count taken before a Delete or an Insert may therefore be
                         // out of date, which matters to loops that delete while they count.
                         return answer(
                             c, s.m_pictures ? s.m_sheet.pictureCount() : s.m_sheet.shapeCount());
                     })
                .method("Item", {"Index"}, [](ShapesObject& s, Call& c) { return s.item(c); })
                .method("Insert", {"Filename", "?Converter"}, [](ShapesObject& s, Call& c) {
                    // Converter is in the name list so that callers may pass it, but it is not
                    // read. The path is the one argument that has an effect.
                    std::string path;
                    // A std::string keeps the bytes after a NUL, so the cut that follows is
                    // needed: "a.png" followed by three NULs is 8 bytes long and becomes the 5
                    // bytes of "a.png". Without a NUL, find gives npos and substr keeps the whole
                    // text.
                    if (HRESULT hr = c.text(0, &path); FAILED(hr)) return hr;
                    // Cut at a NUL, as a path from a fixed-size buffer may hold one.
                    path = path.substr(0, path.find('\0'));
                    return answer(c, s.m_sheet.insertPicture(path),
                                  [&](const Shape& p) { return Variant(wrapShape(s.m_app, p)); });
                });
        return table;
    }

private:
    // Shapes can be asked by name or by number; Pictures go by number only, so with m_pictures set
    // a text index also takes the numeric branch and is left to call.i4 to convert.
    HRESULT item(Call& call) {
        const Variant& index = call.value(0);
        // Result needs a value to start with. Each path below either overwrites this error or
        // returns before it is read.
        Result<Shape> shape = Status::error(ErrorCode::NotFound, "no such shape");
        if (index.type() == VarType::Text && !m_pictures) {
            shape = m_sheet.shape(index.asText());
        } else {
            int32_t i = 0;
            if (HRESULT hr = call.i4(0, &i); FAILED(hr)) return hr;
            // The index goes on as given, without an offset; what lies outside the collection is
            // decided by the sheet, whose error is then raised by answer.
            shape = m_pictures ? m_sheet.picture(i) : m_sheet.shape(i);
        }
        return answer(call, shape, [&](const Shape& s) { return Variant(wrapShape(m_app, s)); });
    }
    Application m_app;
    Worksheet m_sheet;
    // Fixed when the collection is made. Worksheet.Shapes passes false and Worksheet.Pictures
    // passes true.
    bool m_pictures;
};

// ---- Range --------------------------------------------------------------------------------------
class RangeObject : public DispatchObject<RangeObject> {
public:
    // One range can stand for its cells, its rows, its columns or its areas. The mode changes the
    // meaning of Count and Item and of nothing else; Value, Address, Left and the rest act on the
    // whole range in any mode. For B2:D5, Count is 12 as Cells, 4 as Rows and 3 as Columns.
    enum class Mode { Cells, Rows, Columns, Areas };
    // Cells is the default, and wrapRange relies on it, so a range that comes out of Item, Resize
    // or CurrentRegion counts in cells again. Rows.Item(2).Count on B2:D5 is 3, the cells of that
    // row, and not 1.
    RangeObject(Application app, Range range, Mode mode = Mode::Cells)
        : m_app(std::move(app)), m_range(std::move(range)), m_mode(mode) {}
    // Lets Worksheet.Range take a Range object as a corner and use its handle directly, without
    // going through an address.
    const Range& range() const { return m_range; }

    // Several names share one implementation: Value and Value2 both use getValue and putValue, and
    // NumberFormat and NumberFormatLocal both read and write the same format code. A change to one
    // of these methods therefore shows under both names. RangeValueDataType and the Replace
    // argument of Select are accepted but not read.
    static const MemberTable<RangeObject>& memberTable() {
        static const auto table =
            MemberTable<RangeObject>("Excel.Range")
                .property(
                    "Value", [](RangeObject& s, Call& c) { return s.getValue(c); },
                    [](RangeObject& s, Call& c) { return s.putValue(c); }, {"?RangeValueDataType"})
                .property(
                    "Value2", [](RangeObject& s, Call& c) { return s.getValue(c); },
                    [](RangeObject& s, Call& c) { return s.putValue(c); })
                .property(
                    "NumberFormat",
                    [](RangeObject& s, Call& c) { return answer(c, s.m_range.numberFormat()); },
                    [](RangeObject& s, Call& c) { return s.putFormat(c); })
                .property(
                    "NumberFormatLocal",
                    [](RangeObject& s, Call& c) { return answer(c, s.m_range.numberFormat()); },
                    [](RangeObject& s, Call& c) { return s.putFormat(c); })
                .method("ClearContents", {},
                        [](RangeObject& s, Call& c) { return done(c, s.m_range.clearContents()); })
                .method("Select", {"?Replace"},
                        [](RangeObject& s, Call& c) { return done(c, s.m_range.select()); })
                .method("Copy", {"?Destination"}, [](RangeObject& s, Call& c) { return s.copy(c); })
                .method("Insert", {"?Shift", "?CopyOrigin"},
                        [](RangeObject& s, Call& c) {
                            // Shift may be left out and then means down. CopyOrigin is accepted by
                            // name but not read.
                            int32_t shift = xlShiftDown;
                            if (!c.isMissing(0)) {
                                if (HRESULT hr = c.i4(0, &shift); FAILED(hr)) return hr;
                            }
                            // Refused before the sheet is touched, so a caller that asks for a
                            // shift to the right gets an error and not cells moved the wrong way.
                            if (shift != xlShiftDown)
                                return c.raise(kSource, "only Shift:=xlShiftDown is offered",
                                               automation::E_INVALIDARG);
                            return done(c, s.m_range.insertShiftDown());
                        })
                .get("Left", [](RangeObject& s, Call& c) { return answer(c, s.m_range.left()); })
                .get("Top", [](RangeObject& s, Call& c) { return answer(c, s.m_range.top()); })
                .get("Width", [](RangeObject& s, Call& c) { return answer(c, s.m_range.width()); })
                .get("Height",
                     [](RangeObject& s, Call& c) { return answer(c, s.m_range.height()); })
                .method("Resize", {"?RowSize", "?ColumnSize"},
                        [](RangeObject& s, Call& c) { return s.resize(c); })
                .get("Row", [](RangeObject& s, Call& c) { return answer(c, s.m_range.row()); })
                .get("Column",
                     [](RangeObject& s, Call& c) { return answer(c, s.m_range.column()); })
                .get("Count", [](RangeObject& s, Call& c) { return s.count(c); })
                .method("Item", {"RowIndex", "?ColumnIndex"},
                        [](RangeObject& s, Call& c) { return s.item(c); })
                .get("Rows", [](RangeObject& s, Call& c) { return s.view(c, Mode::Rows); })
                .get("Columns", [](RangeObject& s, Call& c) { return s.view(c, Mode::Columns); })
                .get("Areas", [](RangeObject& s, Call& c) { return s.view(c, Mode::Areas); })
                .method("Cells", {"?RowIndex", "?ColumnIndex"},
                        [](RangeObject& s, Call& c) { return s.cells(c); })
                .get("CurrentRegion",
                     [](RangeObject& s, Call& c) {
                         // The region is worked out by the model, and the result is a new range;
                         // this object keeps the cells it had.
                         return answer(c, s.m_range.currentRegion(), [&](const Range& r) {
                             return Variant(wrapRange(s.m_app, r));
                         });
                     })
                .method("Address", {"?RowAbsolute", "?ColumnAbsolute"},
                        [](RangeObject& s, Call& c) { return answer(c, s.m_range.address()); })
                .get("Worksheet",
                     [](RangeObject& s, Call& c) {
                         return answer(c, s.m_range.worksheet(), [&](const Worksheet& w) {
                             return Variant(wrapWorksheet(s.m_app, w));
                         });
                     })
                .get("Parent", [](RangeObject& s, Call& c) {
                    return answer(c, s.m_range.worksheet(), [&](const Worksheet& w) {
                        return Variant(wrapWorksheet(s.m_app, w));
                    });
                });
        return table;
    }

private:
    // The whole range is read as one block and converted by blockToVariant, so a caller pays for
    // one read however many cells there are. This is why reading Value of a large range beats
    // reading its cells one by one.
    HRESULT getValue(Call& call) {
        return answer(call, m_range.value(), [](const CellBlock& b) { return blockToVariant(b); });
    }
    // The value is first converted completely to a block, and only then written. A value that
    // cannot be converted returns DISP_E_TYPEMISMATCH with no cell changed and, unlike model
    // errors, without a message.
    HRESULT putValue(Call& call) {
        CellBlock block;
        if (!variantToBlock(call.putValue(), &block)) return automation::DISP_E_TYPEMISMATCH;
        return done(call, m_range.setValue(block));
    }
    // The setter behind both format properties; the code goes to the model as the caller wrote it.
    HRESULT putFormat(Call& call) {
        std::string code;
        if (HRESULT hr = call.putValue().toText(&code); FAILED(hr)) return hr;
        return done(call, m_range.setNumberFormat(code));
    }
    // Two different operations under one name. With a Range as destination the values are carried
    // over in memory and the copy ends here; without one, Range::copy is called and the caller is
    // expected to paste afterwards. The first path transfers what value() gives and nothing else.
    HRESULT copy(Call& call) {
        if (RangeObject* destination = objectArg<RangeObject>(call, 0)) {
            // A copy with a destination writes the values there at once.
            Result<CellBlock> values = m_range.value();
            // The source is read in full before anything is written, so when the destination
            // overlaps it, cells already overwritten cannot feed back into the copy.
            if (!values.ok()) return raise(call, values.status());
            // The destination only tells where the copy starts; its own size does not count.
            // Copying A1:C2, which is 2 rows by 3 columns, to E5 resizes the target to E5:G6
            // before writing.
            Result<Range> target =
                destination->m_range.resize(values.value().rows, values.value().columns);
            if (!target.ok()) return raise(call, target.status());
            return done(call, target.value().setValue(values.value()));
        }
        return done(call, m_range.copy());
    }
    // A dimension that is left out keeps its present size. For B2:D5, which is 4 rows by 3
    // columns, Resize(2) asks for 2 by 3 and gives B2:D3. This object itself is not changed.
    HRESULT resize(Call& call) {
        // Both sizes are read first because they are the defaults for missing arguments. Each is
        // checked before its value is taken.
        Result<int32_t> rows = m_range.rowCount(), columns = m_range.columnCount();
        if (!rows.ok()) return raise(call, rows.status());
        if (!columns.ok()) return raise(call, columns.status());
        int32_t r = rows.value(), c = columns.value();
        if (!call.isMissing(0)) {
            if (HRESULT hr = call.i4(0, &r); FAILED(hr)) return hr;
        }
        if (!call.isMissing(1)) {
            if (HRESULT hr = call.i4(1, &c); FAILED(hr)) return hr;
        }
        // The sizes are not checked here, so zero or a negative number reaches Range::resize, and
        // its error is raised if it refuses them.
        return answer(call, m_range.resize(r, c),
                      [&](const Range& x) { return Variant(wrapRange(m_app, x)); });
    }
    // What is counted depends on the view this object stands for, not on the range alone.
    HRESULT count(Call& call) {
        Result<int32_t> rows = m_range.rowCount(), columns = m_range.columnCount();
        if (!rows.ok()) return raise(call, rows.status());
        if (!columns.ok()) return raise(call, columns.status());
        switch (m_mode) {
            case Mode::Rows:
                call.result() = Variant(rows.value());
                break;
            case Mode::Columns:
                call.result() = Variant(columns.value());
                break;
            // The number of areas is asked only in this mode, since the other modes have no use
            // for it and it would be one more request to fail.
            case Mode::Areas: {
                Result<int32_t> areas = m_range.areaCount();
                if (!areas.ok()) return raise(call, areas.status());
                call.result() = Variant(areas.value());
                break;
            }
            case Mode::Cells:
                // Rows times columns: 4 * 3 = 12 for B2:D5.
                call.result() = Variant(rows.value() * columns.value());
                break;
        }
        return S_OK;
    }
    // Gives a second object on the same range with another mode. The object asked keeps its own
    // mode, so reading Rows does not change what its Count gives afterwards.
    HRESULT view(Call& call, Mode mode) {
        call.result() = Variant(automation::makeObject<RangeObject>(m_app, m_range, mode));
        return S_OK;
    }
    // Item of the collection this object stands for: a row, a column, an area, or a cell.
    HRESULT item(Call& call) {
        // Indexes count from 1 and are relative to the top left cell of the range. A missing
        // ColumnIndex means the first column. ColumnIndex has an effect only for cells; in the
        // other modes it is converted but then not used.
        int32_t i = 0, j = 1;
        if (HRESULT hr = call.i4(0, &i); FAILED(hr)) return hr;
        if (!call.isMissing(1)) {
            if (HRESULT hr = call.i4(1, &j); FAILED(hr)) return hr;
        }
        Result<Worksheet> sheet = m_range.worksheet();
        // Row and column are the sheet position of the range's first cell. Since both these and
        // the index start at 1, the sums below subtract 1: index 1 must land on the first cell
        // itself.
        Result<int32_t> row = m_range.row(), column = m_range.column(),
                        columns = m_range.columnCount(), rows = m_range.rowCount();
        if (!row.ok() || !column.ok() || !columns.ok() || !rows.ok())
            return raise(call, row.status());
        // Preset to "not found", so that an index below 1, which enters none of the inner
        // branches, comes out as DISP_E_BADINDEX. There is no upper limit: as with the spreadsheet
        // program's own Item, an index past the end reaches cells outside the range. On B2:D5,
        // Item(10, 1) is B11.
        Result<Range> result = Status::error(ErrorCode::NotFound, "index out of range");
        // Areas need not lie next to each other, so their position cannot be computed from the
        // first cell. The index goes to the model as it is, which also judges whether it is in
        // range.
        if (m_mode == Mode::Areas) {
            result = m_range.area(i);
        } else if (m_mode == Mode::Rows) {
            // The first cell of the wanted row, widened to the range's own columns and not to the
            // whole sheet row. For B2:D5 and index 3: cell(2 + 3 - 1, 2) is B4, resized to 1 by 3
            // it is B4:D4.
            if (i >= 1)
                result = sheet.value()
                             .cells(row.value() + i - 1, column.value())
                             .value()
                             .resize(1, columns.value());
        } else if (m_mode == Mode::Columns) {
            // The same turned on its side. For B2:D5 and index 2: cell(2, 2 + 2 - 1) is C2,
            // resized to 4 by 1 it is C2:C5.
            if (i >= 1)
                result = sheet.value()
                             .cells(row.value(), column.value() + i - 1)
                             .value()
                             .resize(rows.value(), 1);
        } else if (i >= 1 && j >= 1) {
            // For B2:D5, Item(2, 3) is row 2 + 2 - 1 = 3 and column 2 + 3 - 1 = 4, the cell D3.
            result = sheet.value().cells(row.value() + i - 1, column.value() + j - 1);
        }
        return answer(call, result, [&](const Range& r) { return Variant(wrapRange(m_app, r)); });
    }
    // Cells always counts in cells, whatever mode this object has. Without an index it gives the
    // cell view of the range; with one it gives a single cell relative to the range.
    HRESULT cells(Call& call) {
        if (call.isMissing(0)) return view(call, Mode::Cells);
        // A short-lived helper on the stack, made so that item runs in Cells mode even when this
        // object is a Rows or Columns view. That works because item never hands out a pointer to
        // the object it runs on; it gives new wrappers only. Code added to item that stored or
        // returned this object would leave a dangling reference here.
        RangeObject cellsView(m_app, m_range, Mode::Cells);
        return cellsView.item(call);
    }

    Application m_app;
    Range m_range;
    // Set at construction and not changed later; a different view is always a new object.
    Mode m_mode;
};

// ---- Worksheet ----------------------------------------------------------------------------------
class WorksheetObject : public DispatchObject<WorksheetObject> {
public:
    // The sheet handle and its application are kept together because nearly every member that
    // gives an object needs both for the wrapper it makes.
    WorksheetObject(Application app, Worksheet sheet)
        : m_app(std::move(app)), m_sheet(std::move(sheet)) {}
    // Used by Worksheets.Add, which needs the handle of the sheet given as Before or After.
    const Worksheet& sheet() const { return m_sheet; }

    // Activate and Select do the same thing here: both activate the sheet, and the Replace
    // argument of Select is not read, so there is no selection of several sheets.
    static const MemberTable<WorksheetObject>& memberTable() {
        static const auto table =
            MemberTable<WorksheetObject>("Excel.Worksheet")
                .property(
                    "Name", [](WorksheetObject& s, Call& c) { return answer(c, s.m_sheet.name()); },
                    [](WorksheetObject& s, Call& c) {
                        std::string v;
                        if (HRESULT hr = c.putValue().toText(&v); FAILED(hr)) return hr;
                        return done(c, s.m_sheet.setName(v));
                    })
                .get("Index",
                     [](WorksheetObject& s, Call& c) { return answer(c, s.m_sheet.index()); })
                .method("Activate", {},
                        [](WorksheetObject& s, Call& c) { return done(c, s.m_sheet.activate()); })
                .method("Select", {"?Replace"},
                        [](WorksheetObject& s, Call& c) { return done(c, s.m_sheet.activate()); })
                .method("Copy", {"?Before", "?After"},
                        [](WorksheetObject& s, Call& c) { return s.copy(c); })
                .get("Previous",
                     [](WorksheetObject& s, Call& c) {
                         // The neighbour is looked up at the time of the call, so after sheets are
                         // moved, added or deleted the same object may give another sheet. After
                         // Copy with Before, this is a way to get at the new sheet.
                         return answer(c, s.m_sheet.previous(), [&](const Worksheet& w) {
                             return Variant(wrapWorksheet(s.m_app, w));
                         });
                     })
                .get("Next",
                     [](WorksheetObject& s, Call& c) {
                         return answer(c, s.m_sheet.next(), [&](const Worksheet& w) {
                             return Variant(wrapWorksheet(s.m_app, w));
                         });
                     })
                .method("Delete", {},
                        [](WorksheetObject& s, Call& c) { return done(c, s.m_sheet.remove()); })
                .property(
                    "Visible",
                    [](WorksheetObject& s, Call& c) {
                        return answer(c, s.m_sheet.visible(), [](bool v) {
                            return Variant(int32_t(v ? xlSheetVisible : 0));
                        });
                    },
                    [](WorksheetObject& s, Call& c) {
                        // Visibility is written as a plain yes or no, after a successful
                        // conversion; the model decides whether the sheet may be hidden.
                        bool v = false;
                        if (HRESULT hr = c.putValue().toBool(&v); FAILED(hr)) return hr;
                        return done(c, s.m_sheet.setVisible(v));
                    })
                .method("PrintOut",
                        {"?From", "?To", "?Copies", "?Preview", "?ActivePrinter", "?PrintToFile",
                         "?Collate", "?PrToFileName", "?IgnorePrintAreas"},
                        [](WorksheetObject& s, Call& c) {
                            // Two of the nine arguments are used, and they are found by position
                            // in the name list above: From 0, To 1, Copies 2, and so on to Collate
                            // at 6. Inserting or reordering names there means changing these
                            // numbers. The others are accepted but not read.
                            int32_t copies = 1;
                            bool collate = true;
                            if (!c.isMissing(2)) {
                                if (HRESULT hr = c.i4(2, &copies); FAILED(hr)) return hr;
                            }
                            if (HRESULT hr = optionalBool(c, 6, true, &collate); FAILED(hr))
                                return hr;
                            return done(c, s.m_sheet.printOut(copies, collate));
                        })
                .method("Rows", {"?RowIndex"},
                        [](WorksheetObject& s, Call& c) {
                            int32_t row = 1;
                            // The number is required here, although the name list marks it
                            // optional, so that a bare Rows gets a clear message. The initial
                            // value of row is never used as a default.
                            if (c.isMissing(0))
                                return c.raise(kSource, "Rows needs a row number here",
                                               automation::E_INVALIDARG);
                            if (HRESULT hr = c.i4(0, &row); FAILED(hr)) return hr;
                            return answer(c, s.m_sheet.rows(row), [&](const Range& r) {
                                return Variant(wrapRange(s.m_app, r));
                            });
                        })
                .method("Cells", {"?RowIndex", "?ColumnIndex"},
                        [](WorksheetObject& s, Call& c) {
                            // Row and column are sheet positions that start at 1. If the column is
                            // left out it stays 1, so Cells(3) is A3.
                            int32_t row = 0, column = 1;
                            if (c.isMissing(0))
                                return c.raise(kSource, "Cells needs a row and a column here",
                                               automation::E_INVALIDARG);
                            // The row is converted before the column, so when both are unusable
                            // the caller gets the error of the row.
                            if (HRESULT hr = c.i4(0, &row); FAILED(hr)) return hr;
                            if (!c.isMissing(1)) {
                                if (HRESULT hr = c.i4(1, &column); FAILED(hr)) return hr;
                            }
                            return answer(c, s.m_sheet.cells(row, column), [&](const Range& r) {
                                return Variant(wrapRange(s.m_app, r));
                            });
                        })
                .method("Range", {"Cell1", "?Cell2"},
                        [](WorksheetObject& s, Call& c) { return s.range(c); })
                .get("UsedRange",
                     [](WorksheetObject& s, Call& c) {
                         // A new Range at each read, so cells filled later show up in the next
                         // UsedRange but not in one already held.
                         return answer(c, s.m_sheet.usedRange(), [&](const Range& r) {
                             return Variant(wrapRange(s.m_app, r));
                         });
                     })
                .method("Shapes", {"?Index"},
                        [](WorksheetObject& s, Call& c) { return s.shapes(c, false); })
                .method("Pictures", {"?Index"},
                        [](WorksheetObject& s, Call& c) { return s.shapes(c, true); })
                .method("Protect",
                        {"?Password", "?DrawingObjects", "?Contents", "?Scenarios",
                         "?UserInterfaceOnly"},
                        [](WorksheetObject& s, Call& c) {
                            // Stays empty when no password is given, and is passed on in that
                            // form. The options for drawings, contents, scenarios and user
                            // interface are accepted but not read.
                            std::string password;
                            if (!c.isMissing(0)) {
                                if (HRESULT hr = c.text(0, &password); FAILED(hr)) return hr;
                            }
                            return done(c, s.m_sheet.protect(password));
                        })
                .get("Parent",
                     [](WorksheetObject& s, Call& c) {
                         return answer(c, s.m_sheet.workbook(), [&](const Workbook& b) {
                             return Variant(wrapWorkbook(s.m_app, b));
                         });
                     })
                .get("Application", [](WorksheetObject& s, Call& c) {
                    // Gives a new Application object on this sheet's application, not the one the
                    // caller started from. Comparing the two pointers would find them different.
                    c.result() = Variant(s.appObject());
                    return S_OK;
                });
        return table;
    }

private:
    // Only declared here, because it creates an ApplicationObject and that class comes further
    // down. The body follows after it.
    DispatchPtr appObject();
    // An argument that is not a worksheet counts as missing. If both are given, Before is used and
    // After is ignored.
    HRESULT copy(Call& call) {
        WorksheetObject* before = objectArg<WorksheetObject>(call, 0);
        WorksheetObject* after = objectArg<WorksheetObject>(call, 1);
        // This check also protects the next statement, which uses after without testing it
        // whenever before is null.
        if (!before && !after)
            return call.raise(kSource, "Copy needs Before or After here", automation::E_INVALIDARG);
        Result<Worksheet> copy =
            before ? m_sheet.copyBefore(before->m_sheet) : m_sheet.copyAfter(after->m_sheet);
        // Only success or failure is reported, and the new sheet is not handed back. Callers find
        // it through Next, Previous or an index.
        return done(call, copy.status());
    }
    // Builds a range from one or two corners, each of which may be a Range object or an address as
    // text. Range("B2", "D5") and Range with the two cell objects both come to B2:D5.
    HRESULT range(Call& call) {
        // Reports failure in two ways: the return value tells of an argument that could not be
        // read as text, and out holds the outcome of looking up the address. After S_OK the caller
        // must therefore still check out.
        auto cellOf = [&](size_t i, Result<Range>* out) -> HRESULT {
            if (RangeObject* r = objectArg<RangeObject>(call, i)) {
                *out = r->range();
                return S_OK;
            }
            std::string address;
            if (HRESULT hr = call.text(i, &address); FAILED(hr)) return hr;
            *out = m_sheet.range(address);
            return S_OK;
        };
        // Placeholders, needed because Result has to be built from something. cellOf overwrites
        // each one before it is read, or the method returns first.
        Result<Range> first = Status{}, last = Status{};
        if (HRESULT hr = cellOf(0, &first); FAILED(hr)) return hr;
        if (!first.ok()) return raise(call, first.status());
        // A single argument may already name a whole block, as in "A1:C3", so it is returned as it
        // is and not narrowed to a cell.
        if (call.isMissing(1))
            return answer(call, first,
                          [&](const Range& r) { return Variant(wrapRange(m_app, r)); });
        // Reached only when the first corner is good, so if both are bad the error is that of the
        // first.
        if (HRESULT hr = cellOf(1, &last); FAILED(hr)) return hr;
        if (!last.ok()) return raise(call, last.status());
        // The sheet joins the two corners into one range, which is wrapped like the single form
        // above.
        return answer(call, m_sheet.range(first.value(), last.value()),
                      [&](const Range& r) { return Variant(wrapRange(m_app, r)); });
    }
    // Without an index gives the collection, with one the item, so that Shapes(1) and
    // Shapes.Item(1) mean the same. Going through the collection's own Item keeps the rules for
    // names and numbers in one place.
    HRESULT shapes(Call& call, bool pictures) {
        DispatchPtr collection = automation::makeObject<ShapesObject>(m_app, m_sheet, pictures);
        if (call.isMissing(0)) {
            call.result() = Variant(collection);
            return S_OK;
        }
        // One positional argument and no named ones. The index keeps its type, which Item needs to
        // tell a name from a number.
        automation::DispParams params{{call.value(0)}, {}};
        automation::ErrorInfo error;
        HRESULT hr = automation::invokeByName(collection.get(), "Item", automation::DISPATCH_METHOD,
                                              params, &call.result(), &error);
        // Item was run with its own error record, so the message it raised is in the local error
        // and would be lost on return. It is raised again on the outer call with the same source,
        // text and code. Other codes carry no details and are returned directly.
        if (hr == automation::DISP_E_EXCEPTION)
            return call.raise(error.source, error.description, error.code);
        return hr;
    }

    Application m_app;
    Worksheet m_sheet;
};

// ---- Worksheets ---------------------------------------------------------------------------------
class WorksheetsObject : public DispatchObject<WorksheetsObject> {
public:
    WorksheetsObject(Application app, Workbook book)
        : m_app(std::move(app)), m_book(std::move(book)) {}
    static const MemberTable<WorksheetsObject>& memberTable() {
        static const auto table =
            MemberTable<WorksheetsObject>("Excel.Worksheets")
                .get("Count", [](WorksheetsObject& s,
                                 Call& c) { return answer(c, s.m_book.worksheetCount()); })
                .method("Item", {"Index"}, [](WorksheetsObject& s, Call& c) { return s.item(c); })
                .method("Add", {"?Before", "?After", "?Count", "?Type"},
                        [](WorksheetsObject& s, Call& c) {
                            // One sheet is added whatever Count says, and Type is not read either.
                            // Arguments that are not worksheets count as missing.
                            WorksheetObject* before = objectArg<WorksheetObject>(c, 0);
                            WorksheetObject* after = objectArg<WorksheetObject>(c, 1);
                            // If both places are given, After is used, which is the reverse of
                            // Worksheet.Copy, where Before comes first. With neither, a default
                            // Worksheet is passed to addWorksheet to say that no place was chosen.
                            Result<Worksheet> added =
                                after
                                    ? s.m_book.addWorksheetAfter(after->sheet())
                                    : s.m_book.addWorksheet(before ? before->sheet() : Worksheet());
                            return answer(c, added, [&](const Worksheet& w) {
                                return Variant(wrapWorksheet(s.m_app, w));
                            });
                        });
        return table;
    }
    // The type of the index decides, not its content: text is always a sheet name, so "2" looks
    // for a sheet called 2, while the number 2 asks for a position.
    HRESULT item(Call& call) {
        const Variant& index = call.value(0);
        Result<Worksheet> sheet = Status{};
        if (index.type() == VarType::Text) {
            sheet = m_book.worksheet(index.asText());
        } else {
            int32_t i = 0;
            // Anything that is not text must convert to a whole number; if it does not, no lookup
            // is made.
            if (HRESULT hr = call.i4(0, &i); FAILED(hr)) return hr;
            sheet = m_book.worksheet(i);
        }
        return answer(call, sheet,
                      [&](const Worksheet& w) { return Variant(wrapWorksheet(m_app, w)); });
    }

private:
    Application m_app;
    Workbook m_book;
};

// A member that gives the collection, or with an index its item: Worksheets, Worksheets(1).
HRESULT collectionOrItem(Call& call, DispatchPtr collection) {
    // The collection is received by value, so it stays alive through the call to Item even when
    // the caller made it just for this purpose. If it is what the caller wants, the result takes
    // it over.
    if (call.isMissing(0)) {
        call.result() = Variant(collection);
        return S_OK;
    }
    // Only the index is passed on, by position; its type is kept so that the collection can choose
    // between name and number.
    automation::DispParams params{{call.value(0)}, {}};
    automation::ErrorInfo error;
    HRESULT hr = automation::invokeByName(collection.get(), "Item", automation::DISPATCH_METHOD,
                                          params, &call.result(), &error);
    // As for Worksheet.Shapes, an error raised inside Item has to be raised again on this call, or
    // the caller would get the code without the message.
    if (hr == automation::DISP_E_EXCEPTION)
        return call.raise(error.source, error.description, error.code);
    return hr;
}

// ---- Workbook -----------------------------------------------------------------------------------
class WorkbookObject : public DispatchObject<WorkbookObject> {
public:
    WorkbookObject(Application app, Workbook book)
        : m_app(std::move(app)), m_book(std::move(book)) {}
    static const MemberTable<WorkbookObject>& memberTable() {
        static const auto table =
            MemberTable<WorkbookObject>("Excel.Workbook")
                .get("Name", [](WorkbookObject& s, Call& c) { return answer(c, s.m_book.name()); })
                .get("FullName",
                     [](WorkbookObject& s, Call& c) { return answer(c, s.m_book.fullName()); })
                .get("ReadOnly",
                     [](WorkbookObject& s, Call& c) { return answer(c, s.m_book.readOnly()); })
                .property(
                    "Saved", [](WorkbookObject& s, Call& c) { return answer(c, s.m_book.saved()); },
                    [](WorkbookObject& s, Call& c) {
                        // Lets a script mark the book as saved or unsaved without writing it. A
                        // failed conversion leaves the mark as it is.
                        bool v = false;
                        if (HRESULT hr = c.putValue().toBool(&v); FAILED(hr)) return hr;
                        return done(c, s.m_book.setSaved(v));
                    })
                .method("Activate", {},
                        [](WorkbookObject& s, Call& c) { return done(c, s.m_book.activate()); })
                .method("Save", {},
                        [](WorkbookObject& s, Call& c) { return done(c, s.m_book.save()); })
                .method(
                    "SaveAs",
                    {"?Filename", "?FileFormat", "?Password", "?WriteResPassword",
                     "?ReadOnlyRecommended", "?CreateBackup", "?AccessMode", "?ConflictResolution",
                     "?AddToMru", "?TextCodepage", "?TextVisualLayout", "?Local"},
                    [](WorkbookObject& s, Call& c) {
                        // The path is the one argument read here. File format, passwords and the
                        // rest are named so that existing calls are accepted, but they do not
                        // influence how the book is written.
                        std::string path;
                        if (HRESULT hr = c.text(0, &path); FAILED(hr)) return hr;
                        return done(c, s.m_book.saveAs(path));
                    })
                .method("Close", {"?SaveChanges", "?Filename", "?RouteWorkbook"},
                        [](WorkbookObject& s, Call& c) {
                            // Without SaveChanges the book is closed without saving, and no
                            // question is asked. A script that wants its changes kept has to say
                            // so.
                            bool save = false;
                            if (HRESULT hr = optionalBool(c, 0, false, &save); FAILED(hr))
                                return hr;
                            // A file name matters only together with SaveChanges; with saving off
                            // it is not even read.
                            if (save && !c.isMissing(1)) {
                                std::string path;
                                if (HRESULT hr = c.text(1, &path); FAILED(hr)) return hr;
                                // Saving under the new name comes before closing, and a failure
                                // stops here. The book then stays open with its changes, where
                                // closing first would have lost them.
                                if (Status st = s.m_book.saveAs(path); !st.ok())
                                    return raise(c, st);
                            }
                            // After a saveAs the flag is still true, so close is asked to save as
                            // well, now for the book under its new name.
                            return done(c, s.m_book.close(save));
                        })
                .method("Worksheets", {"?Index"},
                        [](WorkbookObject& s, Call& c) {
                            // A new collection object is made for each call, bound to this book
                            // and not to whichever book is active. Sheets below gives the same
                            // collection, so both names count the same sheets.
                            return collectionOrItem(
                                c, automation::makeObject<WorksheetsObject>(s.m_app, s.m_book));
                        })
                .method("Sheets", {"?Index"},
                        [](WorkbookObject& s, Call& c) {
                            return collectionOrItem(
                                c, automation::makeObject<WorksheetsObject>(s.m_app, s.m_book));
                        })
                .get("ActiveSheet",
                     [](WorkbookObject& s, Call& c) {
                         return answer(c, s.m_book.activeSheet(), [&](const Worksheet& w) {
                             return Variant(wrapWorksheet(s.m_app, w));
                         });
                     })
                .method("Protect", {"?Password", "?Structure", "?Windows"},
                        [](WorkbookObject& s, Call& c) {
                            // Empty when not given. Structure and Windows are accepted but not
                            // read.
                            std::string password;
                            if (!c.isMissing(0)) {
                                if (HRESULT hr = c.text(0, &password); FAILED(hr)) return hr;
                            }
                            return done(c, s.m_book.protect(password));
                        })
                .get("Application", [](WorkbookObject& s, Call& c) {
                    // Nothing once the book's office has gone: the caller's validity check.
                    if (!s.m_book.applicationAlive())
                        return raise(c,
                                     Status::error(ErrorCode::OfficeGone,
                                                   "the spreadsheet program is no longer running"));
                    c.result() = Variant(s.appObject());
                    return S_OK;
                });
        return table;
    }

private:
    // Declared here and defined below ApplicationObject, which it has to create.
    DispatchPtr appObject();
    Application m_app;
    Workbook m_book;
};

// ---- Workbooks ----------------------------------------------------------------------------------
class WorkbooksObject : public DispatchObject<WorkbooksObject> {
public:
    explicit WorkbooksObject(Application app) : m_app(std::move(app)) {}
    static const MemberTable<WorkbooksObject>& memberTable() {
        static const auto table =
            MemberTable<WorkbooksObject>("Excel.Workbooks")
                .get("Count",
                     [](WorkbooksObject& s, Call& c) { return answer(c, s.m_app.workbookCount()); })
                .method("Item", {"Index"},
                        [](WorkbooksObject& s, Call& c) {
                            // As for worksheets, text is looked up as a book name and anything
                            // else is converted to a number and used as a position.
                            const Variant& index = c.value(0);
                            Result<Workbook> book = Status{};
                            if (index.type() == VarType::Text) {
                                book = s.m_app.workbook(index.asText());
                            } else {
                                int32_t i = 0;
                                if (HRESULT hr = c.i4(0, &i); FAILED(hr)) return hr;
                                book = s.m_app.workbook(i);
                            }
                            return answer(c, book, [&](const Workbook& b) {
                                return Variant(wrapWorkbook(s.m_app, b));
                            });
                        })
                .method(
                    "Open",
                    {"Filename", "?UpdateLinks", "?ReadOnly", "?Format", "?Password",
                     "?WriteResPassword", "?IgnoreReadOnlyRecommended", "?Origin", "?Delimiter",
                     "?Editable", "?Notify", "?Converter", "?AddToMru", "?Local", "?CorruptLoad"},
                    [](WorkbooksObject& s, Call& c) {
                        // Of the fifteen arguments, Filename at position 0 and Editable at
                        // position 9 are read. The positions follow the name list above, so the
                        // list and these numbers must change together.
                        std::string path;
                        bool editable = false;
                        if (HRESULT hr = c.text(0, &path); FAILED(hr)) return hr;
                        // An Editable that is given but cannot be converted stops the call before
                        // any file is opened.
                        if (HRESULT hr = optionalBool(c, 9, false, &editable); FAILED(hr))
                            return hr;
                        return answer(
                            c, s.m_app.openWorkbook(path, editable),
                            [&](const Workbook& b) { return Variant(wrapWorkbook(s.m_app, b)); });
                    })
                .method("Add", {"?Template"}, [](WorkbooksObject& s, Call& c) {
                    // Template has three forms: left out, the path stays empty and a new book is
                    // made; text is the path of a template; a number chooses a kind of book.
                    std::string templatePath;
                    if (!c.isMissing(0)) {
                        const Variant& t = c.value(0);
                        if (t.type() == VarType::Text) {
                            templatePath = t.asText();
                        } else {
                            int32_t kind = 0;
                            if (HRESULT hr = c.i4(0, &kind); FAILED(hr)) return hr;
                            // Checked before any setting is changed, so a refused kind leaves the
                            // application as it was.
                            if (kind != xlWBATWorksheet)
                                return c.raise(kSource, "only a worksheet book (-4167) is offered",
                                               automation::E_INVALIDARG);
                            // A book of one worksheet, whatever SheetsInNewWorkbook says.
                            Result<int32_t> keep = s.m_app.sheetsInNewWorkbook();
                            // The present number of sheets must be known before it is overwritten.
                            // If it cannot be read, the call ends here, since it could not be put
                            // back later.
                            if (!keep.ok()) return raise(c, keep.status());
                            // The sheet count is a setting of the whole application, so it is
                            // changed only around addWorkbook: with a setting of 3 it goes to 1,
                            // one book is made, and it goes back to 3.
                            s.m_app.setSheetsInNewWorkbook(1);
                            Result<Workbook> book = s.m_app.addWorkbook();
                            // Put back before the result of addWorkbook is looked at, so a failure
                            // to create the book does not leave the setting at 1.
                            s.m_app.setSheetsInNewWorkbook(keep.value());
                            return answer(c, book, [&](const Workbook& b) {
                                return Variant(wrapWorkbook(s.m_app, b));
                            });
                        }
                    }
                    // Reached with text or without a Template; the numeric form has already
                    // returned by now.
                    return answer(c, s.m_app.addWorkbook(templatePath), [&](const Workbook& b) {
                        return Variant(wrapWorkbook(s.m_app, b));
                    });
                });
        return table;
    }

private:
    Application m_app;
};

// ---- Application --------------------------------------------------------------------------------
class ApplicationObject : public DispatchObject<ApplicationObject> {
public:
    // The office ends when the last object of its application is released (or at Quit).
    explicit ApplicationObject(Application app) : m_app(std::move(app)) {}

    static const MemberTable<ApplicationObject>& memberTable() {
        static const auto table =
            MemberTable<ApplicationObject>(kSource)
                .get("Workbooks",
                     [](ApplicationObject& s, Call& c) {
                         // Starts the office: a missing office shows here, where callers check for
                         // it.
                         if (Status st = s.m_app.start(); !st.ok()) return raise(c, st);
                         // start() runs at every read of Workbooks, not just the first, so it has
                         // to accept an office that is already running.
                         c.result() = Variant(automation::makeObject<WorkbooksObject>(s.m_app));
                         return S_OK;
                     })
                .method("Worksheets", {"?Index"},
                        [](ApplicationObject& s, Call& c) { return s.activeSheets(c); })
                .method("Sheets", {"?Index"},
                        [](ApplicationObject& s, Call& c) { return s.activeSheets(c); })
                .property(
                    "Visible",
                    [](ApplicationObject& s, Call& c) { return answer(c, s.m_app.visible()); },
                    [](ApplicationObject& s, Call& c) {
                        return s.putBool(c, &Application::setVisible);
                    })
                .property(
                    "ScreenUpdating",
                    [](ApplicationObject& s, Call& c) {
                        return answer(c, s.m_app.screenUpdating());
                    },
                    [](ApplicationObject& s, Call& c) {
                        return s.putBool(c, &Application::setScreenUpdating);
                    })
                .property(
                    "DisplayAlerts",
                    [](ApplicationObject& s, Call& c) {
                        return answer(c, s.m_app.displayAlerts());
                    },
                    [](ApplicationObject& s, Call& c) {
                        return s.putBool(c, &Application::setDisplayAlerts);
                    })
                .property(
                    "Interactive",
                    [](ApplicationObject& s, Call& c) { return answer(c, s.m_app.interactive()); },
                    [](ApplicationObject& s, Call& c) {
                        return s.putBool(c, &Application::setInteractive);
                    })
                .property(
                    "CutCopyMode",
                    [](ApplicationObject& s, Call& c) { return answer(c, s.m_app.cutCopyMode()); },
                    [](ApplicationObject& s, Call& c) {
                        return s.putBool(c, &Application::setCutCopyMode);
                    })
                .property(
                    "Caption",
                    [](ApplicationObject& s, Call& c) { return answer(c, s.m_app.caption()); },
                    [](ApplicationObject& s, Call& c) {
                        std::string v;
                        if (HRESULT hr = c.putValue().toText(&v); FAILED(hr)) return hr;
                        return done(c, s.m_app.setCaption(v));
                    })
                .property(
                    "SheetsInNewWorkbook",
                    [](ApplicationObject& s, Call& c) {
                        return answer(c, s.m_app.sheetsInNewWorkbook());
                    },
                    [](ApplicationObject& s, Call& c) {
                        // The number is passed on without a check here. Workbooks.Add changes this
                        // same setting for a moment when it makes a book of one worksheet.
                        int32_t v = 1;
                        if (HRESULT hr = c.putValue().toI4(&v); FAILED(hr)) return hr;
                        return done(c, s.m_app.setSheetsInNewWorkbook(v));
                    })
                .method("Quit", {},
                        [](ApplicationObject& s, Call& c) { return done(c, s.m_app.quit()); })
                .get("ActiveWorkbook",
                     [](ApplicationObject& s, Call& c) {
                         // The active book is looked up at each read. A script that needs to stay
                         // with one book should hold the object it got, as another book may be
                         // active at the next read.
                         return answer(c, s.m_app.activeWorkbook(), [&](const Workbook& b) {
                             return Variant(wrapWorkbook(s.m_app, b));
                         });
                     })
                .get("ActiveSheet",
                     [](ApplicationObject& s, Call& c) {
                         return answer(c, s.m_app.activeSheet(), [&](const Worksheet& w) {
                             return Variant(wrapWorksheet(s.m_app, w));
                         });
                     })
                .get("Selection",
                     [](ApplicationObject& s, Call& c) {
                         return answer(c, s.m_app.selection(), [&](const Range& r) {
                             return Variant(wrapRange(s.m_app, r));
                         });
                     })
                .get("ActiveWindow",
                     [](ApplicationObject& s, Call& c) {
                         // The book itself is not used: asking for it is the test that there is
                         // something a window could show. Without an active book the caller gets
                         // the error here and not later from RangeSelection.
                         if (Status st = s.m_app.activeWorkbook().status(); !st.ok())
                             return raise(c, st);
                         c.result() = Variant(automation::makeObject<WindowObject>(s.m_app));
                         return S_OK;
                     })
                .get("Application",
                     [](ApplicationObject& s, Call& c) {
                         // The object hands out itself, unlike the Application member of a sheet
                         // or book, which makes a new one. AddRef and Release cancel each other,
                         // so what remains afterwards is just the reference the result holds; the
                         // extra count keeps the object alive while the temporary pointer is made
                         // and dropped.
                         s.AddRef();
                         c.result() = Variant(DispatchPtr(&s));
                         s.Release();
                         return S_OK;
                     })
                .method(
                    "Run",
                    {"Macro",  "?Arg1",  "?Arg2",  "?Arg3",  "?Arg4",  "?Arg5",  "?Arg6",  "?Arg7",
                     "?Arg8",  "?Arg9",  "?Arg10", "?Arg11", "?Arg12", "?Arg13", "?Arg14", "?Arg15",
                     "?Arg16", "?Arg17", "?Arg18", "?Arg19", "?Arg20", "?Arg21", "?Arg22", "?Arg23",
                     "?Arg24", "?Arg25", "?Arg26", "?Arg27", "?Arg28", "?Arg29", "?Arg30"},
                    [](ApplicationObject& s, Call& c) {
                        // The macro name is argument 0, so the macro's own arguments start at 1.
                        std::string macro;
                        if (HRESULT hr = c.text(0, &macro); FAILED(hr)) return hr;
                        std::vector<CellValue> args;
                        // Arguments up to the last one given; a gap counts as empty.
                        size_t last = 0;
                        // Finds the last argument that was really given. For Run("M", 5, , 7) the
                        // given ones are at 1 and 3, so last is 3, and the unused places up to
                        // Arg30 do not count.
                        for (size_t i = 1; i < c.count(); ++i)
                            if (!c.isMissing(i)) last = i;
                        // Passes 5, empty and 7 in that example: the gap has to be filled, or 7
                        // would arrive as the second argument. Trailing gaps are left off so that
                        // the macro does not get more arguments than the caller wrote. Without
                        // any, last stays 0 and the list is empty.
                        for (size_t i = 1; i <= last; ++i)
                            args.push_back(c.isMissing(i) ? CellValue::empty()
                                                          : variantToCell(c.value(i)));
                        return answer(c, s.m_app.run(macro, args),
                                      [](const CellValue& v) { return cellToVariant(v); });
                    });
        return table;
    }

    const Application& app() const { return m_app; }

private:
    // One body for the Boolean properties, with the setter as a pointer to a member of
    // Application. The value is converted first, so a bad one does not change the setting.
    HRESULT putBool(Call& call, Status (Application::*setter)(bool)) {
        bool v = false;
        if (HRESULT hr = call.putValue().toBool(&v); FAILED(hr)) return hr;
        return done(call, (m_app.*setter)(v));
    }
    // Worksheets without a book means those of the active book. The book is chosen at the time of
    // the call, and a collection that is kept stays with it even if another book becomes active.
    // Without an active book the error is raised before an index is looked at.
    HRESULT activeSheets(Call& call) {
        Result<Workbook> book = m_app.activeWorkbook();
        if (!book.ok()) return raise(call, book.status());
        return collectionOrItem(call,
                                automation::makeObject<WorksheetsObject>(m_app, book.value()));
    }
    Application m_app;
};

// A face on the same application (the one every object of it belongs to).
DispatchPtr applicationObjectOf(const Application& app) {
    // Makes a new object each time, but on the same application, so settings made through one are
    // seen through the other, and Quit on either ends the same office.
    return automation::makeObject<ApplicationObject>(app);
}

// Placed after ApplicationObject because the class must be complete before one can be made; the
// same goes for the workbook's version below.
DispatchPtr WorksheetObject::appObject() {
    return applicationObjectOf(m_app);
}
DispatchPtr WorkbookObject::appObject() {
    return applicationObjectOf(m_app);
}

}  // namespace

// Each call creates an application of its own. Nothing here starts the office, so success does not
// yet show that one is installed; that comes out when Workbooks is read.
DispatchPtr makeApplication() {
    return automation::makeObject<ApplicationObject>(Application::create());
}

// This and the three functions below are the one way a model handle becomes an automation object.
// Each call makes a new wrapper, so the same book asked twice gives two objects. The application
// goes along so that everything reached from the wrapper stays with it.
DispatchPtr wrapWorkbook(const Application& app, const Workbook& book) {
    return automation::makeObject<WorkbookObject>(app, book);
}
DispatchPtr wrapWorksheet(const Application& app, const Worksheet& sheet) {
    return automation::makeObject<WorksheetObject>(app, sheet);
}
// Leaves out the mode, which makes it a view of cells. The Rows, Columns and Areas views are made
// directly in RangeObject::view.
DispatchPtr wrapRange(const Application& app, const Range& range) {
    return automation::makeObject<RangeObject>(app, range);
}
DispatchPtr wrapShape(const Application& app, const Shape& shape) {
    return automation::makeObject<ShapeObject>(app, shape);
}

}  // namespace spreadsheet::excel

namespace spreadsheet {

// Entry point outside the excel namespace, for code that links this library and needs no
// registration. Its address also serves spreadsheetLibraryPath below.
automation::DispatchPtr createExcelApplication() {
    return excel::makeApplication();
}

// Finds the file this code was loaded from by asking the dynamic loader which loaded object
// contains createExcelApplication. The function used for the question must be defined in this
// library, or the answer would be the path of another one.
std::string spreadsheetLibraryPath() {
    Dl_info info{};
    // dladdr returns 0 on failure, the reverse of many C calls. The name is tested as well,
    // because building a std::string from a null pointer is undefined. In both cases the caller
    // gets an empty path.
    if (dladdr(reinterpret_cast<const void*>(&createExcelApplication), &info) == 0 ||
        !info.dli_fname)
        return {};
    // Copied into a string, so the result does not depend on the loader's memory. It is the name
    // the loader used, which need not be an absolute path.
    return info.dli_fname;
}

}  // namespace spreadsheet

// Ties the program name and its class id to the factory. Each object created through this entry
// comes from makeApplication and so gets a separate application.
CORVANE_AUTOMATION_MODULE({"Excel.Application", "{00024500-0000-0000-C000-000000000046}",
                           &spreadsheet::excel::makeApplication})
