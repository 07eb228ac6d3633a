// The fetch of a node's logged data into a local CSV file: from backup memory through the server,
// or from a memory-card file over the direct node link (see panel_data_fetch.h).
#include "actions/csv/panel_data_fetch.h"

#include "actions/csv/csv_action.h"
#include "actions/csv/csv_texts.h"
#include "actions/csv/file_name_template.h"
#include "actions/csv/output_path.h"
#include "run_time_error.h"

#include "platform/utf8.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Whether some LF in bytes[i, size) has no CR before it (1 <= i).
bool hasBareLfFrom(const char* bytes, size_t i, size_t size) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
        const __m128i bare = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf));
        if (_mm_movemask_epi8(bare) != 0) return true;
    }
#endif
    for (; i < size; ++i)
        if (bytes[i] == '\n' && bytes[i - 1] != '\r') return true;
    return false;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, 128 bytes a turn with one test, on processors with AVX2 (a card file's scan is about
// a tenth of the bytes' way through the append).
__attribute__((target("avx2"))) bool hasBareLfWide(const char* bytes, size_t i, size_t size) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
#define CSV_BARE_LF_AT(at)                                                                          \
    _mm256_andnot_si256(                                                                            \
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + (at) - 1)), cr), \
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + (at))), lf))
    for (; i + 128 <= size; i += 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(CSV_BARE_LF_AT(i), CSV_BARE_LF_AT(i + 32)),
                                            _mm256_or_si256(CSV_BARE_LF_AT(i + 64), CSV_BARE_LF_AT(i + 96)));
        if (!_mm256_testz_si256(any, any)) return true;
    }
#undef CSV_BARE_LF_AT
    return hasBareLfFrom(bytes, i, size);
}
#endif

// Whether some LF in bytes[0, size) has no CR before it; `previous` is the byte before bytes[0].
// Many bytes at a time where the processor allows: a card file is mostly such blocks.
bool hasBareLf(const char* bytes, size_t size, char previous) {
    if (size == 0) return false;
    if (bytes[0] == '\n' && previous != '\r') return true;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return hasBareLfWide(bytes, 1, size);
#endif
    return hasBareLfFrom(bytes, 1, size);
}

// Appends every line of `from` to `to`, each ended by CR LF: a line ended by LF alone gets its CR,
// and the last line gets an end when it has none. The file streams through one small buffer, and
// a block whose lines already end in CR LF (a node's card files do) is written as it was read, so
// a card file of many thousand lines costs a few file calls and no copy of the whole file.
void appendLines(const std::string& from, const std::string& to) {
    const FileDescriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) throw RunTimeError(kErrFileNotFound, "File not found");
    const FileDescriptor out{::open(to.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)};
    if (out.fd < 0) throw RunTimeError(kErrPathFileAccess, "Path/File access error");
    // Large enough that a card file of 10000 lines takes two writes (fewer, larger writes cost
    // less), left uninitialised since every read fills what is used.
    constexpr size_t kBlock = 256 * 1024;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    std::string converted;
    char previous = '\n';  // the byte before the block (none yet: a line start)
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(in.fd, block.get(), kBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw RunTimeError(kErrFileNotFound, "File not found");
        if (got == 0) break;
        any = true;
        const char* bytes = block.get();
        const size_t size = static_cast<size_t>(got);
        const bool bare = hasBareLf(bytes, size, previous);
        if (bare) {
            // A CR goes in before each LF that has none.
            converted.clear();
            size_t copied = 0;
            for (const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', size));
                 lf != nullptr;
                 lf = static_cast<const char*>(std::memchr(lf + 1, '\n', size - (lf + 1 - bytes)))) {
                const size_t at = static_cast<size_t>(lf - bytes);
                if ((at > 0 ? bytes[at - 1] : previous) == '\r') continue;
                converted.append(bytes + copied, at - copied);
                converted += '\r';
                copied = at;
            }
            converted.append(bytes + copied, size - copied);
        }
        if (!(bare ? writeAll(out.fd, converted.data(), converted.size())
                   : writeAll(out.fd, bytes, size)))
            throw RunTimeError(kErrPathFileAccess, "Path/File access error");
        previous = bytes[size - 1];
    }
    if (!any) throw RunTimeError(kErrPastEndOfFile, "Input past end of file");
    if (previous != '\n' && !writeAll(out.fd, previous == '\r' ? "\n" : "\r\n",
                                      previous == '\r' ? 1 : 2))
        throw RunTimeError(kErrPathFileAccess, "Path/File access error");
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
        // Any existing name is passed over, so the target itself (by whatever spelling) too.
        while (readPath == csvFileName || fs::exists(readPath, error)) readPath += ".$$$";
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
