// The transfer tests' catcher child. It reads and writes balls only by raw offsets, independent of
// the library's structs, and prints one line per ball it catches.
#include "transfer_catcher_support.h"

#include "tolapi/connector.h"
#include "tolapi/master_image.h"
#include "tolapi/queue_connector.h"

#include "platform/window.h"

#include <poll.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace transfer_test {

using namespace tolapi;

// Plays the data server's side of the ball exchange in a child process. The starting test flattens
// its settings into five strings with args(), and runTransferCatcher parses them back in the same
// order, registers a catcher and pumps its queue until told to quit. For a caught ball,
// OnCatchBall reads the kind at offset 4 and hands it to backupBlock or answer, which print what
// arrived and then overwrite the same buffer with the reply. The byte pattern is a pure function
// of offset and item code, so both processes can compute it independently.
std::vector<std::string> CatcherSettings::args() const {
    return {std::to_string(memoryBytes), std::to_string(stopAtBlock), std::to_string(state),
            std::to_string(answerCode), oversize ? "1" : "0"};
}

// The division term keeps blocks distinguishable: offset * 31 alone repeats every 256 bytes, so
// each 4096-byte block would look alike. For item code 0, offset 0 gives 0, while offset 4096
// gives 0 + 16 = 16.
BYTE memoryByte(DWORD offset, WORD itemCode) {
    return static_cast<BYTE>(offset * 31 + offset / 251 + itemCode);
}

std::vector<BYTE> memoryBytes(DWORD size, WORD itemCode) {
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i) bytes[i] = memoryByte(i, itemCode);
    return bytes;
}

// Parent and child agree on this path only while both see the same CORVANE_HOME; without it the
// name is relative to the current directory.
std::string restoredPath() {
    const char* home = std::getenv("CORVANE_HOME");
    return std::string(home != nullptr ? home : ".") + "/restored.bin";
}

namespace {

// Copies instead of casting the pointer because some fields are unaligned, such as the DWORD at
// offset 293 of kind 263.
DWORD get32(const BYTE* ball, size_t offset) {
    DWORD value;
    std::memcpy(&value, ball + offset, 4);
    return value;
}
WORD get16(const BYTE* ball, size_t offset) {
    WORD value;
    std::memcpy(&value, ball + offset, 2);
    return value;
}
void put32(BYTE* ball, size_t offset, DWORD value) {
    std::memcpy(ball + offset, &value, 4);
}
void put16(BYTE* ball, size_t offset, WORD value) {
    std::memcpy(ball + offset, &value, 2);
}

std::string hex(const BYTE* bytes, size_t size) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

class TransferCatcher : public CConnector {
public:
    explicit TransferCatcher(const CatcherSettings& settings) : m_settings(settings) {}

