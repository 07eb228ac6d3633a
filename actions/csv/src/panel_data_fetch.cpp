// The fetch of a node's logged data into a local CSV file: from backup memory through the server,
// or from a memory-card file over the direct node link (see panel_data_fetch.h).
#include "actions/csv/panel_data_fetch.h"

#include "actions/csv/csv_action.h"
#include "actions/csv/csv_texts.h"
#include "actions/csv/file_name_template.h"
#include "actions/csv/output_path.h"
#include "run_time_error.h"

#include "platform/utf8.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace actions::csv {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSocketKind = 2;
constexpr size_t kPortErrorText = 127;
constexpr size_t kBackupErrorText = 255;

struct KindRow {
    uint32_t textId;
    const char* prefix;
    int32_t serverKind;
};
// In the order the texts are compared; the first equal text wins.
constexpr KindRow kKindRows[] = {
    {81, "ZL", 2}, {82, "ZT", 3}, {83, "ZS", 4}, {84, "ZH", 6},
    {87, "ZH", 6}, {85, "ZG", 7}, {88, "ZG", 7}, {86, "ZA", 5},
};

int32_t cardCodeOf(const std::string& prefix) {
    return static_cast<unsigned char>(prefix[0]) | static_cast<unsigned char>(prefix[1]) << 8;
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIX32, value);
    return text;
}

std::string withSeparator(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

// Appends every line of `from` to `to`, each ended by CR LF. The file is read at once and the
// lines written as one block: a card file of many thousand lines costs two file calls, not one
// per line.
void appendLines(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw RunTimeError(kErrFileNotFound, "File not found");
    std::ofstream out(to, std::ios::binary | std::ios::app);
    if (!out) throw RunTimeError(kErrPathFileAccess, "Path/File access error");
    std::error_code sizeError;
    const auto size = fs::file_size(from, sizeError);
    std::string text(sizeError ? 0 : static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.empty()) throw RunTimeError(kErrPastEndOfFile, "Input past end of file");
    std::string lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        size_t length = end - at;
        if (length > 0 && text[at + length - 1] == '\r') --length;
        lines.append(text, at, length);
        lines += "\r\n";
        at = next;
    }
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    if (!out) throw RunTimeError(kErrPathFileAccess, "Path/File access error");
}

}  // namespace

std::string fileNumberText(int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%05" PRId32, number);
    return text;
}

void PrepareDataFile(CsvActionState& state, const std::string& kindText, DataKind& kind) {
    for (const KindRow& row : kKindRows) {
        if (kindText == csvTexts().text(row.textId)) {
            kind.prefix = row.prefix;
            kind.serverKind = row.serverKind;
            kind.cardCode = cardCodeOf(kind.prefix);
            break;
        }
    }
    const std::string folder = withSeparator(state.Parameter.SaveFolder);
    const std::string number = fileNumberText(state.PanelFileNo);
    if (IsCsvOnly(state)) {
        state.TempCsvPath = folder + kind.prefix + number + ".CSV";
    } else {
        state.TempCsvPath =
            folder + ExpandFileName(state, "%D%h%m%s") + "_" + kind.prefix + number + ".$$$";
    }
}

