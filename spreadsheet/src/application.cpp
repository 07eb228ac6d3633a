// The application: its office on first use, switches, opening and adding books, the active book,
// sheet and selection.
#include "spreadsheet/application.h"

#include "interaction_handler.h"
#include "macro_runner.h"
#include "model_impl.h"

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <algorithm>
#include <filesystem>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet {

using detail::AppImpl;
using detail::BookImpl;
using detail::fail;

namespace {

// Opening and adding books pass this two-minute limit to appCall in place of kCallTimeout, because
// one such call covers reading and converting a whole file.
constexpr std::chrono::milliseconds kLoadTimeout{120000};

// Only the name decides; the file is not read. The extension is lowered first, so "Plan.XLTX"
// yields ".xltx" and counts as a template, while a name without an extension yields an empty
// string and does not.
bool isTemplatePath(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    return ext == ".xlt" || ext == ".xltx" || ext == ".xltm" || ext == ".ots";
}

// The lock file the office keeps beside a book it has open.
void removeLockFileOf(const std::string& location) {
    // A new book and one made from a template have no location, so there is no file a lock could
    // lie beside.
    if (location.empty()) return;
    const std::filesystem::path book(location);
    // With an error code, remove() reports a missing or undeletable lock file instead of throwing.
    // The result is ignored, so one failure does not stop quit() from going on to the next book.
    std::error_code ec;
    // For /data/sales.xlsx this removes /data/.~lock.sales.xlsx#.
    std::filesystem::remove(book.parent_path() / (".~lock." + book.filename().string() + "#"), ec);
}

// The binary Excel export writes the view's sheet as the displayed one, and as visible whatever
// its state, only when the document's view counts as shown; otherwise it takes the sheet the book
// was loaded with (the first one of a new book), so a hidden first sheet came back visible. A book
// of a headless office shows its frame window once as it loads, which makes its view count as
// shown, and hides it again at once: that window is never on a screen. (Shown later, after sheets
// were deleted under the hidden view, the office crashes.)
void markViewShown(const AppImpl& app, const BookImpl& book) {
    // This acts only in a headless office and applyVisibility only in one with a display, so at
    // most one of them touches a book's window.
    if (!app.session || !app.session->headless()) return;
    Reference<frame::XModel> model(book.document, UNO_QUERY);
    if (!model.is() || !model->getCurrentController().is()) return;
    Reference<frame::XFrame> frame = model->getCurrentController()->getFrame();
    if (!frame.is() || !frame->getContainerWindow().is()) return;
    frame->getContainerWindow()->setVisible(true);
    frame->getContainerWindow()->setVisible(false);
}

// Carries app.visible over to the book's own window. It runs when a book is loaded and again for
// each open book when the switch changes. A book without a controller or window is passed over.
void applyVisibility(AppImpl& app, const BookImpl& book) {
    if (!app.session || app.session->headless()) return;
    Reference<frame::XModel> model(book.document, UNO_QUERY);
    if (!model.is() || !model->getCurrentController().is()) return;
    Reference<frame::XFrame> frame = model->getCurrentController()->getFrame();
    if (frame.is() && frame->getContainerWindow().is())
        frame->getContainerWindow()->setVisible(app.visible);
}

// Undo steps are recorded only while a user can see the book: changes made through the object
// model cannot be undone in the spreadsheet program either, and recording one costs the office a
// copy of the cells before each change.
void applyUndoRecording(const AppImpl& app, BookImpl& book) {
    // All three must hold: in a headless office nothing is recorded even if visible is set, since
    // no user sees the book there.
    const bool record = app.visible && app.session && !app.session->headless();
    // undoRecording mirrors the document's property, so a call that changes nothing costs no trip
    // to the office. Code that sets IsUndoEnabled elsewhere has to update this flag too, or later
    // changes may be skipped.
    if (record == book.undoRecording) return;
    setProperty(book.document, "IsUndoEnabled", record);
    // Set after the property, so that if setting it throws, the flag keeps the old value and the
    // next call tries again.
    book.undoRecording = record;
}

// Loads a book into the application's office and records it as open and active.
std::shared_ptr<BookImpl> loadBook(const std::shared_ptr<AppImpl>& app, const std::string& url,
                                   bool asTemplate, const std::string& title) {
    // Callers run this inside appCall, which holds the application's mutex and turns the
    // exceptions thrown here into a Status. The book is added to the application's list only once
    // it is fully described, so a failed load leaves the list as it was.
    OfficeSession& session = app->requireSession();
    Reference<frame::XComponentLoader> loader(session.desktop(), UNO_QUERY_THROW);
    // In an office with a display, a book loaded while the application is invisible starts hidden
    // as well; applyVisibility shows it once visible is set.
    const bool hidden = session.headless() || !app->visible;
    auto args = propertyValues({
        {"Hidden", Any(hidden)},
        {"AsTemplate", Any(asTemplate)},
        // Books run their own Basic macros when asked to (Run), as the spreadsheet program does.
        {"MacroExecutionMode", Any(document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN)},
        {"InteractionHandler", Any(makeInteractionHandler())},
    });
    // "_blank" asks for a new frame for each load, so a book does not take over the window of one
    // that is already open.
    Reference<lang::XComponent> component =
        loader->loadComponentFromURL(toOUString(url), "_blank", 0, args);
    Reference<sheet::XSpreadsheetDocument> document(component, UNO_QUERY);
    // The office loads other kinds of documents too, a text document for instance, and the query
    // is then null. The component must be disposed here, or it would stay open in the office with
    // no book to close it.
    if (!document.is()) {
        if (component.is()) component->dispose();
        fail(ErrorCode::Failed, "cannot open " + title + " as a spreadsheet");
    }
    auto book = std::make_shared<BookImpl>();
    book->app = app;
    book->session = app->session;
    book->component = component;
    book->document = document;
    Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    // The office works out the import filter itself while loading; the model's arguments tell
    // which one it chose. Without a FilterName among them, filterName keeps its initial value.
    for (const auto& arg : model->getArgs()) {
        if (arg.Name == "FilterName") book->filterName = toUtf8(arg.Value.get<OUString>());
    }
    if (Reference<frame::XTitle> t(model, UNO_QUERY); t.is()) book->title = toUtf8(t->getTitle());
    // Only a file opened in its own right has a location. A book made from a template is a new,
    // unsaved one, and a factory URL does not begin with "file:", so both leave it empty.
    if (!asTemplate && url.rfind("file:", 0) == 0) book->location = urlToPath(url);
    // A book loaded while screen updating is off joins the others with one lock. The count must
    // match the locks taken, since setScreenUpdating(true) releases exactly that many.
    if (!app->screenUpdating) {
        model->lockControllers();
        ++book->lockedControllers;
    }
    // The list owns the book, while activeBook refers to it weakly: its readers have to call
    // lock() and cope with null.
    app->books.push_back(book);
    app->activeBook = book;
    // Done right after loading, before a caller can delete any sheets under the hidden view.
    markViewShown(*app, *book);
    applyVisibility(*app, *book);
    applyUndoRecording(*app, *book);
    return book;
}

// The common way into the office for the public methods. It holds the mutex for the whole of body,
// so calls from several threads run one after the other, and body reports errors by throwing, for
// example through fail(). T needs a default value; methods with nothing to return use int and keep
// only the status.
template <class T, class F>
Result<T> appCall(const std::shared_ptr<AppImpl>& app, F&& body,
                  std::chrono::milliseconds timeout = kCallTimeout) {
    if (!app) return Status::error(ErrorCode::ObjectGone, "no application");
    std::lock_guard lock(app->mutex);
    T result{};
    // The session pointer is read before body runs, so it is null when body itself is what starts
    // the first office.
    Status status =
        detail::guardedCall(app.get(), app->session.get(), timeout, [&] { result = body(); });
    if (!status.ok()) return status;
    return result;
}

}  // namespace

