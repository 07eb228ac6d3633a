// The hive files themselves: their readable form, damaged and truncated files (ERROR_BADDB, never a
// crash, never overwritten), and writers in several processes at once.
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace platform;
using namespace std::chrono_literals;

// Tests that pass this path to writeText change what the registry calls will read without going
// through those calls.
std::filesystem::path hivePath(const char* root) {
    return registryDir() / (std::string(root) + ".hive");
}

// Reads in binary mode, so comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folder is made first because a test may plant a hive before a registry call has created it.
// The temporary stream closes at the end of its statement, so the text is in the file when this
// returns.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The tests compare whole hives and list whole folders, so they count on starting without keys
// from another test.
class RegistryHiveFileTest : public testing_support::SystemHomeTest {};

TEST_F(RegistryHiveFileTest, HiveIsReadableTextInTheDocumentedForm) {
    // A backslash stays as it is in the file, while a quote would end the quoted text and is
    // stored as %22.
    ASSERT_EQ(regWriteString(HKEY_CURRENT_USER, "Software\\VANTARO", "Dir", "C:\\x \"q\""),
              ERROR_SUCCESS);
    ASSERT_EQ(regWriteDword(HKEY_CURRENT_USER, "Software\\VANTARO", "Count", 1000), ERROR_SUCCESS);
    const BYTE blob[] = {0x01, 0xAB};
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\VANTARO", &key), ERROR_SUCCESS);
    // An empty name addresses the key's default value. It is written last, and its line comes last
    // too, because values keep the order of their first write.
    ASSERT_EQ(RegSetValueEx(key, "", REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only the deepest key was asked for, yet its parents have lines too, each before its child.
    // The number 1000 is 0x3e8 and is padded to eight digits, and the two bytes of the blob become
    // 01ab in lower case.
    EXPECT_EQ(readText(hivePath("HKEY_CURRENT_USER")),
              "corvane-registry-hive 1\n"
              "key \"\"\n"
              "key \"Software\"\n"
              "key \"Software\\VANTARO\"\n"
              "value \"Dir\" sz \"C:\\x %22q%22\"\n"
              "value \"Count\" dword 000003e8\n"
              "value \"\" binary 01ab\n"
              "end\n");
}

// Each case is a hive file that must be refused as damaged.
struct DamagedHive {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* what;
    // A std::string and not a char pointer, because one case starts with a NUL byte.
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw hive
// text.
void PrintTo(const DamagedHive& hive, std::ostream* out) {
    *out << hive.what;
}

class DamagedHiveTest : public testing_support::SystemHomeTest,
                        public ::testing::WithParamInterface<DamagedHive> {};

// Tries opening, creating, writing, deleting and enumerating, since each has to notice the damage
// by itself. If a damaged hive were taken for an empty one, the next save would wipe out what
// could still be rescued.
TEST_P(DamagedHiveTest, GivesBadDbAndIsNeverOverwritten) {
    auto file = hivePath("HKEY_LOCAL_MACHINE");
    writeText(file, GetParam().text);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", &key), ERROR_BADDB);
    EXPECT_EQ(regWriteDword(HKEY_LOCAL_MACHINE, "Software", "n", 1), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software"), ERROR_BADDB);
    std::string name;
    EXPECT_EQ(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, &name), ERROR_BADDB);
    // The optional result has no room for a status, so damage looks the same as a missing value
    // here.
    EXPECT_EQ(regReadDword(HKEY_LOCAL_MACHINE, "Software", "n"), std::nullopt);
    // The create, the write and the delete above would each have changed a good hive, so equal
    // bytes show that none of them saved.
    EXPECT_EQ(readText(file), GetParam().text);
    // The other roots are separate files and still work.
    EXPECT_EQ(regWriteDword(HKEY_CURRENT_USER, "Software", "n", 1), ERROR_SUCCESS);
}

// The sound hive that several cases cut short. It is 75 bytes long: a 24-byte header line, three
// lines of 7, 15 and 25 bytes, and the 4 bytes of the end line.
const std::string kGood =
    "corvane-registry-hive 1\nkey \"\"\nkey \"Software\"\nvalue \"n\" dword 00000001\nend\n";

// Taking 4 bytes off kGood removes exactly the end line, so only its absence can give the damage
// away. Taking 1 leaves "end" without its newline, and keeping 40 stops inside the line key "Soft.
// KeyTwice and ValueTwice repeat a name in another case, which counts as the same name.
// LongKeyName has 256 characters, one more than a key name may have. Garbage passes its length of
// 11 because a plain literal would stop at the leading NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedHiveTest,
    ::testing::Values(
        DamagedHive{"Empty", ""},
        DamagedHive{"TruncatedBeforeEnd", kGood.substr(0, kGood.size() - 4)},
        DamagedHive{"TruncatedMidLine", kGood.substr(0, 40)},
        DamagedHive{"EndWithoutNewline", kGood.substr(0, kGood.size() - 1)},
        DamagedHive{"WrongHeader", "corvane-registry-hive 2\nend\n"},
        DamagedHive{"Garbage", std::string("\x00\xff\x10garbage\n", 11)},
        DamagedHive{"UnknownLine",
                    "corvane-registry-hive 1\nkey \"\"\nvalu \"n\" dword 00000001\nend\n"},
        DamagedHive{"ValueBeforeAnyKey",
                    "corvane-registry-hive 1\nvalue \"n\" dword 00000001\nend\n"},
        DamagedHive{"KeyBeforeParent", "corvane-registry-hive 1\nkey \"A\\B\"\nend\n"},
        DamagedHive{"KeyTwice", "corvane-registry-hive 1\nkey \"A\"\nkey \"a\"\nend\n"},
        DamagedHive{"ValueTwice",
                    "corvane-registry-hive 1\nkey \"A\"\nvalue \"x\" sz \"1\"\nvalue \"X\" sz "
                    "\"2\"\nend\n"},
        DamagedHive{"EmptyLevel", "corvane-registry-hive 1\nkey \"A\"\nkey \"A\\\\B\"\nend\n"},
        DamagedHive{"UnclosedQuote", "corvane-registry-hive 1\nkey \"A\nend\n"},
        DamagedHive{"BadEscape", "corvane-registry-hive 1\nkey \"A%G1\"\nend\n"},
        DamagedHive{"EscapeCutOff", "corvane-registry-hive 1\nkey \"A%4\nend\n"},
        DamagedHive{"NulInText",
                    "corvane-registry-hive 1\nkey \"A\"\nvalue \"x\" sz \"a%00b\"\nend\n"},
        DamagedHive{"ShortDword",
                    "corvane-registry-hive 1\nkey \"A\"\nvalue \"x\" dword 0001\nend\n"},
        DamagedHive{"OddHex", "corvane-registry-hive 1\nkey \"A\"\nvalue \"x\" binary 0a1\nend\n"},
        DamagedHive{"UnknownType",
                    "corvane-registry-hive 1\nkey \"A\"\nvalue \"x\" multi \"a\"\nend\n"},
        DamagedHive{"LongKeyName",
                    "corvane-registry-hive 1\nkey \"" + std::string(256, 'k') + "\"\nend\n"},
        DamagedHive{"TextAfterEnd", kGood + "key \"B\"\n"}),
    [](const ::testing::TestParamInfo<DamagedHive>& param) {
        return std::string(param.param.what);
    });

TEST_F(RegistryHiveFileTest, RepairedHiveIsReadAgain) {
    auto file = hivePath("HKEY_CURRENT_USER");
    // Thirty bytes are the header line and key "" without its newline.
    writeText(file, kGood.substr(0, 30));
    // Both reads meet the damaged file first, so the read after the repair shows that this process
    // does not hold on to the refusal.
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software", "n"), std::nullopt);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", &key), ERROR_BADDB);
    writeText(file, kGood);
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software", "n"), 1u);
}

