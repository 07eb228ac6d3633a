// The output book's sheet members as the areas see them, as a double over real books of one office:
// copies of a template sheet are made in the output book before its "Action Report" sheet and
// named "<template>_<n>", and every area of that template sheet starts afresh in a new copy; area
// rows are kept on the Action Report sheet from row 9 on (no template rows). Templates with
// action-area carriers are made with the spreadsheet layer's typed face, as the template editor
// places them; the node file fetch copies local files into fresh temporary files.
#pragma once

#include "report/area_book.h"
#include "report/excel_calls.h"
#include "report/report_error.h"
#include "report/routines.h"
#include "report/selectors.h"

#include "rangeselect/properties.h"

#include "spreadsheet/application.h"
#include "spreadsheet/area_carrier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace report_office_test {

namespace xl = report::xl;
using automation::DispatchPtr;
using automation::Variant;

class AreaBookDouble : public report::IAreaBook {
public:
    AreaBookDouble(DispatchPtr templateBook, DispatchPtr outBook)
        : m_template(std::move(templateBook)), m_out(std::move(outBook)) {
        m_ars = xl::getObject(xl::getObject(m_out, "Worksheets"), "Item", {Variant(int32_t(1))});
        xl::put(m_ars, "Name", Variant("Action Report"));
    }

    report::CSelectors* selectors = nullptr;
    std::string node = "WRITER";
    std::vector<std::string> copies;  // names of the copies made, in order

    DispatchPtr GetActiveOutSheet(const std::string& templateSheet) override {
        auto it = m_current.find(templateSheet);
        if (it != m_current.end()) {
            if (DispatchPtr sheet = outSheet(it->second)) return sheet;
        }
        return Cmd_CopySheet(templateSheet);
    }
    DispatchPtr Cmd_CopySheet(const std::string& templateSheet) override {
        const DispatchPtr source =
            xl::getObject(xl::getObject(m_template, "Worksheets"), "Item", {Variant(templateSheet)});
        xl::callNamed(source, "Copy", {{"Before", Variant(m_ars)}});
        const DispatchPtr copy = xl::getObject(m_ars, "Previous");
        const std::string name = templateSheet + "_" + std::to_string(++m_made[templateSheet]);
        xl::put(copy, "Name", Variant(name));
        m_current[templateSheet] = name;
        copies.push_back(name);
        if (selectors != nullptr) selectors->RefrashSheetInfo(templateSheet, copy);
        return copy;
    }
    DispatchPtr ActionReportSheet() override { return m_ars; }
    int32_t GetEreaInfoY(int32_t arsNo) override { return arsNo + 8; }
    int16_t InsertEreaInfo() override { return ++m_rows; }
    std::string WriteActionNodeName() override { return node; }

    // The output sheet of that name; throws when there is none.
    DispatchPtr requireSheet(const std::string& name) {
        const DispatchPtr found = outSheet(name);
        if (!found) throw std::runtime_error("no output sheet " + name);
        return found;
    }
    // The output sheet of that name; null when there is none.
    DispatchPtr outSheet(const std::string& name) {
        try {
            return xl::getObject(xl::getObject(m_out, "Worksheets"), "Item", {Variant(name)});
        } catch (const report::ReportError&) {
            return DispatchPtr();
        }
    }

private:
    DispatchPtr m_template;
    DispatchPtr m_out;
    DispatchPtr m_ars;
    std::map<std::string, std::string> m_current;
    std::map<std::string, int> m_made;
    int16_t m_rows = 0;
};

inline Variant cellValue(const DispatchPtr& sheet, int32_t row, int32_t column) {
    return xl::get(xl::getObject(sheet, "Cells", {Variant(row), Variant(column)}), "Value");
}
// The cell's value as text; "" for an empty cell.
inline std::string cellText(const DispatchPtr& sheet, int32_t row, int32_t column) {
    std::string out;
    const Variant v = cellValue(sheet, row, column);
    if (!v.deref().isEmpty()) v.toText(&out);
    return out;
}

// Runs the first area of the group as a group command does (command time stamped first): its
// error code, 0 when it ran through, -1 when no area has the group.
inline int32_t runGroup(report::CSelectors& selectors, const std::string& group,
                        const std::string& parameter = {}) {
    report::StampCommandTime();
    int32_t index = 1;
    report::CSelector* area = selectors.Search(group, index);
    if (area == nullptr) return -1;
    try {
        area->GoErea(parameter);
    } catch (const report::ReportError& e) {
        return e.number();
    }
    return 0;
}

// Copies `source` into a new file of the test's temporary folder for each fetch; records the
// fetches and the files it made.
class LocalFileFetch : public report::INodeFileFetch {
public:
    explicit LocalFileFetch(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
    }
    std::string source;
    int32_t result = 0;
    bool removeBeforeReturn = false;  // hands out the path of a file that is gone
    std::vector<std::string> calls;
    std::vector<std::string> made;

