// A book: names, saving in its own format, closing, its sheets.
#include "spreadsheet/workbook.h"

#include "model_impl.h"
#include "sheet_import.h"

#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

using detail::BookImpl;
using detail::fail;
using detail::guarded;
using detail::guardedStatus;

namespace {

// Carries out the operations of a book: its names and state, saving, closing, and finding, adding
// and importing sheets. Nearly all of them pass a lambda with the office calls to guarded or
// guardedStatus together with the shared m_impl, and report failure through the returned Result or
// Status. Sheet numbers are 1-based for callers and 0-based towards the office. saveAs goes
// through storeTo, which updates the remembered location and filter that a later save relies on.
// Saves pass this two-minute limit; the other calls leave that argument out.
constexpr std::chrono::milliseconds kSaveTimeout{120000};

// Lower case lets filterForExtension compare exactly: "Report.XLSX" gives ".xlsx". A name without
// an extension gives an empty string, and so does one like ".ods", whose leading dot does not
// start an extension.
std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    return ext;
}

// The office's export filter for a file extension; empty when the extension names none.
std::string filterForExtension(const std::string& ext) {
    // The .xls and .xlt filters share the beginning "MS Excel 97", which showVisibleSheetForExport
    // tests to recognise both binary formats.
    if (ext == ".xls") return "MS Excel 97";
    if (ext == ".xlt") return "MS Excel 97 Vorlage/Template";
    if (ext == ".xlsx" || ext == ".xlsm") return "Calc MS Excel 2007 XML";
    if (ext == ".xltx" || ext == ".xltm") return "Calc MS Excel 2007 XML Template";
    if (ext == ".ods") return "calc8";
    if (ext == ".ots") return "calc8_template";
    if (ext == ".csv") return "Text - txt - csv (StarCalc)";
    return {};
}

// Empty for a book that has never been stored and also for one whose location is not a file URL.
// Callers treat both as having no path.
std::string locationPath(const BookImpl& book) {
    Reference<frame::XStorable> storable(book.document, UNO_QUERY_THROW);
    if (!storable->hasLocation()) return {};
    return urlToPath(toUtf8(storable->getLocation()));
}

// True when another process holds a lock on the file: an office that has the book open locks it
// (one that died holds nothing, even when its lock file is still there).
bool lockedByAnotherProcess(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, including one that does not exist yet, counts as not locked.
    if (fd < 0) return false;
    struct flock probe {};
    // Asking about a write lock finds both kinds of foreign lock, since a write lock conflicts
    // with readers and writers alike. The zeroed start and length make the question cover the
    // whole file.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK takes no lock: it overwrites the probe with a conflicting lock, or sets the type to
    // F_UNLCK when there is none. Locks of this process are not reported.
    const bool locked = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// The binary Excel export writes the view's sheet as the displayed one, and always as visible:
// the view is set on a visible sheet first (the first one when its own is hidden).
void showVisibleSheetForExport(const BookImpl& book, const std::string& filter) {
    // A prefix test, so the template filter is covered as well; the other formats leave the view
    // alone.
    if (filter.rfind("MS Excel 97", 0) != 0) return;
    Reference<frame::XModel> model(book.document, UNO_QUERY);
    if (!model.is()) return;
    Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
    // A book without a spreadsheet view has no displayed sheet to correct.
    if (!view.is()) return;
    Reference<sheet::XSpreadsheet> shown = view->getActiveSheet();
    if (shown.is() && getProperty<bool>(shown, "IsVisible")) return;
    Reference<container::XIndexAccess> sheets(book.document->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
        auto sheet = sheets->getByIndex(i).get<Reference<sheet::XSpreadsheet>>();
        if (getProperty<bool>(sheet, "IsVisible")) {
            // Changes the sheet shown in the view, and it stays changed after the export. If no
            // sheet is visible, the loop ends with the view untouched.
            view->setActiveSheet(sheet);
            return;
        }
    }
}

// Chooses the filter, makes sure the target may be replaced, clears it, prepares the view and
// exports. The order matters: the lock check must come before the removal, and the view can be
// prepared only once the filter is known.
void storeTo(BookImpl& book, const std::string& path) {
    std::string filter = filterForExtension(lowerExtension(path));
    if (filter.empty()) {
        // An unknown extension keeps the book's own format, as loaded (a template's gives a book).
        filter = book.filterName.empty() ? "MS Excel 97" : book.filterName;
    }
    // Receives errors that are no obstacle here. When the target does not exist or the book has no
    // location, the comparison below is false and the lock probe decides.
    std::error_code ec;
    // A book that an office has open is not replaced under it (the office answers our question
    // about its lock file as if the lock were stale). The book's own file is ours to replace.
    if (!std::filesystem::equivalent(path, locationPath(book), ec) && lockedByAnotherProcess(path))
        fail(ErrorCode::Failed, "the file is open in another program: " + path);
    std::filesystem::remove(path, ec);  // the file lying there is replaced
    Reference<frame::XStorable> storable(book.document, UNO_QUERY_THROW);
    uno::Sequence<beans::PropertyValue> args =
        propertyValues({{"FilterName", Any(toOUString(filter))}, {"Overwrite", Any(true)}});
    if (filter == "Text - txt - csv (StarCalc)") {
        // Comma, double quote, UTF-8, the first line of the active sheet.
        args = propertyValues({{"FilterName", Any(toOUString(filter))},
                               {"FilterOptions", Any(OUString("44,34,76,1"))},
                               {"Overwrite", Any(true)}});
    }
    showVisibleSheetForExport(book, filter);
    storable->storeAsURL(toOUString(pathToUrl(path)), args);
    // Reached only if the export did not throw, so after a failed one the book keeps its former
    // location and filter.
    book.location = path;
    book.filterName = filter;
}

}  // namespace