// Each thread has its own key, but the keys share one hive file, so 80 writes compete for the same
// file.
TEST_F(RegistryHiveFileTest, ThreadsOfOneProcessShareHandlesAndLoseNoValue) {
    std::vector<std::thread> threads;
    // One slot per thread, so the counters need no lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The
        // reference to failures stays valid because the threads are joined before the vector goes
        // away.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 10; ++i) {
                HKEY key = 0;
                std::string sub = "T" + std::to_string(t);
                // The first round creates the key and the later nine open it again, each with a
                // handle of its own.
                if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Threads\\" + sub, &key) !=
                    ERROR_SUCCESS) {
                    ++failures[t];
                    // Without a handle there is nothing to set or close in this round.
                    continue;
                }
                // Different for each thread and round: thread 3 in round 7 stores 307. A value
                // that landed under the wrong key would be noticed.
                DWORD value = static_cast<DWORD>(t * 100 + i);
                if (RegSetValueEx(key, "v" + std::to_string(i), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&value),
                                  sizeof(value)) != ERROR_SUCCESS) {
                    ++failures[t];
                }
                if (RegCloseKey(key) != ERROR_SUCCESS) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    // A thread that saved a copy loaded before another thread's write would drop that write, and
    // it would be missing here.
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\Threads\\T" + std::to_string(t),
                                   "v" + std::to_string(i)),
                      static_cast<DWORD>(t * 100 + i));
        }
    }
}

