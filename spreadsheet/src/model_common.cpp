// What the model's files share: the guarded call, handle makers, sheet lookup, cell geometry and
// number formats.
#include "model_impl.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {

// Gives the rest of the model its common ground: a session started on demand, a guarded way to
// call the office, and handles for sheets, ranges and shapes. guardedCall numbers each call in
// AppImpl::officeCalls; makeRangeAt stores that number and currentAddress compares it, which saves
// a question to the office when nothing can have moved the range. Lookups that cost a call, such
// as number formats, are kept in the BookImpl. Most helpers here let UNO exceptions pass, so they
// belong inside a guarded body.
OfficeSession& AppImpl::requireSession() {
    if (session) {
        session->requireAlive();
        return *session;
    }
    // Tested before starting, so that a late call after quitting does not bring up a new office.
    if (quitDone) fail(ErrorCode::OfficeGone, "the application has quit");
    std::string error;
    session = OfficeSession::start(visible, error);
    if (!session) fail(ErrorCode::NotRunning, "cannot start the spreadsheet program: " + error);
    everStarted = true;
    return *session;
}

void AppImpl::forgetBook(const BookImpl* book) {
    // Erasing may release the last owner of the book, so from here on the pointer is compared but
    // never dereferenced.
    std::erase_if(books, [book](const std::shared_ptr<BookImpl>& b) { return b.get() == book; });
    // The selection owns its sheet and the sheet owns its book; left in place, it would keep the
    // forgotten book alive. The pending copy below holds the book in the same way.
    if (selection && selection->sheet && selection->sheet->book.get() == book) selection.reset();
    if (copyBook.get() == book) {
        copyBook.reset();
        copySheet.clear();
        copyPending = false;
    }
    // Another active book stays active. Otherwise the most recently opened one left takes over:
    // with A, B and C open and C active, forgetting C activates B.
    if (auto active = activeBook.lock(); !active || active.get() == book) {
        activeBook =
            books.empty() ? std::weak_ptr<BookImpl>() : std::weak_ptr<BookImpl>(books.back());
    }
}

// The book holds its application weakly, since the application owns its books and a strong link
// back would be a cycle. The returned pointer keeps the application alive while the caller uses
// it.
std::shared_ptr<AppImpl> BookImpl::requireApp() const {
    std::shared_ptr<AppImpl> a = app.lock();
    if (!a) fail(ErrorCode::ObjectGone, "the application was released");
    return a;
}

Status guardedCall(AppImpl* app, OfficeSession* session, std::chrono::milliseconds timeout,
                   const std::function<void()>& body) {
    // Counted before the body runs and whether or not it succeeds, because a call that fails
    // halfway may already have changed cells.
    if (app) ++app->officeCalls;
    try {
        if (session) {
            session->requireAlive();
            if (app && app->callTimeoutForTestMs > 0)
                timeout = std::chrono::milliseconds(app->callTimeoutForTestMs);
            // Applied after the test limit, so the least limit wins over it: a limit of 5 s with a
            // least of 20 s gives 20 s, and a least of 0 leaves 5 s.
            if (app) timeout = std::max(timeout, app->leastCallTimeout);
            // The watch lives in this block and ends before a handler below runs, so the waits for
            // a dying office are not under it.
            OfficeSession::Watch watch(*session, timeout);
            body();
        } else {
            body();
        }
        return {};
    } catch (const StatusError& e) {
        return e.status;
    } catch (const OfficeGone& e) {
        return Status::error(ErrorCode::OfficeGone, e.message);
    } catch (const lang::DisposedException& e) {
        // A bridge that went away or an object of a closed book. A dying office takes a moment
        // to be seen gone: wait for that, bounded.
        if (session && session->waitGone(std::chrono::seconds(2)))
            return Status::error(ErrorCode::OfficeGone,
                                 "the spreadsheet program is no longer running");
        return Status::error(ErrorCode::ObjectGone, toUtf8(e.Message));
    } catch (const uno::Exception& e) {
        // A broken connection can also arrive as a general UNO exception that just mentions the
        // bridge, so it gets the same bounded wait. DisposedException must be caught earlier,
        // being derived from this type.
        if (session && toUtf8(e.Message).find("bridge") != std::string::npos &&
            session->waitGone(std::chrono::seconds(2))) {
            return Status::error(ErrorCode::OfficeGone,
                                 "the spreadsheet program is no longer running");
        }
        if (session && !session->alive()) {
            return Status::error(ErrorCode::OfficeGone,
                                 "the spreadsheet program is no longer running");
        }
        std::string message = toUtf8(e.Message);
        if (message.empty()) message = "the spreadsheet program refused the call";
        return Status::error(ErrorCode::Failed, message);
    } catch (const std::exception& e) {
        return Status::error(ErrorCode::Failed, e.what());
    }
}

