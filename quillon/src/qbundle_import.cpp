// The Q-Bundle symbol import and check, the project preparation and the registry path walk.
#include "quillon/qbundle_import.h"

#include "quillon/network_item.h"
#include "quillon/quillon_doc.h"

#include "quillon/drawing_symbols.h"
#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/node_symbol_date.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"
#include "quillon/symbol_files.h"

#include "draftacc/draftacc.h"

#include "tolapi/controller_types.h"
#include "tolapi/node_address.h"

#include "platform/process.h"
#include "platform/single_instance.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quillon {
namespace {

// Imports the symbols of a project's data file into the project tree and checks whether project,
// file and node still agree. Both commands start with checkedProject. KXAnalyz then feeds the
// file's records to QBundleRecordHandler, which has no context argument and finds its target
// through a thread-local pointer that a QBundleScope must have set. A file that is not prepared
// yet is first run through the external project manager and analyzed again. The registry helpers
// serve to find that program's folder.
constexpr size_t kRecord1DateOffset = 10;
constexpr platform::DWORD kPreparationPollMs = 1000;
constexpr const char* kVersionBlock = "\\StringFileInfo\\040904B0\\";

// Thread-local, so imports on different threads do not write into each other's state.
thread_local QBundleState* t_state = nullptr;

std::mutex& askerMutex() {
    static std::mutex mutex;
    return mutex;
}

// The mutex above guards this object; take it for both reading and replacing.
NodeSymbolDateAsker& nodeDateAsker() {
    static NodeSymbolDateAsker asker;
    return asker;
}

// Writes the variable file to a new "SxF…" file in the temporary folder: its path, empty on failure.
std::string writeTemporary(const uint8_t* data, uint32_t size) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    // mkstemp replaces the six X characters in place, so the name has to be a writable string, and
    // it holds the real path afterwards.
    std::string name = (folder / (std::string(kQBundleTempPrefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::string();
    size_t written = 0;
    // A write may take only part of the data, so the loop goes on from where the last one stopped.
    // An error or a write of 0 bytes ends it.
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that is not complete is deleted, so callers never get the path of a truncated one.
    if (written != size) {
        std::filesystem::remove(name, error);
        return std::string();
    }
    return name;
}

// Keeps the trailing slash, so a file name can be appended directly: "/a/b.exe" gives "/a/", and a
// bare "b.exe" gives "./".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The steps both commands start with: the project file, its controller type, the right. The
// project path, or empty after the message.
std::string checkedProject(CNodeListItem& nodes, CNpjTreeItem& target) {
    std::string file;
    target.GetScreenDataFile(file);
    if (file.empty()) {
        ErrorBox(kStringNoProjectFile);
        return std::string();
    }
    platform::WORD type = 0;
    if (!tolapi::GetDFWFileToPLCType(file.c_str(), &type)) {
        ErrorBox(kStringNoProjectFile);
        return std::string();
    }
    tolapi::CLookCncPlc* types = nodes.ControllerTypes();
    const auto* node = dynamic_cast<CNodeItem*>(&target);
    // Only the low 16 bits are compared. The value 0, for a target that is not a node or a node
    // without a type, skips the comparison with the file's type.
    const platform::WORD nodeType = node != nullptr ? static_cast<platform::WORD>(node->row.PLCType & 0xFFFF) : 0;
    if (types == nullptr || types->PLCTypeToTbl(type) == nullptr || (nodeType != 0 && nodeType != type)) {
        ErrorBox(kStringPlcTypeDiffers);
        return std::string();
    }
    CServerControl* server = nodes.Server();
    if (server == nullptr || server->CheckAccessRight(kAdministratorRight) == 0) {
        ErrorBox(kStringNotAdministrator);
        return std::string();
    }
    return file;
}

}  // namespace

// Returns 0 on every path, including records it ignores: a record with an error, one of another
// kind, or one that arrives while no scope is active.
int QBundleRecordHandler(uint16_t kind, uint32_t recordId, uint32_t error, uint32_t size, const uint8_t* data) {
    QBundleState* state = t_state;
    if (state == nullptr || error != 0 || (kind & kQBundleKindMask) != kQBundleKindUsed) return 0;
    if (recordId == kQBundleVariableRecord) {
        const std::string written = writeTemporary(data, size);
        if (!written.empty()) {
            std::error_code ignored;  // nothing may throw through the reader's callback
            // The variable record can come more than once, for instance when the file is analyzed
            // again after the preparation; the earlier temporary file is removed before the new
            // one takes its place.
            if (!state->temporaryFile.empty()) std::filesystem::remove(state->temporaryFile, ignored);
            state->temporaryFile = written;
            state->file = written;
        }
    } else if (recordId == kQBundleDateRecord) {
        // Four bytes are read from offset 10, so at least 14 have to be there; a shorter record
        // leaves record1 unchanged.
        if (size >= kRecord1DateOffset + 4) {
            const uint8_t* p = data + kRecord1DateOffset;
            // Assembled from single bytes, lowest first, which works on any byte order and
            // alignment: 78 56 34 12 gives 0x12345678.
            state->record1 = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
    } else if (recordId == kQBundleScreenRecord) {
        // Copied, because the import uses the data only after the reader has returned.
        state->screen.assign(data, data + size);
    }
    return 0;
}

// Remembers the previous state, and the destructor puts it back, so scopes may nest. The state has
// to outlive the scope.
QBundleScope::QBundleScope(QBundleState& state) : m_previous(t_state) {
    t_state = &state;
}

QBundleScope::~QBundleScope() {
    t_state = m_previous;
}

// Opens the path one part at a time and closes each intermediate key as soon as the next step has
// been tried. Empty parts, as from a doubled or leading backslash, are skipped. A path without
// parts returns root itself, so callers must compare with root before they close the key. A
// failure returns 0 with nothing left open.
platform::HKEY OpenRegistryPath(platform::HKEY root, const std::string& path, bool create) {
    platform::HKEY current = root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '\\')) {
        if (part.empty()) continue;
        platform::HKEY next = 0;
        const platform::LONG result =
            create ? platform::RegCreateKeyEx(current, part, &next) : platform::RegOpenKeyEx(current, part, &next);
        if (current != root) platform::RegCloseKey(current);
        if (result != platform::ERROR_SUCCESS) return 0;
        current = next;
    }
    return current;
}

// A null name reads the key's default value. A missing key, a value that is not a string and a
// failed read all give an empty text.
std::string ReadRegistryString(platform::HKEY root, const std::string& path, const char* name) {
    const platform::HKEY key = OpenRegistryPath(root, path, false);
    if (key == 0) return std::string();
    const std::string value = name != nullptr ? name : "";
    platform::DWORD type = 0, size = 0;
    std::string text;
    // The first query only asks for type and size; the second reads into a buffer of that size.
    if (platform::RegQueryValueEx(key, value, &type, nullptr, &size) == platform::ERROR_SUCCESS &&
        type == platform::REG_SZ && size > 0) {
        std::vector<platform::BYTE> data(size);
        if (platform::RegQueryValueEx(key, value, &type, data.data(), &size) == platform::ERROR_SUCCESS)
            text.assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), size));
    }
    if (key != root) platform::RegCloseKey(key);
    return text;
}