// The fuzz corpus (platform/fuzz/hive_corpus) read as real hives: the good ones open, the damaged
// ones are refused.
TEST_F(RegistryHiveFileTest, FuzzCorpusHivesOpenOrAreRefused) {
    const auto corpus =
        std::filesystem::path(CORVANE_SOURCE_DIR) / "platform" / "fuzz" / "hive_corpus";
    // Stops here when the folder is missing. Otherwise readText would give empty text, which is
    // refused as damaged, and the ERROR_BADDB cases would pass without having read their files.
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    struct Case {
        const char* file;
        // The result of asking for the first subkey of the root. ERROR_NO_MORE_ITEMS therefore
        // means a sound hive without subkeys.
        LONG expected;
    } cases[] = {
        {"empty_root.hive", ERROR_NO_MORE_ITEMS}, {"environment.hive", ERROR_SUCCESS},
        {"classes.hive", ERROR_SUCCESS},          {"short_dword.hive", ERROR_BADDB},
        {"truncated.hive", ERROR_BADDB},
    };
    auto file = hivePath("HKEY_CURRENT_USER");
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        writeText(file, readText(corpus / c.file));
        std::string name;
        EXPECT_EQ(RegEnumKeyEx(HKEY_CURRENT_USER, 0, &name), c.expected) << c.file;
    }
    std::filesystem::remove(file);
    writeText(file, readText(corpus / "environment.hive"));
    // The expected text holds a percent sign and quotes, the characters that the file form has to
    // escape, so this checks the decoding as well.
    EXPECT_EQ(
        regReadString(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment", "Note"),
        "50% done, \"quoted\"");
    EXPECT_EQ(regReadDword(HKEY_CURRENT_USER, "Software\\VANTARO\\Corvane_Net\\Environment",
                           "PopupInterval"),
              1000u);
}

// Waits for the start file, then writes its own value under the shared key.
CORVANE_TEST_CHILD(registryWriter) {
    const std::filesystem::path start = args.at(0);
    // Output to a pipe is buffered, so without the flush the parent would wait for a line that has
    // not left this process.
    printf("READY\n");
    fflush(stdout);
    // Lets the child end by itself if the parent fails before it makes the start file.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(start)) {
        if (std::chrono::steady_clock::now() > deadline) return 2;
        std::this_thread::sleep_for(1ms);  // polling for the start file, not waiting on time
    }
    // The writers share one key but use different names, so number 3 stores writer3 = value3 and
    // no write replaces another.
    LONG status = regWriteString(HKEY_CURRENT_USER, "Software\\Shared", "writer" + args.at(1),
                                 "value" + args.at(1));
    return status == ERROR_SUCCESS ? 0 : 1;
}

TEST_F(RegistryHiveFileTest, EightProcessesWritingAtOnceLoseNoValue) {
    // Gives the hive something to lose: a writer that began from an empty hive would drop this
    // value.
    ASSERT_EQ(regWriteString(HKEY_CURRENT_USER, "Software\\Shared", "before", "x"), ERROR_SUCCESS);
    // Kept outside the registry folder, whose contents are checked at the end.
    auto start = home() / "start";
    std::vector<testing_support::ChildProcess> children;
    for (int i = 0; i < 8; ++i) {
        children.push_back(testing_support::ChildProcess::start(
            "registryWriter", {start.string(), std::to_string(i)}));
    }
    // Waiting for all of them first keeps the differing start-up times from spreading the writes
    // out.
    for (auto& child : children) ASSERT_TRUE(child.waitForLine("READY", 30s)) << child.output();
    writeText(start, "go");
    for (auto& child : children) {
        // Longer than the child's own limit of 30 seconds, so a child that gives up is seen by its
        // exit code 2.
        auto code = child.wait(60s);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0) << child.output();
    }
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Shared", "before"), "x");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(
            regReadString(HKEY_CURRENT_USER, "Software\\Shared", "writer" + std::to_string(i)),
            "value" + std::to_string(i));
    }
    // Nothing but the hive and its lock file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(registryDir())) {
        auto name = entry.path().filename().string();
        EXPECT_TRUE(name == "HKEY_CURRENT_USER.hive" || name == "HKEY_CURRENT_USER.lock") << name;
    }
}

