// One folder level for the filing upload action (see folders.h).
#include "actions/filing/folders.h"

#include "actions/filing/filing_texts.h"

#include "actions/common/action_helpers.h"

#include <filesystem>

namespace actions::filing {

bool MakeFolder(const std::string& path, bool showMessage, const RangeSetLog& log) {
    if (showMessage) return MakeOneFolder(path, filingTexts());
    std::error_code error;
    if (std::filesystem::create_directory(path, error) && !error) return true;
    log.line(kLogError, "CSV Write: " + path + " " + filingTexts().text(kTextCannotCreateFolder));
    return false;
}

}  // namespace actions::filing
