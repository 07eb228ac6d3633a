// The setup dialog's model: folders in, script run on OK.
#include "setup/setup_dialog_model.h"

#include "setup/setup_texts.h"
#include "setup/text_filter.h"

#include "platform/language.h"

#include <algorithm>

namespace setup {

// Carries the two folder texts between the application object and the dialog: the constructor
// copies them out, browsed() replaces one of them, and accept() hands both to the run.
int userLanguageFlag() {
    return platform::currentLanguage() == platform::Language::Japanese ? kLanguageJapanese : kLanguageEnglish;
}

SetupDlgModel::SetupDlgModel(CSetupApp& app) : m_app(app) {
    folder[0] = app.folder1();
    folder[1] = app.folder2();
}

std::optional<std::string> SetupDlgModel::browsed(int row, const std::optional<std::string>& path) {
    // A missing path and an empty one get the same error text, and the row keeps its folder;
    // nullopt means success.
    if (!path || path->empty()) return std::string(kMsgFolderInputError);
    folder[row == 0 ? 0 : 1] = *path;
    return std::nullopt;
}

int SetupDlgModel::accept(int language) { return m_app.run(folder[0], folder[1], language); }

std::string messageTextForDisplay(const std::string& text) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\x01', '\n');
    return shown;
}

}  // namespace setup
