// The two settings pages and the folder chooser as ParameterSheet shows them: the page models
// kept for the object's next ParameterSheet (hidden, not unloaded), each shown modally through its
// Qt form. Needs the caller's QApplication (the editor's); main thread only.
#pragma once

#include "actions/csv/csv_action.h"
#include "actions/csv/design_page.h"
#include "actions/csv/param_page.h"

#include <memory>

namespace actions::csv::qt {

class QtSettingsPages : public SettingsPages {
public:
    // `picker` plays "Use Excel sheet" (the module gives officeRangePicker(); empty: text 117
    // alone, the range kept).
    explicit QtSettingsPages(DesignPage::RangePicker picker = {}, DriveLister drives = mountedDrives);
    ~QtSettingsPages() override;

    void loadFirstPage(CsvActionState& state) override;
    void loadSecondPage(CsvActionState& state) override;
    void unloadPages() override;
    void refreshSecondPage(CsvActionState& state) override;
    void showFirstPage(CsvActionState& state) override;
    void showSecondPage(CsvActionState& state) override;

private:
    void ensurePages(CsvActionState& state);

    DesignPage::RangePicker m_picker;
    DriveLister m_drives;
    std::unique_ptr<ParamPage> m_first;
    std::unique_ptr<DesignPage> m_second;
};

}  // namespace actions::csv::qt
