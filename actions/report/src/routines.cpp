// Paths, help, command time, name patterns, keyword test and error lines of the report action.
#include "report/routines.h"

#include "report/easy_functions.h"
#include "report/error_model.h"
#include "thread_state.h"

#include "platform/utf8.h"

#include <mutex>

#include <sys/stat.h>

namespace report {
namespace {

// Serves the report action with path and folder work, help display, command time, file name
// patterns, keyword tests and error lines. The help opener and the test clock are held in Hooks
// and reached under its mutex, while the stamped command time and the error detail sit in
// threadState(). StampCommandTime has to run before GetCommandTime for one command to see one
// fixed time, and ExpandFileName builds on that time. Failures in the help routines go through
// CatchError, whereas the path routines answer with a bool or a string.
struct Hooks {
    std::mutex mutex;
    HelpOpener helpOpener;
    CommandClock clock;
};

// A static local is built once, on the first call, even when threads race for it. A hook can
// therefore be set while other namespace-scope objects are still being initialised.
Hooks& hooks() {
    static Hooks instance;
    return instance;
}

platform::SYSTEMTIME now() {
    CommandClock clock;
    {
        std::lock_guard lock(hooks().mutex);
        clock = hooks().clock;
    }
    if (clock) return clock();
    platform::SYSTEMTIME time{};
    platform::GetLocalTime(&time);
    return time;
}

std::string twoDigits(unsigned value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

constexpr const char* kHelpFile = "TolExRpt.hlp";
constexpr const char* kHelpFolder = "Content/TolExRpt/";
constexpr int32_t kHelpCode = 1022;
constexpr uint32_t kHelpMessage = 826;

}  // namespace

// False covers both the end of the data and a failed read, and the text is then empty: it is
// cleared first, and a partly read field stays in the local string.
bool ReadCsvField(uint32_t reader, std::string* text) {
    text->clear();
    if (easy::IsCSVEnd(reader) != 0) return false;
    std::string field;
    if (easy::CSVToStr(reader, &field) != 0) return false;
    *text = std::move(field);
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return {};
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder keeps its slash, so folder + name gives the path back: "a/b.xls" splits into "a/" and
// "b.xls". The folder is written first and must not be the path's own string.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder->clear();
        *name = path;
        return;
    }
    *folder = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
}

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Expects a closing slash: "/a/b/" gives "/a/", and "/a/" gives "/". For "/", "a/" or a doubled
// slash at the end there is no parent, which also stops the recursion in CreateFolderPath.
bool ParentFolder(const std::string& folder, std::string* parent) {
    if (folder.size() < 2 || folder[folder.size() - 2] == '/') return false;
    const size_t slash = folder.rfind('/', folder.size() - 2);
    if (slash == std::string::npos) return false;
    *parent = folder.substr(0, slash + 1);
    return true;
}

bool CreateFolderPath(std::string& folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (::mkdir(folder.c_str(), 0777) != 0) {
        std::string parent;
        // A missing parent is made first; the folder is then tried once more. Success is whether
        // the folder exists now: a folder that could not be made is never reported as made.
        if (ParentFolder(folder, &parent) && !isFolder(parent) && CreateFolderPath(parent)) {
            ::mkdir(folder.c_str(), 0777);
        }
    }
    ClearPendingError();
    return isFolder(folder);
}

// A folder that exists is accepted as written; a missing closing slash is added to the caller's
// string only when CreateFolderPath runs.
bool EnsureFolder(std::string& folder) {
    const bool made = isFolder(folder) || CreateFolderPath(folder);
    ClearPendingError();
    return made;
}

std::string& AddTemplateExtension(std::string& path) {
    // An empty path stays empty, so the later "not designated" checks still see it.
    if (path.empty()) return path;
    const size_t slash = path.rfind('/');
    const size_t elementStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot marks an extension if it lies in the last element and has something after it:
    // "a.b/book" becomes "a.b/book.xlt", "book." becomes "book.xlt", and "book.xls" stays.
    const size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot >= elementStart && dot + 1 < path.size();
    if (hasExtension) return path;
    if (path.back() != '.') path += '.';
    path += "xlt";
    return path;
}

std::string GetHelpFilePath() {
    std::string path = kHelpFile;
    runStep([&] {
        std::string folder;
        if (easy::GetCorvaneDir(&folder) == 0 && !folder.empty()) {
            if (folder.back() != '/') folder += '/';
            path = folder + kHelpFolder + kHelpFile;
        }
    });
    CatchError(kHelpCode, kLogError, kHelpMessage);
    return path;
}

HelpOpener setHelpOpener(HelpOpener opener) {
    std::lock_guard lock(hooks().mutex);
    HelpOpener previous = std::move(hooks().helpOpener);
    hooks().helpOpener = std::move(opener);
    return previous;
}

void ShowHelpTopic(uint32_t contextId) {
    const std::string file = GetHelpFilePath();
    HelpOpener opener;
    {
        // The opener is copied out so that it runs without the lock; std::mutex is not recursive,
        // and an opener that calls setHelpOpener would otherwise block itself.
        std::lock_guard lock(hooks().mutex);
        opener = hooks().helpOpener;
    }
    if (!opener || !opener(file, contextId)) {
        SetPendingError(kErrFileNotFound, "Help topic cannot be shown: " + file);
        CatchError(kHelpCode, kLogError, kHelpMessage);
    }
}

void setCommandClockForTest(CommandClock clock) {
    std::lock_guard lock(hooks().mutex);
    hooks().clock = std::move(clock);
}

void StampCommandTime() {
    ThreadState& state = threadState();
    state.commandTime = now();
    state.commandTimeStamped = true;
}

platform::SYSTEMTIME GetCommandTime() {
    const ThreadState& state = threadState();
    return state.commandTimeStamped ? state.commandTime : now();
}

std::string ExpandFileName(const std::string& pattern, int32_t bookNumber) {
    // Read once, so the parts of a name cannot come from different moments. At 09:05 with book 7,
    // "%h%m_%n" gives "0905_7".
    const platform::SYSTEMTIME t = GetCommandTime();
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 == pattern.size()) break;  // a "%" at the end disappears
        const char letter = pattern[++i];
        switch (letter) {
        case 'Y': out += std::to_string(t.wYear); break;
        case 'M': out += twoDigits(t.wMonth); break;
        case 'D': out += twoDigits(t.wDay); break;
        case 'h': out += twoDigits(t.wHour); break;
        case 'm': out += twoDigits(t.wMinute); break;
        case 's': out += twoDigits(t.wSecond); break;
        case 'n': out += std::to_string(bookNumber); break;
        default: out += letter; break;  // "%%" gives "%", "%q" gives "q"
        }
    }
    return out;
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The keyword must be followed by a space or the end of the text. Against "Go", "Go  a b " leaves
// "a b", while "Gone" returns false although rest already holds "ne".
bool MatchKeyword(const std::string& text, const std::string& keyword, std::string* rest) {
    if (text.size() < keyword.size() ||
        platform::asciiICompare(std::string_view(text).substr(0, keyword.size()), keyword) != 0)
        return false;
    *rest = text.substr(keyword.size());
    if (rest->empty()) return true;
    if ((*rest)[0] == ' ') {
        *rest = TrimBlanks(*rest);
        return true;
    }
    return false;
}

