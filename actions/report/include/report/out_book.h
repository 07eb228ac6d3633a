// COutBook: the report action's output book and command executor. Cmd_ActionGo runs a command text
// item by item (command_executor.h) against the output workbook; this class holds the book's
// lifecycle: getting the spreadsheet application ready, opening and closing the template book,
// continuing the last output book or making a new one, saving, forgetting it and shutting the
// application down. The sheet commands, the Action Report sheet, the areas and the sheet records
// are reached through IOutBookSheetParts (out_book_parts.h).
//
// Every member that fails throws ReportError; Cmd_ActionGo turns that into its result.
#pragma once

#include "report/action_parts.h"
#include "report/command_executor.h"
#include "report/excel_app.h"
#include "report/last_book.h"
#include "report/out_book_parts.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <memory>
#include <string>

namespace report {

inline constexpr int32_t kActionReportSheetTemplateError = 9840;
inline constexpr int32_t kTemplateNotOpened = 9842;
inline constexpr int32_t kOutBookBuildError = 9843;
inline constexpr int32_t kActionReportSheetCorrupted = 9851;
inline constexpr int32_t kGroupNotFound = 9852;
inline constexpr const char* kActionReportBookFile = "ActionReportBook.xls";
inline constexpr const char* kActionReportSheetName = "Action Report";

class COutBook : public IOutBook, public IBookCommands, public IOutBookValidity {
public:
    // `excel` is the action's own application wrapper, `parts` the sheet commands; both outlive
    // the book.
    COutBook(CExcelApp& excel, IOutBookSheetParts* parts);
    ~COutBook() override;

    // IOutBook
    void Init(const std::string& outputFolder, const std::string& fileNamePattern,
              const std::string& templateBook, const std::string& contentFolder) override;
    int32_t Cmd_ActionGo(const std::string& text, const std::string& nodeName) override;
    void DeleteObject() override;

    const std::string& WriteActionNodeName() const { return m_strWriteActionNodeName; }

    // IBookCommands
    void Cmd_GoGroup(const std::string& group, const std::string& parameter) override;
    void Cmd_NewOutBook() override;
    void Cmd_CopySheets() override;
    void Cmd_CopySheet(const std::string& sheet) override;
    void Cmd_PrintBook() override;
    void Cmd_PrintSheet(const std::string& sheet) override;
    void Cmd_Run(const std::string& macro) override;
    void Cmd_RunWithParam(const std::string& macro, const std::string& parameter) override;
    void Cmd_Show() override;
    void Cmd_Hide() override;
    void Cmd_CloseExcel() override;
    // Saves the output book when one is held: 9844 when it is read-only, its file has no write
    // bit, its office went away (the book is forgotten), or it is not saved afterwards.
    void Save() override;
    void CloseTemplateBook() override;
    void UnlockedExcel() override;

    // IOutBookValidity
    bool CheckExcelValidity() override;
    // Forgets the output book (closing it unsaved while its application lives); keeps the
    // pending error.
    void DestoryOutBook() override;
    // Saves the book, forgets it and shuts the application down; never fails.
    void CloseExcelSub();

    // ---- Used by the sheet commands and the areas ----
    void PrepareExcel();
    void PrepareOutBook();
    void OpenTemplateBook();
    CExcelApp& Excel() { return m_excel; }
    IOutSheets& SheetRecords();
    // The template's areas; null until the template book has been read.
    ISelectors* Selectors() { return m_objSelectors.get(); }
    const std::string& OutBookPath() const { return m_strOutBookPath; }
    const std::string& OutBookDir() const { return m_strOutBookDir; }
    const std::string& OrgOutBookName() const { return m_strOrgOutBookName; }
    const std::string& ActionReportBookPath() const { return m_strActionReportBookPath; }
    const std::string& TemplateBookPath() const { return m_strTemplateBookPath; }
    const automation::DispatchPtr& TemplateBook() const { return m_objTemplateBook; }
    const automation::DispatchPtr& TemplateSheets() const { return m_objTemplateSheets; }
    const automation::DispatchPtr& OutBook() const { return m_objOutBook; }
    const automation::DispatchPtr& OutSheets() const { return m_objOutSheets; }
    automation::DispatchPtr& ActionReportSheet() { return m_objActionReportSheet; }
    int16_t& TemplateInfoCount() { return m_iTemplateInfoCount; }
    int16_t& EreaInfoCount() { return m_iEreaInfoCount; }

private:
    IOutBookSheetParts& parts();
    void PrepareSelectors();
    void OpenOutBook();
    void CreateOutBook();
    // CreateOutBook, then the book is recorded as the last one; a failure forgets the book.
    void CreateRecordedOutBook(const std::string& name, int32_t number);
    // True when the pattern numbers its books (its names differ by book number).
    bool PatternNumbersBooks() const;
    CLastBook& LastBook();
    // The path of a new book that no file holds yet; the number moves on past books that exist
    // when the pattern numbers its books, else the command fails with 9844.
    std::string FreeNewOutBookPath(std::string* name, int32_t* number);

    CExcelApp& m_excel;
    IOutBookSheetParts* m_parts;

    std::string m_strOutBookPath;
    std::string m_strOutBookDir;
    std::string m_strOrgOutBookName;
    std::string m_strActionReportBookPath;
    std::string m_strTemplateBookPath;
    automation::DispatchPtr m_objTemplateBook;
    automation::DispatchPtr m_objTemplateSheets;
    automation::DispatchPtr m_objOutBook;
    automation::DispatchPtr m_objOutSheets;
    automation::DispatchPtr m_objActionReportSheet;
    int16_t m_iTemplateInfoCount = 0;
    int16_t m_iEreaInfoCount = 0;
    std::unique_ptr<ISelectors> m_objSelectors;
    std::unique_ptr<IOutSheets> m_objSheetRecords;
    std::unique_ptr<CLastBook> m_objLastBook;
    std::string m_strWriteActionNodeName;
};

}  // namespace report