// Only the state is allocated; the office starts with the first call that reaches
// requireSession().
Application Application::create() {
    return Application(std::make_shared<AppImpl>());
}

// Starts the office ahead of its first use, so that a failure to start shows here and not in some
// later call.
Status Application::start() {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            return 0;
                        })
        .status();
}

// Does not go through appCall or requireSession, so asking never starts an office. One that died
// gives false although its session object is still held.
bool Application::running() const {
    if (!m_impl) return false;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->session && m_impl->session->alive();
}

// Without a session this still succeeds, so a second quit() does no harm. The steps have an order:
// lock files are removed while the list of books still exists, and books and selection are let go
// before the session ends.
Status Application::quit() {
    if (!m_impl) return Status::error(ErrorCode::ObjectGone, "no application");
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->session) {
        // An office that died leaves the lock files of its books behind; nothing else removes
        // them, and they would make the books open read-only in the next office.
        if (!m_impl->session->alive()) {
            for (const auto& book : m_impl->books) removeLockFileOf(book->location);
        }
        // Workbook handles held by callers share these objects and outlive the list; the flag
        // tells them that their book is gone.
        for (auto& book : m_impl->books) book->closed = true;
        m_impl->books.clear();
        // The remembered range belongs to the office that is about to end, so it must not be
        // handed out by a later selection().
        m_impl->selection.reset();
        m_impl->copyPending = false;
        m_impl->session->quit();
        m_impl->session.reset();
    }
    // Quitting an application that never started an office leaves this false, so setVisible can
    // still choose how the first one starts.
    m_impl->quitDone = m_impl->everStarted;
    return {};
}

