// The output book's sheet commands as a double over the real office: the Action Report sheet is a
// plain sheet of that name placed first ("broken" in A1 reads as a damaged sheet), "#Copy Sheet"
// writes its name into B1 of that sheet, the other commands and the areas only record, and an
// area of a group can be told to fail.
#pragma once

#include "report_office_fixture.h"

#include "report/error_model.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace report_office_test {

using namespace report;

// Gives the output book its commands, area selectors and sheet records from one object. The book
// calls the command methods directly and gets Selectors and Records from the two Make methods;
// commands, selectors and records append to the same calls list, so its order is the order of the
// work. The nested objects keep a reference to this one, which must therefore outlive them.
class OfficeSheetParts : public IOutBookSheetParts {
public:
    struct Area {
        std::string group;
        int32_t failWith = 0;  // GoErea throws this code when not 0
    };
    // Fill this before Selectors.Init runs: Init makes one Selector per entry, and a selector
    // finds its entry by position.
    std::vector<Area> areas;
    std::vector<std::string> calls;

    void PrepareActionReportSheet(COutBook& book) override {
        // A sheet already held is kept as it is, so the damage check below runs only after a
        // lookup or an add.
        if (book.ActionReportSheet()) return;
        const DispatchPtr sheets = book.OutSheets();
        try {
            book.ActionReportSheet() = xl::getObject(sheets, "Item", {Variant(kActionReportSheetName)});
        } catch (const ReportError&) {
            const DispatchPtr first = xl::getObject(sheets, "Item", {Variant(int32_t(1))});
            book.ActionReportSheet() = xl::objectOf(
                xl::callNamed(sheets, "Add", {{"Before", Variant(first)}}));
            xl::put(book.ActionReportSheet(), "Name", Variant(kActionReportSheetName));
        }
        // The book already holds the sheet when this throws; clearing that reference is left to
        // the caller.
        if (cellText(book.ActionReportSheet(), "A1") == "broken")
            throw ReportError(kActionReportSheetCorrupted, "The Action Report sheet is corrupted");
    }
    void Cmd_CopySheets(COutBook&) override { calls.push_back("CopySheets"); }
    void Cmd_CopySheet(COutBook& book, const std::string& sheet) override {
        calls.push_back("CopySheet " + sheet);
        // The call is recorded before the preparations, so it shows even when one of them throws;
        // the write needs the sheet they provide.
        book.PrepareExcel();
        book.PrepareOutBook();
        setCell(book.ActionReportSheet(), "B1", sheet);
    }
    void Cmd_PrintBook(COutBook&) override { calls.push_back("PrintBook"); }
    void Cmd_PrintSheet(COutBook&, const std::string& s) override { calls.push_back("PrintSheet " + s); }
    void Cmd_Run(COutBook&, const std::string& m) override { calls.push_back("Run " + m); }
    void Cmd_RunWithParam(COutBook&, const std::string& m, const std::string& p) override {
        calls.push_back("Run " + m + "|" + p);
    }

    class Selector : public ISelector {
    public:
        Selector(OfficeSheetParts& owner, size_t index) : m_owner(owner), m_index(index) {}
        void GoErea(const std::string& parameter) override {
            // Numbers count from 1, and a failing area is recorded before it throws.
            m_owner.calls.push_back("Area " + std::to_string(m_index + 1) + "|" + parameter);
            if (int32_t code = m_owner.areas[m_index].failWith) {
                RaiseError(code);  // a node's own code arrives as 1021
                throwPending();
            }
        }

    private:
        static void throwPending() {
            // Copied before clearing, so the exception carries the error and nothing stays pending
            // for a later call.
            const PendingError e = GetPendingError();
            ClearPendingError();
            throw ReportError(e.number, e.description);
        }
        OfficeSheetParts& m_owner;
        size_t m_index;
    };
    class Selectors : public ISelectors {
    public:
        explicit Selectors(OfficeSheetParts& owner) : m_owner(owner) {}
        void Init(const DispatchPtr& templateBook) override {
            requireObject(templateBook.get());
            m_owner.calls.push_back("Selectors.Init");
            // Appends without clearing, so call Init once per object; Search relies on m_areas[i]
            // belonging to areas[i].
            for (size_t i = 0; i < m_owner.areas.size(); ++i)
                m_areas.push_back(std::make_unique<Selector>(m_owner, i));
        }
        // index is the 1-based place to start from and, on a hit, becomes the place after it. With
        // areas G1, g1, G1, G2, a search for G1 from 1 hits three times, leaving index at 2, 3 and
        // 4; the fourth call returns null and leaves it at 4. The returned pointer stays owned by
        // m_areas.
        ISelector* Search(const std::string& group, int32_t& index) override {
            for (size_t i = static_cast<size_t>(index - 1); i < m_areas.size(); ++i) {
                if (automation::sameName(m_owner.areas[i].group, group)) {
                    index = static_cast<int32_t>(i + 2);
                    return m_areas[i].get();
                }
            }
            return nullptr;
        }
        void DeleteObject() override { m_owner.calls.push_back("Selectors.DeleteObject"); }

    private:
        OfficeSheetParts& m_owner;
        std::vector<std::unique_ptr<Selector>> m_areas;
    };
    class Records : public IOutSheets {
    public:
        explicit Records(OfficeSheetParts& owner) : m_owner(owner) {}
        void RemoveAll() override { m_owner.calls.push_back("Records.RemoveAll"); }
        void DeleteObject() override { m_owner.calls.push_back("Records.DeleteObject"); }

    private:
        OfficeSheetParts& m_owner;
    };

    std::unique_ptr<ISelectors> MakeSelectors(COutBook&) override {
        return std::make_unique<Selectors>(*this);
    }
    std::unique_ptr<IOutSheets> MakeOutSheets(COutBook&) override {
        return std::make_unique<Records>(*this);
    }
};

}  // namespace report_office_test
