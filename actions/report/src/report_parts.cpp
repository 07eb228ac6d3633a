// The real parts of a report action.
#include "report/report_parts.h"

#include "report/excel_app.h"
#include "report/node_file_fetch.h"
#include "report/node_reader.h"
#include "report/out_book.h"
#include "report/out_book_sheets.h"
#include "report/temporary_data.h"

#include "platform/dynamic_library.h"

#include <memory>

namespace report {
namespace {

// The output book with what it stands on: the sheet commands and the node file fetch, which loads
// the command-panel library for itself when an area first fetches a file.
class ReportOutBook : public IOutBook {
public:
    ReportOutBook(CExcelApp& excel, CTL* reader)
        : m_fetch(m_panelModule), m_sheets(reader, &m_fetch), m_book(excel, &m_sheets) {}
    ~ReportOutBook() override {
        if (m_panelModule != nullptr) platform::FreeLibrary(m_panelModule);
    }

    void Init(const std::string& outputFolder, const std::string& fileNamePattern,
              const std::string& templateBook, const std::string& contentFolder) override {
        m_book.Init(outputFolder, fileNamePattern, templateBook, contentFolder);
    }
    int32_t Cmd_ActionGo(const std::string& text, const std::string& nodeName) override {
        return m_book.Cmd_ActionGo(text, nodeName);
    }
    void DeleteObject() override { m_book.DeleteObject(); }

private:
    platform::HMODULE m_panelModule = nullptr;
    PanelFileFetch m_fetch;
    COutBookSheets m_sheets;
    COutBook m_book;
};

}  // namespace

ActionParts makeReportParts() {
    ActionParts parts;
    auto excel = std::make_unique<CExcelApp>();
    auto reader = std::make_unique<CTL>();
    parts.outBook = std::make_unique<ReportOutBook>(*excel, reader.get());
    parts.excelApp = std::move(excel);
    parts.nodeReader = std::move(reader);
    parts.settings = std::make_unique<c_TemporaryData>();
    return parts;
}

}  // namespace report
