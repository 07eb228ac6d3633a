// The state file: every node's device memory, backup memory, card, flash and project files, so
// that writes survive a restart. Binary, little-endian, bounded on reading.
#pragma once

#include "nodes/sim_node.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace outside::nodes {

inline constexpr uint32_t kStateMagic = 0x534E5643;  // "CVNS"
// Version 2 added each card file's time; files of version 1 still load.
inline constexpr uint32_t kStateVersion = 2;
inline constexpr uint64_t kMaxStateFileBytes = 1ull << 32;

// Writes the nodes' state to `path` through a temporary file and a rename.
bool writeStateFile(const std::filesystem::path& path,
                    const std::vector<std::unique_ptr<SimNode>>& nodes, std::string& error);
// Loads `path` into the nodes, matched by name; every node of the file must be in the plant
// with the same memory sizes. False with `error`; the nodes may be partly loaded then.
bool readStateFile(const std::filesystem::path& path,
                   const std::vector<std::unique_ptr<SimNode>>& nodes, std::string& error);

}  // namespace outside::nodes
