// The view settings in the registry, and the forwarding to the registered launcher host.
#include "tallyscope/settings.h"

#include "testing/system_home.h"
#include "tolapi/pro_file.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tallyscope;

namespace {

// Checks the saved view settings and the calls forwarded to a launcher host. The settings tests
// load or save through the public functions and then look at the registry itself through the
// helper here, so a matching error in load and save would still show. The forwarding test
// registers a recording host, compares the calls it gets and their results, and takes it out
// again.
class SettingsTest : public testing_support::SystemHomeTest {
protected:
    static platform::DWORD stored(const char* key) {
        tolapi::CProFile store;
        store.Init("VANTARO", "Quillon", true);
        platform::HKEY section = store.OpenSectionKey("TallyScope");
        EXPECT_NE(section, platform::HKEY{});
        // Differs from the 0 and 1 the tests expect, so a value that is missing or cannot be read
        // fails the comparison.
        platform::DWORD value = 0xDEAD;
        platform::DWORD size = sizeof value;
        const auto result = platform::RegQueryValueEx(
            section, key, nullptr, reinterpret_cast<platform::BYTE*>(&value), &size);
        platform::RegCloseKey(section);
        return result == platform::ERROR_SUCCESS ? value : 0xDEAD;
    }
};

TEST_F(SettingsTest, AnEmptyStoreGivesOnesAndCreatesBothValues) {
    // Filled with 77 to show that loading writes each entry: the two named ones become 1 and the
    // rest 0.
    std::vector<int> settings(kTallyScopeSettingsCount, 77);
    EXPECT_EQ(ts_LoadRegistry(settings.data()), 1);
    EXPECT_EQ(settings[kSettingMenuEntry], 1);
    EXPECT_EQ(settings[kHeapButtonEntry], 1);
    for (int i = 2; i < kTallyScopeSettingsCount; ++i) EXPECT_EQ(settings[i], 0) << i;
    EXPECT_EQ(stored("SettingMenu"), 1u);
    EXPECT_EQ(stored("HeapButton"), 1u);
}

TEST_F(SettingsTest, SavedValuesAreStoredAndReadBack) {
    std::vector<int> settings(kTallyScopeSettingsCount, 0);
    settings[kSettingMenuEntry] = 0;
    settings[kHeapButtonEntry] = 1;
    EXPECT_TRUE(ts_SaveRegistry(settings.data()));
    EXPECT_EQ(stored("SettingMenu"), 0u);
    EXPECT_EQ(stored("HeapButton"), 1u);

    // The second save must replace the stored 1. The buffer filled with 5 then shows that both
    // zeros came from the store.
    settings[kHeapButtonEntry] = 0;
    EXPECT_TRUE(ts_SaveRegistry(settings.data()));
    std::vector<int> loaded(kTallyScopeSettingsCount, 5);
    EXPECT_EQ(ts_LoadRegistry(loaded.data()), 0);
    EXPECT_EQ(loaded[kSettingMenuEntry], 0);
    EXPECT_EQ(loaded[kHeapButtonEntry], 0);
}

class RecordingHost : public ITallyScopeLuncher {
public:
    // The three methods return different numbers, so a call forwarded to the wrong one shows in
    // its result as well as in the record.
    int BestowRightOfInputMaster(int value) override {
        calls.push_back("bestow " + std::to_string(value));
        return 11;
    }
    int ReleaseRightOfInputMaster() override {
        calls.push_back("release");
        return 12;
    }
    int ForkTallyScope(int value) override {
        calls.push_back("fork " + std::to_string(value));
        return 13;
    }
    std::vector<std::string> calls;
};

TEST(LauncherForwardingTest, CallsReachTheRegisteredHostAndNothingWithoutOne) {
    // Starts with no host registered; each forwarding call then gives 0.
    ASSERT_EQ(ts_SetTallyScopeLuncher(nullptr), nullptr);
    EXPECT_EQ(ts_BestowRightOfInputMaster(4), 0);
    EXPECT_EQ(ts_ReleaseRightOfInputMaster(), 0);
    EXPECT_EQ(ts_ForkTallyScope(2), 0);

    RecordingHost host;
    EXPECT_EQ(ts_SetTallyScopeLuncher(&host), &host);
    EXPECT_EQ(ts_BestowRightOfInputMaster(-4), 11);
    EXPECT_EQ(ts_ReleaseRightOfInputMaster(), 12);
    EXPECT_EQ(ts_ForkTallyScope(2), 13);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"bestow -4", "release", "fork 2"}));

    // The host is a local object, so it must be unregistered before it goes out of scope. The
    // count of 3 shows that the last call did not reach it.
    ts_SetTallyScopeLuncher(nullptr);
    EXPECT_EQ(ts_ForkTallyScope(1), 0);
    EXPECT_EQ(host.calls.size(), 3u);
}

}  // namespace
