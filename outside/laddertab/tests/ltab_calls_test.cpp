// The _LTAB_ call table as the server interface library uses it: loaded by the library's file
// name, tables read from the install folder or a given one, conversions, lists and bad input.
#include "laddertab/laddertab.h"

#include "shipped_tables.h"

#include "platform/dynamic_library.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace outside::laddertab {
namespace {

// The calls, looked up by name in the loaded library.
struct Calls {
    // Taking the types from the header's declarations keeps every pointer in step with the real
    // signature. decltype does not evaluate its operand, so the test needs no link to the
    // functions. The pointers stay null until bind() fills them.
    decltype(&_LTAB_MakeLadderTab) make = nullptr;
    decltype(&_LTAB_SetLadderTabPath) setPath = nullptr;
    decltype(&_LTAB_LoadPLCTable) load = nullptr;
    decltype(&_LTAB_FreeLadderTab) free = nullptr;
    decltype(&_LTAB_CheckDeviceAddr) check = nullptr;
    decltype(&_LTAB_SetDeviceAddr) set = nullptr;
    decltype(&_LTAB_GetDeviceAddr) get = nullptr;
    decltype(&_LTAB_GetAddrList) list = nullptr;
    decltype(&_LTAB_FreeAddrList) freeList = nullptr;
    decltype(&_LTAB_GetDevName) devName = nullptr;
    decltype(&_LTAB_IsMachineMode) machineMode = nullptr;
    decltype(&_LTAB_GetMinMachineNo) minStation = nullptr;
    decltype(&_LTAB_GetMaxMachineNo) maxStation = nullptr;
    decltype(&_LTAB_GetBitContinuity) continuity = nullptr;
    decltype(&_LTAB_CutMachineNoInAddrCode) cut = nullptr;
};

// Gives each test its own home folder, the library loaded at run time and a copy of the shipped
// tables. Handles listed in m_handles are released at the end.
class LtabCallsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_module = platform::LoadLibrary(LTAB_LIBRARY_FILE_NAME);
        // A fatal failure ends SetUp and GoogleTest skips the test body, so no test calls through
        // a null pointer. TearDown still runs, which is why it checks m_module.
        ASSERT_NE(m_module, nullptr) << platform::lastLoaderError();
        bind(c.make, "_LTAB_MakeLadderTab");
        bind(c.setPath, "_LTAB_SetLadderTabPath");
        bind(c.load, "_LTAB_LoadPLCTable");
        bind(c.free, "_LTAB_FreeLadderTab");
        bind(c.check, "_LTAB_CheckDeviceAddr");
        bind(c.set, "_LTAB_SetDeviceAddr");
        bind(c.get, "_LTAB_GetDeviceAddr");
        bind(c.list, "_LTAB_GetAddrList");
        bind(c.freeList, "_LTAB_FreeAddrList");
        bind(c.devName, "_LTAB_GetDevName");
        bind(c.machineMode, "_LTAB_IsMachineMode");
        bind(c.minStation, "_LTAB_GetMinMachineNo");
        bind(c.maxStation, "_LTAB_GetMaxMachineNo");
        bind(c.continuity, "_LTAB_GetBitContinuity");
        bind(c.cut, "_LTAB_CutMachineNoInAddrCode");
        // The installed tables, as the installer puts them.
        auto folder = home() / "install" / "LadderTab";
        // The library looks for tables in this folder as long as no other path is set. Working on
        // a copy lets tests add broken files without touching the shipped ones.
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(test::shippedTablesDir()))
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }

    void TearDown() override {
        // Has to come before FreeLibrary, as `free` points into the library. Some tests have
        // already freed a handle listed here; a second call just returns 0.
        for (uint32_t h : m_handles) c.free(h);
        if (m_module) platform::FreeLibrary(m_module);
        SystemHomeTest::TearDown();
    }

    // Looks up one export and casts it to the type of the given pointer. The assertion leaves only
    // this function, so SetUp goes on to the other names and reports each one not found.
    template <typename F>
    void bind(F& f, const char* name) {
        f = reinterpret_cast<F>(platform::GetProcAddress(m_module, name));
        ASSERT_NE(f, nullptr) << name;
    }

    // A handle with `file` loaded from the install folder; 0 when it did not load.
    uint32_t loaded(const char* file) {
        uint32_t h = c.make("");
        EXPECT_NE(h, 0u);
        // Stored before the load is tried, so the handle is released even when the table does not
        // load.
        m_handles.push_back(h);
        return c.load(h, file, 1, 1) == 1 ? h : 0;
    }

    void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the library opens it.
        std::ofstream(path) << text;
    }

    Calls c;
    platform::HMODULE m_module = nullptr;
    std::vector<uint32_t> m_handles;
};

