// Fuzz entry point: arbitrary bytes opened as a device-data file and as an edit history file.
// Every header, index, record and chain read from them must end in a refusal or a bounded walk,
// never a read outside what the file holds or a loop without end.
#include "chartkit/edit_history.h"
#include "dbengine/device_data_file.h"

#include "testing/fuzz_home.h"

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string writeTemp(const uint8_t* data, size_t size) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/fuzz-dtXXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {};
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    ::close(fd);
    return pattern;
}

void walkDataFile(const std::string& path) {
    dbengine::CDeviceDataFile file;
    if (!file.Open(path, false)) return;
    unsigned char body[256];
    for (int i = 0; i < 64 && file.GoNext() != dbengine::kNoPosition; ++i)
        file.ReadBody(body, sizeof(body));
    for (int i = 0; i < 64 && file.GoPrevious() != dbengine::kNoPosition; ++i) {
    }
    for (dbengine::DWORD chain : {1u, 2u, 4u, 8u, 16u, 32u}) {
        file.GoNextChain(chain);
        file.GoPreviousChain(chain);
    }
    dbengine::DWORD oldest = file.GetOldestTime();
    dbengine::DWORD newest = file.GetNewestTime();
    for (int direction = -1; direction <= 1; ++direction) {
        file.FindTime(oldest, direction);
        file.FindTime(newest, direction);
        file.FindTime(oldest / 2 + newest / 2, direction);
    }
    file.FindSerial(file.GetOldestSerial() + 1);
    file.FindSerial(file.GetNewestSerial());
    // The count walks the whole file past every damage; it never exceeds the header's count.
    if (file.GetReachableCount() > file.GetRecordCount()) __builtin_trap();
    // Appending to a damaged file must stay inside it as well.
    file.AppendRecord(newest + 1, body, 16);
}

void walkHistory(const std::string& path) {
    chartkit::CDBEditHistory history;
    if (!history.OpenHistoryFile(path.c_str(), 1)) return;
    for (chartkit::DWORD i = 0; i < history.GetHistoryCount() && i < 256; ++i) {
        chartkit::SDB_HISTORY_DEL_RECORD del{};
        history.ReaddHistoryDelRecord(i, &del);
        chartkit::SDB_HISTORY_CHANGE_VALUE change{};
        if (history.ReadHistoryChangeValue(i, &change)) {
            volatile size_t sink =
                std::string(change.pOldText).size() + std::string(change.pNewText).size();
            (void)sink;
        }
    }
    history.CloseHistoryFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing_support::ensureFuzzHome();
    std::string path = writeTemp(data, size);
    if (path.empty()) return 0;
    walkDataFile(path);
    walkHistory(path);
    ::unlink(path.c_str());
    return 0;
}
