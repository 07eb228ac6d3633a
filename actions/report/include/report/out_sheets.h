// The output sheet records: for every template sheet copied into the current output book, how many
// copies were made, the name of the latest one and the template row of the Action Report sheet
// that shows it. Rebuilt from the Action Report sheet whenever a book is opened.
#pragma once

#include "report/out_book_parts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace report {

// The template rows of the Action Report sheet, as a record writes itself into them.
class ITemplateRows {
public:
    virtual ~ITemplateRows() = default;
    // Adds a template row below the last one; its number. Throws ReportError when it cannot.
    virtual int16_t InsertTemplateInfo() = 0;
    // Writes template row `number`: the number, the template sheet's name (as text), the copy count
    // and the latest copy's name (as text).
    virtual void WriteTemplateRow(int32_t number, const std::string& templateSheet, int32_t addCount,
                                  const std::string& lastOutSheet) = 0;
};

class COutSheet {
public:
    void Init(const std::string& orgTemplateSheet, const std::string& lastOutSheetName,
              int32_t addCount, int32_t apsTemplateInfoNo);
    // The template sheet's name equals `orgTemplateSheet`, ignoring letter case.
    bool Equ(const std::string& orgTemplateSheet) const;
    // Writes the record into its template row, adding the row first when it has none. When the row
    // cannot be added the record keeps 0 (the next copy tries again) and the error goes on.
    void UpdateTemplateInfoCell(ITemplateRows& rows);
    void DeleteObject() {}

    int32_t APSTemplateInfoNo() const { return m_lAPSTemplateInfoNo; }
    void APSTemplateInfoNo(int32_t value) { m_lAPSTemplateInfoNo = value; }
    const std::string& OrgTemplateSheet() const { return m_strOrgTemplateSheet; }
    const std::string& LastOutSheetName() const { return m_strLastOutSheetName; }
    void LastOutSheetName(const std::string& value) { m_strLastOutSheetName = value; }
    int32_t AddCount() const { return m_lAddCount; }
    void AddCount(int32_t value) { m_lAddCount = value; }

private:
    int32_t m_lAPSTemplateInfoNo = 0;
    std::string m_strOrgTemplateSheet;
    std::string m_strLastOutSheetName;
    int32_t m_lAddCount = 0;
};

class COutSheets : public IOutSheets {
public:
    int32_t Count() const { return static_cast<int32_t>(m_records.size()); }
    // Updates the record of the template sheet (its first letter case kept) or appends a new one.
    COutSheet& Regist(const std::string& templateSheet, const std::string& outSheet, int32_t copies,
                      int32_t templateInfoNo);
    // The first record of the template sheet (any letter case); null when there is none.
    COutSheet* Search(const std::string& templateSheet);
    // The record at a position from 1; a position outside raises the subscript error.
    COutSheet& Item(int32_t index);
    void Remove(int32_t index);
    void RemoveAll() override;
    void DeleteObject() override { RemoveAll(); }

private:
    std::vector<std::unique_ptr<COutSheet>> m_records;
};

}  // namespace report