const std::string& ErrorDetailText() { return threadState().errorDetail; }

void SetErrorDetailText(std::string text) { threadState().errorDetail = std::move(text); }

// With a code below kFirstCatalogueCode a non-empty detail is the whole line. Otherwise the detail
// takes the place of the first "%s" in the loaded message, and an empty detail just removes that
// mark.
void LogErrorCode(int32_t code) {
    if (code == 0) return;
    const std::string& detail = ErrorDetailText();
    std::string text;
    if (!detail.empty() && code < kFirstCatalogueCode) {
        text = detail;
    } else {
        std::string message;
        easy::LoadErrorMessage(code, &message, kErrorLineLimit);
        // The detail is a node's or a user's text: it goes in as a value, never as a format.
        text = ReplaceFirst(message, "%s", detail);
    }
    WriteLog(kLogError, platform::utf8Truncate(text, kErrorLineLimit));
}

int32_t WriteInfoLog(const std::string& text) { return WriteLog(kLogWarning, text); }

std::string ReplaceFirst(const std::string& text, const std::string& marker,
                         const std::string& value) {
    // find would place an empty marker at 0, and the value would land in front of the text. A
    // marker inside the value is not replaced again, since the search runs once.
    if (marker.empty()) return text;
    const size_t at = text.find(marker);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + value + text.substr(at + marker.size());
}

void CutAtNul(std::string& text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
}

int32_t AnsiByteLength(const std::string& text) { return static_cast<int32_t>(text.size()); }

std::string GetActionReportTemplateName() { return ReportText(1200); }

}  // namespace report