namespace {
// A switch of the application: reading and writing it needs a live office (a gone office is
// noticed here), and starts one when none runs yet.
template <class T>
Result<T> readSwitch(const std::shared_ptr<AppImpl>& app, T AppImpl::*field) {
    // The member pointer lets one function serve switches of different types, such as bool,
    // int32_t and std::string. The value is copied out under the lock and comes from AppImpl, not
    // from the office.
    return appCall<T>(app, [&] {
        app->requireSession();
        return (*app).*field;
    });
}
}  // namespace

Result<bool> Application::visible() const {
    return readSwitch(m_impl, &AppImpl::visible);
}

Status Application::setVisible(bool visible) {
    return appCall<int>(m_impl,
                        [&] {
                            // An office started by this call starts shown (when a display
                            // exists): a headless office cannot be shown later.
                            if (!m_impl->session && !m_impl->quitDone) m_impl->visible = visible;
                            // With a session already there, or after quit(), visible has not been
                            // touched yet. If this call throws in those cases, the old value
                            // stays.
                            m_impl->requireSession();
                            m_impl->visible = visible;
                            // Window and undo recording both depend on visible, so both are
                            // brought into line for each open book.
                            for (auto& book : m_impl->books) {
                                applyVisibility(*m_impl, *book);
                                applyUndoRecording(*m_impl, *book);
                            }
                            return 0;
                        })
        .status();
}

Result<bool> Application::screenUpdating() const {
    return readSwitch(m_impl, &AppImpl::screenUpdating);
}

Status Application::setScreenUpdating(bool on) {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            // Setting the same value twice must not add a second lock to each
                            // book: two calls with false still leave one lock per book.
                            if (on == m_impl->screenUpdating) return 0;
                            m_impl->screenUpdating = on;
                            // Locked controllers spare the office repainting while a book is
                            // filled.
                            for (auto& book : m_impl->books) {
                                Reference<frame::XModel> model(book->document, UNO_QUERY_THROW);
                                if (!on) {
                                    model->lockControllers();
                                    ++book->lockedControllers;
                                } else {
                                    // Releases as many locks as were counted. The count drops
                                    // after each unlock, so if one throws, it still tells how many
                                    // remain.
                                    for (; book->lockedControllers > 0; --book->lockedControllers)
                                        model->unlockControllers();
                                }
                            }
                            return 0;
                        })
        .status();
}

