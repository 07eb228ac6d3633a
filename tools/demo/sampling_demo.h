// The sampling road, shown by the demo: a device view of the press's first words made by the
// view launcher's host in the demo's own process (offscreen), a database registered for it in
// the home's "demo-sampling" folder with the road's gathering settings, the server's engine
// sampling the plant for a few seconds, then the stored samples printed as a table, a CSV export
// and a PNG of the view.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace demo {

// The folder of the road's database, CSV file and picture, under the system home.
std::filesystem::path samplingRoadFolder();

// Handles platform messages and Qt events until `done` (looking at least every 5 ms) or the
// time-out: whether `done` came.
bool pumpViewsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs the road with the server and node program that run now; the view is of `node`'s
// `device` and the next two words. 0, or 1 with the failure printed to standard error.
int runSamplingRoad(const std::string& node, const std::string& device, int seconds);

}  // namespace demo