TEST_F(LtabCallsTest, ConvertsDeviceTextsBothWays) {
    uint32_t h = loaded("UC16.TBL");
    ASSERT_NE(h, 0u);
    char text[] = "D100";
    // The result is the index over both device lists: D is entry 8 among the word devices and
    // entry 3 among the bit devices.
    EXPECT_EQ(c.check(h, text, 0), 8);
    EXPECT_STREQ(text, "D100");  // the text is left as it was
    EXPECT_EQ(c.check(h, text, 1), 3);
    char bad[] = "D10000";
    EXPECT_EQ(c.check(h, bad, 0), -1);

    // Filled with values no case here produces, so a call that reports success without writing
    // would be noticed.
    DEVADRSTR adr{0xFFFF, 0xFFFF};
    EXPECT_EQ(c.set(h, "W1A.7", &adr, 1), 0);
    // W has the code 0x1400 and the bit number 7 is added to it; the address digits of W are
    // hexadecimal.
    EXPECT_EQ(adr.code, 0x1407);
    EXPECT_EQ(adr.address, 0x1A);
    EXPECT_EQ(c.set(h, "W800", &adr, 0), -1);
    EXPECT_EQ(adr.code, 0x1407);  // untouched on failure

    char out[LTAB_DEVTEXT_SIZE];
    // The result is the length of the text without its terminator.
    EXPECT_EQ(c.get(h, out, &adr, 1), 5);
    EXPECT_STREQ(out, "W1A.7");
    DEVADRSTR none{0x1000, 10000};
    EXPECT_EQ(c.get(h, out, &none, 0), -1);
    EXPECT_STREQ(out, "????");
}

TEST_F(LtabCallsTest, MachineModeTypeReportsItsStations) {
    uint32_t sl = loaded("SL4.TBL");
    uint32_t uc = loaded("UC16.TBL");
    ASSERT_NE(sl, 0u);
    ASSERT_NE(uc, 0u);
    // Compared with 0 and not with 1, because only the truth value is relied on.
    EXPECT_NE(c.machineMode(sl), 0);
    EXPECT_EQ(c.minStation(sl), 1);
    EXPECT_EQ(c.maxStation(sl), 31);
    EXPECT_EQ(c.machineMode(uc), 0);
    // A type without stations answers 0 for both limits, so these values mean something only after
    // asking for machine mode.
    EXPECT_EQ(c.minStation(uc), 0);
    EXPECT_EQ(c.maxStation(uc), 0);

    DEVADRSTR adr{};
    ASSERT_EQ(c.set(sl, "01/LS0000", &adr, 0), 0);
    char out[LTAB_DEVTEXT_SIZE];
    c.get(sl, out, &adr, 0);
    EXPECT_STREQ(out, "01/LS0");

    // The station cut works on the address as a DWORD: code low, word address high.
    uint32_t code = 0;
    // 5 << 10 is 5120, so the word address is 6120. After the cut the upper half of the DWORD
    // holds 1000 and the code in the lower half is unchanged.
    ASSERT_EQ(c.set(sl, "05/LS1000", &adr, 0), 0);
    // Copies the two 16-bit members into one DWORD; on a little-endian machine the first one, the
    // code, becomes the low half.
    std::memcpy(&code, &adr, sizeof code);
    EXPECT_EQ(c.cut(&code, adr.address), 1000u);
    EXPECT_EQ(code, (1000u << 16) | 0x1200u);
    // The pointer is optional: with null, the call only computes its result, here 9219 cut down to
    // 3.
    EXPECT_EQ(c.cut(nullptr, (9u << 10) | 3), 3u);
}