// A root process may write into any folder; without the capabilities that allow it, it is held to
// the folder's mode like every other user, which is what a read-only folder means to the code.
bool dropFileOverride() {
    // Other users are taken to be bound by the folder's mode already.
    if (geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads the capability bits over two 32-bit elements. The three
    // cleared below have numbers under 32, so they sit in the first.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Clearing the permitted set as well keeps the process from raising the capability again.
        // The other bits go back as capget reported them.
        for (auto* set : {&data[0].effective, &data[0].permitted, &data[0].inheritable}) {
            *set &= ~(1u << capability);
        }
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Changes settings in a registry folder and a profile folder that are read-only: 0 when every
// write failed with an error and nothing changed.
CORVANE_TEST_CHILD(readOnlyWriter) {
    // The parent turns this code into a skipped test.
    if (!dropFileOverride()) return 90;
    const auto profile = std::filesystem::path(args.at(0)) / "Test.INI";
    const LONG changed = regWriteString(HKEY_CURRENT_USER, "Software\\Shared", "kept", "changed");
    const LONG added = regWriteDword(HKEY_CURRENT_USER, "Software\\New", "value", 7);
    const BOOL written = WritePrivateProfileString("Section", "Key", "changed", profile);
    printf("changed %ld added %ld profile %d\n", static_cast<long>(changed), static_cast<long>(added),
           static_cast<int>(written));
    if (changed != ERROR_WRITE_FAULT || added != ERROR_WRITE_FAULT) return 1;
    if (written != FALSE_VALUE) return 2;
    // Reads in the process whose write failed, so a changed copy left in memory would show up
    // here.
    if (regReadString(HKEY_CURRENT_USER, "Software\\Shared", "kept") != "before") return 3;
    if (GetPrivateProfileString("Section", "Key", "", profile) != "before") return 4;
    return 0;
}

TEST_F(RegistryHiveFileTest, WritesIntoAReadOnlyFolderFailAndStoreNothing) {
    // The hive and the profile have to exist before the folders are closed, as they could not be
    // created afterwards.
    ASSERT_EQ(regWriteString(HKEY_CURRENT_USER, "Software\\Shared", "kept", "before"), ERROR_SUCCESS);
    const auto profiles = home() / "profiles";
    ASSERT_EQ(WritePrivateProfileString("Section", "Key", "before", profiles / "Test.INI"), TRUE_VALUE);
    const std::string hive = readText(hivePath("HKEY_CURRENT_USER"));
    for (const auto& folder : {registryDir(), profiles}) {
        // Mode 0500 lets the owner list and enter the folder but not add, rename or remove
        // entries.
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    }
    // Runs in a child because giving up capabilities lasts for the rest of a process.
    auto [code, output] = testing_support::runChild("readOnlyWriter", {profiles.string()});
    // Comes before the skip and the checks, so the folders are writable again however the test
    // ends.
    for (const auto& folder : {registryDir(), profiles}) ::chmod(folder.c_str(), 0700);
    if (code == 90) GTEST_SKIP() << "this process cannot give up its right to write anywhere";
    EXPECT_EQ(code, 0) << output;
    // The child never prints these words itself, so they have to come from the code under test.
    EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
    EXPECT_EQ(readText(hivePath("HKEY_CURRENT_USER")), hive);
    // No temporary file is left in either folder.
    for (const auto& folder : {registryDir(), profiles}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
        }
    }
}

// A registry folder that cannot be a folder (a file of that name) fails every write, for root too.
TEST_F(RegistryHiveFileTest, ARegistryPathThatIsAFileFailsEveryWrite) {
    std::filesystem::remove_all(registryDir());
    // Nobody can create an entry below a plain file, so this failure does not depend on modes or
    // capabilities.
    writeText(registryDir(), "not a folder");
    EXPECT_EQ(regWriteString(HKEY_CURRENT_USER, "Software\\Shared", "value", "x"), ERROR_WRITE_FAULT);
    EXPECT_FALSE(regReadString(HKEY_CURRENT_USER, "Software\\Shared", "value").has_value());
    // The failed write must not have replaced the file with a folder either.
    EXPECT_EQ(readText(registryDir()), "not a folder");
}

}  // namespace