    // The fields common to every kind end at offset 32, hence the minimum size. A return of 9332
    // leaves without calling ReleaseBall, so that ball gets no answer from here.
    int OnCatchBall(DWORD throwerSlot, void* ball) override {
        auto* bytes = static_cast<BYTE*>(ball);
        const DWORD size = GetCaughtBallSize(throwerSlot);
        if (size < 32) return 9332;
        const WORD kind = get16(bytes, 4);
        std::printf("KIND %u\n", kind);
        DWORD state = 0;
        // Backup kinds put their own code at offset 28 and are released with state 0; the state
        // and answerCode settings affect only the other kinds.
        if (kind == 12 || kind == 19) {
            if (!backupBlock(kind, bytes, size)) return 9332;
        } else {
            if (!answer(kind, bytes, size)) return 9332;
            put32(bytes, 28, m_settings.answerCode);
            state = m_settings.state;
        }
        // Output to a pipe is buffered, so it is flushed before the release; a thrower that has
        // its answer can then already find the matching lines.
        std::fflush(stdout);
        ReleaseBall(throwerSlot, state);
        return 0;
    }
    // Only queues WM_QUIT; the loop in runTransferCatcher picks it up and returns 0, the exit code
    // the fixture's teardown expects.
    platform::LONG OnInterrupt(platform::UINT, platform::LONG) override {
        platform::PostQuitMessage(0);
        return 0;
    }

private:
    // False means the ball cannot hold the block. A deliberate stop is a regular answer and
    // returns true.
    bool backupBlock(WORD kind, BYTE* ball, DWORD size) {
        const DWORD block = get32(ball, 44);
        // With stopAtBlock 2, blocks 0 and 1 are served and block 2 onwards get 9506.
        if (block >= m_settings.stopAtBlock) {
            std::printf("STOPPED %u\n", block);
            put32(ball, 28, 9506);
            return true;
        }
        put32(ball, 28, 0);
        if (kind == 12) {
            if (size < 56 + 4096) return false;
            const WORD item = get16(ball, 48);
            std::printf("READ %u %u %08x %u %u\n", block, item, get32(ball, 32), get32(ball, 24),
                        get16(ball, 52));
            // The start is computed in 64 bits so that a large block number cannot wrap. With
            // 10000 bytes of memory, blocks 0 and 1 carry 4096 bytes, block 2 carries 10000 - 8192
            // = 1808, and block 3 carries none.
            const uint64_t start = 4096ull * block;
            const DWORD length =
                start >= m_settings.memoryBytes
                    ? 0
                    : static_cast<DWORD>(std::min<uint64_t>(4096, m_settings.memoryBytes - start));
            for (DWORD i = 0; i < length; ++i)
                ball[56 + i] = memoryByte(static_cast<DWORD>(start + i), item);
            // An oversized answer only claims 4097 bytes, one more than a block holds; the bytes
            // filled in stay the same.
            put16(ball, 54, static_cast<WORD>(m_settings.oversize ? 4097 : length));
            // The word at 50 says whether more follows: of 10000 bytes, block 1 ends at 8192 and
            // sets 1, block 2 ends at 10000 and sets 0.
            put16(ball, 50, start + length < m_settings.memoryBytes ? 1 : 0);
            return true;
        }
        const DWORD bytes = get32(ball, 52);
        std::printf("WRITE %u %u %u %u %u %u %u\n", block, get16(ball, 50), bytes, get32(ball, 56),
                    get32(ball, 36), get32(ball, 24), get16(ball, 48));
        if (bytes > 4096 || 60ull + bytes > size) return false;
        // Block 0 starts a new restore. Later blocks are appended as they arrive, without using
        // their number, so they must come in order.
        if (block == 0) m_restored.clear();
        m_restored.insert(m_restored.end(), ball + 60, ball + 60 + bytes);
        // A zero here marks the last block, and only then is the file written. The stream closes
        // at the end of this branch, before OnCatchBall releases the ball.
        if (get16(ball, 50) == 0) {
            std::ofstream out(restoredPath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(m_restored.data()),
                      static_cast<std::streamsize>(m_restored.size()));
            std::printf("RESTORED %zu\n", m_restored.size());
        }
        return true;
    }

