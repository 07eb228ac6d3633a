// Fuzz target of the symbol readers: any bytes as an ".lqs", ".lbe" or comment file (read without
// a server, so every line ends as an error or is skipped), as a variable file after its head and
// as screen-definition data. Lines stay within their pieces, names within their buffer, and the
// screen walk never takes more records than the bytes can hold.
#include "quillon/drawing_symbols.h"
#include "quillon/symbol_files.h"

#include "platform/message_box_recorder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "symbol readers: %s\n", what);
    std::abort();
}

// A scratch folder for one input, removed with its files when the input is done.
struct Scratch {
    std::string folder;
    Scratch() {
        char name[] = "/tmp/symbol_fuzz_XXXXXX";
        if (mkdtemp(name) == nullptr) broken("no scratch folder");
        folder = name;
    }
    ~Scratch() {
        for (const char* file : {"/f.lqs", "/f.lbe", "/f.csv"}) std::remove((folder + file).c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MessageBoxRecorder recorder;
    const std::string text(reinterpret_cast<const char*>(data), size);

    quillon::SymbolLineReader reader(text);
    std::string line;
    size_t taken = 0;
    while (reader.Next(line)) {
        if (line.size() > quillon::kSymbolLinePiece) broken("a line piece longer than 1023 bytes");
        taken += line.size();
        if (taken > size) broken("more line bytes than the text holds");
    }

    quillon::SymbolImportTarget target;  // no server: nothing is registered
    const Scratch scratch;
    for (const char* name : {"/f.lqs", "/f.lbe", "/f.csv"}) {
        const std::string path = scratch.folder + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
        int registered = -1, errors = 0;
        if (quillon::ImportSymbols(path, target) != 0) broken("a reader did not return 0");
        quillon::ReadLqsFile(path, target, &registered, &errors);
        if (registered != 0 || errors < 0) broken("registered without a server");
    }

    bool truncated = false;
    const auto records = quillon::ParseQmrRecords(data, size, truncated);
    for (const auto& record : records)
        if (record.name.size() > quillon::kQmrMaxName) broken("a variable name past its buffer");
    if (quillon::QmrSymbolTexts(records).size() != records.size()) broken("texts and records differ");

    const auto screen = quillon::WalkScreenSymbols(data, size, truncated);
    if (screen.size() > size / 5) broken("more screen records than the bytes hold");
    for (const auto& record : screen)
        if (record.name.size() > 21) broken("a screen name past its field");
    return 0;
}