Result<bool> Application::displayAlerts() const {
    return readSwitch(m_impl, &AppImpl::displayAlerts);
}
Status Application::setDisplayAlerts(bool on) {
    // The office is driven without a user: it never asks, so the switch is only kept.
    return appCall<int>(m_impl,
                        [&] {
                            // Nothing is sent to the office, but the call still needs a live one,
                            // as reading the switch does.
                            m_impl->requireSession();
                            m_impl->displayAlerts = on;
                            return 0;
                        })
        .status();
}
Result<bool> Application::interactive() const {
    return readSwitch(m_impl, &AppImpl::interactive);
}
Status Application::setInteractive(bool on) {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            m_impl->interactive = on;
                            // In an office with a display, each open book's window takes or
                            // refuses user input accordingly. A headless office has no user to
                            // shut out, so there the value is only stored.
                            if (!m_impl->session->headless()) {
                                for (auto& book : m_impl->books) {
                                    Reference<frame::XModel> model(book->document, UNO_QUERY_THROW);
                                    if (model->getCurrentController().is()) {
                                        Reference<frame::XFrame> frame =
                                            model->getCurrentController()->getFrame();
                                        if (frame.is() && frame->getContainerWindow().is())
                                            frame->getContainerWindow()->setEnable(on);
                                    }
                                }
                            }
                            return 0;
                        })
        .status();
}
Result<int32_t> Application::sheetsInNewWorkbook() const {
    return readSwitch(m_impl, &AppImpl::sheetsInNewWorkbook);
}
Status Application::setSheetsInNewWorkbook(int32_t count) {
    // Checked before appCall, so a bad count neither starts an office nor changes the setting.
    if (count < 1 || count > 255)
        return Status::error(ErrorCode::InvalidArgument, "a new book has 1 to 255 sheets");
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            // Read by addWorkbook when it makes a book without a template; books
                            // that are already open keep their sheets.
                            m_impl->sheetsInNewWorkbook = count;
                            return 0;
                        })
        .status();
}
Result<std::string> Application::caption() const {
    return readSwitch(m_impl, &AppImpl::caption);
}
Status Application::setCaption(const std::string& caption) {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            // Only stored for caption() to return; this call touches no window.
                            m_impl->caption = caption;
                            return 0;
                        })
        .status();
}
Result<bool> Application::cutCopyMode() const {
    return readSwitch(m_impl, &AppImpl::copyPending);
}
Status Application::setCutCopyMode(bool on) {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            // True changes nothing, as there would be nothing to paste; only false
                            // has an effect and drops the pending copy.
                            if (!on) m_impl->copyPending = false;
                            return 0;
                        })
        .status();
}

Result<Workbook> Application::openWorkbook(const std::string& path, bool editable) {
    return appCall<Workbook>(
        m_impl,
        [&] {
            std::error_code ec;
            // Checked here so that a missing file gives NotFound instead of loadBook's general
            // Failed. A folder is refused too, and with the error code a path that cannot be
            // examined counts as missing rather than throwing.
            if (!std::filesystem::is_regular_file(path, ec))
                fail(ErrorCode::NotFound, "no file " + path);
            // With editable false, "plan.xltx" opens as a new book based on the template and has
            // no location; with editable true the template itself is opened. For "plan.xlsx" the
            // flag makes no difference.
            const bool asTemplate = isTemplatePath(path) && !editable;
            return Workbook(loadBook(m_impl, pathToUrl(path), asTemplate, path));
        },
        kLoadTimeout);
}

Result<Workbook> Application::addWorkbook(const std::string& templatePath) {
    return appCall<Workbook>(
        m_impl,
        [&] {
            if (templatePath.empty()) {
                // This URL is the office's own name for an empty spreadsheet document.
                auto book = loadBook(m_impl, "private:factory/scalc", false, "a new book");
                Reference<sheet::XSpreadsheets> sheets = book->document->getSheets();
                Reference<container::XIndexAccess> all(sheets, UNO_QUERY_THROW);
                // The office decides how many sheets a new book starts with; this only adds what
                // is lacking. With one sheet present and three wanted, n starts at 2: Sheet2 goes
                // in at position 1, Sheet3 at position 2, and the count of 3 ends the loop. A book
                // that already has enough sheets is left alone.
                for (sal_Int32 n = all->getCount() + 1;
                     all->getCount() < m_impl->sheetsInNewWorkbook; ++n) {
                    const OUString name = toOUString("Sheet" + std::to_string(n));
                    // A name already taken is skipped: the count stays the same, so the loop goes
                    // on with the next number.
                    if (!sheets->hasByName(name))
                        sheets->insertNewByName(name, static_cast<sal_Int16>(all->getCount()));
                }
                return Workbook(book);
            }
            std::error_code ec;
            if (!std::filesystem::is_regular_file(templatePath, ec))
                fail(ErrorCode::NotFound, "no template " + templatePath);
            // Always loaded as a template, whatever the extension, so an ordinary book can serve
            // as a pattern without being opened itself. It keeps its own sheets;
            // sheetsInNewWorkbook does not apply.
            return Workbook(loadBook(m_impl, pathToUrl(templatePath), true, templatePath));
        },
        kLoadTimeout);
}