// Answers false, not an error, for a null book, a closed one, or one whose application object is
// gone.
bool Workbook::applicationAlive() const {
    if (!m_impl || m_impl->closed) return false;
    // The book refers to its application weakly, so it must obtain a strong reference before using
    // the mutex inside it.
    std::shared_ptr<detail::AppImpl> app = m_impl->app.lock();
    if (!app) return false;
    std::lock_guard lock(app->mutex);
    // Looks at closed again because the book may have been closed while this thread waited for the
    // mutex.
    return !m_impl->closed && m_impl->session && m_impl->session->alive();
}

Result<std::string> Workbook::name() const {
    return guarded<std::string>(m_impl, [&] {
        std::string path = locationPath(*m_impl);
        // A book without a file path goes by its title; otherwise the name includes the extension,
        // such as "Budget.xlsx".
        return path.empty() ? m_impl->title : std::filesystem::path(path).filename().string();
    });
}

Result<std::string> Workbook::fullName() const {
    return guarded<std::string>(m_impl, [&] {
        std::string path = locationPath(*m_impl);
        return path.empty() ? m_impl->title : path;
    });
}

Result<bool> Workbook::readOnly() const {
    return guarded<bool>(m_impl, [&] {
        Reference<frame::XStorable> storable(m_impl->document, UNO_QUERY_THROW);
        return static_cast<bool>(storable->isReadonly());
    });
}

Result<bool> Workbook::saved() const {
    return guarded<bool>(m_impl, [&] {
        Reference<util::XModifiable> modifiable(m_impl->document, UNO_QUERY_THROW);
        return !modifiable->isModified();
    });
}

// Only flips the document's modified flag and writes nothing. Setting true makes unsaved edits
// count as saved; setting false marks an unchanged book as modified.
Status Workbook::setSaved(bool saved) {
    return guardedStatus(m_impl, [&] {
        Reference<util::XModifiable> modifiable(m_impl->document, UNO_QUERY_THROW);
        modifiable->setModified(!saved);
    });
}

Status Workbook::activate() {
    return guardedStatus(m_impl, [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->requireApp();
        // Records the book as the application's current one; no window is raised by this call.
        app->activeBook = m_impl;
    });
}

// Stores to the book's present file. A book without a location and a read-only one are turned down
// before the view or the file is touched.
Status Workbook::save() {
    return guardedStatus(
        m_impl,
        [&] {
            Reference<frame::XStorable> storable(m_impl->document, UNO_QUERY_THROW);
            if (!storable->hasLocation())
                fail(ErrorCode::InvalidArgument, "the book has no file yet; use saveAs");
            if (storable->isReadonly()) fail(ErrorCode::Failed, "the book is read-only");
            // The office picks the filter by itself in store(), so the remembered filter name
            // serves only to tell whether the view needs preparing.
            showVisibleSheetForExport(*m_impl, m_impl->filterName);
            storable->store();
        },
        kSaveTimeout);
}

