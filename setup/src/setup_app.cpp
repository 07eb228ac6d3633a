// The script engine: start-up with its pre-pass, and the command loop with its labels, tests,
// copies, folders, registry commands and registrations.
#include "setup/setup_app.h"

#include "setup/script_fields.h"
#include "setup/script_keywords.h"
#include "setup/setup_paths.h"
#include "setup/setup_texts.h"
#include "setup/text_filter.h"
#include "setup/version_record.h"

#include "automation/class_registry.h"
#include "platform/language.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system_home.h"
#include "platform/text_format.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

namespace fs = std::filesystem;

// Decides on the first letter alone: "E" or "e" inverts a test, and other flags leave it as it is.
bool negates(const std::string& flag) { return !flag.empty() && (flag[0] == 'E' || flag[0] == 'e'); }

// `order` is negative, zero or positive as the left side is less than, equal to or greater than
// the right. A missing operator arrives as 0 and gives false.
bool compareBy(int op, int order) {
    switch (op) {
    case kOperatorEqual: return order == 0;
    case kOperatorLessEqual: return order <= 0;
    case kOperatorLess: return order < 0;
    case kOperatorGreaterEqual: return order >= 0;
    case kOperatorGreater: return order > 0;
    default: return false;
    }
}

// Modification time in nanoseconds; a missing file counts as time 0.
int64_t modificationTime(const std::string& path) {
    // With time 0, a missing file is older than one changed after 1970, and two missing files
    // compare as equal.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// "17" or "0x11": decimal, or hexadecimal after "0x"/"0X"; what is no number reads as 0.
long readNumber(const std::string& text) {
    // "0x11" is read from its third character in base 16 and gives 17.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return std::strtol(text.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10);
}

// An unknown root, a missing value and an empty value all read as "", so callers cannot tell them
// apart.
std::string readRegistryText(const SetupRegistryPath& path) {
    if (!path.root) return "";
    return platform::regReadString(*path.root, path.keyPath, path.valueName).value_or("");
}

// Copies `source` beside `target` and renames it over the target with the source's mode bits, so
// a running program is replaced (it keeps its old file) and a read-only target is no obstacle.
bool copyReplacing(const std::string& source, const std::string& target) {
    struct stat st {};
    if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The temporary file is in the target's folder because rename() cannot cross file systems.
    // mkstemp() writes the final name into this string, and the later steps use it.
    std::string temporary = target + ".setup-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = false;
    {
        std::ifstream in(source, std::ios::binary);
        std::vector<char> buffer(1 << 16);
        ok = static_cast<bool>(in);
        while (ok && in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const std::streamsize got = in.gcount();
            // write() may take only part of the buffer, so the loop goes on from `done` until the
            // whole block is written.
            for (std::streamsize done = 0; ok && done < got;) {
                const ssize_t n = write(fd, buffer.data() + done, static_cast<size_t>(got - done));
                if (n <= 0) ok = false;
                else done += n;
            }
        }
        // Reaching the end of the file also ends the loop with a failed stream, so only bad()
        // marks a real read error.
        if (in.bad()) ok = false;
    }
    // mkstemp() creates the file for its owner alone, so the source's mode must be set explicitly;
    // fchmod() is not subject to the umask.
    ok = ok && fchmod(fd, st.st_mode & 07777) == 0;
    // close() stands first so that it runs after an earlier failure too. Its own result counts
    // because a write error may surface only here.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    // Up to the rename the old target is untouched, so a failure only has to remove the temporary
    // file.
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

// These are the Windows primary language numbers that IfLanguage compares with, not the language
// code passed to run(). Every language other than Japanese counts as English.
int CSetupApp::userPrimaryLanguage() {
    constexpr int kLangJapanese = 0x11;
    constexpr int kLangEnglish = 0x09;
    return platform::currentLanguage() == platform::Language::Japanese ? kLangJapanese : kLangEnglish;
}

// Must succeed before run(): it defines the macros known without the user's choice, loads the
// script and lets the pre-pass collect title, captions and folders.
bool CSetupApp::start(const std::string& programFolder) {
    const fs::path home = platform::systemHome();
    std::error_code ec;
    // The error code overload keeps a failure from throwing; the directory test below decides, and
    // it also accepts a folder that already existed.
    fs::create_directories(home, ec);
    if (!fs::is_directory(home)) {
        m_ui.messageBox(kMsgNoWindowsFolder, BoxKind::Error);
        return false;
    }
    m_macros.define("$$WINDOWS$$", home.string());
    m_macros.define("$$SYSTEM$$", (home / "system").string());
    m_programFolder = programFolder;
    m_macros.define("$$FD$$", m_programFolder);
    m_scriptPath = m_programFolder + "/" + kScriptName;
    if (!readScript()) return false;
    for (const std::string& line : m_lines) prePassLine(line);
    return true;
}

bool CSetupApp::readScript() {
    std::ifstream in(m_scriptPath, std::ios::binary);
    if (!in) {
        m_ui.messageBox(platform::formatText(kMsgCannotOpenScript, {m_scriptPath}), BoxKind::Error);
        return false;
    }
    m_lines.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line longer than the limit goes on as the next line.
        while (line.size() > kMaxScriptLine) {
            // Each piece becomes an entry of its own: it counts in line numbers and progress and
            // is looked up as a separate command. A line of exactly the limit is not split.
            m_lines.push_back(line.substr(0, kMaxScriptLine));
            line.erase(0, kMaxScriptLine);
        }
        m_lines.push_back(line);
    }
    return true;
}

// Works on the lines as written, in file order and without regard to jumps, so a later title or
// folder line replaces an earlier one. Macros in folders and captions are not yet replaced here.
void CSetupApp::prePassLine(const std::string& line) {
    const KeywordLine keyword = lookupKeyword(line);
    if (keyword.code == kWindowTitle) {
        m_windowTitle = keyword.arguments;
        return;
    }
    if (keyword.code != kSetupDir && keyword.code != kSetupDir2) return;
    const bool second = keyword.code == kSetupDir2;
    ScriptFields fields(keyword.arguments);
    std::string first, folder, caption;
    // Errors are not reported in the pre-pass; a field that is missing simply comes back empty.
    fields.next(first, false);
    if (first == "Registry") {
        std::string path, fallback;
        fields.next(path, false);
        fields.next(fallback, false);
        fields.next(caption, false);
        const std::string value = readRegistryText(parseRegistryPath(path));
        // Only the registry value is normalized, for example "/srv/app/" to "/srv/app". The
        // fallback is kept as the script gives it.
        folder = value.empty() ? fallback : normalizeFolder(value);
    } else {
        folder = first;
        fields.next(caption, false);
    }
    (second ? m_folder2 : m_folder1) = folder;
    // A line without a caption keeps the one set before.
    if (!caption.empty()) (second ? m_caption2 : m_caption1) = caption;
    if (second) m_secondFolderEnabled = true;
}

// Runs the script from the top. Goto does not move the cursor: it sets m_searching, and the
// following lines are skipped until the label turns up. Jumps therefore only go forward, and a
// label above the Goto ends as not found. The completion dialog appears only when the last line
// has been passed without a stop.
int CSetupApp::run(const std::string& folder1, const std::string& folder2, int language) {
    m_language = language;
    // These macros depend on the folders passed in, so they cannot be defined in start(). The
    // closing "$$" keeps $$SETUPDIR$$ from matching inside $$SETUPDIR2$$.
    m_macros.define("$$SETUPDIR$$", folder1);
    m_macros.define("$$SETUPDIR2$$", folder2);
    m_macros.define("$$SETUPROOT$$", setupRoot(folder1));
    m_macros.define("$$SETUPROOT2$$", setupRoot(folder2));
    m_ui.setProgressRange(lineCount());
    m_ui.setProgress(0);
    m_cursor = 0;
    m_searching = false;
    while (m_cursor < m_lines.size()) {
        m_lineNumber = static_cast<int>(m_cursor) + 1;
        // A line is substituted only when its turn comes, so it sees the definitions executed
        // before it. Skipped lines are substituted as well, which lets a label name contain
        // macros.
        const std::string line = substituteLine(m_lines[m_cursor++]);
        m_ui.setProgress(m_lineNumber);
        if (m_searching) {
            const KeywordLine keyword = lookupKeyword(line);
            if (keyword.code != kLabelLine) continue;
            ScriptFields fields(keyword.arguments);
            std::string name;
            fields.next(name, false);
            // Outside a search, label lines are passed over unread, so an empty label is noticed
            // only while a jump is under way.
            if (name.empty()) {
                error(platform::formatText(kMsgEmptyLabel, {m_scriptPath, m_lineNumber}));
                return kRunStopped;
            }
            if (name == m_searchedLabel) m_searching = false;
            continue;
        }
        if (execute(line) == Step::Stop) return kRunStopped;
    }
    if (m_searching) {
        // A jump that finds nothing is a broken script, not a finished setup.
        error(platform::formatText(kMsgLabelNotFound, {m_searchedLabel}));
        return kRunStopped;
    }
    m_ui.setProgress(lineCount());
    m_ui.completion(m_windowTitle);
    return kRunFinished;
}

// Substitutes the macros of a script line. The name that "#define" and "#define_registry" define
// stays as written: substituted, an existing name would become its value, and redefining it
// would define that value as a new name instead.
std::string CSetupApp::substituteLine(const std::string& line) const {
    const KeywordLine keyword = lookupKeyword(line);
    if (keyword.code != kDefine && keyword.code != kDefineRegistry) return m_macros.substitute(line);
    ScriptFields fields(keyword.arguments);
    std::string name;
    fields.next(name, false);
    const std::string rest = fields.rest();
    // Relies on rest() being the untouched tail of the line. For "#define A x$$FD$$" the tail has
    // 7 of 17 characters, so the first 10, "#define A ", are copied as written and only "x$$FD$$"
    // is substituted.
    return line.substr(0, line.size() - rest.size()) + m_macros.substitute(rest);
}

// Returns Stop so that a command can report and leave in one statement.
CSetupApp::Step CSetupApp::error(const std::string& text) {
    m_ui.messageBox(text, BoxKind::Error);
    return Step::Stop;
}

// Every kind other than MissingQuote is reported as a missing tab.
CSetupApp::Step CSetupApp::fieldError(int kind) {
    const FieldError e = static_cast<FieldError>(kind);
    return error(platform::formatText(e == FieldError::MissingQuote ? kMsgMissingQuote : kMsgMissingTab,
                                      {m_scriptPath, m_lineNumber}));
}

// Expects a line whose macros are already replaced. Test commands come back here through runTest()
// with the command that follows their flag, so calls nest as deep as tests are chained on a line.
CSetupApp::Step CSetupApp::execute(const std::string& line) {
    const KeywordLine keyword = lookupKeyword(line);
    ScriptFields fields(keyword.arguments);
    auto required = [&](std::string& field) { return fields.next(field, true); };
    // Must be called right after the field that failed, because the next read resets the error.
    auto failed = [&]() { return fieldError(static_cast<int>(fields.error())); };
    switch (keyword.code) {
    // Folder and title lines were used up by the pre-pass, and labels matter only during a search.
    case kEmptyLine:
    case kLabelLine:
    case kCommentLine:
    case kSetupDir:
    case kSetupDir2:
    case kWindowTitle:
        return Step::Next;
    case kDefine: {
        std::string name;
        if (!required(name)) return failed();
        // The value is the whole rest of the line, with inner blanks and quotes: "#define A b c"
        // gives "b c". The name must be followed by a blank, even if the value is empty.
        if (!m_macros.define(name, fields.rest()))
            return error(platform::formatText(kMsgTooManyMacros, {int(SetupMacroTable::kMaxMacros)}));
        return Step::Next;
    }
    case kTextCopy:
    case kJapanCopy:
    case kEnglishCopy:
        return copyFile(keyword.arguments, keyword.code);
    case kBinCopy:
        return binCopy(keyword.arguments);
    case kMakeDir:
        return makeDir(keyword.arguments);
    case kDiskCheck:
        return diskCheck(keyword.arguments);
    case kMessageBox: {
        std::string text;
        fields.next(text, false);
        // Cancel ends the run without a further error message.
        return m_ui.messageText(text) ? Step::Next : Step::Stop;
    }
    case kMessage:
        m_ui.messageBox(keyword.arguments, BoxKind::Information);
        return Step::Next;
    case kGoto: {
        std::string label;
        fields.next(label, false);
        // "Goto :end" and "Goto end" both look for "end", since label names are compared without
        // their colon.
        if (!label.empty() && label[0] == ':') label.erase(0, 1);
        if (label.empty()) return error(kMsgGotoWithoutLabel);
        m_searchedLabel = label;
        m_searching = true;
        return Step::Next;
    }
    case kErrorExit:
        return error(keyword.arguments);
    case kIfFileVersion:
    case kIfProductVersion:
    case kIfFileDate:
    case kIfFileFind:
    case kDefineRegistry:
    case kIfString:
    case kIfRegistryFind:
    case kIfLanguage:
        return runTest(keyword.code, keyword.arguments);
    case kRegsvr:
        return regsvr(keyword.arguments);
    case kSetRegistry:
        return setRegistry(keyword.arguments);
    case kDeleteRegistry:
        return deleteRegistry(keyword.arguments);
    // Operators and "Registry" are known words but no commands, so a line that starts with one
    // ends here too.
    default:
        return error(platform::formatText(kMsgScriptError, {line}));
    }
}

// Reads the operands, the flag and then a command, which runs if the test holds. In "IfString a =
// b E Message hi" the texts differ, so the test is false; the flag "E" turns it to true and the
// message is shown.
CSetupApp::Step CSetupApp::runTest(int code, const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string a, b, flag;
    int op = 0;
    bool result = false;
    auto failed = [&]() { return fieldError(static_cast<int>(fields.error())); };
    switch (code) {
    case kIfFileVersion:
    case kIfProductVersion: {
        if (!fields.next(a, true)) return failed();
        // The operator is optional. Without one op is 0, and the word just looked at is read again
        // as the second operand.
        op = fields.takeOperator();
        if (!fields.next(b, true) || !fields.next(flag, true)) return failed();
        const auto record = readVersionRecord(a);
        const std::string value =
            !record ? "" : (code == kIfFileVersion ? record->fileVersion : record->productVersion);
        // A missing record or empty version fails under every operator. Without an operator a
        // version only has to be present. "=" asks for identical text, while the others use the
        // order given by compareVersionTexts().
        if (value.empty()) result = false;
        else if (op == 0) result = true;
        else if (op == kOperatorEqual) result = value == b;
        else result = compareBy(op, compareVersionTexts(value, b));
        break;
    }
    case kIfFileDate:
    case kIfString: {
        if (!fields.next(a, true)) return failed();
        op = fields.takeOperator();
        if (!fields.next(b, true) || !fields.next(flag, true)) return failed();
        if (code == kIfString) {
            // Compares byte by byte, so case matters.
            result = compareBy(op, a.compare(b));
        } else {
            const int64_t ta = modificationTime(a), tb = modificationTime(b);
            // The order is formed by comparing, since the 64-bit difference of two times would not
            // fit into an int.
            result = compareBy(op, ta < tb ? -1 : (ta > tb ? 1 : 0));
        }
        break;
    }
    case kIfFileFind:
        if (!fields.next(a, true) || !fields.next(flag, true)) return failed();
        // Asks only whether the path exists, so a folder counts as well.
        result = access(a.c_str(), F_OK) == 0;
        break;
    case kDefineRegistry: {
        if (!fields.next(a, true) || !fields.next(b, true) || !fields.next(flag, true)) return failed();
        const std::string value = readRegistryText(parseRegistryPath(b));
        if (!m_macros.define(a, value))
            return error(platform::formatText(kMsgTooManyMacros, {int(SetupMacroTable::kMaxMacros)}));
        // The macro is defined in either case, with an empty value if nothing was found. The test
        // holds for the empty value, so the command behind it can deal with a missing entry.
        result = value.empty();
        break;
    }
    case kIfRegistryFind: {
        if (!fields.next(a, true) || !fields.next(flag, true)) return failed();
        const SetupRegistryPath path = parseRegistryPath(a);
        platform::HKEY key = 0;
        // The whole path is opened as a key, so this finds keys, not values.
        result = path.root && platform::RegOpenKeyEx(*path.root, path.fullPath, &key) == 0;
        if (result) platform::RegCloseKey(key);
        break;
    }
    case kIfLanguage:
        if (!fields.next(a, true) || !fields.next(flag, true)) return failed();
        result = readNumber(a) == userPrimaryLanguage();
        break;
    default:
        return Step::Next;
    }
    if (negates(flag)) result = !result;
    // The remaining command may be another test, so tests in a row work as a logical "and".
    return result ? execute(fields.rest()) : Step::Next;
}

// The source field is read before the language is checked, so a malformed line stops the run even
// when its copy would be skipped. JapanCopy and EnglishCopy do nothing unless the run has their
// language; TextCopy takes whichever is set.
CSetupApp::Step CSetupApp::copyFile(const std::string& arguments, int code) {
    ScriptFields fields(arguments);
    std::string source;
    if (!fields.next(source, true)) return fieldError(static_cast<int>(fields.error()));
    int language = m_language;
    if (code == kJapanCopy) {
        if (m_language != kLanguageJapanese) return Step::Next;
        language = kLanguageJapanese;
    } else if (code == kEnglishCopy) {
        if (m_language != kLanguageEnglish) return Step::Next;
        language = kLanguageEnglish;
    }
    // The filter reports its errors through the callback, so a failure only needs to stop the run
    // here.
    const int result = SetupTextFilter(source, fields.rest(), language, m_macros,
                                       [this](const std::string& text) { m_ui.messageBox(text, BoxKind::Error); });
    return result == 0 ? Step::Next : Step::Stop;
}

CSetupApp::Step CSetupApp::binCopy(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string source, target;
    if (!fields.next(source, true)) return fieldError(static_cast<int>(fields.error()));
    // The target usually ends the line with no blank behind it, so it is read without error
    // reporting and tested for being empty instead.
    fields.next(target, false);
    if (target.empty()) return error(platform::formatText(kMsgNoCopyTarget, {m_scriptPath, m_lineNumber}));
    if (!copyReplacing(source, target))
        return error(platform::formatText(kMsgCopyFailed, {source, target}));
    return Step::Next;
}

CSetupApp::Step CSetupApp::makeDir(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string folder;
    fields.next(folder, false);
    if (folder.empty()) return error(platform::formatText(kMsgNoFolderName, {m_scriptPath, m_lineNumber}));
    if (mkdir(folder.c_str(), 0777) != 0) {
        struct stat st {};
        // An existing folder is accepted, so a script can run again; a plain file of that name is
        // an error. errno must be tested before stat(), which may overwrite it. Only one level is
        // created, so parent folders need MakeDir lines of their own.
        if (!(errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return error(platform::formatText(kMsgMakeDirFailed, {folder}));
    }
    return Step::Next;
}

CSetupApp::Step CSetupApp::diskCheck(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string file;
    if (!fields.next(file, true)) return fieldError(static_cast<int>(fields.error()));
    const std::string text = fields.rest();
    const std::string path = m_programFolder + "/" + file;
    // Each OK leads to a new look at the file, so the prompt returns until the file is readable or
    // the user cancels.
    while (access(path.c_str(), R_OK) != 0) {
        if (!m_ui.diskPrompt(platform::formatText(kMsgDiskPrompt, {text}), m_windowTitle))
            return error(kMsgSetupStopped);
    }
    return Step::Next;
}

CSetupApp::Step CSetupApp::setRegistry(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string pathText, value;
    // Both fields are read strictly: a value at the very end of the line has to be quoted or
    // followed by a blank.
    if (!fields.next(pathText, true) || !fields.next(value, true))
        return fieldError(static_cast<int>(fields.error()));
    const SetupRegistryPath path = parseRegistryPath(pathText);
    if (path.valueName.empty() && value.empty()) return Step::Next;
    bool ok = false;
    platform::HKEY key = 0;
    if (path.root && platform::RegCreateKeyEx(*path.root, path.keyPath, &key) == 0) {
        // A subkey of the value's name would shadow it.
        if (!path.valueName.empty()) platform::RegDeleteKey(key, path.valueName);
        // The size includes the terminating zero, which belongs to the data of a REG_SZ value.
        ok = platform::RegSetValueEx(key, path.valueName, platform::REG_SZ,
                                     reinterpret_cast<const platform::BYTE*>(value.c_str()),
                                     static_cast<platform::DWORD>(value.size() + 1)) == 0;
        platform::RegCloseKey(key);
    }
    // A failed write is reported and the run goes on.
    if (!ok) m_ui.messageBox(platform::formatText(kMsgRegistryWriteError, {pathText, value}), BoxKind::Error);
    return Step::Next;
}

CSetupApp::Step CSetupApp::deleteRegistry(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string pathText;
    if (!fields.next(pathText, true)) return fieldError(static_cast<int>(fields.error()));
    const SetupRegistryPath path = parseRegistryPath(pathText);
    platform::HKEY key = 0;
    // A key that cannot be opened leaves nothing to delete, so the run goes on without a message.
    if (!path.root || platform::RegOpenKeyEx(*path.root, path.keyPath, &key) != 0) return Step::Next;
    // Without a value name the command is aimed at the key itself rather than at one of its
    // values.
    if (path.valueName.empty()) platform::RegDeleteKey(key, "");
    else platform::RegDeleteValue(key, path.valueName);
    platform::RegCloseKey(key);
    return Step::Next;
}

CSetupApp::Step CSetupApp::regsvr(const std::string& arguments) {
    ScriptFields fields(arguments);
    std::string file;
    if (!fields.next(file, true)) return fieldError(static_cast<int>(fields.error()));
    // Loading the file as a library is tried first; only if that fails is it started as a program.
    if (automation::registerServerLibrary(file) == 0) return Step::Next;
    // Not a library with a working "DllRegisterServer": a program that registers itself, which
    // counts only when it says so with exit status 0.
    platform::Process program;
    platform::ProcessOptions options;
    const std::string folder = setupRoot(file);
    options.workingDirectory = folder.empty() ? std::string(1, '/') : folder;
    if (program.start({file, "/regserver"}, options) &&
        program.waitPumping(platform::INFINITE_WAIT, [this] { m_ui.pump(); }, 1) ==
            platform::WaitResult::Ended &&
        program.exitCode() == 0u)
        return Step::Next;
    // Unlike a failed registry write, a failed registration ends the run.
    m_ui.messageBox(platform::formatText(kMsgRegistrationFailed, {file}), BoxKind::Topmost);
    return Step::Stop;
}

}  // namespace setup
