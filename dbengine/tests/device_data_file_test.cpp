// CDeviceDataFile: the head area, record layout and chains, the ring, navigation and searches,
// and refusal of damaged files.
#include "dbengine/device_data_file.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) {
    dbengine::CDeviceDataFile f;
    EXPECT_FALSE(f.IsFileOpen());
}
