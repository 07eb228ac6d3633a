// The output book: its commands' lifecycle and the executor's entry.
#include "report/out_book.h"

#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/routines.h"
#include "steps.h"

#include <filesystem>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace report {
namespace {

using automation::DispatchPtr;
using automation::Variant;

// Runs the report commands on an output workbook in Excel and manages its life from opening to
// shutdown. PrepareExcel locks the application and loads the selectors from the template book;
// PrepareOutBook then continues an existing output book or creates one, and records its name
// through LastBook. Work on single sheets is handed to the parts object given at construction. A
// failed open or create goes through DestoryOutBook, so the next command starts with no book held.
// That method closes without saving, so callers that want the contents save first.
constexpr int32_t kErrOverflow = 6;

bool fileExists(const std::string& path) {
    // The error_code form keeps a failed lookup from throwing; such a path counts as absent.
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The file has no write bit for anyone: the read-only attribute of this system.
bool fileIsReadOnly(const std::string& path) {
    struct stat info{};
    // A path that cannot be examined counts as writable here. Mode 0444 is read-only, 0644 is not.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Throws the pending error left by a routine that reports that way (CLastBook).
void throwPendingError() {
    const PendingError error = GetPendingError();
    if (error.number == 0) return;
    // Cleared before throwing, so the same error is not raised again by a later check.
    ClearPendingError();
    throw ReportError(error.number, error.description);
}

bool asBool(const Variant& value) {
    bool result = false;
    value.deref().toBool(&result);
    return result;
}

}  // namespace

COutBook::COutBook(CExcelApp& excel, IOutBookSheetParts* parts) : m_excel(excel), m_parts(parts) {
    m_excel.SetOutBook(this);
}

// The application wrapper may already be gone here (it ends its program itself), so nothing of it
// is touched.
COutBook::~COutBook() = default;

IOutBookSheetParts& COutBook::parts() { return *requireObject(m_parts); }

CLastBook& COutBook::LastBook() {
    if (!m_objLastBook) m_objLastBook = std::make_unique<CLastBook>();
    return *m_objLastBook;
}

IOutSheets& COutBook::SheetRecords() {
    if (!m_objSheetRecords) m_objSheetRecords = parts().MakeOutSheets(*this);
    return *requireObject(m_objSheetRecords.get());
}

void COutBook::Init(const std::string& outputFolder, const std::string& fileNamePattern,
                    const std::string& templateBook, const std::string& contentFolder) {
    m_strOutBookDir = outputFolder;
    m_strOrgOutBookName = fileNamePattern;
    // Any dot counts as an extension: "Daily" becomes "Daily.xls", but "Daily.v2" stays as it is.
    if (m_strOrgOutBookName.find('.') == std::string::npos) m_strOrgOutBookName += ".xls";
    m_strTemplateBookPath = templateBook;
    m_strActionReportBookPath = JoinPath(contentFolder, kActionReportBookFile);
}

int32_t COutBook::Cmd_ActionGo(const std::string& text, const std::string& nodeName) {
    // Stored before the text runs, because the commands are handed only this object and no node
    // name.
    m_strWriteActionNodeName = nodeName;
    return RunCommandText(*this, text);
}

void COutBook::Cmd_GoGroup(const std::string& group, const std::string& parameter) {
    PrepareExcel();
    int32_t found = 0;
    int32_t index = 1;
    if (m_parts != nullptr) m_parts->BeginGroupRun(*this);
    try {
        // Nothing in this loop advances index; the loop ends when Search returns null. An area
        // that throws stops the run, so later areas of the group do not run.
        while (ISelector* area = requireObject(m_objSelectors.get())->Search(group, index)) {
            ++found;
            StampCommandTime();
            area->GoErea(parameter);
        }
    } catch (...) {
        // The rows of the areas that ran, the failed one's too, still record what they wrote;
        // the area's failure is the command's result. Whatever ended the run, the sheets held
        // for it are let go: a later command outside a group must not use them.
        if (m_parts != nullptr) {
            // A failure while ending the run is dropped here, so that the rethrow below still
            // carries the area's error.
            try {
                m_parts->EndGroupRun(*this);
            } catch (...) {
            }
        }
        throw;
    }
    // Outside the try block, so its own failure reaches the caller and does not end the run twice.
    // It precedes the count check, so a group without areas also ends its run.
    if (m_parts != nullptr) m_parts->EndGroupRun(*this);
    if (found == 0) throw ReportError(kGroupNotFound, "The group does not exist");
}

void COutBook::DeleteObject() {
    CErrCtrl keep;
    keep.Push();
    // Comes first because DestoryOutBook, called inside it, still uses the sheet records released
    // further down.
    CloseExcelSub();
    if (m_objSelectors) {
        runStep([&] { m_objSelectors->DeleteObject(); });
        m_objSelectors.reset();
    }
    if (m_objSheetRecords) {
        runStep([&] { m_objSheetRecords->DeleteObject(); });
        m_objSheetRecords.reset();
    }
    if (m_objLastBook) {
        m_objLastBook->DeleteObject();
        m_objLastBook.reset();
    }
    keep.Pop();
}

// ---- Lifecycle -------------------------------------------------------------------------------

void COutBook::PrepareExcel() {
    m_excel.LockedExcel();
    PrepareSelectors();
}

void COutBook::PrepareSelectors() {
    if (m_objSelectors) return;
    OpenTemplateBook();
    // Held in a local until Init has succeeded, so a non-null m_objSelectors means loaded
    // selectors and the early return above can rely on it.
    std::unique_ptr<ISelectors> selectors = parts().MakeSelectors(*this);
    requireObject(selectors.get());
    try {
        selectors->Init(m_objTemplateBook);
    } catch (const ReportError&) {
        // The next command tries again.
        CErrCtrl keep;
        keep.Push();
        runStep([&] { selectors->DeleteObject(); });
        keep.Pop();
        throw;
    }
    m_objSelectors = std::move(selectors);
}

void COutBook::OpenTemplateBook() {
    // Called even when the template is already held, since the early return comes after it.
    m_excel.ForkExcel();
    if (m_objTemplateBook) return;
    Steps steps;
    steps.run([&] { m_objTemplateBook = m_excel.OpenWorkbook(m_strTemplateBookPath); });
    steps.run([&] { m_excel.ReVisible(); });
    steps.run([&] { m_objTemplateSheets = xl::getObject(m_objTemplateBook, "Worksheets"); });
    // A half-opened template is closed again; otherwise the next call would find m_objTemplateBook
    // set and take it as ready.
    if (!steps.failed()) return;
    CloseTemplateBook();
    throw ReportError(kTemplateNotOpened, "The template book cannot be opened");
}

void COutBook::CloseTemplateBook() {
    // The sheets reference goes before its book. A failed close is ignored and the book reference
    // is dropped all the same.
    m_objTemplateSheets.reset();
    if (!m_objTemplateBook) return;
    // Never saved: the controls removed before sheet copies stay in the template file.
    try {
        xl::closeUnsaved(m_objTemplateBook);
    } catch (const ReportError&) {
    }
    m_excel.ReVisible();
    m_objTemplateBook.reset();
}

void COutBook::PrepareOutBook() {
    if (m_objOutBook) return;
    std::string name;
    int32_t number = 0;
    // Errors of this routine are read from the pending slot, so an old one left there would look
    // like a failure of this call.
    ClearPendingError();
    m_strOutBookPath =
        LastBook().MakeContinueOutBookPath(m_strOutBookDir, m_strOrgOutBookName, &name, &number);
    throwPendingError();
    try {
        OpenOutBook();
    } catch (const ReportError&) {
        // Drops what OpenOutBook already stored. If no file is at the path, the book is then
        // created under the name and number found above.
        DestoryOutBook();
        // A book that is there but cannot be continued is kept: a numbered pattern moves on to a
        // new number, any other pattern fails with the open error.
        if (fileExists(m_strOutBookPath)) {
            if (!PatternNumbersBooks()) throw;
            m_strOutBookPath = FreeNewOutBookPath(&name, &number);
        }
        CreateRecordedOutBook(name, number);
        return;
    }
    // Recorded only once the book is open, so a failed open does not change the record.
    LastBook().DecisionLastBook(m_strOutBookDir, m_strOrgOutBookName, name, number);
}

void COutBook::CreateRecordedOutBook(const std::string& name, int32_t number) {
    try {
        CreateOutBook();
    } catch (const ReportError&) {
        // CreateOutBook stores its book before it is saved; if it stayed held, PrepareOutBook
        // would return early and use it.
        DestoryOutBook();  // the half-made book is forgotten
        throw;
    }
    LastBook().DecisionLastBook(m_strOutBookDir, m_strOrgOutBookName, name, number);
}

// Expands the pattern with 1 and 2: if both names are equal the number plays no part, and counting
// up could never find a free name.
bool COutBook::PatternNumbersBooks() const {
    return ExpandFileName(m_strOrgOutBookName, 1) != ExpandFileName(m_strOrgOutBookName, 2);
}

void COutBook::OpenOutBook() {
    // Stored before the later steps, which can throw; the caller has to clean up with
    // DestoryOutBook.
    m_objOutBook = m_excel.OpenWorkbook(m_strOutBookPath);
    m_objOutSheets = xl::getObject(m_objOutBook, "Worksheets");
    parts().PrepareActionReportSheet(*this);
}

std::string COutBook::FreeNewOutBookPath(std::string* name, int32_t* number) {
    ClearPendingError();
    std::string path =
        LastBook().MakeNewOutBookPath(m_strOutBookDir, m_strOrgOutBookName, name, number);
    throwPendingError();
    if (!fileExists(path)) return path;
    // Without this exit, the loop below would test the same name again and again.
    if (!PatternNumbersBooks()) {
        SetErrorDetailText(path);
        throw ReportError(kBookNotSaved, "A book of that name is already there");
    }
    // Counts up to the first free name, keeping name and number in step for the record. If the
    // proposed number is 3 and books 3 and 4 exist, the result is 5.
    while (fileExists(path)) {
        // Tested before the increment, since overflowing a signed integer is undefined.
        if (*number == std::numeric_limits<int32_t>::max())
            throw ReportError(kErrOverflow, RunTimeErrorText(kErrOverflow));
        ++*number;
        *name = ExpandFileName(m_strOrgOutBookName, *number);
        path = LastBook().CheckOutBookPath(m_strOutBookDir, *name);
        throwPendingError();
    }
    return path;
}

void COutBook::CreateOutBook() {
    CloseTemplateBook();
    try {
        m_objOutBook = m_excel.AddWorkbook(m_strTemplateBookPath);
    } catch (const ReportError&) {
        throw ReportError(kTemplateNotOpened, "The template book cannot be opened");
    }
    try {
        m_objOutSheets = xl::getObject(m_objOutBook, "Worksheets");
    } catch (const ReportError&) {
        throw ReportError(kOutBookBuildError, "The output book cannot be built");
    }
    // Has to run before the deletion, which spares the sheet held in m_objActionReportSheet by its
    // name.
    parts().PrepareActionReportSheet(*this);
    Steps steps;
    steps.run([&] {
        const std::string keep = xl::get(m_objActionReportSheet, "Name").asText();
        int32_t count = 0;
        xl::get(m_objOutSheets, "Count").deref().toI4(&count);
        // Deleting moves the later sheets up, so the position stays at 1 until the kept sheet is
        // there and then stays at 2. With A, R, B and R kept: A goes from 1, R is found at 1, B
        // goes from 2.
        int32_t position = 1;
        for (int32_t i = 0; i < count; ++i) {
            const DispatchPtr sheet = xl::getObject(m_objOutSheets, "Item", {Variant(position)});
            if (xl::get(sheet, "Name").asText() == keep)
                position = 2;
            else
                xl::call(sheet, "Delete");
        }
    });
    if (steps.failed()) throw ReportError(kOutBookBuildError, "The output book cannot be built");
    // An output book already at the path is never replaced.
    if (fileExists(m_strOutBookPath)) {
        SetErrorDetailText(m_strOutBookPath);
        throw ReportError(kBookNotSaved, "A book of that name is already there");
    }
    try {
        xl::call(m_objOutBook, "SaveAs", {Variant(m_strOutBookPath)});
    } catch (const ReportError&) {
        throw ReportError(kBookNotSaved, "The output book cannot be saved");
    }
}

void COutBook::Cmd_NewOutBook() {
    PrepareExcel();
    // Errors are held back so that the old book is closed and a new path looked for whatever
    // happens. The save error is thrown first, as it concerns data already written.
    std::optional<ReportError> saveError;
    if (m_objOutBook) {
        try {
            xl::call(m_objOutBook, "Save");
        } catch (const ReportError& e) {
            saveError = e;
        }
        DestoryOutBook();
    }
    std::string name;
    int32_t number = 0;
    std::string path;
    std::optional<ReportError> pathError;
    try {
        path = FreeNewOutBookPath(&name, &number);
    } catch (const ReportError& e) {
        pathError = e;
    }
    if (saveError) throw *saveError;
    if (pathError) throw *pathError;
    // Set only when both steps succeeded, so a failure leaves the old path in place.
    m_strOutBookPath = path;
    CreateRecordedOutBook(name, number);
}

void COutBook::Save() {
    ClearPendingError();
    if (!m_objOutBook) return;
    // Copied up front so the error below can still name the file if locking drops the book.
    const std::string path = m_strOutBookPath;
    m_excel.LockedExcel();
    // Locking notices an office that went away and forgets its book unsaved: the book's file
    // holds the last save, and what the text wrote since is lost.
    if (!m_objOutBook) {
        SetErrorDetailText(path);
        throw ReportError(kBookNotSaved, "The output book's application has gone");
    }
    // Two separate tests: the application may have opened the book read-only, or the file itself
    // may have no write bit.
    const bool readOnly = asBool(xl::get(m_objOutBook, "ReadOnly"));
    std::string fullName;
    xl::get(m_objOutBook, "FullName").deref().toText(&fullName);
    if (readOnly || fileIsReadOnly(fullName)) {
        SetErrorDetailText(fullName);
        throw ReportError(kBookNotSaved, "The output book is read-only");
    }
    xl::call(m_objOutBook, "Save");
    // A Save that raises nothing is not taken as proof; the book must also report that no changes
    // are left.
    if (!asBool(xl::get(m_objOutBook, "Saved")))
        throw ReportError(kBookNotSaved, "The output book cannot be saved");
}

// Closes both books without saving and drops every reference, sheets before the book. The record
// and report sheet references belong to this book and must not outlive it.
void COutBook::DestoryOutBook() {
    CErrCtrl keep;
    keep.Push();
    CloseTemplateBook();
    if (m_objSheetRecords) runStep([&] { m_objSheetRecords->RemoveAll(); });
    m_objActionReportSheet.reset();
    m_objOutSheets.reset();
    if (m_objOutBook) {
        // A book whose application no longer answers is not asked to close; its reference is still
        // released below.
        if (CheckExcelValidity()) {
            try {
                xl::closeUnsaved(m_objOutBook);
            } catch (const ReportError&) {
            }
        }
        m_objOutBook.reset();
    }
    keep.Pop();
}

void COutBook::CloseExcelSub() {
    runStep([&] { m_excel.LockedExcel2(); });
    // Saving has to come before DestoryOutBook, which discards unsaved changes, and the
    // application is shut down only after the books are released.
    if (m_objOutBook) runStep([&] { xl::call(m_objOutBook, "Save"); });
    DestoryOutBook();
    m_excel.ShutDownExcel();
    // Pending errors from closing are dropped, so they do not surface in a later command.
    ClearPendingError();
}

// Asks the book for its application as a sign of life. With no book held there is nothing to
// disprove, so the answer is true.
bool COutBook::CheckExcelValidity() {
    if (!m_objOutBook) return true;
    try {
        return static_cast<bool>(xl::getObject(m_objOutBook, "Application"));
    } catch (const ReportError&) {
        return false;
    }
}

// ---- Commands --------------------------------------------------------------------------------

void COutBook::Cmd_CopySheets() { parts().Cmd_CopySheets(*this); }
void COutBook::Cmd_CopySheet(const std::string& sheet) { parts().Cmd_CopySheet(*this, sheet); }
void COutBook::Cmd_PrintBook() { parts().Cmd_PrintBook(*this); }
void COutBook::Cmd_PrintSheet(const std::string& sheet) { parts().Cmd_PrintSheet(*this, sheet); }
void COutBook::Cmd_Run(const std::string& macro) { parts().Cmd_Run(*this, macro); }
void COutBook::Cmd_RunWithParam(const std::string& macro, const std::string& parameter) {
    parts().Cmd_RunWithParam(*this, macro, parameter);
}

void COutBook::Cmd_Show() {
    PrepareExcel();
    PrepareOutBook();
    // Reached only when both preparations succeeded; if either throws, the application is not
    // shown.
    m_excel.Show();
}

// Prepares nothing, so hiding neither opens the template nor creates an output book.
void COutBook::Cmd_Hide() { m_excel.Hide(); }

void COutBook::Cmd_CloseExcel() { CloseExcelSub(); }

void COutBook::UnlockedExcel() { m_excel.UnlockedExcel(); }

}  // namespace report
