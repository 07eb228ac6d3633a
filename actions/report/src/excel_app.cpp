// The report action's spreadsheet application.
#include "report/excel_app.h"

#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/report_error.h"
#include "steps.h"

#include "report/command_executor.h"

#include "automation/class_registry.h"

namespace report {
namespace {

using automation::DispatchPtr;
using automation::Variant;

// Starts, checks, locks, shows and quits the spreadsheet program through automation, and copies
// rows and opens books in it. A set m_workbooks marks a running program: ForkExcel fills it,
// ShutDownExcel empties it, and Hide, ReVisible and the validity check do nothing without it.
// Copying rows and opening books start no program themselves, so ForkExcel or LockedExcel has to
// come first. m_visible remembers the wanted visibility and is applied again after a start or an
// opened book.
constexpr int16_t xlShiftDown = -4121;

}  // namespace

CExcelApp::CExcelApp(Creator creator) : m_creator(std::move(creator)) {
    if (!m_creator)
        m_creator = [](DispatchPtr* out) { return automation::createObject(kExcelProgId, out); };
}

CExcelApp::~CExcelApp() { ShutDownExcel(); }

void CExcelApp::ForkExcel() {
    // A program that no longer answers is shut down by this check, which empties m_workbooks and
    // so lets a new one start below. If the check itself throws, m_workbooks alone decides.
    try {
        CheckExcelValidity();
    } catch (const ReportError&) {
    }
    if (m_workbooks) return;
    Steps steps;
    steps.run([&] {
        DispatchPtr app;
        const automation::HRESULT hr = m_creator(&app);
        if (automation::FAILED(hr) || !app)
            throw ReportError(static_cast<int32_t>(hr), automation::errorText(hr));
        m_objExcelApp = app;
    });
    steps.run([&] { m_workbooks = xl::getObject(m_objExcelApp, "Workbooks"); });
    steps.run([&] { xl::put(m_objExcelApp, "Visible", m_visible); });
    if (!steps.failed()) return;
    // Undoes a half-done start, such as an application without its Workbooks, so the next call
    // begins afresh. Whatever the cause, the caller gets the one error kExcelNotStarted.
    ShutDownExcel();
    throw ReportError(kExcelNotStarted, "Failed to start EXCEL.");
}

bool CExcelApp::applicationAnswers() {
    try {
        // The count is thrown away; the read only tests whether the program still answers.
        xl::get(m_workbooks, "Count");
        return true;
    } catch (const ReportError&) {
        return false;
    }
}

void CExcelApp::CheckExcelValidity() {
    if (!m_workbooks) return;
    const bool bookValid = m_outBook == nullptr || m_outBook->CheckExcelValidity();
    // The book's application is asked only while a book is held; the program itself is asked
    // too, so a program that ended while no book was held is noticed as well.
    if (bookValid && applicationAnswers()) return;
    // The book is let go while the application is still held, before Quit.
    if (m_outBook != nullptr) m_outBook->DestoryOutBook();
    ShutDownExcel();
}

void CExcelApp::ShutDownExcel() {
    m_workbooks.reset();
    // Tested apart from m_workbooks, because a failed start can leave an application without
    // workbooks that still has to quit.
    if (m_objExcelApp) {
        m_locked = false;
        try {
            xl::call(m_objExcelApp, "Quit");
        } catch (const ReportError&) {
            // A program that went away cannot be quit; the reference goes all the same.
        }
        m_objExcelApp.reset();
    }
    // The next program starts hidden until Show is called.
    m_visible = false;
}

void CExcelApp::setAppSwitches(bool on) {
    if (on) {
        xl::put(m_objExcelApp, "Interactive", true);
        xl::put(m_objExcelApp, "DisplayAlerts", true);
        xl::put(m_objExcelApp, "ScreenUpdating", true);
    } else {
        // The reverse of the order above: Interactive is the first switch turned on and the last
        // turned off.
        xl::put(m_objExcelApp, "ScreenUpdating", false);
        xl::put(m_objExcelApp, "DisplayAlerts", false);
        xl::put(m_objExcelApp, "Interactive", false);
    }
}

void CExcelApp::LockedExcel() {
    // A lock left over from a program that died under the action is dropped with the program.
    if (m_locked) CheckExcelValidity();
    if (m_locked) return;
    ForkExcel();
    setAppSwitches(false);
    // Set only after all three switches went through, so a switch that throws leaves the lock
    // unset.
    m_locked = true;
}

// Unlike LockedExcel this starts no program: without a running one it returns with the lock unset.
void CExcelApp::LockedExcel2() {
    if (m_locked) CheckExcelValidity();
    if (m_locked) return;
    CheckExcelValidity();
    if (!m_workbooks) return;
    setAppSwitches(false);
    m_locked = true;
}

void CExcelApp::UnlockedExcel() {
    if (!m_locked) return;
    if (m_objExcelApp) setAppSwitches(true);
    m_locked = false;
}

void CExcelApp::Show() {
    ForkExcel();
    xl::put(m_objExcelApp, "Visible", true);
    // Changed only after the program accepted the call, so a failed Show leaves the remembered
    // state alone.
    m_visible = true;
}

void CExcelApp::Hide() {
    if (!m_workbooks) return;
    xl::put(m_objExcelApp, "Visible", false);
    m_visible = false;
}

void CExcelApp::ReVisible() {
    if (!m_workbooks) return;
    try {
        xl::put(m_objExcelApp, "Visible", m_visible);
    } catch (const ReportError&) {
    }
}

void CExcelApp::CopyRow(const DispatchPtr& sheet, int32_t row) {
    copyRowsAt(sheet, [&] { return xl::getObject(sheet, "Rows", {Variant(row)}); });
}

void CExcelApp::CopyRows(const DispatchPtr& sheet, int32_t top, int32_t bottom) {
    // Rows 3 to 5 are addressed as "3:5".
    copyRowsAt(sheet, [&] {
        return xl::getObject(sheet, "Range",
                             {Variant(std::to_string(top) + ":" + std::to_string(bottom))});
    });
}

void CExcelApp::copyRowsAt(const DispatchPtr& sheet, const std::function<DispatchPtr()>& rows) {
    Steps steps;
    DispatchPtr active;
    steps.run([&] { active = xl::getObject(m_objExcelApp, "ActiveSheet"); });
    const bool activated = steps.run([&] { xl::call(sheet, "Activate"); });
    const bool selected = steps.run([&] { xl::call(rows(), "Select"); });
    // What is copied and inserted is the office's selection: unless the sheet was activated and
    // the rows selected, that is whatever was selected before, and other rows would go in.
    if (activated && selected) {
        steps.run([&] {
            const DispatchPtr selection = xl::getObject(m_objExcelApp, "Selection");
            xl::call(selection, "Copy");
            // The copy goes in at the selection itself and pushes the old rows down: copying row 5
            // puts the copy in row 5 and moves the old row to 6.
            xl::callNamed(selection, "Insert", {{"Shift", Variant(xlShiftDown)}});
        });
    }
    // Ends the copy mode left by Copy, whether or not the insertion ran; then the sheet that was
    // active before is brought back.
    steps.run([&] { xl::put(m_objExcelApp, "CutCopyMode", false); });
    if (active) steps.run([&] { xl::call(active, "Activate"); });
    steps.finish();
}

DispatchPtr CExcelApp::OpenWorkbook(const std::string& path) {
    Steps steps;
    DispatchPtr book;
    steps.run([&] { book = xl::objectOf(xl::call(m_workbooks, "Open", {Variant(path)})); });
    steps.run([&] { xl::put(m_objExcelApp, "Visible", m_visible); });
    steps.finish();
    return book;
}

DispatchPtr CExcelApp::AddWorkbook(const std::string& path) {
    Steps steps;
    DispatchPtr book;
    // Add makes a new book with the file as its template, while Open above opens the file itself.
    steps.run([&] { book = xl::objectOf(xl::call(m_workbooks, "Add", {Variant(path)})); });
    steps.run([&] { xl::put(m_objExcelApp, "Visible", m_visible); });
    steps.finish();
    return book;
}

}  // namespace report
