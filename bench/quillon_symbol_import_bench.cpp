// The editor's ".lqs" symbol import (ReadLqsFile: the file read, each line split and checked, and
// one AdjustmentSymbol per line) beside the same AdjustmentSymbol calls alone, with the symbols
// made beforehand, on the same server control. 20 000 and 2 000 lines of the demo's one-node
// plant's node, with a project naming the node loaded; the symbols are added once before the
// timing, so that every timed turn of either side replaces the same symbols.
#include "one_node_project.h"
#include "paired_steps.h"

#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/symbol_files.h"

#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kKindText = ".WORD";
constexpr platform::DWORD kPollingTime = 1000;

using bench_support::fail;

std::string nodeAddressText() {
    const uint32_t ip = bench_plant::kNodeIp;
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

struct ImportFixture {
    bench_plant::OneNodePlant plant;
    platform::MessageBoxRecorder boxes;  // the import's closing message, never shown
    quillon::CQuillonApp app;
    platform::HWND owner = 0;
    std::unique_ptr<quillon::CServerControl> control;

    ImportFixture() {
        if (std::string error = plant.start("quillon_symbol_import_bench"); !error.empty()) fail(error);
        if (std::string error = bench_plant::loadProjectNamingNode(plant); !error.empty()) fail(error);
        owner = platform::CreateWindow(0, [](platform::HWND, platform::UINT, platform::WPARAM,
                                             platform::LPARAM) -> platform::LRESULT { return 0; });
        control = std::make_unique<quillon::CServerControl>(app);
        app.m_pServerControl = control.get();
        if (int code = control->Init(owner, quillon::kEditorApplicationId)) fail("server control: " + std::to_string(code));
    }
    ~ImportFixture() {
        app.m_pServerControl = nullptr;
        control.reset();
        platform::DestroyWindow(owner);
        plant.stop();
    }
    quillon::SymbolImportTarget target() const {
        quillon::SymbolImportTarget t;
        t.server = control.get();
        t.samplingTime = kPollingTime;
        return t;
    }
};

// One size: the ".lqs" file written once, and the symbols its lines make.
struct SymbolSet {
    std::string path;
    std::vector<tolapi::CSymbol> symbols;

    SymbolSet(ImportFixture& f, int lines) {
        path = (f.plant.home / ("bench_" + std::to_string(lines) + ".lqs")).string();
        std::ofstream file(path, std::ios::binary);
        file << "'# Linquo Symbol file (format Version 1.5)\r\n"
                "'[IP Address],[Symbol Name],[Device Name],[Data Type],[Polling Time]\r\n";
        const std::string address = nodeAddressText();
        const platform::WORD kind = tolapi::GetAppKindCode(kKindText);
        for (int i = 0; i < lines; ++i) {
            const std::string name = "SYM" + std::to_string(i);
            const std::string device = "D" + std::to_string(i);
            file << address << ',' << name << ',' << device << ',' << kKindText << ',' << kPollingTime << "\r\n";
            // The texts as the reader turns them into a symbol's name and device.
            char nameText[tolapi::kMaxNameBytes + 1] = {};
            tolapi::wd_GetNameAndChange(nameText, sizeof nameText, name.c_str());
            char deviceText[32] = {};
            tolapi::wd_GetDevName(deviceText, sizeof deviceText, device.c_str());
            tolapi::CSymbol symbol{};
            symbol.Property = kind;
            symbol.IPAdr = bench_plant::kNodeIp;
            tolapi::MbsCopyN(symbol.Name, nameText, static_cast<int>(sizeof symbol.Name) - 1);
            tolapi::MbsCopyN(symbol.Device, deviceText, static_cast<int>(sizeof symbol.Device) - 1);
            symbol.SamplingTime = kPollingTime;
            symbols.push_back(symbol);
        }
        if (!file) fail("cannot write " + path);
        // Once before the timing, so that every timed turn replaces symbols that exist.
        for (const tolapi::CSymbol& symbol : symbols)
            if (int code = f.control->AdjustmentSymbol(&symbol, nullptr)) fail("adjustment: " + std::to_string(code));
    }
};

void BM_LqsImportBesideAdjustments(benchmark::State& state) {
    ImportFixture& f = bench_support::fixture<ImportFixture>();
    const int lines = static_cast<int>(state.range(0));
    const SymbolSet set(f, lines);
    const quillon::SymbolImportTarget target = f.target();
    bench_pair::Spent ours, base;
    bool oursFirst = true;
    auto import = [&] {
        int registered = 0, errors = 0;
        quillon::ReadLqsFile(set.path, target, &registered, &errors);
        return registered == lines && errors == 0;
    };
    auto adjustments = [&] {
        for (const tolapi::CSymbol& symbol : set.symbols)
            if (f.control->AdjustmentSymbol(&symbol, nullptr) != 0) return false;
        return true;
    };
    for (auto _ : state) {
        if (!bench_pair::timedPair(ours, import, base, adjustments, oursFirst)) {
            state.SkipWithError("an import line or an adjustment failed");
            break;
        }
        oursFirst = !oursFirst;
    }
    bench_pair::setPairCounters(state, ours, "import", base, "adjust");
}

}  // namespace

BENCHMARK(BM_LqsImportBesideAdjustments)->Arg(20000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return bench_support::runBenchmarks(argc, argv);
}