// For example, `"/d/p.exe" "%1"` loses its last five characters, then the quotes, and gives the
// folder "/d/". Without a registered command the current folder is used.
std::string GetDraftwellFolder() {
    std::string command = ReadRegistryString(platform::HKEY_CLASSES_ROOT, kBenchtopCommandKey, nullptr);
    if (command.empty()) return "./";
    // The command is the program's quoted path and ` "%1"`: the file argument goes, then the quotes.
    if (command.size() > 5) command.resize(command.size() - 5);
    std::string program;
    for (char c : command)
        if (c != '"') program += c;
    return folderOf(program);
}

// Reads the version entries as text lines and takes the leading number of each: "12.3" counts as
// 12. Lines without the block prefix, an equals sign or a number are passed over. It succeeds only
// if both versions were found; on false, one of the outputs may already have been written.
bool ReadDraftInfoVersions(const std::string& folder, int& fileVersion, int& productVersion) {
    std::ifstream file(folder + "DraftInfo.dll");
    if (!file) return false;
    bool haveFile = false, haveProduct = false;
    std::string line;
    while (std::getline(file, line)) {
        // Removes the carriage return that std::getline leaves at the end of a line with Windows
        // line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(kVersionBlock, 0) != 0) continue;
        const std::string rest = line.substr(std::string(kVersionBlock).size());
        const size_t equals = rest.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = rest.substr(0, equals);
        const char* value = rest.c_str() + equals + 1;
        char* end = nullptr;
        const long first = std::strtol(value, &end, 10);
        // strtol leaves end at the start when there is no number, which tells this case from a
        // real 0.
        if (end == value) continue;
        if (name == "FileVersion") {
            fileVersion = static_cast<int>(first);
            haveFile = true;
        } else if (name == "ProductVersion") {
            productVersion = static_cast<int>(first);
            haveProduct = true;
        }
    }
    return haveFile && haveProduct;
}