TEST_F(LtabCallsTest, ListsDeviceNamesPerCodeType) {
    uint32_t h = loaded("UC16.TBL");
    ASSERT_NE(h, 0u);
    LTAB_ADDRNAME* list = nullptr;
    int16_t n = c.list(h, &list, 0);
    // Fatal, since the loop below indexes the list by this count.
    ASSERT_EQ(n, 6);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // The name is read with a length limit, so an entry that fills its array to the last byte
    // would still be read correctly.
    for (int i = 0; i < n; ++i)
        names.emplace_back(list[i].name, strnlen(list[i].name, LTAB_ADDRNAME_SIZE));
    EXPECT_EQ(names, (std::vector<std::string>{"D", "LS", "W", "DL", "DH", "DX"}));
    // The library allocated the list, so it has to release it, and before the variable is used for
    // the next one.
    c.freeList(h, list);

    EXPECT_EQ(c.list(h, &list, 1), 7);
    c.freeList(h, list);
    // `list` still holds the pointer freed above, so the null check shows that a failing call
    // clears it and leaves no stale pointer behind.
    EXPECT_EQ(c.list(h, &list, 9), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(c.list(0, &list, 0), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(LtabCallsTest, CutsTextsDownToTheDeviceName) {
    uint32_t h = loaded("UC16.TBL");
    ASSERT_NE(h, 0u);
    // A writable array is needed, because the call shortens the text in place.
    char dl[] = "DL12";
    EXPECT_EQ(c.devName(h, dl, 0), 2);
    EXPECT_STREQ(dl, "DL");
    char unknown[] = "Q12";
    EXPECT_EQ(c.devName(h, unknown, 0), -1);
    EXPECT_STREQ(unknown, "");
    uint32_t rp = loaded("RP77.TBL");
    char digits[] = "0000";
    // Both a nameless area and an unknown device leave an empty text; only the result, 0 or -1,
    // tells them apart.
    EXPECT_EQ(c.devName(rp, digits, 0), 0);
    EXPECT_STREQ(digits, "");
}

TEST_F(LtabCallsTest, ReportsBitContinuityFromItsArguments) {
    // The address as four raw bytes, low byte first: code 0x100F, then word address 100. No handle
    // is passed, so the answer depends on the arguments alone: the third is the device type and
    // the last tells whether the access is by bits.
    uint8_t adr[4] = {0x0F, 0x10, 100, 0};  // D100.15
    EXPECT_EQ(c.continuity(&adr, 16, 1, 0, 1), 1u);
    EXPECT_EQ(c.continuity(&adr, 16, 1, 0, 0), 0u);
    uint8_t bit[4] = {0x00, 0x06, 3, 0};  // M3
    // M3 is the fourth bit of its group of sixteen, which leaves 16 - 3 = 13 bits.
    EXPECT_EQ(c.continuity(&bit, 16, 0, 0, 1), 13u);
    EXPECT_EQ(c.continuity(nullptr, 16, 0, 0, 1), 0u);
}

TEST_F(LtabCallsTest, ReadsFromTheFolderGivenByPath) {
    auto folder = home() / "elsewhere";
    // The smallest useful table: both required keys and one word device Q of class 2 with the
    // addresses 0 to 9.
    writeFile(folder / "ONLY.TBL", "[type]\ntype = 9\ncomment = Only\n[word]\nQ 2 0 1 0 0 9\n");
    uint32_t h = c.make("");
    m_handles.push_back(h);
    EXPECT_EQ(c.load(h, "ONLY.TBL", 1, 1), 0);  // not in the install folder
    ASSERT_EQ(c.setPath(h, folder.c_str()), 1);
    ASSERT_EQ(c.load(h, "ONLY.TBL", 1, 1), 1);
    char text[] = "Q9";
    // Without bit devices the first word device has index 1, because one index is kept between the
    // two lists.
    EXPECT_EQ(c.check(h, text, 0), 1);
    // A given folder replaces the install folder and is not searched in addition to it.
    EXPECT_EQ(c.load(h, "UC16.TBL", 1, 1), 0);  // not in the given folder
    EXPECT_EQ(c.check(h, text, 0), -1);         // a failed load leaves no table
}

// `name` becomes the last part of the test name, where GoogleTest allows only letters, digits and
// underscores; `file` is what the load call receives.
struct RefusedLoad {
    const char* name;
    const char* file;
};

class LtabRefusedLoadTest : public LtabCallsTest,
                            public ::testing::WithParamInterface<RefusedLoad> {};

TEST_P(LtabRefusedLoadTest, LeavesTheHandleWithoutTable) {
    // The device line has two fields where seven are required. The other two files are well
    // formed, so only the path in their names can be the reason for refusing them.
    writeFile(home() / "install" / "LadderTab" / "BROKEN.TBL", "[type]\ntype = 1\n[word]\nD 2\n");
    writeFile(home() / "install" / "OUTSIDE.TBL", "[type]\ntype = 1\ncomment = Out\n");
    writeFile(home() / "install" / "LadderTab" / "SUB" / "IN.TBL",
              "[type]\ntype = 1\ncomment = In\n");
    uint32_t h = c.make("");
    m_handles.push_back(h);
    EXPECT_EQ(c.load(h, GetParam().file, 1, 1), 0);
    // The handle itself stays valid; it answers like one that has not loaded a table yet.
    EXPECT_EQ(c.machineMode(h), 0);
    LTAB_ADDRNAME* list = nullptr;
    EXPECT_EQ(c.list(h, &list, 0), 0);
}

// The names with a folder part point at files that really exist, which proves that they are
// refused and not merely not found. "." would be the table folder itself.
INSTANTIATE_TEST_SUITE_P(Files, LtabRefusedLoadTest,
                         ::testing::Values(RefusedLoad{"Missing", "NONE.TBL"},
                                           RefusedLoad{"Malformed", "BROKEN.TBL"},
                                           RefusedLoad{"ParentFolder", "../OUTSIDE.TBL"},
                                           RefusedLoad{"SubFolder", "SUB/IN.TBL"},
                                           RefusedLoad{"Empty", ""}, RefusedLoad{"Dot", "."},
                                           RefusedLoad{"Null", nullptr}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LtabCallsTest, BadHandlesAndArgumentsGiveFailuresNeverCrashes) {
    const uint32_t bad = 0xDEADBEEF;
    char text[] = "D100";
    DEVADRSTR adr{};
    char out[LTAB_DEVTEXT_SIZE] = "x";
    EXPECT_EQ(c.setPath(bad, "/tmp"), 0);
    EXPECT_EQ(c.load(bad, "UC16.TBL", 1, 1), 0);
    EXPECT_EQ(c.check(bad, text, 0), -1);
    EXPECT_EQ(c.set(bad, text, &adr, 0), -1);
    EXPECT_EQ(c.get(bad, out, &adr, 0), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(c.devName(bad, text, 0), -1);
    EXPECT_EQ(c.machineMode(bad), 0);
    EXPECT_EQ(c.free(bad), 0);

    uint32_t h = loaded("UC16.TBL");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(c.check(h, nullptr, 0), -1);
    EXPECT_EQ(c.set(h, text, nullptr, 0), -1);
    EXPECT_EQ(c.get(h, nullptr, &adr, 0), -1);
    EXPECT_EQ(c.setPath(h, nullptr), 0);
    EXPECT_EQ(c.list(h, nullptr, 0), 0);
    // A text of 40 bytes without terminator within the first 32 is refused unread.
    char unterminated[40];
    std::memset(unterminated, 'D', sizeof unterminated);
    // The terminator at the end keeps the array a proper C string of 39 characters, so the call is
    // refused for its length and not for running off the array.
    unterminated[39] = '\0';
    EXPECT_EQ(c.check(h, unterminated, 0), -1);
}

// Texts made one after another (as a backup names its values) follow the handle of each call, the
// entry of each code, a table loaded again and a freed handle.
TEST_F(LtabCallsTest, TextsFollowTheHandleTheCodeAndTheCurrentTable) {
    uint32_t uc = loaded("UC16.TBL");
    uint32_t pc = loaded("PC.TBL");
    ASSERT_NE(uc, 0u);
    ASSERT_NE(pc, 0u);
    // Turns a text into an address through the library, so the steps below do not depend on codes
    // written out here.
    auto address = [&](uint32_t h, const char* text, int codeType) {
        DEVADRSTR adr{};
        EXPECT_EQ(c.set(h, text, &adr, codeType), 0) << text;
        return adr;
    };
    auto textOf = [&](uint32_t h, DEVADRSTR adr, int codeType) {
        char out[LTAB_DEVTEXT_SIZE];
        // The filling would show up in the comparison if the call left the buffer as it was.
        std::memset(out, 'x', sizeof out);
        int length = c.get(h, out, &adr, codeType);
        // Accepts a real length or exactly -1, and ties the length to the text written.
        EXPECT_EQ(length, length < 0 ? -1 : static_cast<int>(std::strlen(out)));
        return std::string(out);
    };
    const DEVADRSTR d100 = address(uc, "D100", 0);
    const DEVADRSTR w1a7 = address(uc, "W1A.7", 1);
    const DEVADRSTR x1f = address(uc, "X1F", 1);
    const DEVADRSTR ls65535 = address(pc, "LS65535", 0);
    struct Step {
        uint32_t handle;
        DEVADRSTR adr;
        int codeType;
        const char* text;
    };
    // Handles, codes and addresses change from step to step and D100 returns later on, so an
    // answer kept from an earlier call would show as a wrong text. The same address gives "D100"
    // or "D100.0" depending on the code type.
    const Step steps[] = {
        {uc, d100, 0, "D100"},        {uc, {d100.code, 101}, 0, "D101"}, {uc, w1a7, 1, "W1A.7"},
        {uc, x1f, 1, "X1F"},          {uc, {x1f.code, 0x20}, 1, "X20"},  {pc, ls65535, 0, "LS65535"},
        {uc, d100, 0, "D100"},        {pc, {ls65535.code, 7}, 0, "LS7"}, {uc, d100, 1, "D100.0"},
        {uc, {d100.code, 60000}, 0, "????"},
    };
    for (const Step& step : steps) EXPECT_EQ(textOf(step.handle, step.adr, step.codeType), step.text);

    // The UC16 handle gets another table: its texts come from that one at once.
    auto folder = home() / "elsewhere";
    writeFile(folder / "ONLY.TBL", "[type]\ntype = 9\ncomment = Only\n[word]\nQ 2 0 1 0 0 9\n");
    ASSERT_EQ(c.setPath(uc, folder.c_str()), 1);
    ASSERT_EQ(c.load(uc, "ONLY.TBL", 1, 1), 1);
    // The address was made with the old table, and the only device of the new one has class 2, so
    // the code 0x1000 now fits nothing.
    EXPECT_EQ(textOf(uc, d100, 0), "????");
    EXPECT_EQ(textOf(uc, address(uc, "Q9", 0), 0), "Q9");
    // The other handle keeps its own table and is not affected by the reload.
    EXPECT_EQ(textOf(pc, {ls65535.code, 12}, 0), "LS12");

    // A freed handle has no table any more.
    ASSERT_EQ(c.free(pc), 1);
    EXPECT_EQ(textOf(pc, ls65535, 0), "");
}

// A thread naming devices while another loads the handle's table again reads either table whole,
// or none between the two loads; never a table being destroyed under it.
TEST_F(LtabCallsTest, TextsStayWholeWhileAnotherThreadReloadsTheTable) {
    uint32_t h = loaded("UC16.TBL");
    ASSERT_NE(h, 0u);
    DEVADRSTR d100{};
    ASSERT_EQ(c.set(h, "D100", &d100, 0), 0);
    // Both variables are shared with the second thread and therefore atomic. The thread refers to
    // them on this stack, so it has to be joined before the test returns.
    std::atomic<bool> done{false};
    std::atomic<int> reloads{0};
    std::thread reloader([&] {
        while (!done) {
            c.load(h, "UC16.TBL", 1, 1);
            ++reloads;
        }
    });
    int wrong = 0;
    // Runs until both conditions are met: at least 20000 texts and at least 50 reloads. On a slow
    // machine the second one keeps the loop going, so the two threads really overlap.
    for (int i = 0; i < 20000 || reloads < 50; ++i) {
        char out[LTAB_DEVTEXT_SIZE];
        std::memset(out, 'x', sizeof out);
        const int length = c.get(h, out, &d100, 0);
        // Bounded by the buffer size, so that even an unterminated result is counted as wrong and
        // not read past its end.
        const std::string text(out, strnlen(out, sizeof out));
        const bool whole = length == 4 && text == "D100";
        const bool between = length < 0 && (text.empty() || text == "????");
        // Counted and checked after the join. A fatal assertion here would leave the test with the
        // thread still running, which ends the program.
        if (!whole && !between) ++wrong;
    }
    done = true;
    reloader.join();
    EXPECT_EQ(wrong, 0);
    // A last load without competition shows that the handle is still usable after all the reloads.
    ASSERT_EQ(c.load(h, "UC16.TBL", 1, 1), 1);
    char out[LTAB_DEVTEXT_SIZE];
    EXPECT_EQ(c.get(h, out, &d100, 0), 4);
    EXPECT_STREQ(out, "D100");
}

TEST_F(LtabCallsTest, FreedHandleIsNeverHandedOutAgain) {
    uint32_t first = c.make("");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(c.free(first), 1);
    // Freeing twice is reported as a failure and has no other effect, which TearDown relies on.
    EXPECT_EQ(c.free(first), 0);
    uint32_t second = c.make("");
    m_handles.push_back(second);
    EXPECT_NE(second, first);
    // The old number must stay dead even while a newer handle exists, or a late caller could
    // change a table that belongs to someone else.
    EXPECT_EQ(c.load(first, "UC16.TBL", 1, 1), 0);
}

}  // namespace
}  // namespace outside::laddertab
