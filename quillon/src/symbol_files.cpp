// The symbol file readers, the import dialog and the export.
#include "quillon/symbol_files.h"

#include "symbol_import.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "toleasy/toleasy.h"

#include "tolapi/device_access_record.h"
#include "tolapi/environment.h"
#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"
#include "tolapi/node_address.h"

#include "platform/text_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <mutex>

namespace quillon {
namespace {

using namespace symbol_import;

// Moves symbols between text files and the server's symbol table. An import picks one of three
// readers by file extension; the reader loads the whole file, takes it line by line through
// SymbolLineReader, checks the fields, hands the symbols to the server, then reports the counts
// and refreshes the views. An export is spread over one call per node: the call with index 1 asks
// for the file and creates it, and the node's symbols are then appended. The dialog object kept
// between those calls carries the file name, format and error state.
constexpr size_t kFieldSize = 1024;
constexpr const char* kLqsHead1 = "'# Linquo Symbol file (format Version 1.5)";
constexpr const char* kLqsHead2 = "'[IP Address],[Symbol Name],[Device Name],[Data Type],[Polling Time]";
constexpr const char* kCommentFileMark = "KX_COMMENT";
constexpr platform::WORD kKindBit = 1;
constexpr platform::WORD kKindWord = 2;

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* skipBlanks(const std::string& line) {
    const char* p = line.c_str();
    while (*p == ' ') ++p;
    return p;
}

// The next CSV field of the line; empty past the last one.
std::string nextField(const char*& cursor) {
    // GetCSVWord moves the caller's cursor on, so the order of calls decides which column is read.
    // A non-zero result becomes an empty text, so callers have to check the value.
    char field[kFieldSize] = {};
    if (cursor == nullptr || GetCSVWord(&cursor, field, sizeof field) != 0) return std::string();
    return field;
}

// An unsigned decimal of 32 bits, digits only.
bool parseUnsigned(const std::string& text, platform::DWORD& value) {
    // Ten digits are the most a 32-bit number needs, and ten nines still fit the 64-bit result.
    // The range test after the loop then takes 4294967295 and refuses 4294967296.
    if (text.empty() || text.size() > 10) return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    if (result > UINT32_MAX) return false;
    value = static_cast<platform::DWORD>(result);
    return true;
}

void finish(const SymbolImportTarget& target) {
    if (target.refreshViews) target.refreshViews();
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Works through m_text from m_pos: "AB\r\nCD" gives "AB" and moves to offset 4, then gives "CD". A
// final line feed adds no empty line. Content longer than kSymbolLinePiece comes back in pieces,
// and a later piece looks to the caller like a line of its own.
bool SymbolLineReader::Next(std::string& line) {
    if (m_pos >= m_text.size()) return false;
    const size_t lf = m_text.find('\n', m_pos);
    const size_t end = lf == std::string::npos ? m_text.size() : lf;
    // The end > m_pos test keeps an empty line from looking at the character before it, which
    // belongs to the previous line or lies before the text.
    const size_t contentEnd = end > m_pos && m_text[end - 1] == '\r' ? end - 1 : end;
    if (contentEnd - m_pos > kSymbolLinePiece) {
        size_t cut = m_pos + kSymbolLinePiece;
        // Never inside a character: back to the start of the one that would be cut.
        while (cut > m_pos && isContinuation(m_text[cut])) --cut;
        // With nothing but continuation bytes the cut would fall back to the start and the reader
        // would never advance, so the piece is cut at full length.
        if (cut == m_pos) cut = m_pos + kSymbolLinePiece;
        line.assign(m_text, m_pos, cut - m_pos);
        m_pos = cut;
        return true;
    }
    line.assign(m_text, m_pos, contentEnd - m_pos);
    m_pos = lf == std::string::npos ? m_text.size() : lf + 1;
    return true;
}

SymbolImportTarget ImportTargetOf(CNodeListItem& nodes, CNodeItem* node) {
    SymbolImportTarget target;
    target.server = nodes.Server();
    target.node = node;
    if (target.server != nullptr) target.samplingTime = target.server->GetEnvironment().GetDefaultSamplingTime();
    target.refreshViews = [&nodes] {
        if (CNpjItemHost* host = nodes.Host()) host->UpdateAllViews();
    };
    return target;
}

// Registers one symbol from a line of address, name, device, data type and polling time. Returns 0
// even when the file cannot be opened; the out counts are then left untouched.
uint32_t ReadLqsFile(const std::string& path, const SymbolImportTarget& target, int* registeredOut, int* errorsOut) {
    std::string content;
    if (!readWhole(path, content)) {
        ErrorBox(kStringSymbolFileOpenFailed, path);
        return 0;
    }
    int errors = 0, registered = 0;
    SymbolLineReader lines(std::move(content));
    std::string line;
    while (lines.Next(line)) {
        const char* cursor = skipBlanks(line);
        // The apostrophe test also passes over the two head lines OpenExportFile writes, so an
        // exported file can be read back.
        if (*cursor == '\0' || *cursor == '\'') continue;
        // A field that fails its check counts one error and the line is not registered.
        platform::DWORD parsed = 0;
        const std::string address = nextField(cursor);
        if (tolapi::wd_ToIPAdr(address.c_str(), &parsed, tolapi::kIpAllowSerialNode | tolapi::kIpAllowBroadcast) != 0) {
            ++errors;
            continue;
        }
        // A global address in the file stays global. Any other address gives way to the target
        // node's, so symbols exported from one node can be loaded into another; without a target
        // node the file's address stands.
        platform::DWORD ip = parsed;
        if (parsed == tolapi::kGlobalSymbolIPAdr)
            ip = tolapi::kGlobalSymbolIPAdr;
        else if (target.node != nullptr)
            ip = static_cast<platform::DWORD>(target.node->row.IPAdr);
        const std::string name = checkedName(nextField(cursor));
        const std::string device = checkedDevice(nextField(cursor));
        const platform::WORD kind = tolapi::GetAppKindCode(nextField(cursor).c_str());
        platform::DWORD polling = 0;
        // On a line with fewer than five fields this text is empty, which parseUnsigned refuses,
        // so the line counts as an error.
        const bool pollingValid = parseUnsigned(nextField(cursor), polling);
        if (name.empty() || device.empty() || kind == 0 || !pollingValid) {
            ++errors;
            continue;
        }
        if (registerSymbol(target, makeSymbol(ip, name, device, kind, polling)))
            ++registered;
        else
            ++errors;
    }
    ResInfoBox(kStringSymbolsRegistered, errors, registered);
    finish(target);
    if (registeredOut) *registeredOut = registered;
    if (errorsOut) *errorsOut = errors;
    return 0;
}

// Reads a name, a tab and a device. The lines carry no data type: symbols are words until the
// first blank line and bits from there on. Polling time comes from the target, and without a node
// the symbols become global.
uint32_t ReadLbeFile(const std::string& path, const SymbolImportTarget& target, int* registeredOut) {
    std::string content;
    if (!readWhole(path, content)) {
        ErrorBox(kStringSymbolFileOpenFailed, path);
        return 0;
    }
    const platform::DWORD ip = targetIp(target);
    platform::WORD kind = kKindWord;
    int registered = 0;
    SymbolLineReader lines(std::move(content));
    std::string line;
    while (lines.Next(line)) {
        const char* text = skipBlanks(line);
        if (*text == '\0') {
            kind = kKindBit;
            continue;
        }
        const char* tab = std::strchr(text, '\t');
        if (tab == nullptr) continue;
        char name[tolapi::kMaxNameBytes + 1] = {};
        tolapi::wd_GetNameAndChange(name, sizeof name, text);
        tolapi::MbsUpper(name);
        const std::string device = checkedDevice(tab + 1);
        if (name[0] == '\0' || device.empty()) continue;
        if (registerSymbol(target, makeSymbol(ip, name, device, kind, target.samplingTime))) ++registered;
    }
    ResInfoBox(kStringLbeRegistered, target.node != nullptr ? target.node->row.My : std::string(), registered);
    finish(target);
    if (registeredOut) *registeredOut = registered;
    return 0;
}

// Reads device and comment pairs, the comment becoming the symbol name. If the first line is not
// exactly the mark, nothing more is read and the message shows 0 errors and 0 registered.
uint32_t ReadVtdFile(const std::string& path, const SymbolImportTarget& target, int* registeredOut, int* errorsOut) {
    std::string content;
    if (!readWhole(path, content)) {
        ErrorBox(kStringSymbolFileOpenFailed, path);
        return 0;
    }
    const platform::DWORD ip = targetIp(target);
    int errors = 0, registered = 0;
    bool separatorSeen = false;
    SymbolLineReader lines(std::move(content));
    std::string line;
    // The first line is the mark alone, compared whole.
    if (lines.Next(line) && line == kCommentFileMark) {
        while (lines.Next(line)) {
            const char* cursor = skipBlanks(line);
            if (*cursor == '\0' || *cursor == '\'') {
                // An apostrophe line switches from word to bit just as a blank one does, and the
                // switch lasts to the end of the file.
                separatorSeen = true;
                continue;
            }
            const std::string device = checkedDevice(nextField(cursor));
            const std::string comment = nextField(cursor);
            // The length is measured in bytes. A longer comment becomes an empty name and so an
            // error; cut short, two comments could share a name and one symbol would replace the
            // other.
            const std::string name = comment.size() > static_cast<size_t>(tolapi::kMaxNameBytes) ? std::string()
                                                                                                  : checkedName(comment);
            if (device.empty() || name.empty()) {
                ++errors;
                continue;
            }
            const platform::WORD kind = separatorSeen ? kKindBit : kKindWord;
            if (registerSymbol(target, makeSymbol(ip, name, device, kind, target.samplingTime)))
                ++registered;
            else
                ++errors;
        }
    }
    ResInfoBox(kStringSymbolsRegistered, errors, registered);
    finish(target);
    if (registeredOut) *registeredOut = registered;
    if (errorsOut) *errorsOut = errors;
    return 0;
}

// Case does not matter in the extension. A dot before the last slash belongs to a folder:
// "v1.5/points" has no extension and gives kSymbolFileUnknown without the file being opened.
uint32_t ImportSymbols(const std::string& path, const SymbolImportTarget& target) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : upper(path.substr(dot + 1));
    if (extension == "LBE") return ReadLbeFile(path, target);
    if (extension == "LQS") return ReadLqsFile(path, target);
    if (extension == "CSV") return ReadVtdFile(path, target);
    return kSymbolFileUnknown;
}

namespace {

// Guards the import chooser and the export presenter. Both are copied out under the lock and
// called after its release, so an open dialog does not block the setters.
std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

SymbolFileChooser& importChooser() {
    static SymbolFileChooser instance;
    return instance;
}

std::function<bool(CSymbolExportDlg&)>& exportPresenter() {
    static std::function<bool(CSymbolExportDlg&)> instance;
    return instance;
}

// The export dialog of the running export: it lives from the first node to the last, or to a
// failure, and owns the output file.
std::unique_ptr<CSymbolExportDlg>& runningExport() {
    static std::unique_ptr<CSymbolExportDlg> instance;
    return instance;
}

}  // namespace

void SetImportSymbolChooser(SymbolFileChooser chooser) {
    std::lock_guard lock(hookMutex());
    importChooser() = std::move(chooser);
}

uint32_t ImportSymbolDialog(CNodeListItem& nodes, CNodeItem* node) {
    SymbolFileChooser chooser;
    {
        std::lock_guard lock(hookMutex());
        chooser = importChooser();
    }
    std::string path;
    tolapi::CEnvironment environment;
    if (!chooser || !chooser(quillonStrings().text(kStringSymbolFileFilter), environment.GetDraftwellDatabaseDir(), "LBE", path))
        return 0;
    if (ImportSymbols(path, ImportTargetOf(nodes, node)) & kSymbolFileUnknown) ErrorBox(kStringUnknownSymbolFile);
    return 0;
}

CSymbolExportDlg::CSymbolExportDlg(int nodeCount) : m_nodeCount(nodeCount) {}

CSymbolExportDlg::~CSymbolExportDlg() = default;

namespace {

// Closes `file` after writing: false when anything written could not reach the file (the close
// flushes the last bytes, so its result counts as much as the writes').
bool closeWritten(std::FILE* file) {
    // Has to be read before fclose, after which the stream is gone. fclose stands first in the
    // next expression so that an earlier write error cannot skip the close.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

}  // namespace

std::string CSymbolExportDlg::Filter() const {
    return format == kLbe ? "Draftwell Symbol File(*.lbe)|*.lbe|All(*.*)|*.*||"
                          : "Linquo Symbol file(*.LQS)|*.lqs|All Files(*.*)|*.*||";
}

void CSymbolExportDlg::OnReference() {
    tolapi::CEnvironment environment;
    std::string chosen;
    if (chooseFile && chooseFile(Filter(), environment.GetDraftwellDatabaseDir(), DefaultExtension(), chosen))
        fileName = chosen;
}

// Creates or empties the file, so that WriteNodeSymbols can append to it; LQS also gets its two
// head lines. m_created is set only after a successful close, and WriteNodeSymbols refuses to work
// without it.
bool CSymbolExportDlg::OpenExportFile() {
    if (format == kLbe && !LbeOffered()) format = kLqs;
    std::string path = fileName;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A name without an extension gets the format's own: "out.d/points" is extended, because its
    // dot is in the folder part.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += "." + DefaultExtension();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr && format == kLqs) std::fprintf(file, "%s\r\n%s\r\n", kLqsHead1, kLqsHead2);
    if (file == nullptr || !closeWritten(file)) {
        ErrorBox(kStringExportCreateFailed, path);
        return false;
    }
    fileName = path;
    m_created = true;
    return true;
}

// The file is opened for each node and closed again, so nothing stays open between the calls of
// one export (or after an export whose selection ended early).
bool CSymbolExportDlg::WriteNodeSymbols(CServerControl& server, platform::DWORD nodeIp) {
    if (!m_created) return false;
    // From here to DetachSymbol the symbol table is attached; an early return in between has to
    // detach first, as the failed open does.
    if (int code = server.AttachSymbol(); code != 0) {
        m_attachError = static_cast<uint32_t>(code);
        return false;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "ab");
    if (file == nullptr) {
        server.DetachSymbol();
        m_writeFailed = true;
        return false;
    }
    auto walk = [&](const std::function<void(const tolapi::CSymbol&)>& each) {
        platform::DWORD index = 0;
        while (const tolapi::CSymbol* symbol = server.FindSymbol(nodeIp, index, exportGlobals, 0)) each(*symbol);
    };
    char name[kFieldSize], device[kFieldSize];
    // The symbol's text may fill its 32 bytes with no terminator. The zeroed 33-byte copy supplies
    // one before SetCSVWord reads it.
    auto field = [](const char* text, char* out) {
        char value[33] = {};
        std::memcpy(value, text, 32);
        SetCSVWord(value, out, kFieldSize);
    };
    if (format == kLqs) {
        walk([&](const tolapi::CSymbol& symbol) {
            char ip[tolapi::kIpTextSize] = {};
            tolapi::wd_ToIPStr(symbol.IPAdr, ip, sizeof ip);
            field(symbol.Name, name);
            field(symbol.Device, device);
            char kind[tolapi::kAppKindStrSize] = {};
            tolapi::GetAppKindStr(static_cast<platform::WORD>(symbol.Property & 0xFFFF), kind, sizeof kind);
            std::fprintf(file, "%s,%s,%s,%s,%u\r\n", ip, name, device, kind + (kind[0] == ' ' ? 1 : 0),
                         static_cast<unsigned>(symbol.SamplingTime));
        });
        std::fputs("\r\n", file);
    } else {
        // Two passes: symbols whose kind is not bit, a blank line, then the bits. ReadLbeFile
        // changes kind at that blank line. Kinds other than bit and word land in the first pass
        // too, and read back as words.
        for (bool bits : {false, true}) {
            walk([&](const tolapi::CSymbol& symbol) {
                // The low 16 bits of Property hold the kind. With bits false, a kind of 1 compares
                // true and is skipped; with bits true, it is kept.
                if (((symbol.Property & 0xFFFF) == kKindBit) != bits) return;
                std::fprintf(file, "%.32s\t%.32s\r\n", symbol.Name, symbol.Device);
            });
            std::fputs("\r\n", file);
        }
    }
    server.DetachSymbol();
    if (!closeWritten(file)) m_writeFailed = true;
    return !m_writeFailed;
}

void SetSymbolExportPresenter(std::function<bool(CSymbolExportDlg&)> presenter) {
    std::lock_guard lock(hookMutex());
    exportPresenter() = std::move(presenter);
}

// Expects index 1 to count in order. Index 1 opens the dialog and the file, later calls reuse
// runningExport, and the last one drops it and shows the message; with a count of 1, one call does
// it all. A result of 4 means a failure or a declined dialog, and the running export is gone by
// then.
uint32_t ExportNodeSymbols(CNodeListItem& nodes, const CNodeItem& node, int count, int index) {
    constexpr uint32_t kStop = 4;
    std::unique_ptr<CSymbolExportDlg>& dialog = runningExport();
    if (index == 1) {
        std::function<bool(CSymbolExportDlg&)> presenter;
        {
            std::lock_guard lock(hookMutex());
            presenter = exportPresenter();
        }
        dialog = std::make_unique<CSymbolExportDlg>(count);
        if (!presenter || !presenter(*dialog) || !dialog->OpenExportFile()) {
            dialog.reset();
            return kStop;
        }
    }
    CServerControl* server = nodes.Server();
    if (!dialog || server == nullptr ||
        !dialog->WriteNodeSymbols(*server, static_cast<platform::DWORD>(node.row.IPAdr))) {
        // Both reports read from the dialog, so they have to come before its reset.
        if (dialog && dialog->AttachError() != 0) nodes.App().ReportServerError(dialog->AttachError());
        if (dialog && dialog->WriteFailed()) ErrorBox(kStringExportCreateFailed, dialog->fileName);
        dialog.reset();
        return kStop;
    }
    // The global symbols go out once, with the first node.
    dialog->exportGlobals = false;
    if (index >= count) {
        dialog.reset();
        ResInfoBox(kStringExportFinished);
    }
    return 0;
}

}  // namespace quillon
