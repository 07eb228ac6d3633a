// Registering an action module's file: the library's "DllRegisterServer", else the program with
// "/regserver".
#include "quillon/module_registration.h"

#include "quillon/action_ui.h"
#include "quillon/message_boxes.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "tolapi/environment.h"

#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/text_format.h"
#include "platform/window.h"

#include <cstdint>
#include <filesystem>

namespace quillon {

namespace {

constexpr int kRegistrationFailed = 9428;  // "Failed to Action(%s) regitration"
constexpr const char* kRegisterEntry = "DllRegisterServer";
constexpr const char* kRegServerSwitch = "/regserver";

// The library's own registration; the library is freed in every case.
bool registerAsLibrary(const std::string& path) {
    platform::HMODULE library = platform::LoadLibrary(path);
    if (library == nullptr) return false;
    using RegisterEntry = int32_t (*)();
    auto entry = reinterpret_cast<RegisterEntry>(platform::GetProcAddress(library, kRegisterEntry));
    const bool registered = entry != nullptr && entry() == 0;
    platform::FreeLibrary(library);
    return registered;
}

void pumpMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
}

// The file as a program with "/regserver" in its own folder, waited for while this thread's
// messages are handled. A program that fails says so with its exit code.
bool registerAsProgram(const std::string& path) {
    platform::Process program;
    platform::ProcessOptions options;
    options.workingDirectory = std::filesystem::path(path).parent_path().string();
    const std::string commandLine = platform::formatText("\"%s\" %s", {path, kRegServerSwitch});
    if (!program.startCommandLine(commandLine, options)) return false;
    if (program.waitPumping(platform::INFINITE_WAIT, pumpMessages, 1) != platform::WaitResult::Ended) return false;
    const auto code = program.exitCode();
    return code.has_value() && *code == 0;
}

}  // namespace

ModuleRegistration RegisterModulePath(const std::string& path) {
    if (registerAsLibrary(path) || registerAsProgram(path)) {
        ResInfoBox(kStringModuleRegistered, path);
        return ModuleRegistration::Registered;
    }
    ErrorBox(kRegistrationFailed, path);
    return ModuleRegistration::Failed;
}

ModuleRegistration RegisterModuleFile(CServerControl* control, CActionUi* ui) {
    if (control == nullptr || control->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return ModuleRegistration::NoRight;
    }
    std::string path;
    if (ui == nullptr || !ui->ChooseModuleFile(tolapi::CEnvironment().GetAttachmentDir(), path) || path.empty())
        return ModuleRegistration::Cancelled;
    return RegisterModulePath(path);
}

}  // namespace quillon
