// The spreadsheet program: one office process of its own, started on first use and ended at quit,
// with the application switches, the open books, the selection and macros.
#pragma once

#include "spreadsheet/cell_value.h"
#include "spreadsheet/export.h"
#include "spreadsheet/range.h"
#include "spreadsheet/status.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

namespace detail {
struct AppImpl;
}

class CORVANE_SPREADSHEET_EXPORT Application {
public:
    // A new application; its office starts at the first call that needs it. Every call may come
    // from any thread, one at a time.
    static Application create();

    Application() = default;
    bool isNull() const { return !m_impl; }

    // Starts the office now when it is not running yet. NotRunning when it cannot be started;
    // OfficeGone when the office of this application has ended.
    Status start();
    // True when the office was started and still runs.
    bool running() const;
    // Ends the office (without saving any book). Does nothing when it never started.
    Status quit();

    Result<bool> visible() const;
    // Shows the office's windows when a display exists; headless offices only note the setting.
    Status setVisible(bool visible);
    Result<bool> screenUpdating() const;
    Status setScreenUpdating(bool on);
    Result<bool> displayAlerts() const;
    Status setDisplayAlerts(bool on);
    Result<bool> interactive() const;
    Status setInteractive(bool on);
    Result<int32_t> sheetsInNewWorkbook() const;
    Status setSheetsInNewWorkbook(int32_t count);  // 1 to 255: sheets of a new blank book
    Result<std::string> caption() const;
    Status setCaption(const std::string& caption);
    Result<bool> cutCopyMode() const;
    Status setCutCopyMode(bool on);  // false forgets the pending copy

    // Opens a book. A template (.xlt, .xltx, .ots) opened without `editable` gives a new book
    // made from it. A book that another office holds open opens read-only.
    Result<Workbook> openWorkbook(const std::string& path, bool editable = false);
    // A new book from a template, or a blank book of one sheet when `templatePath` is empty.
    Result<Workbook> addWorkbook(const std::string& templatePath = {});
    Result<int32_t> workbookCount() const;
    Result<Workbook> workbook(int32_t index) const;  // 1-based, in opening order
    Result<Workbook> workbook(const std::string& name) const;

    Result<Workbook> activeWorkbook() const;
    Result<Worksheet> activeSheet() const;
    // The selected cells of the active window (Excel's ActiveWindow.RangeSelection): cells even
    // while a shape is selected, namely the cells selected before it.
    Result<Range> selection() const;
    // Brings the window of the active book to the front (nothing for a headless office).
    Status bringToFront();

    // Runs a Basic macro of the active book ("Name", "Module.Name", "Library.Module.Name" or
    // "Book!Name") with up to 30 arguments; returns what it returned.
    Result<CellValue> run(const std::string& macro, const std::vector<CellValue>& args = {});

    // The least time any call of this application may take before the watchdog ends its office
    // (calls with longer limits of their own keep them). A user's office can show dialogs of its
    // own while a call waits; a program that drives such an office raises this. 0: the normal
    // limits.
    void setCallTimeout(std::chrono::milliseconds least);

    // The office process, for tests that play a crash.
    int officePidForTest() const;
    void killOfficeForTest();
    // Shortens the time after which a call that hangs ends the office (0: the normal times).
    void setCallTimeoutForTest(int milliseconds);

    const std::shared_ptr<detail::AppImpl>& impl() const { return m_impl; }

private:
    explicit Application(std::shared_ptr<detail::AppImpl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<detail::AppImpl> m_impl;
};

}  // namespace spreadsheet
