// The settings pages as ParameterSheet shows them (see settings_pages.h).
#include "actions_csv_qt/settings_pages.h"

#include "actions_csv_qt/design_page_form.h"
#include "actions_csv_qt/param_page_form.h"
#include "actions_qt/folder_chooser_form.h"

#include "actions/csv/csv_texts.h"

namespace actions::csv::qt {

// Creates both page models on first need and keeps them until unloadPages, so a later showing
// continues from the same models. Forms are built anew on the stack for each showing, after the
// model's show. The result of exec is not used; the outcome travels through the models.
QtSettingsPages::QtSettingsPages(DesignPage::RangePicker picker, DriveLister drives)
    : m_picker(std::move(picker)), m_drives(std::move(drives)) {}

QtSettingsPages::~QtSettingsPages() = default;

// `state` counts only when a page is created: an existing page stays with the state it was built
// on until unloadPages drops it.
void QtSettingsPages::ensurePages(CsvActionState& state) {
    if (!m_first) {
        m_first = std::make_unique<ParamPage>(
            state,
            [drives = m_drives](FolderChoice& choice) {
                FolderChooser chooser(choice, csvTexts(), drives);
                actions::qt::FolderChooserForm form(chooser);
                form.exec();
            },
            m_drives);
        m_first->load();
    }
    if (!m_second) {
        m_second = std::make_unique<DesignPage>(state);
        m_second->load();
    }
}

void QtSettingsPages::loadFirstPage(CsvActionState& state) {
    ensurePages(state);
    m_first->loadFromRecord();
}

void QtSettingsPages::loadSecondPage(CsvActionState& state) {
    ensurePages(state);
    m_second->loadFromRecord();
}

void QtSettingsPages::unloadPages() {
    m_first.reset();
    m_second.reset();
}

void QtSettingsPages::refreshSecondPage(CsvActionState& state) {
    ensurePages(state);
    m_second->SetTemplEnabled();
}

void QtSettingsPages::showFirstPage(CsvActionState& state) {
    ensurePages(state);
    m_first->show();
    ParamPageForm form(*m_first);
    form.exec();
}

void QtSettingsPages::showSecondPage(CsvActionState& state) {
    ensurePages(state);
    m_second->show();
    DesignPageForm form(*m_second, m_picker);
    form.exec();
}

}  // namespace actions::csv::qt