// Returns 0 when the file could be analyzed after the preparation, or -1 after a message. It must
// run inside the caller's QBundleScope, because the analysis at the end fills that state.
int PrepareQBundleProject(const std::string& projectFile) {
    const std::string folder = GetDraftwellFolder();
    int fileVersion = 0, productVersion = 0;
    if (!ReadDraftInfoVersions(folder, fileVersion, productVersion) || fileVersion < kMinimumDraftInfoVersion ||
        productVersion < kMinimumDraftInfoVersion) {
        ErrorBox(kStringNotPrepared, projectFile);
        return -1;
    }
    {
        // The project manager holds its instance lock while it runs.
        platform::SingleInstanceLock probe;
        // Only a probe: the inner block ends its life before the manager is started, since the
        // manager holds the same lock while it runs.
        if (!probe.acquire(kBenchtopInstanceLock)) {
            ErrorBox(kStringManagerRunning);
            return -1;
        }
    }
    // The project path is one argument, whatever it holds.
    const std::string command =
        "\"" + folder + "Benchtop1.exe\" /c " + platform::QuoteArgument(projectFile);
    platform::Process manager;
    if (!manager.startCommandLine(command)) {
        ErrorBox(kStringPreparationNotStarted);
        return -1;
    }
    // Waits without an overall limit: each timeout merely starts the next wait, and the loop ends
    // when the manager does or the wait fails.
    while (manager.wait(kPreparationPollMs) == platform::WaitResult::TimedOut) {
    }
    // The manager's exit code is not consulted; a successful analysis is the proof that the
    // preparation worked. This pass also delivers the records the first one could not.
    if (KXAnalyz(projectFile.c_str(), 0, QBundleRecordHandler) != draftacc::kAnalyzed) {
        ErrorBox(kStringPreparationFailed);
        return -1;
    }
    return 0;
}

// Returns 0 in every case; the outcome reaches the user through message boxes. Locals are
// destroyed in reverse order, so the temporary file is removed while the state that names it still
// exists.
uint32_t ImportQBundleSymbols(CNodeListItem& nodes, CNpjTreeItem& target) {
    QBundleState state;
    state.file = checkedProject(nodes, target);
    if (state.file.empty()) return 0;
    // Kept apart because the record handler replaces state.file with the temporary variable file,
    // while the preparation still needs the project's path.
    const std::string project = state.file;
    QBundleScope scope(state);
    // The state is freed (and the temporary variable file removed) however the import ends.
    struct Cleanup {
        QBundleState& state;
        ~Cleanup() {
            std::error_code error;
            if (!state.temporaryFile.empty()) std::filesystem::remove(state.temporaryFile, error);
        }
    } cleanup{state};
    // A date that cannot be read counts as 0 and does not stop the import.
    if (_GetS10002Date(project.c_str(), &state.date) != 0) state.date = 0;
    int result = KXAnalyz(project.c_str(), 0, QBundleRecordHandler);
    if (result == draftacc::kNotPrepared) {
        result = PrepareQBundleProject(project);
    } else if (result != draftacc::kAnalyzed) {
        ErrorBox(kStringNoProjectFile);
    }
    if (result != 0) return 0;
    int registered = 0, errors = 0;
    // By now state.file names the temporary variable file if the analysis delivered a variable
    // record.
    uint32_t code = target.OnImportQmrSymbols(state.file, registered, errors);
    // The screen symbols follow only if the variable symbols went in without a code. Both steps
    // get the same two counters for the message below.
    if (code == 0) {
        code = target.OnImportS1Symbols(state.screen.data(), state.screen.size(), state.record1, state.date,
                                        registered, errors);
        if (code != 0) ErrorBox(kStringUndefinedScreenSymbols, static_cast<int>(code));
    }
    // The document is marked only if something was registered, whereas the counts are shown even
    // after a failed step.
    if (registered > 0 && nodes.App().m_pDocument != nullptr) nodes.App().m_pDocument->SetModifiedFlag(true);
    ResInfoBox(kStringSymbolsRegistered, errors, registered);
    if (CNpjItemHost* host = nodes.Host()) host->UpdateAllViews();
    return 0;
}