Status Workbook::saveAs(const std::string& path) {
    if (path.empty()) return Status::error(ErrorCode::InvalidArgument, "no file name");
    return guardedStatus(
        m_impl, [&] { storeTo(*m_impl, path); }, kSaveTimeout);
}

// With saveChanges, a failed save returns its error and leaves the book open. Without it, unsaved
// changes are dropped. The save finishes its own guarded call before the closing one begins.
Status Workbook::close(bool saveChanges) {
    if (saveChanges) {
        Status s = save();
        if (!s.ok()) return s;
    }
    return guardedStatus(m_impl, [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->requireApp();
        // Marked closed and forgotten by the application before the document goes away, so the
        // book already counts as closed if the office call below throws.
        m_impl->closed = true;
        app->forgetBook(m_impl.get());
        Reference<util::XCloseable> closeable(m_impl->document, UNO_QUERY);
        if (closeable.is()) {
            // Passing true hands over ownership: if someone objects to the closing, that party
            // becomes responsible for closing the document later.
            closeable->close(true);
        } else {
            m_impl->component->dispose();
        }
    });
}

Result<int32_t> Workbook::worksheetCount() const {
    return guarded<int32_t>(m_impl, [&] {
        Reference<container::XIndexAccess> sheets(m_impl->document->getSheets(), UNO_QUERY_THROW);
        return static_cast<int32_t>(sheets->getCount());
    });
}

Result<Worksheet> Workbook::worksheet(int32_t index) const {
    return guarded<Worksheet>(m_impl, [&] {
        // Callers count from 1, so index 1 becomes 0. An empty reference from sheetAt is turned
        // into NotFound.
        Reference<sheet::XSpreadsheet> sheet = detail::sheetAt(*m_impl, index - 1);
        if (!sheet.is()) fail(ErrorCode::NotFound, "no sheet number " + std::to_string(index));
        return detail::makeSheet(m_impl, sheet);
    });
}

Result<Worksheet> Workbook::worksheet(const std::string& name) const {
    return guarded<Worksheet>(m_impl, [&] {
        // Tries the exact name, then walks the sheets in order and takes the first that matches
        // without regard to case. An exact match therefore wins over an earlier sheet differing
        // only in case.
        const Reference<sheet::XSpreadsheets> all = m_impl->document->getSheets();
        // The name as given first: one call, where the walk below takes two per sheet.
        try {
            Reference<sheet::XSpreadsheet> sheet(all->getByName(toOUString(name)), UNO_QUERY_THROW);
            return detail::makeSheet(m_impl, sheet);
        } catch (const container::NoSuchElementException&) {
        }
        Reference<container::XIndexAccess> sheets(all, UNO_QUERY_THROW);
        // Sheet names compare without regard to case, as the spreadsheet program does.
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            if (strcasecmp(detail::sheetNameOf(sheet).c_str(), name.c_str()) == 0)
                return detail::makeSheet(m_impl, sheet);
        }
        fail(ErrorCode::NotFound, "no sheet named " + name);
    });
}

// Inserts before the given sheet, or before the active one when a null sheet is passed, and makes
// the new sheet active.
Result<Worksheet> Workbook::addWorksheet(const Worksheet& before) {
    return guarded<Worksheet>(m_impl, [&] {
        std::shared_ptr<detail::AppImpl> app = m_impl->requireApp();
        Reference<sheet::XSpreadsheets> sheets = m_impl->document->getSheets();
        Reference<sheet::XSpreadsheet> anchor =
            before.isNull() ? detail::activeSheetOf(*m_impl) : before.impl()->sheet;
        // The new sheet takes this index, and the anchor and those after it move one place to the
        // right.
        const sal_Int16 position = detail::sheetIndexOf(*m_impl, anchor);
        std::string name;
        // Finds the lowest free number: with Sheet1 and Sheet3 present the new one is Sheet2.
        for (int n = 1;; ++n) {
            name = "Sheet" + std::to_string(n);
            if (!sheets->hasByName(toOUString(name))) break;
        }
        sheets->insertNewByName(toOUString(name), position);
        // Insertion returns no object, so the new sheet is fetched by the name just given.
        Reference<sheet::XSpreadsheet> sheet(sheets->getByName(toOUString(name)), UNO_QUERY_THROW);
        detail::activateSheet(*app, m_impl, sheet);
        return detail::makeSheet(m_impl, sheet);
    });
}

