// The safe save: temporary file beside the target, checked writers, one rename.
#include "quillon/project_save.h"

#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "planbase/npj_images.h"

#include "tolapi/message_boxes.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A temporary file in the target's folder (so the rename stays on one file system), removed
// when the save does not hand it over.
class TemporaryBeside {
public:
    // mkstemp creates the file and replaces the six X in `pattern` with its unique suffix; for the
    // target plan.dat the pattern is .plan.dat.XXXXXX. If that fails m_path stays empty, which
    // SaveProjectFile takes as a failed save and the destructor as nothing to remove.
    explicit TemporaryBeside(const fs::path& target) {
        std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) return;
        ::close(fd);
        m_path = pattern;
    }
    ~TemporaryBeside() {
        if (!m_path.empty()) {
            std::error_code ignored;
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            fs::remove(m_path, ignored);
        }
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    const std::string& path() const { return m_path; }
    // To be called once the file has been renamed, so that the destructor no longer removes
    // anything under the old name.
    void release() { m_path.clear(); }

private:
    std::string m_path;
};

bool syncFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && synced;
}

// The base project is copied first because the writers replace tables inside an existing file. The
// sync comes last, so the contents are on disk before the rename makes them the target. A null
// writer counts as a failure.
bool writeInto(const std::string& temporary, const std::string& target, const std::string& baseProject,
               const ProjectSaveParts& parts) {
    std::error_code error;
    if (!fs::copy_file(baseProject, temporary, fs::copy_options::overwrite_existing, error)) return false;
    // The saved file keeps the permissions of the one it replaces.
    const fs::file_status old = fs::status(target, error);
    if (!error && fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), error);
    for (CProjectFileWriter* writer : parts.writers) {
        if (writer == nullptr || !writer->SaveToProject(temporary)) return false;
    }
    if (parts.saveServerDatabase && parts.saveServerDatabase(temporary) != 0) return false;
    return syncFile(temporary, O_RDONLY);
}

}  // namespace

// Returns 0 when there is nothing to say. A size equal to kMaxPackSize is already too large, and
// that is told even when `report` is false.
uint32_t packSizeMessage(bool sizeKnown, uint32_t size, bool report) {
    if (!sizeKnown) return report ? kStringFileAccessFailed : 0;
    if (size >= kMaxPackSize) return kStringPackTooLarge;
    return report ? kStringPackSizeCorrect : 0;
}

bool SaveProjectFile(const std::string& target, const std::string& baseProject, const ProjectSaveParts& parts,
                     bool reportSize) {
    // An absolute path gives even a bare file name a parent folder, which the directory sync below
    // needs.
    const fs::path targetPath = fs::absolute(fs::path(target));
    TemporaryBeside temporary(targetPath);
    bool saved = !temporary.path().empty() && writeInto(temporary.path(), targetPath.string(), baseProject, parts);
    if (saved) {
        std::error_code error;
        // The rename replaces the target in one step; until then the old file is untouched.
        fs::rename(temporary.path(), targetPath, error);
        saved = !error;
    }
    if (!saved) {
        tolapi::ResErrorBox(quillonStrings(), kStringFileCreateFailed, target);
        return false;
    }
    temporary.release();
    syncFile(targetPath.parent_path().string(), O_RDONLY | O_DIRECTORY);

    // The file is already in place here, so the size only chooses a message and the save still
    // returns true.
    unsigned size = 0;
    const bool sizeKnown = CDBGetS201Size(targetPath.c_str(), &size) != 0;
    switch (packSizeMessage(sizeKnown, size, reportSize)) {
    case kStringPackTooLarge:
        tolapi::ResErrorBox(quillonStrings(), kStringPackTooLarge, size, kMaxPackSize);
        break;
    case kStringPackSizeCorrect:
        ResInfoBox(kStringPackSizeCorrect, size);
        break;
    case kStringFileAccessFailed:
        tolapi::ResErrorBox(quillonStrings(), kStringFileAccessFailed);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace quillon
