// tls_GetTallyScopeProgramList: the process's list of installed view programs, kept in a growable
// buffer for the life of the library and read again while it is empty.
#include "host_folder.h"
#include "tallyscope/program_file.h"
#include "tallyscope/program_head.h"
#include "tallyscope/strings.h"

#include "chartkit/variable.h"
#include "platform/message_box.h"
#include "platform/text_format.h"

#include <cstring>
#include <mutex>

namespace tallyscope {
namespace {

// Keeps one process-wide list of program heads as bytes in a growable buffer, with a count and a
// mutex. tls_GetTallyScopeProgramList fills it from the program folder while the count is 0 and
// hands out a pointer into the buffer itself, so code that changes the buffer later must reckon
// with callers still holding that pointer. setHostFolderForTest empties the list so that the next
// call reads again.
constexpr platform::DWORD kInitialRoom = 10 * sizeof(STallyScopeProgramHead);

struct ProgramList {
    chartkit::CVariable heads{kInitialRoom};
    int count = 0;
    std::mutex mutex;
    ~ProgramList() { heads.Free(); }
};

ProgramList& programList() {
    static ProgramList list;
    return list;
}

void reportUnreadable(const std::filesystem::path& file) {
    const platform::StringTable& strings = tallyscopeStrings();
    platform::MessageBox(
        0, platform::formatText(strings.text(kStringCantOpenProgramFile), {file.string()}),
        strings.text(kStringCaption), platform::MB_OK);
}

}  // namespace

void setHostFolderForTest(const std::filesystem::path& folder) {
    // Releases the folder's lock before the list's lock is taken. The reading path takes the
    // list's lock first and the folder's inside it, so holding both here in the opposite order
    // could deadlock.
    setHostFolder(folder);
    ProgramList& programs = programList();
    std::lock_guard lock(programs.mutex);
    programs.heads.Clear();
    programs.count = 0;
}

}  // namespace tallyscope

extern "C" int tls_GetTallyScopeProgramList(int* count, tallyscope::STallyScopeProgramHead** list) {
    using namespace tallyscope;
    ProgramList& programs = programList();
    std::lock_guard lock(programs.mutex);
    if (programs.count == 0) {
        const auto heads =
            readProgramFolder(programFolder(), platform::currentLanguage(), reportUnreadable);
        programs.heads.Clear();
        for (const STallyScopeProgramHead& head : heads) {
            // The count rises only after a head was added, so it does not include a head whose Add
            // failed.
            if (!programs.heads.Add(&head, sizeof head)) break;
            ++programs.count;
        }
    }
    if (count != nullptr) *count = programs.count;
    if (list != nullptr) {
        *list = reinterpret_cast<STallyScopeProgramHead*>(programs.heads.GetData());
    }
    return 0;
}