Worksheet makeSheet(const std::shared_ptr<BookImpl>& book,
                    const Reference<sheet::XSpreadsheet>& sheet) {
    auto impl = std::make_shared<SheetImpl>();
    impl->book = book;
    impl->sheet = sheet;
    if (book) {
        auto& handles = book->sheetHandles;
        // Pruning waits until the list has about doubled, which keeps its cost per handle small:
        // the first comes at 16 entries, and if 10 survive, the next at 36.
        if (handles.size() >= 2 * book->sheetHandlesPruned + 16) {
            std::erase_if(handles, [](const std::weak_ptr<SheetImpl>& h) { return h.expired(); });
            book->sheetHandlesPruned = handles.size();
        }
        handles.push_back(impl);
    }
    return Worksheet(impl);
}

Range makeRange(const std::shared_ptr<SheetImpl>& sheet,
                const Reference<table::XCellRange>& range) {
    auto impl = std::make_shared<RangeImpl>();
    impl->sheet = sheet;
    impl->range = range;
    return Range(impl);
}

Range makeRangeAt(const std::shared_ptr<SheetImpl>& sheet, sal_Int32 left, sal_Int32 top,
                  sal_Int32 right, sal_Int32 bottom) {
    Range made = makeRange(sheet, sheet->sheet->getCellRangeByPosition(left, top, right, bottom));
    table::CellRangeAddress& at = made.impl()->madeAt.emplace();
    at.StartColumn = left;
    at.StartRow = top;
    at.EndColumn = right;
    at.EndRow = bottom;
    // The number of the call now running. Without an application it stays 0, which does no harm as
    // currentAddress then asks the office.
    if (std::shared_ptr<AppImpl> app = sheet->book ? sheet->book->app.lock() : nullptr)
        made.impl()->madeInCall = app->officeCalls;
    return made;
}

table::CellRangeAddress currentAddress(const RangeImpl& range) {
    if (range.madeAt && range.sheet && range.sheet->book) {
        std::shared_ptr<AppImpl> app = range.sheet->book->app.lock();
        // A person at a visible window can insert or delete rows between two calls, which the call
        // counter does not show.
        const bool userMayEdit = app && app->visible && app->session && !app->session->headless();
        // A range made in call 7 may use its remembered address in call 8 (8 == 7 + 1); from call
        // 9 on the office is asked. The remembered address has Sheet 0, so callers must take the
        // sheet's index from elsewhere.
        if (app && !userMayEdit && app->officeCalls == range.madeInCall + 1) return *range.madeAt;
    }
    return addressOf(range.range);
}

Shape makeShape(const std::shared_ptr<SheetImpl>& sheet, const Reference<drawing::XShape>& shape) {
    auto impl = std::make_shared<ShapeImpl>();
    impl->sheet = sheet;
    impl->shape = shape;
    return Shape(impl);
}

table::CellRangeAddress addressOf(const Reference<table::XCellRange>& range) {
    Reference<sheet::XCellRangeAddressable> addressable(range, UNO_QUERY_THROW);
    return addressable->getRangeAddress();
}

std::string sheetNameOf(const Reference<sheet::XSpreadsheet>& sheet) {
    Reference<container::XNamed> named(sheet, UNO_QUERY_THROW);
    return toUtf8(named->getName());
}

