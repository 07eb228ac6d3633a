// The CSV export of 10,000 records of 20 fields through TOLLAN.EXE, its real engine and TolEasy's
// time bar (CDBExporter with TolEasy's calls, as the Data Export command runs it), beside a pass
// over the same records through a time bar of the same kind that reads every field and writes
// nothing. The records are written beforehand with the engine's data-file writer beside the
// settings file, in the form the engine stores its samples; the engine then takes the field table.
// Goal: the export's rate at least 0.8 of the read-only pass's.
#include "engine_database.h"
#include "one_node_project.h"

#include "chartkit/db_exporter.h"
#include "chartkit/field_property.h"
#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/one_time_read.h"
#include "dbengine/device_data_file_set.h"

#include "toleasy/toleasy.h"

#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRecords = 10000;
constexpr uint16_t kFields = 20;
constexpr platform::DWORD kFirstTime = 1700000000;
constexpr platform::UINT kNotice = platform::WM_USER + 91;

using bench_support::fail;

uint16_t valueOf(uint32_t record, int field) {
    return static_cast<uint16_t>((record * 31u + static_cast<uint32_t>(field) * 7u) % 4096u);
}

// D0 .. D19 of the plant's node, one word each.
void addFields(chartkit::CGDBTable& table, bool withStatus) {
    for (int i = 0; i < kFields; ++i) {
        chartkit::CGDBField* field = nullptr;
        table.AddField(chartkit::kFieldTypeItem, field);
        const std::string device = "D" + std::to_string(i);
        field->AddFieldProprety(0x0200, device.c_str());
        field->AddFieldProprety(0x0300, bench_plant::kNodeName);
        field->AddFieldProprety(0x0400, device.c_str());
        field->AddFieldProprety(0x0500, uint16_t{2});
        field->AddFieldProprety(0x0A00, uint16_t{1});
        field->AddFieldProprety(0x0F00, uint32_t{0});
        if (withStatus) field->AddFieldProprety(chartkit::kPropStatus, platform::DWORD{0});
    }
}

class QuietProgress : public chartkit::IExportProgress {
public:
    void Start(platform::DWORD) override {}
    void SetStatus(platform::UINT) override {}
    void SetProgress(platform::DWORD) override {}
    bool IsCancelled() const override { return false; }
    void End() override {}
    void ShowHost(bool) override {}
    bool ChooseFile(std::string&) override { return false; }
};

struct ExportFixture {
    bench_plant::OneNodePlant plant;
    platform::HWND window = 0;
    void* database = nullptr;
    std::string settingsPath;
    chartkit::CGDBTable table;

    ExportFixture() {
        if (std::string error = plant.start("chartkit_export_bench"); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty())
            fail(error);
        settingsPath = (plant.home / "line.#DB").string();
        writeRecords();
        window = platform::CreateWindow(
            0, [](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
                return platform::DefWindowProc(h, m, w, l);
            });
        handFields();
        addFields(table, true);
        checkExport();
    }
    ~ExportFixture() {
        platform::DestroyWindow(window);
        EasyTerm();
        plant.stop();
    }

    // The settings, then the records as the engine stores a sample of the 20 words: one segment
    // (the read's id 1, its result 0, the words).
    void writeRecords() {
        chartkit::CGatheringProperty settings;
        bench_plant::sampleEverySecond(settings);
        if (settings.SavePermancenc(settingsPath.c_str()) != 0) fail("settings not written");
        dbengine::CDeviceDataFileSet files(settings.GetFileSizeProperty());
        if (!files.Open(settingsPath)) fail("the data files cannot be made");
        std::vector<platform::BYTE> body(8 + 2 * kFields, 0);
        body[0] = 1;
        for (uint32_t r = 0; r < kRecords; ++r) {
            for (int f = 0; f < kFields; ++f) {
                const uint16_t v = valueOf(r, f);
                body[8 + 2 * f] = static_cast<platform::BYTE>(v & 0xFF);
                body[9 + 2 * f] = static_cast<platform::BYTE>(v >> 8);
            }
            if (files.WriteRecord(kFirstTime + r, body.data(),
                                  static_cast<platform::DWORD>(body.size())) != 0)
                fail("record not written");
        }
        files.Close();
    }

