// The database action's settings pages as ParameterSheet shows them (see settings_pages.h).
#include "actions_database_qt/settings_pages.h"

#include "actions_database_qt/detail_page_form.h"
#include "actions_database_qt/form_param_form.h"
#include "actions_qt/folder_chooser_form.h"

namespace actions::database::qt {

// Only stores the arguments. The models are made at first use, because they are loaded from the
// record given then.
QtDbSettingsPages::QtDbSettingsPages(PageModule module, DetailPage::Kind kind, SpreadsheetFactory spreadsheet,
                                     DriveLister drives)
    : m_module(std::move(module)), m_kind(kind), m_spreadsheet(std::move(spreadsheet)), m_drives(std::move(drives)) {}

// Members are destroyed in reverse order of declaration, so m_param goes before the m_detail it
// was built on.
QtDbSettingsPages::~QtDbSettingsPages() = default;

// The pages' first use loads them from the record of that moment.
void QtDbSettingsPages::ensurePages(const DbActionParameter& record) {
    // The details model has to exist first, because FormParam is constructed on it.
    if (!m_detail) m_detail = std::make_unique<DetailPage>(m_kind, m_module.text);
    if (!m_param) {
        FormParam::Seams seams;
        // The seams capture `this`, so this object must stay in place while m_param lives. The
        // chooser's outcome travels back in `choice`, not through exec()'s result.
        seams.chooser = [this](FolderChoice& choice) {
            FolderChooser chooser(choice, *m_module.chooserTexts, m_drives);
            actions::qt::FolderChooserForm form(chooser);
            form.exec();
        };
        seams.details = [this](DbActionParameter& edited) {
            DetailPageForm form(*m_detail, edited, m_module.text);
            return form.exec() == QDialog::Accepted;
        };
        seams.spreadsheet = m_spreadsheet;
        seams.drives = m_drives;
        m_param = std::make_unique<FormParam>(m_module, *m_detail, std::move(seams));
        // Runs once per model. Later calls find m_param set and ignore `record`, which keeps the
        // page's state.
        m_param->Form_Load(record);
    }
}

void QtDbSettingsPages::loadParameterForm(DbActionParameter& record, int16_t& folderDialogOK) {
    ensurePages(record);
    m_param->LoadParameterForm(record, folderDialogOK);
}

void QtDbSettingsPages::loadDetailForm(DbActionParameter& record) {
    ensurePages(record);
    m_detail->LoadDetailForm(record);
}

// The settings page goes first, as it works on the details model. The next use builds both anew.
void QtDbSettingsPages::unloadPages() {
    m_param.reset();
    m_detail.reset();
}

// The widgets are built anew for each showing, on the kept model. exec() blocks until the form
// closes, and the outcome is in settingsAccepted.
void QtDbSettingsPages::showParameterForm(DbActionParameter& record, int16_t& settingsAccepted) {
    ensurePages(record);
    m_param->show();
    FormParamForm form(*m_param, record, settingsAccepted);
    form.exec();
}

}  // namespace actions::database::qt
