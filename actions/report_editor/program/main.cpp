// LayoutForge.exe: the template editor the report action starts for one template book, with the
// arguments "/File" <book> "/Action" <name> "/Temp" <settings file>. Ends when its window goes.
#include "report_editor_qt/dialog_edit_template.h"

#include "report_qt/form_config_form.h"

#include "rangeselect_qt/property_dialog_form.h"

#include "platform_qt_widgets/close_on_termination.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include <QApplication>
#include <QGuiApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::qt::installQtMessageBoxPresenter();
    outside::rangeselect::qt::installQtPropertyDialog();
    report::qt::installHelpPane();

    // Installed first: a signal that comes while the office starts is served once the window runs.
    platform::qt::CloseOnTermination termination;
    report_editor::EditTemplateOptions options;
    // The office is shown beside the window where there is a screen to show it on.
    const QString platformName = QGuiApplication::platformName();
    options.visibleOffice = platformName != "offscreen" && platformName != "minimal";

    report_editor::DialogEditTemplateModel model(std::vector<std::string>(argv + 1, argv + argc),
                                                 options);
    model.Initialize();
    if (model.Closed()) return 0;
    report_editor::qt::DialogEditTemplate window(model);
    window.setClosedHandler([] { QApplication::quit(); });
    window.load();
    window.show();
    window.sync();
    if (model.Closed()) return 0;  // gone before the loop runs: quit() would not reach it
    return application.exec();
}
