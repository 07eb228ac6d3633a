// The sampling road's shared pieces: gathering settings through the method dialog's model, the
// data files read back from disk, and the CSV export.
#include "sampling_road.h"

#include "chartkit/db_exporter.h"
#include "chartkit/dlg_method_setting.h"
#include "chartkit/field_property.h"
#include "toleasy/toleasy.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace demo {

namespace fs = std::filesystem;
using platform::DWORD;

// Returns 0 as soon as the saving method refuses its entries, before the main dialog's OK is tried
// and before `path` is assigned here. Otherwise the result is whatever the main dialog's OK gives,
// and `path` takes the dialog's path even if that result is not IDOK.
int enterGatheringSettings(std::string& path, chartkit::CGatheringProperty& settings,
                           int fileChoice, DWORD interval, DWORD fileSize) {
    chartkit::CDlgMethodSetting dialog(path, &settings, fileChoice);
    dialog.OnInitDialog({});
    dialog.ChooseMethod(0);  // "Always"
    dialog.always.interval = interval;
    dialog.always.cache = false;  // every sample a read of the node
    chartkit::CDlgSaveMethod saving = dialog.MakeSaveMethod();
    saving.limitation = 2;  // a maximum file size
    saving.overCase = 1;    // then the next file
    saving.sizeText = std::to_string(fileSize);
    if (!saving.OnOK(nullptr)) return 0;
    dialog.RefreshSavingText();
    const int end = dialog.OnOK();
    path = dialog.GetPath();
    return end;
}

namespace {

// The layout of doc/formats/device-data-file.md.
constexpr size_t kSignatureSize = 1024;
constexpr size_t kHeaderOffset = 1024;
constexpr size_t kDataArea = 2048;
// The head holds the length at 0, the type at 8 and the time at 12; after the body comes a 4-byte
// repeat of the length.
constexpr size_t kRecordHead = 20;
constexpr size_t kLinkBlock = 56;
constexpr uint16_t kTypeLinked = 2;
constexpr const char* kSignature = "  <FILE:SIGN>Tollan_DeviceData</FILE:SIGN>";

// Copies the bytes because a record may start at any offset, where a cast pointer could be
// misaligned. There is no bounds check, so callers compare with the file size first.
uint32_t u32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint16_t u16(const std::string& bytes, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

// Walks the records from the oldest, appending to `out`; on failure the records already appended
// stay there. A three-word record has length 56 + 8 + 6 = 70 and takes 20 + 70 + 4 = 94 bytes, so
// from position 0 the next ones lie at 94 and 188.
bool readFile(const fs::path& file, uint32_t number, std::vector<StoredSample>& out,
              std::string& error) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&](const std::string& why) {
        error = file.string() + ": " + why;
        return false;
    };
    // A file that could not be opened gives an empty string and fails here too. The size test also
    // covers the header reads below, which have no check of their own.
    if (bytes.size() < kDataArea || bytes.compare(0, std::strlen(kSignature), kSignature) != 0)
        return bad("no device-data signature");
    (void)kSignatureSize;
    const uint32_t count = u32(bytes, kHeaderOffset + 4);
    const uint32_t writePosition = u32(bytes, kHeaderOffset + 8);
    uint32_t position = u32(bytes, kHeaderOffset + 12);  // the oldest record
    // Added in 64 bits so that a large stored position cannot wrap round and pass.
    if (kDataArea + uint64_t{writePosition} > bytes.size()) return bad("write position past the end");
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kDataArea + position;
        if (at + kRecordHead > bytes.size()) return bad("record " + std::to_string(i) + " past the end");
        const uint32_t length = u32(bytes, at);
        const uint16_t type = u16(bytes, at + 8);
        const size_t link = type == kTypeLinked ? kLinkBlock : 0;
        // The order matters: the trailing length is read only once the record is known to lie
        // inside the file. Since `length` is at least `link`, the body size below cannot go
        // negative.
        if (length < link || at + kRecordHead + length + 4 > bytes.size() ||
            u32(bytes, at + kRecordHead + length) != length)
            return bad("record " + std::to_string(i) + " has no sound length");
        const size_t body = at + kRecordHead + link;
        const size_t bodySize = length - link;
        StoredSample sample;
        sample.time = static_cast<int32_t>(u32(bytes, at + 12));
        sample.file = number;
        sample.index = i;
        // A shorter body still yields a sample, with its time and place but zero ids and no words.
        if (bodySize >= 8) {
            sample.readId = u32(bytes, body);
            sample.readResult = u32(bytes, body + 4);
            // With a body of 14 bytes this reads at offsets 8, 10 and 12, three words; an odd last
            // byte is dropped.
            for (size_t w = body + 8; w + 2 <= body + bodySize; w += 2) sample.words.push_back(u16(bytes, w));
        }
        out.push_back(std::move(sample));
        position += length + kRecordHead + 4;
    }
    return true;
}

}  // namespace