Result<int32_t> Application::workbookCount() const {
    return appCall<int32_t>(m_impl, [&] {
        // With no office running yet, this starts one, and the answer is then 0.
        m_impl->requireSession();
        return static_cast<int32_t>(m_impl->books.size());
    });
}

Result<Workbook> Application::workbook(int32_t index) const {
    return appCall<Workbook>(m_impl, [&] {
        m_impl->requireSession();
        // Numbers start at 1: with three books open, 1 to 3 are valid and 3 gives books[2]. Zero
        // and negative numbers are refused before they can be used as an index.
        if (index < 1 || index > static_cast<int32_t>(m_impl->books.size()))
            fail(ErrorCode::NotFound, "no book number " + std::to_string(index));
        return Workbook(m_impl->books[index - 1]);
    });
}

Result<Workbook> Application::workbook(const std::string& name) const {
    // Built from public methods, each of which takes the lock for itself, so the list can change
    // between steps. If a book is closed after the count was taken, workbook(i) may fail for the
    // last number, and that error is returned.
    Result<int32_t> count = workbookCount();
    if (!count.ok()) return count.status();
    for (int32_t i = 1; i <= count.value(); ++i) {
        Result<Workbook> book = workbook(i);
        if (!book.ok()) return book.status();
        Result<std::string> bookName = book.value().name();
        // Letter case is ignored, so "SALES.xlsx" finds "sales.xlsx", and the first match wins. A
        // book whose name cannot be read is skipped, not treated as an error.
        if (bookName.ok() && strcasecmp(bookName.value().c_str(), name.c_str()) == 0) return book;
    }
    return Status::error(ErrorCode::NotFound, "no open book " + name);
}

Result<Workbook> Application::activeWorkbook() const {
    return appCall<Workbook>(m_impl, [&] {
        m_impl->requireSession();
        // Null when no book was ever loaded, or when the last active one has been released.
        std::shared_ptr<BookImpl> book = m_impl->activeBook.lock();
        if (!book) fail(ErrorCode::NotFound, "no book is open");
        return Workbook(book);
    });
}

Result<Worksheet> Application::activeSheet() const {
    Result<Workbook> book = activeWorkbook();
    if (!book.ok()) return book.status();
    return book.value().activeSheet();
}

// The cells selected in the view of `book` (what the user selected in a visible office, or what
// a range's select() chose): one rectangle, or several areas. Null when the view has none or
// holds something else (a shape).
Range detail::viewCellSelection(const std::shared_ptr<BookImpl>& book) {
    // Each missing link, from model to sheet, gives a null Range instead of an error, which lets
    // selection() fall back on what it remembered.
    Reference<frame::XModel> model(book->document, UNO_QUERY);
    if (!model.is()) return {};
    Reference<view::XSelectionSupplier> selector(model->getCurrentController(), UNO_QUERY);
    if (!selector.is()) return {};
    const Any selected = selector->getSelection();
    std::vector<table::CellRangeAddress> areas;
    // Several areas and a single rectangle come as different kinds of object, so both are tried. A
    // selected shape answers to neither and leaves areas empty.
    if (Reference<sheet::XSheetCellRanges> ranges(selected, UNO_QUERY); ranges.is()) {
        for (const table::CellRangeAddress& a : ranges->getRangeAddresses()) areas.push_back(a);
    } else if (Reference<sheet::XCellRangeAddressable> one(selected, UNO_QUERY); one.is()) {
        areas.push_back(one->getRangeAddress());
    }
    if (areas.empty()) return {};
    // The range is built over the first area. With A1:B2 and D4 selected, it covers A1:B2 and its
    // areas list holds both; for a single rectangle the list is not filled.
    const table::CellRangeAddress& first = areas.front();
    Reference<sheet::XSpreadsheet> sheet = detail::sheetAt(*book, first.Sheet);
    if (!sheet.is()) return {};
    Worksheet owner = detail::makeSheet(book, sheet);
    Range range = detail::makeRange(
        owner.impl(),
        sheet->getCellRangeByPosition(first.StartColumn, first.StartRow, first.EndColumn,
                                      first.EndRow));
    if (areas.size() > 1) range.impl()->areas = areas;
    return range;
}

