// Headings of the action report book's two template sheets.
#include "report/action_report_book.h"

namespace report {

// Both languages must keep the same columns in the same order, four for templates and eight for
// areas. ReadActionReportRows reads cells by position, taking the key from column 5 and the record
// count from column 7.
ActionReportHeadings actionReportHeadings(bool japanese) {
    if (japanese) {
        return {"Action Report JPN",
                "アクションレポート",
                "テンプレートシート",
                {"No.", "テンプレートシート", "コピー数", "最新のシート"},
                "アクションエリア",
                {"No.", "テンプレートシート", "更新回数", "出力シート", "キー", "グループ",
                 "書込み件数", "更新日時"}};
    }
    return {"Action Report ENG",
            "Action Report",
            "Template sheets",
            {"No.", "Template sheet", "Copies", "Latest sheet"},
            "Action areas",
            {"No.", "Template sheet", "Updates", "Output sheet", "Key", "Group", "Records",
             "Updated"}};
}

}  // namespace report