void SetNodeSymbolDateAsker(NodeSymbolDateAsker asker) {
    std::lock_guard lock(askerMutex());
    nodeDateAsker() = std::move(asker);
}

// Compares dates in two stages: the project file against the last import, then the node against
// the date recorded for it. The status window is closed on each way out.
uint32_t CheckQBundleSymbols(CNodeListItem& nodes, CNpjTreeItem& target) {
    const std::string project = checkedProject(nodes, target);
    if (project.empty()) return 0;
    CStatusWindow* status = nodes.App().OpenStatusWindow(kStringRecheckSymbols);
    // Clears the pointer after destroying the window, so a second call does nothing.
    auto closeStatus = [&status] {
        if (status != nullptr) status->Destroy();
        status = nullptr;
    };
    uint32_t fileDate = 0;
    if (_GetS10002Date(project.c_str(), &fileDate) != 0) {
        ErrorBox(kStringNoProjectFile);
        closeStatus();
        return 0;
    }
    platform::DWORD importedDate = 0;
    // A target without a recorded import counts as date 0, which differs from any real file date
    // and so leads to the question below.
    if (target.GetS10002Date(importedDate) != 0) importedDate = 0;
    // Remembered so that the final message does not report agreement after the user refused the
    // import.
    bool declined = false;
    if (fileDate != importedDate) {
        if (YesNoBox(kStringSymbolsAltered))
            ImportQBundleSymbols(nodes, target);
        else
            declined = true;
    }
    NodeSymbolDateAsker asker;
    {
        std::lock_guard lock(askerMutex());
        // Copied under the lock and called after its release, so a slow asker does not block
        // SetNodeSymbolDateAsker, and one that calls it does not deadlock.
        asker = nodeDateAsker();
    }
    platform::DWORD nodeDate = 0;
    // Stays in force when there is no asker and the target is not a node, which then ends in the
    // message that the node is unreachable.
    int asked = kSymbolDateNoLink;
    if (asker) {
        asked = asker(target, nodeDate);
    } else if (auto* node = dynamic_cast<CNodeItem*>(&target)) {
        char address[tolapi::kIpTextSize] = {};
        tolapi::wd_ToIPStr(static_cast<platform::DWORD>(node->row.IPAdr), address, sizeof address);
        // The node link goes to the project's UDP port, as the transfer's does.
        uint32_t port = 0;
        if (CQuillonDoc* doc = nodes.App().m_pDocument)
            if (auto* network = dynamic_cast<CNetworkItem*>(&doc->Piece(ProjectPieceKind::Network)))
                port = static_cast<uint16_t>(network->common.PortNo);
        // The port stays 0 without a document or network item; otherwise it is the low 16 bits of
        // the configured number.
        asked = GetNodeSymbolDate(address, port, &nodeDate);
    }
    if (asked != kSymbolDateRead) {
        ErrorBox(asked == kSymbolDateNoUpload ? kStringNodeNoUpload
                 : asked == kSymbolDateNoFile ? kStringNodeSymbolsUnreadable
                                              : kStringNodeUnreachable);
        closeStatus();
        return 0;
    }
    platform::DWORD lastNodeDate = 0;
    if (target.GetNodeDate(lastNodeDate) != 0) lastNodeDate = 0;
    // Differing dates are reported even if the import was declined. With equal dates, a declined
    // import ends without a message.
    if (lastNodeDate != nodeDate)
        ResInfoBox(kStringSymbolsNotSent);
    else if (!declined)
        ResInfoBox(kStringNoContradictions);
    closeStatus();
    return 0;
}

}  // namespace quillon