bool ReadCardFile(CsvActionState& state, TolNetApi& tolNet, const std::string& address,
                  int32_t cardCode, int32_t number, const std::string& path) {
    int32_t port = 0;
    int32_t second = 0;
    if (int32_t r = state.easy->EasyGetPortNo(port, second)) {
        state.log(kLogError, platform::utf8Truncate(state.easy->EasyLoadErrorMessage(r), kPortErrorText));
        return false;
    }
    const uint32_t socket = tolNet.CreateMtoMSocket(kSocketKind);
    if (socket == 0) return false;
    tolNet.MtoMSetPortNum(socket, static_cast<uint32_t>(port));
    if (uint32_t r = tolNet.OpenDorERID(socket, 0, address)) {
        const uint32_t e = tolNet.MtoMGetLastError(socket);
        state.log(kLogError, "Err1 = 0x" + hex(r) + ",Err2 = 0x" + hex(e) + " :" +
                                 csvTexts().text(kTextConnectionFailed));
        tolNet.FreeMtoMSocket(socket);
        return false;
    }
    const uint32_t request[3] = {static_cast<uint32_t>(cardCode), static_cast<uint32_t>(number),
                                 static_cast<uint32_t>(number)};
    uint32_t count = 0;
    uint32_t info[4] = {};
    bool result = false;
    const uint32_t r = tolNet.MtoMDLE_FileReadCard(socket, 0, request, count, info, "", path, "");
    if (r != 0) {
        const uint32_t e = tolNet.MtoMGetLastError(socket);
        state.log(kLogError, "Err1 = 0x" + hex(r) + ",Err2 = 0x" + hex(e) + " :" +
                                 csvTexts().text(kTextCardFileNotRead));
    } else if (count != 0) {
        result = true;
    } else {
        state.log(kLogError, csvTexts().text(kTextNoCardFile));
    }
    tolNet.CloseMtoM(socket, 0);
    tolNet.FreeMtoMSocket(socket);
    return result;
}

int32_t CsvAction::Data_OutPut(const std::string& node, std::string& csvFileName) {
    try {
        return fetchSteps(node, csvFileName);
    } catch (const RunTimeError& error) {
        m_state.log(kLogError, errNoLine(error.number, error.what()));
    } catch (const std::exception& error) {
        m_state.log(kLogError, errNoLine(0, error.what()));
    }
    return kFetchFailed;
}

int32_t CsvAction::fetchSteps(const std::string& node, std::string& csvFileName) {
    const CsvActionParameter& p = m_state.Parameter;
    DataKind kind;
    PrepareDataFile(m_state, p.DataKindText, kind);

    std::string address;
    int32_t nodeType = 0;
    if (m_state.easy->EasyGetIPAdr(node, address, nodeType) != 0) {
        m_state.log(kLogError, csvTexts().text(kTextAddressNotFound));
        return kFetchNoAddress;
    }

    if (p.FromSram == kOptionOn) {
        const int32_t append = p.NewBook == kOptionOn ? 0 : 1;
        std::error_code error;
        const bool existed = fs::exists(csvFileName, error);
        const int32_t r = m_state.easy->EasyBackupDataReadM(m_serverHandle, csvFileName, node,
                                                           kind.serverKind, append);
        if (r == 0) return kFetchOk;
        m_state.log(kLogError,
                    platform::utf8Truncate(m_state.easy->EasyLoadErrorMessage(r), kBackupErrorText));
        // Only a file this read made goes: an earlier output stays, whatever the mode.
        if (!existed) fs::remove(csvFileName, error);
        return kFetchFailed;
    }

    std::error_code error;
    const bool appending = fs::exists(csvFileName, error) && p.CsvForm == kCheckOn &&
                           p.XlsForm == 0 && p.NewBook == 0;
    if (appending) {
        // The read goes to a name that is never the target, so the target keeps its lines.
        std::string readPath = m_state.TempCsvPath;
        while (samePath(readPath, csvFileName) || fs::exists(readPath, error)) readPath += ".$$$";
        if (!ReadCardFile(m_state, *m_tolNet, address, kind.cardCode, m_state.PanelFileNo, readPath)) {
            fs::remove(readPath, error);
            return kFetchNoCardFile;
        }
        try {
            appendLines(readPath, csvFileName);
        } catch (...) {
            fs::remove(readPath, error);
            throw;
        }
        fs::remove(readPath, error);
        return kFetchOk;
    }
    if (!ReadCardFile(m_state, *m_tolNet, address, kind.cardCode, m_state.PanelFileNo, csvFileName)) {
        return kFetchNoCardFile;
    }
    return kFetchOk;
}

}  // namespace actions::csv
