// Contents the simulated nodes put on their memory cards: the screen capture JPEG and logged CSV
// files, generated in code so that every run gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside::nodes {

// A small valid baseline JPEG (16 x 16, grey levels): begins FF D8, ends FF D9.
std::vector<uint8_t> screenCaptureJpeg();

// A logged-data CSV file of `rows` records (CR LF line ends), the same for the same name.
std::vector<uint8_t> loggedCsv(const std::string& name, int rows);

// The logged data of one kind (2 logging, 3 trend, 4 sampling, 5-7 the alarm kinds) of node
// `nodeName` as CSV text of `rows` records, CR LF line ends: one header line for logging, an item
// column for trend and sampling, three header lines for the alarm kinds.
std::vector<uint8_t> loggedKindCsv(uint16_t kind, const std::string& nodeName, int rows);

}  // namespace outside::nodes