    // Answers of the TL-item and database kinds; false when the ball is too small for the answer.
    bool answer(WORD kind, BYTE* ball, DWORD size) {
        const bool oversize = m_settings.oversize;
        switch (kind) {
            case 258: {
                const DWORD n = get32(ball, 32);
                if (36ull + 32ull * n > size) return false;
                std::vector<WORD> counts;
                // The 16-byte handles are written over the 32-byte request records, so the counts
                // are taken out first: handle 2, at offset 68, covers record 1 with its count at
                // 78.
                for (DWORD i = 0; i < n; ++i) counts.push_back(get16(ball, 36 + 32 * i + 10));
                for (DWORD i = 0; i < n; ++i) {
                    const DWORD handle[4] = {100 + i, 2u * counts[i], 0, 0};
                    std::memcpy(ball + 36 + 16 * i, handle, sizeof(handle));
                }
                std::printf("REGIST %u\n", n);
                return true;
            }
            case 259:
                std::printf("DELETE %u %s\n", get32(ball, 32), hex(ball + 36, 16).c_str());
                return true;
            case 260: {
                const DWORD n = get32(ball, 56);
                std::printf("TLREAD %u %u %s\n", n, get32(ball, 60), hex(ball + 32, 24).c_str());
                std::vector<DWORD> sizes;
                // The sizes must be saved before any answer is written. With two items the answer
                // data begins at 72, and a first item of 20 bytes would cover the second size at
                // 84.
                for (DWORD i = 0; i < n; ++i) sizes.push_back(get32(ball, 64 + 16 * i + 4));
                // Adds up the whole answer before touching the ball: sizes 4 and 6 need 60 + 8 +
                // (4 + 4) + (4 + 6) = 86 bytes, or 87 when oversized.
                uint64_t at = 60 + 4ull * n;
                for (DWORD i = 0; i < n; ++i) at += 4ull + sizes[i];
                if (at + (oversize ? 1 : 0) > size) return false;
                put32(ball, 56, n);
                at = 60 + 4ull * n;
                for (DWORD i = 0; i < n; ++i) {
                    put32(ball, 60 + 4 * i, 10 * (i + 1));
                    // Only the last item grows by a byte, so the offsets of the items before it
                    // stay right.
                    const DWORD length = sizes[i] + (oversize && i + 1 == n ? 1 : 0);
                    put32(ball, at, length);
                    for (DWORD j = 0; j < length; ++j)
                        ball[at + 4 + j] = static_cast<BYTE>(16 * i + j);
                    at += 4ull + length;
                }
                return true;
            }
            case 261: {
                const DWORD n = get32(ball, 60);
                // The data blocks follow n entries of 16 bytes, each block led by its length.
                // Blocks 01 02 and ff print as "0102.ff.".
                uint64_t at = 64 + 16ull * n;
                std::string data;
                for (DWORD i = 0; i < n && at + 4 <= size; ++i) {
                    const DWORD length = get32(ball, at);
                    if (at + 4 + length > size) return false;
                    data += hex(ball + at + 4, length) + ".";
                    at += 4ull + length;
                }
                std::printf("TLWRITE %u %u %s\n", get32(ball, 32), n, data.c_str());
                put32(ball, 60, n);
                for (DWORD i = 0; i < n; ++i) put32(ball, 64 + 4 * i, 7 + i);
                return true;
            }
            case 262:
                std::printf("POLLING %s %u\n", reinterpret_cast<const char*>(ball + 32),
                            get32(ball, 288));
                return true;
            case 263:
                std::printf("OPENDB %s %u %u %u\n", reinterpret_cast<const char*>(ball + 32),
                            get32(ball, 293), get32(ball, 297), ball[301]);
                // Overwrites the first bytes of the text at 32, so the text has to be printed
                // before this.
                put32(ball, 32, 0x4455);
                return true;
            case 264:
                std::printf("DISPDB\n");
                return true;
            case 265:
                std::printf("SAVEDB %s\n", reinterpret_cast<const char*>(ball + 32));
                return true;
            case 266: {
                const DWORD bytes = get32(ball, 44);
                if (48ull + bytes > size) return false;
                std::printf("SURFACE %x %s\n", get32(ball, 32), hex(ball + 48, bytes).c_str());
                return true;
            }
            case 267: {
                if (size < 48 + 333) return false;
                const DWORD code = get32(ball, 36);
                std::printf("DBCTRL %x %u\n", get32(ball, 32), code);
                // The replies are computed from fields the thrower sent, which proves both
                // directions of the record. For code 7, 40 at 301 and 2 at 305 give 42 at 313.
                BYTE* status = ball + 48;
                if (code == 5) put32(status, 309, 12);
                if (code == 6) put32(status, 313, get32(status, 309) * 100);
                if (code == 7) {
                    put32(status, 309, 3);
                    put32(status, 313, get32(status, 301) + get32(status, 305));
                }
                if (code == 8) put32(status, 301, get32(status, 309) * 1000 + get32(status, 313));
                return true;
            }
            case 268: {
                const DWORD bits = get32(ball, 52);
                // Rounds up to whole bytes: 9 bits take 2 bytes, filled with A0 and A1.
                const uint64_t bytes = (bits + 7ull) / 8;
                if (56 + bytes > size) return false;
                std::printf("CATALOG %u\n", bits);
                for (uint64_t i = 0; i < bytes; ++i) ball[56 + i] = static_cast<BYTE>(0xA0 + i);
                // Claims four times the bits asked for while the data stays as long as before.
                if (oversize) put32(ball, 52, bits * 4);
                return true;
            }
            default:
                return false;
        }
    }

    CatcherSettings m_settings;
    std::vector<BYTE> m_restored;
};

}  // namespace

// Exit codes 2, 3 and 4 tell which start-up step failed. Any argument count other than five leaves
// the default settings in force.
int runTransferCatcher(const std::vector<std::string>& args) {
    CatcherSettings settings;
    if (args.size() == 5) {
        settings.memoryBytes = static_cast<DWORD>(std::stoul(args[0]));
        settings.stopAtBlock = static_cast<DWORD>(std::stoul(args[1]));
        settings.state = static_cast<DWORD>(std::stoul(args[2]));
        settings.answerCode = static_cast<DWORD>(std::stoul(args[3]));
        settings.oversize = args[4] == "1";
    }
    CWYRMaster master;
    if (master.Open() != 0) return 2;
    TransferCatcher catcher(settings);
    if (catcher.Init(&master, 0, kServerCatcherId, EConnector_Kind::Catcher) != 0) return 3;
    if (catcher.QueCreate(kQueConnectorName, kQueConnectorEntries) != 0) return 4;
    // Printed only once the queue exists, because the parent starts throwing as soon as it reads
    // this line.
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;) {
        catcher.QueConnectorCheck();
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
            if (msg.message == platform::WM_QUIT) return 0;
            platform::DispatchMessage(&msg);
        }
        // Wakes at once for a window message and otherwise after 1 ms, so the ball queue is
        // checked regularly without a busy loop.
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
}

}  // namespace transfer_test
