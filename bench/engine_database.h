// A sampling database of the one-node plant's server, opened as a client opens one: its settings
// file written beforehand, then the open ball and the field table handed over as the engine takes
// it. Header only; the benchmark links chartkit.
#pragma once

#include "bench_fixture.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/permancence_stream.h"

#include "tolapi/pitcher_requests.h"

#include "platform/window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bench_plant {

// Settings that sample always, every second, without the cache.
inline void sampleEverySecond(chartkit::CGatheringProperty& settings) {
    settings.SetGatheringMethod(chartkit::kGatheringAlways);
    settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
    settings.GetAlwaysGatheringInterval()->SetCacheUse(0);
}

// Opens the database of the settings at `settingsPath` through `pitcher` for `window` (its notices
// come as `notice`) and hands it `fields` (operation 0: load): the database's handle. A failure
// ends the program.
inline void* openDatabaseWithFields(tolapi::CPitcCncSvr& pitcher, const std::string& settingsPath,
                                    chartkit::CGDBTable& fields, platform::HWND window,
                                    platform::UINT notice) {
    void* database = nullptr;
    if (int code = pitcher.OpenDB(&database, settingsPath.c_str(), window, notice, false))
        bench_support::fail("open: " + std::to_string(code));
    chartkit::CPermancenceMemory stream(true);
    {
        chartkit::CBinaryPermancence archive(&stream);
        fields.OnPermancence(&archive, 0, nullptr);
    }
    platform::DWORD length = 0;
    platform::BYTE* image = nullptr;
    stream.GetData(&length, &image);
    std::vector<platform::BYTE> block(24 + length, 0);
    reinterpret_cast<platform::DWORD*>(block.data())[5] = length;  // operation 0: load
    std::copy(image, image + length, block.begin() + 24);
    if (int code = pitcher.UpdateSurface(
            database, block.data(), static_cast<platform::DWORD>(block.size()), window, notice))
        bench_support::fail("surface: " + std::to_string(code));
    return database;
}

}  // namespace bench_plant
