// CExcelApp: the report action's own spreadsheet application ("Excel.Application" through
// automation). It starts the program on first need, notices when the program went away, keeps it
// hidden or visible as last asked, switches screen updating, alerts and user input off while the
// action works on a book, opens and creates books, and duplicates a sheet row.
//
// Members that fail throw ReportError; those whose steps go on past a failing one run them all and
// throw the last failure at the end.
#pragma once

#include "report/action_parts.h"

#include "automation/dispatch_ptr.h"
#include "automation/result_codes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace report {

inline constexpr const char* kExcelProgId = "Excel.Application";

// What the wrapper asks of the output book that uses it.
class IOutBookValidity {
public:
    virtual ~IOutBookValidity() = default;
    // False when the output book's application has gone.
    virtual bool CheckExcelValidity() = 0;
    // Forgets the output book without saving it.
    virtual void DestoryOutBook() = 0;
};

class CExcelApp : public IExcelApp {
public:
    // Creates the application object; the default asks the class registry for kExcelProgId.
    using Creator = std::function<automation::HRESULT(automation::DispatchPtr*)>;
    explicit CExcelApp(Creator creator = {});
    ~CExcelApp() override;

    void SetOutBook(IOutBookValidity* book) { m_outBook = book; }

    const automation::DispatchPtr& ExcelApp() const { return m_objExcelApp; }
    const automation::DispatchPtr& workbooks() const { return m_workbooks; }
    bool IsLocked() const { return m_locked; }
    bool IsVisible() const { return m_visible; }

    // Starts the application unless a valid one of this object runs; 9841 when it cannot.
    void ForkExcel();
    // Drops the output book and the application when either finds the program gone.
    void CheckExcelValidity();
    void ShutDownExcel() override;
    void LockedExcel();
    // As LockedExcel, but never starts the application.
    void LockedExcel2();
    void UnlockedExcel();
    void Show();
    void Hide();
    void ReVisible();
    // Inserts a copy of row `row` of `sheet` at that row (the row is then there twice).
    void CopyRow(const automation::DispatchPtr& sheet, int32_t row);
    // Inserts a copy of rows `top` to `bottom` of `sheet` at row `top`, as CopyRow does for one
    // row: the office's cost of a row copy hardly grows with the rows copied.
    void CopyRows(const automation::DispatchPtr& sheet, int32_t top, int32_t bottom);
    automation::DispatchPtr OpenWorkbook(const std::string& path);
    // A new book made from the template at `path`.
    automation::DispatchPtr AddWorkbook(const std::string& path);

private:
    // CopyRow's steps on the rows `rows` gives.
    void copyRowsAt(const automation::DispatchPtr& sheet,
                    const std::function<automation::DispatchPtr()>& rows);
    void setAppSwitches(bool on);
    bool applicationAnswers();

    Creator m_creator;
    IOutBookValidity* m_outBook = nullptr;
    automation::DispatchPtr m_objExcelApp;
    automation::DispatchPtr m_workbooks;
    bool m_locked = false;
    bool m_visible = false;
};

}  // namespace report