Result<Range> Application::selection() const {
    return appCall<Range>(m_impl, [&] {
        m_impl->requireSession();
        // Three sources are tried in order: the cells selected in the active book's view, the
        // range remembered from before, and finally A1.
        if (std::shared_ptr<BookImpl> book = m_impl->activeBook.lock(); book) {
            // Remembered: when a shape is selected next, these are still the selected cells.
            if (Range viewed = detail::viewCellSelection(book); !viewed.isNull()) {
                m_impl->selection = viewed.impl();
                return viewed;
            }
        }
        if (!m_impl->selection) {
            // Nothing selected through us yet: the active sheet's cell A1, as a fresh window has.
            std::shared_ptr<BookImpl> book = m_impl->activeBook.lock();
            if (!book) fail(ErrorCode::NotFound, "no book is open");
            auto sheet = std::make_shared<detail::SheetImpl>();
            sheet->book = book;
            sheet->sheet = detail::activeSheetOf(*book);
            // This fallback is not stored as the remembered selection, so the next call looks
            // again and follows a change of active sheet.
            return detail::makeRange(sheet, sheet->sheet->getCellRangeByPosition(0, 0, 0, 0));
        }
        return Range(m_impl->selection);
    });
}

Result<CellValue> Application::run(const std::string& macro, const std::vector<CellValue>& args) {
    // Refused before appCall, so too many arguments do not start an office.
    if (args.size() > 30)
        return Status::error(ErrorCode::InvalidArgument, "a macro takes at most 30 arguments");
    // A macro may do long work of its own, so it gets ten minutes instead of the default limit.
    return appCall<CellValue>(
        m_impl,
        [&] {
            m_impl->requireSession();
            // The macro is run against the active book, so a caller who wants one from another
            // book has to make that book active first.
            std::shared_ptr<BookImpl> book = m_impl->activeBook.lock();
            if (!book) fail(ErrorCode::NotFound, "no book is open to hold the macro " + macro);
            return runMacro(*book, macro, args);
        },
        std::chrono::minutes(10));
}

int Application::officePidForTest() const {
    // Gives -1 both for an empty handle and when no office has been started, and does not start
    // one.
    if (!m_impl) return -1;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->session ? m_impl->session->officePid() : -1;
}

Status Application::bringToFront() {
    return appCall<int>(m_impl,
                        [&] {
                            m_impl->requireSession();
                            std::shared_ptr<BookImpl> book = m_impl->activeBook.lock();
                            // With no book, no display or an invisible application there is
                            // nothing to raise. That counts as success, so callers need not check
                            // first.
                            if (!book || m_impl->session->headless() || !m_impl->visible) return 0;
                            Reference<frame::XModel> model(book->document, UNO_QUERY);
                            if (!model.is() || !model->getCurrentController().is()) return 0;
                            Reference<frame::XFrame> frame =
                                model->getCurrentController()->getFrame();
                            if (!frame.is()) return 0;
                            Reference<awt::XTopWindow> top(frame->getContainerWindow(), UNO_QUERY);
                            // Raising the window and giving it the keyboard focus are separate
                            // requests, and a window that is not a top window can still take the
                            // focus.
                            if (top.is()) top->toFront();
                            if (frame->getContainerWindow().is())
                                frame->getContainerWindow()->setFocus();
                            return 0;
                        })
        .status();
}

void Application::setCallTimeout(std::chrono::milliseconds least) {
    if (!m_impl) return;
    // appCall holds the same mutex while it works, so this waits for a running call to finish and
    // the new value applies from the next one.
    std::lock_guard lock(m_impl->mutex);
    m_impl->leastCallTimeout = least;
}

void Application::setCallTimeoutForTest(int milliseconds) {
    if (!m_impl) return;
    // Waits for a running call in the same way, so the limit cannot change under it.
    std::lock_guard lock(m_impl->mutex);
    m_impl->callTimeoutForTestMs = milliseconds;
}

void Application::killOfficeForTest() {
    if (!m_impl) return;
    std::lock_guard lock(m_impl->mutex);
    // Session and books stay in place, as they would after an office died by itself, so a
    // following quit() can go through its clean-up of lock files.
    if (m_impl->session) m_impl->session->killForTest();
}

}  // namespace spreadsheet
