/*
 * Keeps one record for each template sheet, with its latest copy's name, its number of copies and
 * the number of its row on the report sheet. Regist looks the template up by name and overwrites
 * the record found, or appends a new one; UpdateTemplateInfoCell then writes the record out
 * through ITemplateRows. Item and Remove count positions from 1. The list owns the records, so a
 * reference from Search, Regist or Item ends with Remove or RemoveAll.
 */
#include "report/out_sheets.h"

#include "report/report_error.h"

#include <strings.h>

namespace report {

void COutSheet::Init(const std::string& orgTemplateSheet, const std::string& lastOutSheetName,
                     int32_t addCount, int32_t apsTemplateInfoNo) {
    m_strOrgTemplateSheet = orgTemplateSheet;
    m_strLastOutSheetName = lastOutSheetName;
    m_lAddCount = addCount;
    m_lAPSTemplateInfoNo = apsTemplateInfoNo;
}

bool COutSheet::Equ(const std::string& orgTemplateSheet) const {
    // Sheet names compare as the office compares them: ASCII letters ignoring case, the rest exact.
    return m_strOrgTemplateSheet.size() == orgTemplateSheet.size() &&
           ::strcasecmp(m_strOrgTemplateSheet.c_str(), orgTemplateSheet.c_str()) == 0;
}

void COutSheet::UpdateTemplateInfoCell(ITemplateRows& rows) {
    // Number 0 means no row yet. The inserted row's number is kept, so later updates rewrite that
    // row instead of adding another.
    if (m_lAPSTemplateInfoNo == 0) m_lAPSTemplateInfoNo = rows.InsertTemplateInfo();
    rows.WriteTemplateRow(m_lAPSTemplateInfoNo, m_strOrgTemplateSheet, m_lAddCount,
                          m_strLastOutSheetName);
}

COutSheet& COutSheets::Regist(const std::string& templateSheet, const std::string& outSheet,
                              int32_t copies, int32_t templateInfoNo) {
    if (COutSheet* found = Search(templateSheet)) {
        found->LastOutSheetName(outSheet);
        found->AddCount(copies);
        found->APSTemplateInfoNo(templateInfoNo);
        return *found;
    }
    auto record = std::make_unique<COutSheet>();
    record->Init(templateSheet, outSheet, copies, templateInfoNo);
    m_records.push_back(std::move(record));
    return *m_records.back();
}

COutSheet* COutSheets::Search(const std::string& templateSheet) {
    for (const auto& record : m_records)
        if (record->Equ(templateSheet)) return record.get();
    return nullptr;
}

COutSheet& COutSheets::Item(int32_t index) {
    if (index < 1 || index > Count()) throw ReportError(kErrSubscript, "Subscript out of range");
    return *m_records[static_cast<size_t>(index - 1)];
}

void COutSheets::Remove(int32_t index) {
    // Called only for its range check, which throws before erase can get a bad position.
    Item(index);
    m_records.erase(m_records.begin() + (index - 1));
}

void COutSheets::RemoveAll() {
    // Going from the end keeps the positions still to be visited unchanged.
    for (int32_t i = Count(); i >= 1; --i) {
        Item(i).DeleteObject();
        Remove(i);
    }
}

}  // namespace report
