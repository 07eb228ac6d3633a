// The filing settings dialogs' shared folder steps (see settings_folder.h).
#include "actions/filing/settings_folder.h"

#include "actions/filing/filing_texts.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <filesystem>
#include <unistd.h>

namespace actions::filing {
namespace {

// The longest message of the Retry/Cancel box, in characters.
constexpr size_t kLoadErrorLength = 256;

}  // namespace

// The error code overload keeps a missing or unreadable path from throwing; such a path counts as
// not there.
bool folderExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// A directory needs both rights: read to list it, execute to enter it.
bool driveReadable(const std::string& drive) {
    return ::access(drive.c_str(), R_OK | X_OK) == 0;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// One pass settles the folder first and its drive second. A folder from the chooser goes straight
// to the drive check, and only Retry starts another pass, which tests the folder again in case it
// has gone since. folder and drive are the caller's own, so a choice stays in them even when the
// result is NotReady.
StoredFolder MakeSureOfStoredFolder(std::string& folder, std::string& drive, DialogFlags& flags,
                                    const StoredFolderCheck& check) {
    for (;;) {
        if (!folderExists(folder)) {
            const int answer = platform::MessageBox(
                0,
                check.texts->text(kTextFolderMissing) + "\r" + folder + "\r\r" +
                    check.texts->text(kTextCreateFolder),
                "", platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
            if (answer == platform::IDCANCEL) {
                flags.continueFlag = false;
                return StoredFolder::GaveUp;
            }
            flags.createFolder = answer == platform::IDYES;
            FolderChoice choice;
            choice.FolderCreateChoice = flags.createFolder ? -1 : 0;
            if (check.chooser) check.chooser(choice);
            // No chooser counts as a cancelled one; the caller's folder is left as it was.
            if (!check.chooser || choice.FolderDialogOK == 0) {
                flags.continueFlag = false;
                return StoredFolder::GaveUp;
            }
            folder = choice.ChosenFolder;
            drive = choice.ChosenDrive;
        }
        const std::string folderDrive = check.driveOf(folder);
        if (check.ready(folderDrive)) return StoredFolder::Ready;
        std::string failure = "Device unavailable ( " + folderDrive + " )";
        // The limit counts characters, not bytes: end moves on by one UTF-8 character at a time,
        // so the cut cannot split one.
        size_t end = 0;
        for (size_t n = 0; n < kLoadErrorLength && end < failure.size(); ++n)
            end = platform::utf8Next(failure, end);
        failure.resize(end);
        if (platform::MessageBox(0, failure, "", platform::MB_RETRYCANCEL | platform::MB_SETFOREGROUND) !=
            platform::IDRETRY)
            return StoredFolder::NotReady;
    }
}

}  // namespace actions::filing
