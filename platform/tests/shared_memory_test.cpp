// Shared blocks across real processes: sharing, Windows life time (also after kill -9), races
// between creators, names that are refused, and the separation of system homes.
#include "platform/shared_memory.h"

#include "platform/named_mutex.h"
#include "platform/system_home.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::ChildProcess;
using testing_support::runChild;
using testing_support::SystemHomeTest;

namespace {

// Shared by the parent and its children: block_reply fails with 2 when the block it opens has
// another size.
constexpr DWORD kBlockSize = 64;
// The last byte of the block, out of the way of the short texts written at offsets 0 and 32.
constexpr size_t kQuitByte = 63;  // a holder child exits once the parent sets this byte

char* bytes(void* view) {
    return static_cast<char*>(view);
}

// Polls `condition` until it holds or `timeout` passes.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
    // The steady clock is not moved by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The deadline is looked at only after the condition has failed, so the condition is tried
        // at least once, and a change during the last sleep still counts.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Files in this home's shared-memory folder other than its ".lock".
std::vector<std::string> sharedFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code in place of an exception, a folder that does not exist gives an empty
    // range and so an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(sharedMemoryDir(false), ec)) {
        // The lock file does not belong to one block and may stay when the blocks are gone.
        if (entry.path().filename() != ".lock") names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace

// Opens block args[0], checks it starts with args[1], writes args[2] at offset 32.
CORVANE_TEST_CHILD(block_reply) {
    HANDLE mapping = OpenFileMapping(args.at(0));
    if (mapping == NULL_HANDLE) return 1;
    char* view = bytes(MapViewOfFile(mapping));
    if (view == nullptr || GetFileMappingSize(mapping) != kBlockSize) return 2;
    if (std::string(view) != args.at(1)) return 3;
    // Starts at the middle of the block, so the text of the parent is left as it was and can be
    // checked separately.
    std::strcpy(view + 32, args.at(2).c_str());
    return 0;
}

// Creates block args[0], writes a mark, says READY and holds it until the quit byte is set
// (or forever when args[1] is "forever").
CORVANE_TEST_CHILD(block_holder) {
    bool existed = true;
    HANDLE mapping = CreateFileMapping(args.at(0), kBlockSize, &existed);
    char* view = mapping ? bytes(MapViewOfFile(mapping)) : nullptr;
    if (view == nullptr) return 1;
    // Written before READY, so whoever waits for that line can rely on finding the mark.
    std::strcpy(view, "mark");
    printf("READY\n");
    fflush(stdout);
    // Sleeps until a signal comes. The tests that ask for this end the child with SIGKILL.
    if (args.at(1) == "forever") pause();
    // The acquire load pairs with the release store in the parent, and the atomic access keeps the
    // compiler from reading the byte only once.
    bool quit = waitUntil([&] { return __atomic_load_n(&view[kQuitByte], __ATOMIC_ACQUIRE) == 1; },
                          std::chrono::seconds(30));
    return quit ? 0 : 2;
}

// 0 when block args[0] exists, 1 when it does not; prints its first text.
CORVANE_TEST_CHILD(block_probe) {
    HANDLE mapping = OpenFileMapping(args.at(0));
    // A missing block and any other failure give different codes, so a test that expects 1 cannot
    // pass because of some other error.
    if (mapping == NULL_HANDLE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 2;
    char* view = bytes(MapViewOfFile(mapping));
    if (view == nullptr) return 3;
    // The limit of 16 characters keeps the print inside the block even when no NUL follows.
    printf("TEXT=%.16s\n", view);
    return 0;
}

// Create-or-open racer: counts itself in, then holds the block until all args[1] racers are in.
// 10 when it created the block, 11 when it opened it, 2 when the count never completed.
CORVANE_TEST_CHILD(block_racer) {
    bool existed = false;
    HANDLE mapping = CreateFileMapping(args.at(0), kBlockSize, &existed);
    // The block itself is the counter. A new block is zero-filled, so no racer has to set it to 0,
    // which could wipe out the counts of others.
    auto* counter = mapping ? static_cast<uint32_t*>(MapViewOfFile(mapping)) : nullptr;
    if (counter == nullptr) return 1;
    uint32_t racers = static_cast<uint32_t>(std::stoul(args.at(1)));
    __atomic_fetch_add(counter, 1, __ATOMIC_ACQ_REL);
    // Staying until the last racer is in matters. If an early one left before the next came, the
    // block would go with its last holder and a second racer would rightly create it again. Racers
    // that ended up in separate blocks would never reach the full count and would return 2.
    bool allIn = waitUntil([&] { return __atomic_load_n(counter, __ATOMIC_ACQUIRE) >= racers; },
                           std::chrono::seconds(30));
    if (!allIn) return 2;
    return existed ? 11 : 10;
}

class SharedMemoryTest : public SystemHomeTest {};

TEST_F(SharedMemoryTest, TwoProcessesSeeEachOthersWrites) {
    bool existed = true;
    // The flag starts as true, so the false expected below has to come from the call.
    HANDLE mapping = CreateFileMapping("Corvane_Net_10001_1", kBlockSize, &existed);
    ASSERT_NE(mapping, NULL_HANDLE);
    EXPECT_FALSE(existed);
    EXPECT_EQ(GetFileMappingSize(mapping), kBlockSize);
    char* view = bytes(MapViewOfFile(mapping));
    ASSERT_NE(view, nullptr);
    // Built with an explicit length so that all 64 bytes are compared and not just those up to the
    // first NUL.
    EXPECT_EQ(std::string(view, kBlockSize), std::string(kBlockSize, '\0')) << "not zero-filled";
    std::strcpy(view, "from parent");

    auto [code, output] =
        runChild("block_reply", {"Corvane_Net_10001_1", "from parent", "from child"});
    EXPECT_EQ(code, 0) << output;
    // The child has ended by now, and its text remains because this process still holds the block.
    EXPECT_STREQ(view + 32, "from child");

    // Private to the user: the folder 0700, the block 0600.
    struct stat st {};
    ASSERT_EQ(stat(sharedMemoryDir(false).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((sharedMemoryDir(false) / "Corvane_Net_10001_1.block").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The view and the handle each keep the block alive, so both have to go before the folder can
    // be empty.
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(sharedFiles().empty()) << "the last holder removes the block";
}

struct HolderEnd {
    const char* name;
    // Chooses between SIGKILL and an orderly exit after the quit byte.
    bool killed;
};

class BlockLifetimeTest : public SystemHomeTest, public ::testing::WithParamInterface<HolderEnd> {};

TEST_P(BlockLifetimeTest, BlockIsGoneOnceItsLastHolderEnded) {
    const bool killed = GetParam().killed;
    ChildProcess holder =
        ChildProcess::start("block_holder", {"Held", killed ? "forever" : "quit"});
    ASSERT_TRUE(holder.waitForLine("READY", std::chrono::seconds(30))) << holder.output();

    // While held, another process finds it with the holder's data.
    auto [code, output] = runChild("block_probe", {"Held"});
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("TEXT=mark"), std::string::npos) << output;

    if (killed) {
        // The process gets no chance to clean up, so its file may remain. For that reason this
        // branch does not look at the folder, and the checks below ask only whether the block
        // counts as gone.
        holder.kill(SIGKILL);
    } else {
        // Setting the quit byte needs a view, which makes the parent a holder as well. It lets go
        // of both view and handle before it looks at the folder, or the block would still be in
        // use.
        HANDLE mapping = OpenFileMapping("Held");
        ASSERT_NE(mapping, NULL_HANDLE);
        char* view = bytes(MapViewOfFile(mapping));
        ASSERT_NE(view, nullptr);
        __atomic_store_n(&view[kQuitByte], 1, __ATOMIC_RELEASE);
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        EXPECT_EQ(holder.wait(std::chrono::seconds(30)), 0) << holder.output();
        EXPECT_TRUE(sharedFiles().empty()) << "an orderly last holder removes the file";
    }

    EXPECT_EQ(runChild("block_probe", {"Held"}).first, 1);
    EXPECT_EQ(OpenFileMapping("Held"), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A create makes it afresh: not "already existed", zero-filled, the old data gone.
    bool existed = true;
    // A file left behind by the killed holder must not pass for an existing block.
    HANDLE mapping = CreateFileMapping("Held", kBlockSize, &existed);
    ASSERT_NE(mapping, NULL_HANDLE);
    EXPECT_FALSE(existed);
    // The failed open above had set ERROR_FILE_NOT_FOUND, so a successful create has to reset the
    // last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    char* view = bytes(MapViewOfFile(mapping));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, kBlockSize), std::string(kBlockSize, '\0'));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

INSTANTIATE_TEST_SUITE_P(HolderEnds, BlockLifetimeTest,
                         ::testing::Values(HolderEnd{"Exited", false}, HolderEnd{"Killed", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SharedMemoryTest, CreatingAnExistingBlockReportsItAndLeavesNothingLocked) {
    ChildProcess holder = ChildProcess::start("block_holder", {"Taken", "forever"});
    ASSERT_TRUE(holder.waitForLine("READY", std::chrono::seconds(30))) << holder.output();

    // The guarded create of a block that must be new: lock, create, find it existed, undo all.
    HANDLE mutex = CreateMutex("TakenMutex");
    ASSERT_NE(mutex, NULL_HANDLE);
    // The time limit keeps the test from hanging if the mutex cannot be had.
    ASSERT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
    bool existed = false;
    // Asks for 256 bytes where the block has 64. The call still gives a usable handle, and existed
    // is what tells the caller that the block is not new.
    HANDLE mapping = CreateFileMapping("Taken", 4 * kBlockSize, &existed);
    ASSERT_NE(mapping, NULL_HANDLE);
    EXPECT_TRUE(existed);
    // The last error says the same as existed, for callers that do not pass the flag.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileMappingSize(mapping), kBlockSize) << "an existing block keeps its size";
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));

    // Another process takes the mutex at once; the block lives on with its holder only.
    EXPECT_EQ(runChild("mutex_try", {"TakenMutex", "0"}).first, 0);
    EXPECT_EQ(runChild("block_probe", {"Taken"}).first, 0);
    // Had the handle closed above still counted, the block would outlive its holder and the next
    // probe would return 0.
    holder.kill(SIGKILL);
    EXPECT_EQ(runChild("block_probe", {"Taken"}).first, 1) << "our closed handle held nothing";
}

TEST_F(SharedMemoryTest, ConcurrentCreatorsMakeTheBlockExactlyOnce) {
    constexpr int kRacers = 8;
    std::vector<ChildProcess> racers;
    for (int i = 0; i < kRacers; ++i) {
        // Each racer is told how many to wait for, so this number has to match the number started.
        racers.push_back(ChildProcess::start("block_racer", {"Raced", std::to_string(kRacers)}));
    }
    int created = 0;
    int opened = 0;
    for (auto& racer : racers) {
        // Twice the racer's own limit, so a racer that waited in vain is seen by its code and not
        // as a timeout here.
        auto code = racer.wait(std::chrono::seconds(60));
        ASSERT_TRUE(code.has_value());
        // Any other code raises neither count, so a failed racer makes the sums below wrong.
        if (*code == 10) ++created;
        if (*code == 11) ++opened;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(opened, kRacers - 1);
}

TEST_F(SharedMemoryTest, AViewKeepsItsBlockAfterTheHandleIsClosed) {
    HANDLE mapping = CreateFileMapping("Viewed", kBlockSize);
    ASSERT_NE(mapping, NULL_HANDLE);
    char* view = bytes(MapViewOfFile(mapping));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "still here");
    // From here on the view alone holds the block, and the probe must still find it.
    EXPECT_TRUE(CloseHandle(mapping));

    auto [code, output] = runChild("block_probe", {"Viewed"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(output.find("TEXT=still here"), std::string::npos) << output;
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The handle went first, so the unmap removed the last hold.
    EXPECT_EQ(runChild("block_probe", {"Viewed"}).first, 1);
}

TEST_F(SharedMemoryTest, OpeningANameThatDoesNotExistFails) {
    EXPECT_EQ(OpenFileMapping("Corvane_Net_2a0001_7"), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // An open that fails must not leave a file behind.
    EXPECT_TRUE(sharedFiles().empty());
}

// Creates a block larger than the files this process may write: 0 when it fails and leaves no
// folder of shared blocks behind.
CORVANE_TEST_CHILD(block_too_large) {
    // Writing past the limit raises this signal, which would end the process. With the signal
    // ignored, the system call fails with an error that the create can report.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is 64 KiB and the block asked for below is 1 MiB, sixteen times as much.
    struct rlimit limit {
        65536, 65536
    };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    // A folder that was there before would make the last check meaningless, so this has its own
    // code.
    if (std::filesystem::exists(sharedMemoryDir(false))) return 91;
    HANDLE block = CreateFileMapping("TooLarge", 1u << 20);
    if (block != NULL_HANDLE) return 1;
    // The create may have made the folder for this block, and after the failure it has to be gone
    // as well.
    if (std::filesystem::exists(sharedMemoryDir(false))) return 2;
    return 0;
}

TEST_F(SharedMemoryTest, ABlockThatCannotBeMadeLeavesNoFolder) {
    ASSERT_FALSE(std::filesystem::exists(sharedMemoryDir(false))) << "this home holds no block yet";
    // A child takes the limit, because it would otherwise hold for the remaining tests of this
    // process.
    auto [code, output] = runChild("block_too_large");
    EXPECT_EQ(code, 0) << output;
}

TEST_F(SharedMemoryTest, TwoHomesNeverSeeEachOthersBlocks) {
    HANDLE mine = CreateFileMapping("Shared", kBlockSize);
    ASSERT_NE(mine, NULL_HANDLE);
    char* myView = bytes(MapViewOfFile(mine));
    ASSERT_NE(myView, nullptr);
    std::strcpy(myView, "home one");
    {
        // Switches to another home until the end of this scope, also for children started
        // meanwhile. The handle and view of the first home stay open, so the name is in use while
        // the second home looks for it.
        testing_support::ScopedSystemHome other;
        EXPECT_EQ(OpenFileMapping("Shared"), NULL_HANDLE);
        EXPECT_EQ(runChild("block_probe", {"Shared"}).first, 1) << "a process of the other home";
        bool existed = true;
        HANDLE theirs = CreateFileMapping("Shared", kBlockSize, &existed);
        ASSERT_NE(theirs, NULL_HANDLE);
        // Although a block of this name is held in the first home, it counts as new here.
        EXPECT_FALSE(existed);
        char* theirView = bytes(MapViewOfFile(theirs));
        ASSERT_NE(theirView, nullptr);
        EXPECT_EQ(theirView[0], '\0');
        std::strcpy(theirView, "home two");
        UnmapViewOfFile(theirView);
        CloseHandle(theirs);
    }
    // The first home applies again, and its text shows that the write of the other one went
    // elsewhere.
    auto [code, output] = runChild("block_probe", {"Shared"});
    EXPECT_EQ(code, 0);
    EXPECT_NE(output.find("TEXT=home one"), std::string::npos) << output;
    UnmapViewOfFile(myView);
    CloseHandle(mine);
}

TEST_F(SharedMemoryTest, AFolderOthersMayEnterIsRefused) {
    // Passing true makes the folder, so there is something to change the mode of. With 0755, other
    // users may enter and list it.
    ASSERT_EQ(chmod(sharedMemoryDir(true).c_str(), 0755), 0);
    EXPECT_EQ(CreateFileMapping("Exposed", kBlockSize), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Mutexes are kept in the same folder, so the same condition has to stop them.
    EXPECT_EQ(CreateMutex("ExposedMutex"), NULL_HANDLE);
    EXPECT_TRUE(sharedFiles().empty());
}

struct RefusedName {
    const char* label;
    // A std::string can carry the NUL inside one of the names.
    std::string name;
};

// Prints the label because some of the names hold a newline or a NUL.
void PrintTo(const RefusedName& refused, std::ostream* out) {
    *out << refused.label;
}
void PrintTo(const HolderEnd& end, std::ostream* out) {
    *out << end.name;
}

class ObjectNameTest : public SystemHomeTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(ObjectNameTest, NamesThatCouldLeaveTheFolderAreRefused) {
    const std::string& name = GetParam().name;
    // The rule is tested directly first, then through the calls that take a name, since each of
    // them has to apply it.
    EXPECT_FALSE(isValidObjectName(name));
    EXPECT_EQ(CreateFileMapping(name, kBlockSize), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(OpenFileMapping(name), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(CreateMutex(name), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_TRUE(sharedFiles().empty());
    std::error_code ec;
    // Counts the entries of the whole home. It must be empty, so the name is checked before the
    // shared folder is even made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home(), ec),
                            std::filesystem::directory_iterator()),
              0)
        << "nothing made in the home either";
}

// Two dots in a row are refused even without a slash, while a single dot inside a name is fine, as
// in log-1.v2. A leading dot is refused, which also keeps .lock from being used as a name. The
// explicit length of 5 keeps the character behind the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Refused, ObjectNameTest,
    ::testing::Values(RefusedName{"Empty", ""}, RefusedName{"DotDot", ".."},
                      RefusedName{"Escape", "../Escape"}, RefusedName{"Slash", "a/b"},
                      RefusedName{"Absolute", "/abs"}, RefusedName{"InnerDotDot", "x..y"},
                      RefusedName{"LockFile", ".lock"}, RefusedName{"Hidden", ".hidden"},
                      RefusedName{"Backslash", "back\\slash"}, RefusedName{"Space", "with space"},
                      RefusedName{"Newline", "new\nline"},
                      RefusedName{"EmbeddedNul", std::string("nul\0x", 5)},
                      RefusedName{"NonAscii", "caf\xc3\xa9"},
                      RefusedName{"TooLong", std::string(201, 'n')}),
    [](const auto& param) { return std::string(param.param.label); });

// Needs no home, as only the names are judged and nothing is created.
TEST(ObjectNameRules, NamesTheSystemUsesAreAccepted) {
    for (const char* name : {"Corvane_Net_", "Corvane_Net_Mutex", "Corvane_Net_10001_1Mutex",
                             "Corvane_Net_ffff0010_ffff", "log-1.v2"}) {
        EXPECT_TRUE(isValidObjectName(name)) << name;
    }
    // The longest name allowed; one of 201 characters is among the refused ones.
    EXPECT_TRUE(isValidObjectName(std::string(200, 'n')));
}

TEST_F(SharedMemoryTest, MisusedHandlesAndViewsFailCleanly) {
    // The name is valid, so the size of 0 is the only reason for the failure.
    EXPECT_EQ(CreateFileMapping("Empty", 0), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    HANDLE mapping = CreateFileMapping("Block", kBlockSize);
    HANDLE mutex = CreateMutex("BlockMutex");
    ASSERT_NE(mapping, NULL_HANDLE);
    ASSERT_NE(mutex, NULL_HANDLE);
    // CloseHandle takes both kinds, so no number may stand for two objects at once.
    EXPECT_NE(mapping, mutex);

    // The handle is valid but of the wrong kind. It must be refused like an unknown one, and so
    // must the mapping that is passed to the mutex calls below.
    EXPECT_EQ(MapViewOfFile(mutex), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileMappingSize(mutex), 0u);
    EXPECT_EQ(WaitForSingleObject(mapping, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseMutex(mapping));

    char* view = bytes(MapViewOfFile(mapping));
    ASSERT_NE(view, nullptr);
    // Only the address that MapViewOfFile returned is accepted, not one inside the view. The
    // failed try leaves the view mapped, as the next unmap shows.
    EXPECT_FALSE(UnmapViewOfFile(view + 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view)) << "a view is unmapped once";

    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_FALSE(CloseHandle(mapping)) << "a handle is closed once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(NULL_HANDLE));
    EXPECT_TRUE(CloseHandle(mutex));
    // The misuse above must not have left a hold that keeps a file in the folder.
    EXPECT_TRUE(sharedFiles().empty());
}

TEST_F(SharedMemoryTest, ADamagedMutexBlockIsRefused) {
    // A live mutex file whose contents are not a mutex we made: someone holds it, it is garbage.
    auto path = sharedMemoryDir(true) / "DamagedMutex.mutex";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string garbage(64, '\x5a');
    ASSERT_EQ(write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    // The shared lock stands for a live holder. Without it the file would count as left over and
    // be made again, and its contents would not be judged.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    EXPECT_EQ(CreateMutex("DamagedMutex"), NULL_HANDLE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // Closing the only descriptor of this open file also drops its lock.
    close(fd);
    // Once nobody holds it, it is stale and made afresh.
    HANDLE mutex = CreateMutex("DamagedMutex");
    ASSERT_NE(mutex, NULL_HANDLE);
    // With no time to wait, this succeeds only if the new mutex starts out free.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

namespace {

// A holder made before the process first touches shared memory, which still reads its view and
// takes its mutex in its destructor at exit, as a library's static client handle does; a failure
// ends the process with a code of its own.
struct StaticViewHolder {
    // The members stay empty in a process that does not run static_view_holder, and the destructor
    // then does nothing.
    HANDLE mapping = NULL_HANDLE;
    HANDLE mutex = NULL_HANDLE;
    void* view = nullptr;
    ~StaticViewHolder() {
        // Ends at once without running further destructors, so the code reaches the parent in
        // place of the 0 the child returned.
        if (view != nullptr && static_cast<const char*>(view)[0] != 'K') _exit(4);
        if (mutex != NULL_HANDLE) {
            // The mutex should be free, so the limit of one second only keeps a broken exit from
            // hanging.
            if (WaitForSingleObject(mutex, 1000) != WAIT_OBJECT_0) _exit(5);
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
        if (view != nullptr) UnmapViewOfFile(view);
        if (mapping != NULL_HANDLE) CloseHandle(mapping);
    }
};

// Objects of static lifetime are destroyed in the reverse order of their construction. Being built
// before the first use, this one is destroyed after statics that the shared-memory code makes on
// that first use, so that code has to keep working until then.
StaticViewHolder g_holderBeforeFirstUse;

}  // namespace

CORVANE_TEST_CHILD(static_view_holder) {
    StaticViewHolder& holder = g_holderBeforeFirstUse;
    holder.mapping = CreateFileMapping("StaticHolderBlock", 64);
    holder.view = holder.mapping != NULL_HANDLE ? MapViewOfFile(holder.mapping) : nullptr;
    holder.mutex = CreateMutex("StaticHolderMutex");
    // Handles that were obtained before the failure are still released by the destructor.
    if (holder.view == nullptr || holder.mutex == NULL_HANDLE) return 3;
    // The destructor looks for this byte, which proves that the view is still mapped at exit.
    static_cast<char*>(holder.view)[0] = 'K';
    return 0;
}

TEST_F(SharedMemoryTest, StaticHolderStillUsesItsBlockAndMutexAtExit) {
    auto [code, output] = runChild("static_view_holder");
    // A 0 means that the destructor passed as well, because it would have ended the process with 4
    // or 5.
    EXPECT_EQ(code, 0) << output;
    EXPECT_FALSE(std::filesystem::exists(sharedMemoryDir(true) / "StaticHolderBlock.block"))
        << "the last holder removes its block";
}