sal_Int16 sheetIndexOf(const BookImpl& book, const Reference<sheet::XSpreadsheet>& sheet) {
    (void)book;
    // A sheet is itself a cell range, so its own address carries its index. The index shifts when
    // sheets are inserted, moved or deleted, so it should not be kept.
    Reference<sheet::XCellRangeAddressable> addressable(sheet, UNO_QUERY_THROW);
    return addressable->getRangeAddress().Sheet;
}

Reference<sheet::XSpreadsheet> sheetAt(const BookImpl& book, sal_Int32 index) {
    Reference<container::XIndexAccess> sheets(book.document->getSheets(), UNO_QUERY_THROW);
    // An index outside the book gives a null reference instead of an exception: with 3 sheets, 0
    // to 2 are valid.
    if (index < 0 || index >= sheets->getCount()) return {};
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW);
}

namespace {
// Null when the book has no model or no controller showing cells; both callers handle that case.
Reference<sheet::XSpreadsheetView> viewOf(const BookImpl& book) {
    Reference<frame::XModel> model(book.document, UNO_QUERY);
    if (!model.is()) return {};
    return Reference<sheet::XSpreadsheetView>(model->getCurrentController(), UNO_QUERY);
}
}  // namespace

void activateSheet(AppImpl& app, const std::shared_ptr<BookImpl>& book,
                   const Reference<sheet::XSpreadsheet>& sheet) {
    app.activeBook = book;
    if (Reference<sheet::XSpreadsheetView> view = viewOf(*book); view.is())
        view->setActiveSheet(sheet);
}

Reference<sheet::XSpreadsheet> activeSheetOf(const BookImpl& book) {
    if (Reference<sheet::XSpreadsheetView> view = viewOf(book); view.is())
        return view->getActiveSheet();
    // Without a view there is no active sheet to ask for, so the first one stands in.
    return sheetAt(book, 0);
}

namespace {
lang::Locale englishUs() {
    lang::Locale locale;
    locale.Language = "en";
    locale.Country = "US";
    return locale;
}
// Filled at the first use; the member is mutable so that lookups on a const book can do this. The
// reference returned points into the book.
const Reference<util::XNumberFormats>& formatsOf(const BookImpl& book) {
    if (!book.numberFormats.is()) {
        Reference<util::XNumberFormatsSupplier> supplier(book.document, UNO_QUERY_THROW);
        book.numberFormats.set(supplier->getNumberFormats(), UNO_QUERY_THROW);
    }
    return book.numberFormats;
}
}  // namespace

sal_Int32 formatKey(const BookImpl& book, const std::string& code) {
    Reference<util::XNumberFormats> formats = formatsOf(book);
    const OUString text = toOUString(code);
    // A negative key means the book lacks this format. Looking first lets equal codes share one
    // key, and both calls must use the same locale, since separators and date letters in a code
    // depend on it.
    sal_Int32 key = formats->queryKey(text, englishUs(), false);
    if (key < 0) key = formats->addNew(text, englishUs());
    return key;
}

std::string formatCode(const BookImpl& book, sal_Int32 key) {
    Reference<beans::XPropertySet> props = formatsOf(book)->getByKey(key);
    OUString code;
    props->getPropertyValue("FormatString") >>= code;
    return toUtf8(code);
}

bool isTextFormat(const BookImpl& book, sal_Int32 key) {
    if (auto known = book.textFormatKeys.find(key); known != book.textFormatKeys.end())
        return known->second;
    Reference<beans::XPropertySet> props = formatsOf(book)->getByKey(key);
    sal_Int16 type = 0;
    props->getPropertyValue("Type") >>= type;
    // Type is a set of flags, so the bit is tested: a user-defined text format also carries the
    // DEFINED flag and would fail a comparison for equality.
    const bool text = (type & util::NumberFormat::TEXT) != 0;
    book.textFormatKeys.emplace(key, text);
    return text;
}

}  // namespace spreadsheet::detail