    // The engine opens the database and takes the field table (its read of D0 .. D19 gets id 1).
    void handFields() {
        chartkit::CGDBTable fields;
        addFields(fields, false);
        database = bench_plant::openDatabaseWithFields(*plant.client->GetPitcher(), settingsPath,
                                                       fields, window, kNotice);
    }

    platform::DWORD exportOnce(const fs::path& file) {
        chartkit::SExportRequest request;
        request.fileName = file.string();
        request.databasePath = settingsPath;
        std::unique_ptr<chartkit::IExportCalls> calls = chartkit::EasyExportCalls();
        QuietProgress progress;
        chartkit::CDBExporter exporter(request, table, *calls, progress);
        const platform::DWORD result = exporter.Run();
        exporter.Release();
        return result;
    }

    // The export is what is measured only when its file holds every record's stored values.
    void checkExport() {
        const fs::path file = plant.home / "check.csv";
        if (platform::DWORD r = exportOnce(file)) fail("export: " + std::to_string(r));
        std::ifstream in(file, std::ios::binary);
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(in, line)) lines.push_back(line);
        if (lines.size() != 7 + kRecords) fail("rows: " + std::to_string(lines.size()));
        for (uint32_t r : {0u, kRecords / 2, kRecords - 1}) {
            std::string values;
            for (int f = 0; f < kFields; ++f) values += "," + std::to_string(valueOf(r, f));
            const std::string& row = lines[7 + r];
            if (row.size() < values.size() + 1 ||
                row.compare(row.size() - 1 - values.size(), values.size(), values) != 0)
                fail("record " + std::to_string(r) + " exported as " + row);
        }
        fs::remove(file);
    }
};

ExportFixture& fixture() {
    return bench_support::fixture<ExportFixture>();
}

void BM_ExportThroughTheTimeBar(benchmark::State& state) {
    ExportFixture& f = fixture();
    const fs::path file = f.plant.home / "line.csv";
    for (auto _ : state)
        if (platform::DWORD r = f.exportOnce(file)) state.SkipWithError(std::to_string(r).c_str());
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportThroughTheTimeBar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same records through a time bar of the export's kind, every field read, nothing written.
void BM_ReadThroughTheTimeBar(benchmark::State& state) {
    ExportFixture& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<chartkit::IExportCalls> calls = chartkit::EasyExportCalls();
        const uint32_t server = calls->CreateServer();
        uint32_t bar = 0, opened = 0;
        if (calls->CreateTimeBar(&bar, &opened, f.settingsPath.c_str(), 0) != 0 || opened != 0 ||
            calls->Link(server, bar) != 0 || !calls->PrepareExtraction(f.table, server)) {
            state.SkipWithError("time bar");
            break;
        }
        uint32_t records = 0;
        calls->GetMaxIndex(bar, 0, &records);
        size_t characters = 0;
        for (uint32_t index = 0; index < records; ++index) {
            int32_t time = 0;
            calls->SetPositionIndex(bar, 0, index);
            calls->GetPositionTime(bar, &time);
            if (calls->ReadRecord() != 0) continue;
            for (platform::DWORD i = 0; i < f.table.GetFieldCount(); ++i) {
                std::string text;
                calls->FieldText(*f.table.GetField(i), text);
                characters += text.size();
            }
        }
        benchmark::DoNotOptimize(characters);
        calls->EndExtraction();
        calls->Unlink(server, bar);
        calls->DeleteServer(server);
        calls->DestroyTimeBar(bar);
        if (records != kRecords) state.SkipWithError("records missing");
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadThroughTheTimeBar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
