// Areas of a real template run against a real output book: the template is made with carriers,
// opened in the action's own office beside a new output book, and its areas collected with the
// book double, a node reader over a recording TolEasy and a fetch of local files.
#pragma once

#include "area_book_double.h"
#include "report_office_fixture.h"
#include "../doubles/recording_easy.h"

#include "report/error_model.h"
#include "report/node_reader.h"
#include "report/routines.h"
#include "report/selectors.h"

#include "automation/safe_array.h"

#include <memory>

namespace report_office_test {

class AreaOfficeTest : public ReportOfficeTest {
protected:
    void TearDown() override {
        m_selectors.reset();
        m_book.reset();
        if (m_excel) m_excel->ShutDownExcel();
        m_excel.reset();
        report::setCommandClockForTest({});
        ReportOfficeTest::TearDown();
    }

    // Makes the template and opens it with a new output book in an office of the action's own.
    void open(const std::vector<std::string>& sheets, const std::vector<AreaSpec>& areas,
              const std::function<void(spreadsheet::Workbook&)>& extra = {}) {
        const std::string path = file("template.xls");
        makeAreaTemplate(path, sheets, areas, extra);
        report::setCommandClockForTest([] {
            return platform::SYSTEMTIME{2024, 3, 2, 5, 9, 7, 2, 0};
        });
        m_excel = std::make_unique<CExcelApp>();
        m_excel->ForkExcel();
        m_template = m_excel->OpenWorkbook(path);
        m_out = xl::objectOf(xl::call(m_excel->workbooks(), "Add"));
        m_book = std::make_unique<AreaBookDouble>(m_template, m_out);
        m_reader = std::make_unique<report::CTL>(m_easy);
        m_fetch = std::make_unique<LocalFileFetch>(dir() / "fetched");
        m_selectors = std::make_unique<report::CSelectors>(
            report::AreaServices{m_book.get(), m_reader.get(), m_fetch.get()});
        m_book->selectors = m_selectors.get();
        m_selectors->Init(m_template);
    }

    // The first area of the group.
    report::CSelector& area(const std::string& group) {
        int32_t index = 1;
        report::CSelector* found = m_selectors->Search(group, index);
        if (found == nullptr) throw std::runtime_error("no area of group " + group);
        return *found;
    }

    int32_t run(const std::string& group, const std::string& parameter = {}) {
        return runGroup(*m_selectors, group, parameter);
    }
    DispatchPtr sheet(const std::string& name) { return m_book->requireSheet(name); }
    static Variant value(const DispatchPtr& s, int32_t r, int32_t c) { return cellValue(s, r, c); }
    static std::string text(const DispatchPtr& s, int32_t r, int32_t c) { return cellText(s, r, c); }
    // The values of the area row of ARSNo `n` (8 columns).
    std::vector<std::string> areaRow(int32_t n) {
        std::vector<std::string> row;
        for (int32_t c = 1; c <= 8; ++c) row.push_back(text(m_book->ActionReportSheet(), n + 8, c));
        return row;
    }
    // Lines of the log holding the area-cut message.
    static size_t cutLines() {
        return logWith(report::ReportText(report::kAreaCutMessage)).size();
    }
    static double commandTime() { return automation::makeDate(2024, 3, 5, 9, 7, 2); }

    report_test::RecordingEasy m_easy;
    std::unique_ptr<CExcelApp> m_excel;
    DispatchPtr m_template;
    DispatchPtr m_out;
    std::unique_ptr<AreaBookDouble> m_book;
    std::unique_ptr<report::CTL> m_reader;
    std::unique_ptr<LocalFileFetch> m_fetch;
    std::unique_ptr<report::CSelectors> m_selectors;
};

// A one-dimensional array of 16-bit device values, as TolEasy gives them.
inline Variant words(std::initializer_list<int32_t> values) {
    automation::SafeArray array;
    automation::SafeArray::create(automation::VarType::I4,
                                  {{0, static_cast<uint32_t>(values.size())}}, &array);
    int32_t i = 0;
    for (int32_t v : values) *array.at(i++) = Variant(v);
    return Variant(std::move(array));
}

}  // namespace report_office_test
