// Loading "TolEasy.DLL" from the install folder and binding its exports by name.
#include "report/easy_functions.h"

#include "platform/dynamic_library.h"
#include "platform/system_home.h"

#include <map>
#include <mutex>
#include <vector>

namespace report {
namespace {

// Loads the TolEasy library on first need and keeps the address of each export found, under one
// mutex shared by all threads. The functions in the easy namespace fetch their export by name,
// turn strings into C buffers and back, and hand TolEasy's return code to the caller unchanged.
// CSV work goes through numeric handles: a start call gives one, the field calls use it and an end
// call closes the sequence. A library or an export that cannot be found is thrown as ReportError.
struct EasyBinding {
    std::mutex mutex;
    platform::HMODULE library = nullptr;
    std::map<std::string, void*> functions;
};

EasyBinding& binding() {
    static EasyBinding instance;
    return instance;
}

// Bytes of the buffers this module hands to TolEasy: a field of a command text holds at most
// 32767 characters, and a folder a Linux path.
constexpr uint32_t kFieldBuffer = 32768 * 4;
constexpr uint32_t kFolderBuffer = 4096;
constexpr int32_t kTextTooLong = 9565;

}  // namespace

void* bindEasyFunction(const char* name) {
    EasyBinding& b = binding();
    // Held through loading and lookup, so two threads asking at once cannot load the library
    // twice.
    std::lock_guard lock(b.mutex);
    // Only successful lookups are stored; after a failure the next call tries the library or the
    // name again.
    if (auto it = b.functions.find(name); it != b.functions.end()) return it->second;
    if (b.library == nullptr) {
        const std::string path = (platform::installDir() / kEasyLibraryFile).string();
        b.library = platform::LoadLibrary(path);
        if (b.library == nullptr)
            throw ReportError(kErrFileNotFound, std::string("File not found: ") + kEasyLibraryFile);
    }
    void* function = platform::GetProcAddress(b.library, name);
    if (function == nullptr)
        throw ReportError(kErrEntryPointMissing, std::string("Can't find DLL entry point ") + name +
                                                     " in " + kEasyLibraryFile);
    b.functions.emplace(name, function);
    return function;
}

void resetEasyLibraryForTest() {
    EasyBinding& b = binding();
    std::lock_guard lock(b.mutex);
    // The handle is forgotten, not unloaded; the next binding loads the library and looks up its
    // names afresh.
    b.library = nullptr;
    b.functions.clear();
}

namespace easy {

int32_t OutputLog(uint8_t level, const std::string& tag, const std::string& text) {
    auto f = bindEasy<int32_t (*)(uint8_t, const char*, const char*)>("EasyOutputLog");
    return f(level, tag.c_str(), text.c_str());
}

int32_t LoadErrorMessage(int32_t code, std::string* text, uint32_t limit) {
    auto f = bindEasy<int32_t (*)(int32_t, char*, uint32_t)>("EasyLoadErrorMessage");
    // One byte beyond the limit leaves room for the terminator: a limit of 100 passes a size of
    // 101.
    std::vector<char> buffer(limit + 1, '\0');
    const int32_t result = f(code, buffer.data(), static_cast<uint32_t>(buffer.size()));
    *text = buffer.data();
    return result;
}

int32_t GetCorvaneDir(std::string* folder) {
    auto f = bindEasy<int32_t (*)(char*, uint32_t)>("EasyGetCorvaneDir");
    std::vector<char> buffer(kFolderBuffer, '\0');
    // Any code but 0 gives an empty folder, whatever was written to the buffer.
    const int32_t result = f(buffer.data(), kFolderBuffer);
    *folder = result == 0 ? std::string(buffer.data()) : std::string();
    return result;
}

uint32_t ToCSVStart() { return bindEasy<uint32_t (*)()>("ToCSVStart")(); }

int32_t StrToCSV(uint32_t builder, const std::string& text) {
    return bindEasy<int32_t (*)(uint32_t, const char*)>("StrToCSV")(builder, text.c_str());
}

int32_t ToCSVEnd(uint32_t builder, std::string* packed) {
    auto f = bindEasy<int32_t (*)(uint32_t, char*, uint32_t, uint32_t*)>("ToCSVEnd");
    std::vector<char> buffer(4096, '\0');
    uint32_t needed = 0;
    int32_t result = f(builder, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed);
    // Most texts need one call. If 6000 bytes are needed, the first call reports that size and the
    // second runs with a buffer of 6000. The same builder is passed again, so a too-long answer
    // must leave it usable. There is no third try: a second failure gives an empty text and its
    // code.
    if (result == kTextTooLong && needed > buffer.size()) {
        buffer.assign(needed, '\0');
        result = f(builder, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed);
    }
    *packed = result == 0 ? std::string(buffer.data()) : std::string();
    return result;
}

uint32_t CSVToStart(const std::string& packed) {
    return bindEasy<uint32_t (*)(const char*)>("CSVToStart")(packed.c_str());
}

int32_t IsCSVEnd(uint32_t reader) { return bindEasy<int32_t (*)(uint32_t)>("IsCSVEnd")(reader); }

int32_t CSVToStr(uint32_t reader, std::string* field) {
    auto f = bindEasy<int32_t (*)(uint32_t, char*, uint32_t)>("CSVToStr");
    // One buffer per thread: node files hand out thousands of fields.
    thread_local std::vector<char> buffer(kFieldBuffer, '\0');
    // The buffer still holds the previous field of this thread; without this, a call that writes
    // nothing would hand that field out again.
    buffer[0] = '\0';
    const int32_t result = f(reader, buffer.data(), kFieldBuffer);
    *field = buffer.data();
    return result;
}

int32_t CSVToEnd(uint32_t reader) { return bindEasy<int32_t (*)(uint32_t)>("CSVToEnd")(reader); }

}  // namespace easy
}  // namespace report