// Built on inserting before a sheet: the new one goes before the successor of `after`. When
// `after` is last there is no successor, so it is inserted before `after` and then moved to the
// end.
Result<Worksheet> Workbook::addWorksheetAfter(const Worksheet& after) {
    if (after.isNull()) return Status::error(ErrorCode::InvalidArgument, "no sheet to add after");
    Result<Worksheet> next = after.next();
    if (next.ok()) return addWorksheet(next.value());
    // Only NotFound means that `after` is the last sheet; another error is passed on without
    // adding anything.
    if (next.status().code != ErrorCode::NotFound) return next.status();
    Result<Worksheet> added = addWorksheet(after);
    if (!added.ok()) return added;
    Status moved = guardedStatus(m_impl, [&] {
        Reference<container::XIndexAccess> all(m_impl->document->getSheets(), UNO_QUERY_THROW);
        // The count already includes the new sheet and, as a target, means behind the last one.
        // With A and B, adding after B gives A, New, B, and moving to 3 gives A, B, New.
        m_impl->document->getSheets()->moveByName(
            toOUString(detail::sheetNameOf(added.value().impl()->sheet)),
            static_cast<sal_Int16>(all->getCount()));
    });
    if (!moved.ok()) return moved;
    return added;
}

Status Workbook::protect(const std::string& password) {
    return guardedStatus(m_impl, [&] {
        Reference<util::XProtectable>(m_impl->document, UNO_QUERY_THROW)
            ->protect(toOUString(password));
    });
}

Result<bool> Workbook::isProtected() const {
    return guarded<bool>(m_impl, [&] {
        return static_cast<bool>(Reference<util::XProtectable>(m_impl->document, UNO_QUERY_THROW)->isProtected());
    });
}

Result<Worksheet> Workbook::activeSheet() const {
    return guarded<Worksheet>(
        m_impl, [&] { return detail::makeSheet(m_impl, detail::activeSheetOf(*m_impl)); });
}

Status Workbook::addBasicModuleForTest(const std::string& module, const std::string& source) {
    return guardedStatus(m_impl, [&] {
        auto libraries =
            getProperty<Reference<script::XLibraryContainer>>(m_impl->document, "BasicLibraries");
        // The library has to exist and be loaded before its modules can be changed, hence the
        // order of these steps.
        if (!libraries->hasByName("Standard")) libraries->createLibrary("Standard");
        libraries->loadLibrary("Standard");
        Reference<container::XNameContainer> modules(libraries->getByName("Standard"),
                                                     UNO_QUERY_THROW);
        // insertByName refuses a name already in use, so an older module of that name is removed
        // first.
        if (modules->hasByName(toOUString(module))) modules->removeByName(toOUString(module));
        modules->insertByName(toOUString(module), Any(toOUString(source)));
    });
}

Result<int32_t> Workbook::importSheetForTest(const Workbook& source, const std::string& sheetName,
                                             int32_t position, bool locked) {
    if (source.isNull()) return Status::error(ErrorCode::InvalidArgument, "no source book");
    return guarded<int32_t>(m_impl, [&] {
        // The import hands one document object to the other, so both books must belong to the same
        // office session, and the source must still be open.
        if (source.m_impl->closed || source.m_impl->session != m_impl->session)
            fail(ErrorCode::InvalidArgument, "the source book is not open in this application");
        // From 1-based to 0-based: in a book of three sheets, position 4 becomes 3, the sheet
        // count, which appends. The returned index is converted back the same way.
        const auto at = static_cast<sal_Int16>(position - 1);
        const sal_Int32 index =
            locked ? detail::importSheetLocked(*m_impl->session, m_impl->document,
                                               source.m_impl->document, sheetName, at)
                   : detail::importSheetUnlocked(m_impl->document, source.m_impl->document,
                                                 sheetName, at);
        return static_cast<int32_t>(index + 1);
    });
}

}  // namespace spreadsheet
