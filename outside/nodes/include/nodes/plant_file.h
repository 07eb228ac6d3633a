// The plant file (doc/formats/plant-file.md): one section per node with its address, port,
// controller type, memories and value generators. Read from untrusted text; errors name the line.
#pragma once

#include "nodes/protocol.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside::nodes {

inline constexpr size_t kMaxPlantFileBytes = 1u << 20;
inline constexpr size_t kMaxNodes = 256;
inline constexpr uint32_t kMaxBackupSize = 16u << 20;
inline constexpr size_t kMaxNodeName = 31;
inline constexpr size_t kMaxCardFiles = 256;
inline constexpr size_t kMaxGenerators = 256;

enum class GeneratorKind { Constant, Counter, Sine, RandomWalk, Toggle };

// A value generator on one device; the value is a function of the program's clock (ms since
// the plant started), see generatorValue().
struct GeneratorConfig {
    std::string device;  // device text of the node's controller type, e.g. "D100", "M5"
    GeneratorKind kind = GeneratorKind::Constant;
    int64_t value = 0;      // constant: the value; counter: start; random walk: start
    int64_t step = 1;       // counter and random walk: change per period
    int64_t amplitude = 0;  // sine
    int64_t offset = 0;     // sine
    int64_t minimum = 0;    // random walk bounds
    int64_t maximum = 0;
    uint32_t seed = 1;      // random walk
    uint32_t periodMs = 1000;
    int line = 0;
};

enum class CardContent { Csv, Jpeg, Hex, Text, File };

struct CardFileConfig {
    std::string name;  // a card path: "LOG00001.CSV", "LOG/ZL00001.CSV", "CAPTURE/VM00001.JPG"
    CardContent content = CardContent::Text;
    std::string argument;  // rows for csv, hex digits, text, or a path relative to the plant file
    std::optional<DosTime> time;  // "card-time"; none: the time the program starts
};

struct FlashFileConfig {
    uint16_t number = 0;  // 1 to kMaxFlashFile
    CardContent content = CardContent::Text;  // Hex, Text or File
    std::string argument;
};

// Logged data kept in the node's backup memory, one area per kind, read through the server's
// backup-memory read of that kind (2 logging, 3 trend, 4 sampling, 5 alarm block, 6 alarm history,
// 7 alarm log).
inline constexpr uint16_t kFirstLoggedKind = 2;
inline constexpr uint16_t kLastLoggedKind = 7;
inline constexpr int kMaxLoggedRows = 10000;

struct LoggedDataConfig {
    uint16_t kind = 0;  // kFirstLoggedKind .. kLastLoggedKind
    int rows = 0;       // 1 to kMaxLoggedRows
};

struct NodeConfig {
    std::string name;
    std::string address;    // configured IPv4 address, dotted
    uint16_t port = 0;      // on 127.0.0.1; 0 picks a free one
    uint16_t type = 0;      // controller type (a table of the table folder)
    std::string passwordSha256;  // lower-case hex; empty: project screens unprotected
    uint32_t backupSize = 0;
    std::vector<CardFileConfig> cardFiles;
    std::vector<FlashFileConfig> flashFiles;
    std::vector<GeneratorConfig> generators;
    std::vector<LoggedDataConfig> loggedData;  // at most one per kind
    std::optional<uint32_t> symbolDate;  // project file 1 with this date at byte 10
    bool onlineUpload = true;      // Support answers NotSupported when false
    bool protectionInfo = true;    // ProjectProtection answers NoProtectionInfo when false
    uint32_t captureBusy = 0;      // busy answers before each screen save succeeds
    char captureFailure = 0;       // '1'-'7', 'a'-'c': every screen save fails with it
    int line = 0;  // line of the section head, for messages
};

struct PlantConfig {
    std::vector<NodeConfig> nodes;
    std::filesystem::path folder;  // where relative paths of the file resolve
};

// Parses plant text. True on success; false with `error` ("line N: ...").
bool readPlantText(std::string_view text, PlantConfig& out, std::string& error);
// Reads a plant file (at most kMaxPlantFileBytes); relative paths resolve beside it.
bool readPlantFile(const std::filesystem::path& path, PlantConfig& out, std::string& error);

// A generator's value at `ms` milliseconds of the program's clock.
int64_t generatorValue(const GeneratorConfig& g, int64_t ms);

// Random walk from a known point: the value at step `toStep` given the value at `fromStep`.
int64_t randomWalkAdvance(const GeneratorConfig& g, int64_t fromStep, int64_t fromValue,
                          int64_t toStep);

}  // namespace outside::nodes
