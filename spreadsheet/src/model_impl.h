// The objects behind the typed handles: each holds its UNO object and its application, and every
// call goes through guarded(), which checks the office, arms the watchdog and turns UNO
// exceptions into a Status.
#pragma once

#include "office_session.h"
#include "uno_util.h"

#include "spreadsheet/application.h"

#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace spreadsheet::detail {

// Thrown inside the library for a Status of our own; guarded() catches it.
struct StatusError {
    Status status;
};
[[noreturn]] inline void fail(ErrorCode code, std::string message) {
    throw StatusError{Status::error(code, std::move(message))};
}

struct BookImpl;
struct RangeImpl;

struct AppImpl {
    std::recursive_mutex mutex;  // one call at a time per application
    std::shared_ptr<OfficeSession> session;
    bool everStarted = false;
    bool quitDone = false;
    bool visible = false;
    bool screenUpdating = true;
    bool displayAlerts = true;
    bool interactive = true;
    std::string caption = "LibreOffice Calc";
    int32_t sheetsInNewWorkbook = 1;
    int callTimeoutForTestMs = 0;
    // The least limit of every call (setCallTimeout); 0 keeps each call's own.
    std::chrono::milliseconds leastCallTimeout{0};
    std::vector<std::shared_ptr<BookImpl>> books;  // open books in opening order
    std::weak_ptr<BookImpl> activeBook;
    // The pending copy (Range.copy): its sheet object and address.
    css::uno::Reference<css::sheet::XSpreadsheet> copySheet;
    std::shared_ptr<BookImpl> copyBook;
    css::table::CellRangeAddress copyAddress{};
    bool copyPending = false;
    std::shared_ptr<RangeImpl> selection;
    uint64_t officeCalls = 0;  // guarded calls made so far (each may change the office's cells)

    // The session, started when needed; throws StatusError when it cannot be had.
    OfficeSession& requireSession();
    void forgetBook(const BookImpl* book);
};

struct BookImpl {
    std::weak_ptr<AppImpl> app;
    std::shared_ptr<OfficeSession> session;  // the office the book lives in
    css::uno::Reference<css::lang::XComponent> component;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document;
    std::string title;       // for a book without a file
    std::string filterName;  // the format it was loaded in
    std::string location;    // the file the book is bound to (opened from or last saved as)
    bool closed = false;
    int lockedControllers = 0;
    bool undoRecording = true;  // the office records undo steps (a new book does)
    // The sheet handles made for this book, so that deleting a sheet marks every handle of it:
    // the office's object of a deleted sheet answers for the book's first sheet instead.
    std::vector<std::weak_ptr<SheetImpl>> sheetHandles;
    size_t sheetHandlesPruned = 0;  // the count after the last pruning of expired handles

    // The book's number formats, and which keys are text formats: a key names one format for
    // the book's life, so each is asked once.
    mutable css::uno::Reference<css::util::XNumberFormats> numberFormats;
    mutable std::unordered_map<sal_Int32, bool> textFormatKeys;

    std::shared_ptr<AppImpl> requireApp() const;
};

struct SheetImpl {
    std::shared_ptr<BookImpl> book;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
    bool removed = false;  // deleted through this handle
};

struct RangeImpl {
    std::shared_ptr<SheetImpl> sheet;
    css::uno::Reference<css::table::XCellRange> range;  // the first area
    // Every area of a range of several (the first one is `range`); empty for one rectangle.
    std::vector<css::table::CellRangeAddress> areas;
    // Where the range was made (its Sheet left 0) and in which guarded call: until another call
    // runs, nothing can have moved it.
    std::optional<css::table::CellRangeAddress> madeAt;
    uint64_t madeInCall = 0;
};

struct ShapeImpl {
    std::shared_ptr<SheetImpl> sheet;
    css::uno::Reference<css::drawing::XShape> shape;
};

// The cells selected in the view of `book`; null when the view holds no cells (a shape).
Range viewCellSelection(const std::shared_ptr<BookImpl>& book);

// Runs `body` against the office of `app`: fails when the office is gone, arms the watchdog,
// turns every exception into a Status.
Status guardedCall(AppImpl* app, OfficeSession* session, std::chrono::milliseconds timeout,
                   const std::function<void()>& body);

template <class T, class F>
Result<T> guarded(const std::shared_ptr<BookImpl>& book, F&& body,
                  std::chrono::milliseconds timeout = kCallTimeout) {
    if (!book) return Status::error(ErrorCode::ObjectGone, "the object no longer exists");
    std::shared_ptr<AppImpl> app = book->app.lock();
    if (!app) return Status::error(ErrorCode::ObjectGone, "the application was released");
    std::lock_guard lock(app->mutex);
    if (book->closed) return Status::error(ErrorCode::ObjectGone, "the book was closed");
    T result{};
    Status status = guardedCall(app.get(), book->session.get(), timeout, [&] { result = body(); });
    if (!status.ok()) return status;
    return result;
}

template <class F>
Status guardedStatus(const std::shared_ptr<BookImpl>& book, F&& body,
                     std::chrono::milliseconds timeout = kCallTimeout) {
    Result<int> r = guarded<int>(
        book,
        [&] {
            body();
            return 0;
        },
        timeout);
    return r.status();
}

// Handles made from UNO objects.
Worksheet makeSheet(const std::shared_ptr<BookImpl>& book,
                    const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);
Range makeRange(const std::shared_ptr<SheetImpl>& sheet,
                const css::uno::Reference<css::table::XCellRange>& range);
// A range made at a known place (columns and rows from 0, inclusive) by getCellRangeByPosition.
Range makeRangeAt(const std::shared_ptr<SheetImpl>& sheet, sal_Int32 left, sal_Int32 top,
                  sal_Int32 right, sal_Int32 bottom);
// The range's address: the one it was made at when no other call has run since (and no user
// can change the book meanwhile), otherwise asked of the office.
css::table::CellRangeAddress currentAddress(const RangeImpl& range);
Shape makeShape(const std::shared_ptr<SheetImpl>& sheet,
                const css::uno::Reference<css::drawing::XShape>& shape);

// The sheet's range address and helpers shared by the files of the model.
css::table::CellRangeAddress addressOf(const css::uno::Reference<css::table::XCellRange>& range);
sal_Int16 sheetIndexOf(const BookImpl& book,
                       const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);
std::string sheetNameOf(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);
css::uno::Reference<css::sheet::XSpreadsheet> sheetAt(const BookImpl& book, sal_Int32 index);
// Activates the sheet in the book's view (when it has one) and makes the book active.
void activateSheet(AppImpl& app, const std::shared_ptr<BookImpl>& book,
                   const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);
css::uno::Reference<css::sheet::XSpreadsheet> activeSheetOf(const BookImpl& book);
// The cell that holds a point of the sheet (1/100 mm): the last column whose left edge is at or
// before x and the last row whose top edge is at or before y, found in the office in one call
// (cell_search.cpp).
css::table::CellAddress cellAtPoint(const SheetImpl& sheet, sal_Int32 x, sal_Int32 y);
// Number format keys for format codes, English (United States).
sal_Int32 formatKey(const BookImpl& book, const std::string& code);
std::string formatCode(const BookImpl& book, sal_Int32 key);
bool isTextFormat(const BookImpl& book, sal_Int32 key);

}  // namespace spreadsheet::detail