// For a settings file with the stem "road" the prefix is "road.", so "road.12.#DT" is taken as
// number 12, while "road.x.#DT" is passed over. A folder that cannot be opened gives an empty
// list.
std::vector<fs::path> dataFiles(const fs::path& settingsPath) {
    std::vector<std::pair<uint32_t, fs::path>> numbered;
    const std::string prefix = settingsPath.stem().string() + ".";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(settingsPath.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".#DT") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - 4 - prefix.size());
        // Nine digits at most keep the number within 32 bits, so std::stoul cannot throw.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        numbered.emplace_back(static_cast<uint32_t>(std::stoul(digits)), entry.path());
    }
    // Sorts by number, so file 10 follows file 9; sorted as text it would come before it.
    std::sort(numbered.begin(), numbered.end());
    std::vector<fs::path> files;
    for (auto& [number, path] : numbered) files.push_back(path);
    return files;
}

// No data files at all is a success with `out` empty. When a file fails, `out` keeps what came
// before the failure.
bool readStoredSamples(const fs::path& settingsPath, std::vector<StoredSample>& out,
                       std::string& error) {
    out.clear();
    uint32_t number = 0;
    for (const fs::path& file : dataFiles(settingsPath)) {
        const std::string name = file.filename().string();
        const std::string prefix = settingsPath.stem().string() + ".";
        // std::stoul stops at the dot after the digits, which dataFiles has already checked.
        number = static_cast<uint32_t>(std::stoul(name.substr(prefix.size())));
        if (!readFile(file, number, out, error)) return false;
    }
    return true;
}

// A failure at any file discards the sum so far, so 0 can mean either an empty database or a
// failed call.
uint32_t databaseRecords(uint32_t timeBar) {
    uint32_t files = 0, total = 0;
    if (EasyGetTimeBarMaxFileNo(timeBar, &files) != 0) return 0;
    for (uint32_t file = 0; file < files; ++file) {
        uint32_t count = 0;
        if (EasyGetTimeBarMaxIndex(timeBar, file, &count) != 0) return 0;
        total += count;
    }
    return total;
}

namespace {

// A run without a window: nothing to show, never cancelled.
class QuietProgress : public chartkit::IExportProgress {
public:
    void Start(DWORD) override {}
    void SetStatus(platform::UINT) override {}
    void SetProgress(DWORD) override {}
    bool IsCancelled() const override { return false; }
    void End() override {}
    void ShowHost(bool) override {}
    bool ChooseFile(std::string&) override { return false; }
};

}  // namespace

DWORD exportSamples(const chartkit::CGDBTable& table, const fs::path& settingsPath,
                    const fs::path& csv, std::string& error) {
    chartkit::CGDBTable fields;
    // `table` is const, so the status properties are added to this second table.
    table.CopyTo(fields);
    // Every field counts as valid: the export's condition is "valid" only.
    for (DWORD i = 0; i < fields.GetFieldCount(); ++i) {
        chartkit::CGDBField* field = fields.GetField(i);
        DWORD at = 0;
        // A field that already has a status keeps it; only those without one get 0.
        if (field != nullptr && field->FindFieldProperty(chartkit::kPropStatus, at) == nullptr)
            field->AddFieldProprety(chartkit::kPropStatus, DWORD{0});
    }
    chartkit::SExportRequest request;
    request.fileName = csv.string();
    request.databasePath = settingsPath.string();
    std::unique_ptr<chartkit::IExportCalls> calls = chartkit::EasyExportCalls();
    QuietProgress progress;
    // The exporter is given the request, fields, calls and progress, all declared before it and so
    // destroyed after it.
    chartkit::CDBExporter exporter(request, fields, *calls, progress);
    const DWORD result = exporter.Run();
    exporter.Release();
    // `error` is written only on failure; a caller's earlier text stays after a success.
    if (result != chartkit::kExportDone)
        error = "the export of " + settingsPath.string() + " ended with " + std::to_string(result);
    return result;
}

}  // namespace demo
