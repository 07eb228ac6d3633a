// The database settings page and the details page as ParameterSheet shows them: the models kept
// for the object's next ParameterSheet (hidden, not unloaded), each shown modally through its Qt
// form; the folder chooser over the module's texts. Needs the caller's QApplication (the
// editor's); main thread only.
#pragma once

#include "actions/database/db_action_object.h"
#include "actions/database/detail_page.h"
#include "actions/database/form_param.h"

#include <memory>

namespace actions::database::qt {

class QtDbSettingsPages : public DbSettingsPages {
public:
    // `module` and `kind` name the write or the read module's pages; `spreadsheet` lists a
    // workbook's sheets; `drives` the drive list (mounted filesystems by default).
    QtDbSettingsPages(PageModule module, DetailPage::Kind kind, SpreadsheetFactory spreadsheet,
                      DriveLister drives = mountedDrives);
    ~QtDbSettingsPages() override;

    void loadParameterForm(DbActionParameter& record, int16_t& folderDialogOK) override;
    void loadDetailForm(DbActionParameter& record) override;
    void unloadPages() override;
    void showParameterForm(DbActionParameter& record, int16_t& settingsAccepted) override;

    // The models (null before the first use and after unloadPages).
    FormParam* settingsPage() const { return m_param.get(); }
    DetailPage* detailPage() const { return m_detail.get(); }

private:
    void ensurePages(const DbActionParameter& record);

    PageModule m_module;
    DetailPage::Kind m_kind;
    SpreadsheetFactory m_spreadsheet;
    DriveLister m_drives;
    std::unique_ptr<DetailPage> m_detail;
    std::unique_ptr<FormParam> m_param;
};

}  // namespace actions::database::qt
