// Saving a project of 500 nodes and 5000 symbols through the editor's safe save (a temporary copy
// of the base project beside the target, every piece written and checked, fsync, one rename) beside
// planbase's writers alone (the base project copied over the target, the same pieces written). The
// safe save adds the flush to disk and the rename: its goal is within 1.2x of the writers alone.
#include "quillon/project_save.h"

#include "planbase/base_project.h"
#include "planbase/npj_tables.h"

#include "project_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace planbase;

constexpr int kNodes = 500;
constexpr int kSymbols = 5000;

// Fits one table's open, record and close functions to the project writer interface. The rows stay
// in the object, so SaveToProject can be called again and again and writes the same rows each
// time.
template <typename Row, typename Open, typename Write, typename Close>
class TableWriter : public quillon::CProjectFileWriter {
public:
    TableWriter(std::vector<Row> rows, Open open, Write write, Close close)
        : m_rows(std::move(rows)), m_open(open), m_write(write), m_close(close) {}
    bool SaveToProject(const std::string& path) override {
        NpjTableHandle handle = nullptr;
        if (!m_open(&handle, path.c_str())) return false;
        for (const Row& row : m_rows)
            if (!m_write(handle, &row)) return false;
        // Close has a say in the result too: a zero from it makes the whole save count as failed,
        // even when every row was accepted.
        return m_close(handle) != 0;
    }

private:
    std::vector<Row> m_rows;
    Open m_open;
    Write m_write;
    Close m_close;
};

// Deduces the four template arguments. The functions are taken by value, so their names decay to
// pointers that the writer can store.
template <typename Row, typename Open, typename Write, typename Close>
auto makeWriter(std::vector<Row> rows, Open open, Write write, Close close) {
    return TableWriter<Row, Open, Write, Close>(std::move(rows), open, write, close);
}

std::vector<CNodePropertyDB> nodes() {
    std::vector<CNodePropertyDB> rows;
    for (int i = 0; i < kNodes; ++i) {
        CNodePropertyDB n;
        n.IPAdr = 0x0A000000 + i;
        n.PLCType = 16;
        n.My = "NODE" + std::to_string(i);
        rows.push_back(n);
    }
    return rows;
}

std::vector<CSymbolDB> symbols() {
    std::vector<CSymbolDB> rows;
    for (int i = 0; i < kSymbols; ++i) {
        CSymbolDB s;
        // The remainder spreads the symbols evenly over the nodes' addresses, ten to each: symbol
        // 1234 gets the address of NODE234.
        s.IPAdr = 0x0A000000 + i % kNodes;
        s.Symbol = "SYM" + std::to_string(i);
        s.Device = "D" + std::to_string(i);
        s.Property = 3;
        rows.push_back(s);
    }
    return rows;
}

// A non-static member cannot be declared auto, so each type is spelled as the decltype of its own
// initializer. The decltype operand is not evaluated; the rows are built once per object.
struct Writers {
    decltype(makeWriter(nodes(), CDBNodePropertyWriteOpen, CDBNodePropertyRecordWrite, CDBNodePropertyClose)) nodeWriter =
        makeWriter(nodes(), CDBNodePropertyWriteOpen, CDBNodePropertyRecordWrite, CDBNodePropertyClose);
    decltype(makeWriter(symbols(), CDBSymbolWriteOpen, CDBSymbolRecordWrite, CDBSymbolClose)) symbolWriter =
        makeWriter(symbols(), CDBSymbolWriteOpen, CDBSymbolRecordWrite, CDBSymbolClose);
};

void BM_SafeSave(benchmark::State& state) {
    const bench_support::ProjectFolder folder{"quillon-bench", planbase::kBaseProjectFileName};
    // Built ahead of the loop, so making the rows is not timed.
    Writers writers;
    quillon::ProjectSaveParts parts;
    // These point into the local above, which has to outlive every save. Nodes come before
    // symbols, as in the baseline.
    parts.writers = {&writers.nodeWriter, &writers.symbolWriter};
    const std::string target = folder.file("plant.npj");
    for (auto _ : state) {
        if (!quillon::SaveProjectFile(target, folder.project(), parts, false)) state.SkipWithError("save failed");
    }
}

void BM_WritersAlone(benchmark::State& state) {
    const bench_support::ProjectFolder folder{"quillon-bench", planbase::kBaseProjectFileName};
    Writers writers;
    const std::string target = folder.file("plant.npj");
    for (auto _ : state) {
        // From the second iteration on the target exists, and without overwrite_existing the copy
        // would throw. Each iteration thus starts again from the empty base project.
        fs::copy_file(folder.project(), target, fs::copy_options::overwrite_existing);
        if (!writers.nodeWriter.SaveToProject(target) || !writers.symbolWriter.SaveToProject(target))
            state.SkipWithError("write failed");
    }
}

// Without UseRealTime the iteration count is set by CPU time; waiting for the disk shows up in the
// wall time column.
BENCHMARK(BM_SafeSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritersAlone)->Unit(benchmark::kMillisecond);

}  // namespace
