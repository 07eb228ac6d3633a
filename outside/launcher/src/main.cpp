// "TallyScopeLuncher.EXE": runs views of the installed view programs, started by the editor with
// a program title and node, a view file, or the system time bar switch.
#include "launcher/launch_command.h"
#include "launcher/launcher_host.h"

#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);  // views close through their host
    platform::qt::installQtMessageBoxPresenter();
    platform::qt::QtMessagePump pump;

    outside::launcher::LauncherHost host;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!host.run(outside::launcher::parseLaunchCommand(arguments))) return 1;
    return application.exec();
}