    int32_t ReadFile(const std::string& node, int32_t kind, char* path, int32_t number) override {
        return fetch("ReadFile " + node + " " + std::to_string(kind) + " " + std::to_string(number),
                     path);
    }
    int32_t ReadFinalFile(const std::string& node, int32_t kind, char* path) override {
        return fetch("ReadFinalFile " + node + " " + std::to_string(kind), path);
    }
    int32_t ReadBackupData(const std::string& node, int32_t kind, char* path) override {
        return fetch("ReadBackupData " + node + " " + std::to_string(kind), path);
    }
    int32_t CaptureScreen(const std::string& node, char* path) override {
        return fetch("CaptureScreen " + node, path);
    }

private:
    int32_t fetch(const std::string& call, char* path) {
        calls.push_back(call);
        if (result != 0) return result;
        const std::filesystem::path file =
            m_folder / ("TLAct_" + std::to_string(made.size()) +
                        std::filesystem::path(source).extension().string());
        std::filesystem::copy_file(source, file);
        made.push_back(file.string());
        if (removeBeforeReturn) std::filesystem::remove(file);
        std::snprintf(path, report::kFetchPathBuffer, "%s", file.c_str());
        return 0;
    }
    std::filesystem::path m_folder;
};

// One action-area control of a template: its sheet, cells ("B2:D3") and properties by name.
struct AreaSpec {
    AreaSpec(std::string s, std::string c, std::map<std::string, std::string> p,
             std::string text = {})
        : sheet(std::move(s)), cells(std::move(c)), properties(std::move(p)),
          packed(std::move(text)) {}
    std::string sheet;
    std::string cells;
    std::map<std::string, std::string> properties;
    std::string packed;  // when not empty: the carrier's text as it is (a damaged one)
};

inline std::string packedOf(const std::map<std::string, std::string>& properties) {
    using namespace outside::rangeselect;
    PropertySet set = PropertySet::initial();
    // Neutral start: no stamps, no clearing, append.
    for (auto [name, value] :
         {std::pair{"HeaderTimeStamp", "0"}, std::pair{"EndTimeStamp", "0"},
          std::pair{"CellClear", "0"}, std::pair{"WriteMethod", "1"},
          std::pair{"ItemNameUse", "0"}}) {
        set.set(*findProperty(name), value);
    }
    for (const auto& [name, value] : properties) set.set(*findProperty(name), value);
    return set.pack();
}

// A flat grey baseline JPEG of width x height pixels (multiples of 8).
inline std::vector<uint8_t> flatJpeg(int width, int height) {
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                              0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    j.insert(j.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00, 8});
    j.insert(j.end(), 63, 1);
    j.insert(j.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, uint8_t(height >> 8), uint8_t(height),
                       uint8_t(width >> 8), uint8_t(width), 0x01, 0x01, 0x11, 0x00});
    // DC table: one code of length 2 for category 0; AC table: one code of length 1 (end).
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0, 1});
    j.insert(j.end(), 14, 0);
    j.push_back(0x00);
    j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1});
    j.insert(j.end(), 15, 0);
    j.push_back(0x00);
    j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    // Every block: DC difference 0 ("00"), end of block ("0"); the last byte padded with ones.
    const int blocks = (width / 8) * (height / 8);
    const int bits = 3 * blocks;
    std::vector<uint8_t> scan(static_cast<size_t>((bits + 7) / 8), 0);
    if (bits % 8) scan.back() = static_cast<uint8_t>((1u << (8 - bits % 8)) - 1);
    j.insert(j.end(), scan.begin(), scan.end());
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

// Saves a template book at `path` with the given sheets (each with its name in A1), the areas, and
// whatever `extra` adds, using an office of its own that ends before this returns.
inline void makeAreaTemplate(const std::string& path, const std::vector<std::string>& sheets,
                             const std::vector<AreaSpec>& areas,
                             const std::function<void(spreadsheet::Workbook&)>& extra = {}) {
    spreadsheet::Application maker = spreadsheet::Application::create();
    spreadsheet::Workbook book = maker.addWorkbook().value();
    spreadsheet::Worksheet last = book.worksheet(1).value();
    while (book.worksheetCount().value() > 1) book.worksheet(2).value().remove();
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0) last = book.addWorksheetAfter(last).value();
        EXPECT_TRUE(last.setName(sheets[i]).ok());
        last.cells(1, 1).value().setValue(spreadsheet::CellValue::fromText(sheets[i]));
    }
    int n = 0;
    for (const AreaSpec& area : areas) {
        spreadsheet::Worksheet sheet = book.worksheet(area.sheet).value();
        const std::string packed = area.packed.empty() ? packedOf(area.properties) : area.packed;
        EXPECT_TRUE(spreadsheet::addActionArea(sheet, sheet.range(area.cells).value(),
                                               "Area" + std::to_string(++n), packed)
                        .ok())
            << area.sheet << " " << area.cells;
    }
    if (extra) extra(book);
    EXPECT_TRUE(book.saveAs(path).ok());
    book.close(false);
    maker.quit();
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace report_office_test
