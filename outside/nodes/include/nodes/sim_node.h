// One simulated node: its controller type's device memory with value generators, backup memory,
// memory card, flash memory, downloaded project files, clock and password. Answers requests.
#pragma once

#include "nodes/device_memory.h"
#include "nodes/plant_file.h"
#include "nodes/protocol.h"

#include "laddertab/controller_table.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace outside::nodes {

class SimNode {
public:
    // Builds the node of `config` on `table`; false with `error` when a generator's device or a
    // card or flash file of the config does not fit (files resolve relative to `folder`).
    static std::unique_ptr<SimNode> create(const NodeConfig& config,
                                           const laddertab::ControllerTable& table,
                                           const std::filesystem::path& folder, std::string& error);

    const NodeConfig& config() const { return m_config; }
    const laddertab::ControllerTable& table() const { return m_table; }

    // Answers one request that arrived on connection `connection` at `programMs` of the
    // program's clock. Fills `reply` with the reply payload and returns the result code.
    // SaveState is not a node's request: the plant server answers it.
    NodeStatus handle(uint64_t connection, RequestKind kind, const std::vector<uint8_t>& payload,
                      int64_t programMs, std::vector<uint8_t>& reply);
    // The connection ended: it loses its password acceptance.
    void connectionClosed(uint64_t connection) { m_unlocked.erase(connection); }

    // What persists in the state file.
    void saveState(ByteWriter& out) const;
    // `version` is the state file's: files of version 1 carry no card file times.
    bool loadState(ByteReader& in, uint32_t version, std::string& error);

private:
    SimNode(const NodeConfig& config, const laddertab::ControllerTable& table);

    struct Generator {
        GeneratorConfig config;
        DEVADRSTR address{};
        DeviceUnit unit = DeviceUnit::Word16;
        int64_t walkStep = 0;   // random walk: last step computed and its value
        int64_t walkValue = 0;
    };
    void applyGenerators(int64_t programMs);
    bool passwordMatches(const std::string& password) const;
    static std::string cardKey(const std::string& name);
    int64_t nodeClockMs() const;

    struct CardFile {
        std::string path;  // as given, folder upper-cased: "LOG/ZL00001.CSV"
        std::vector<uint8_t> bytes;
        DosTime time;
    };
    // Stores a card file unless it or the card would grow too large.
    NodeStatus storeCardFile(const std::string& path, std::vector<uint8_t> bytes, DosTime time);
    NodeStatus cardFolderList(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);
    NodeStatus cardFetch(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);
    NodeStatus loggedRead(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);
    NodeStatus cardJpegSave(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);

    NodeStatus readDevice(const std::vector<uint8_t>& payload, int64_t programMs, std::vector<uint8_t>& reply);
    NodeStatus writeDevice(const std::vector<uint8_t>& payload);
    NodeStatus projectDownload(uint64_t connection, const std::vector<uint8_t>& payload);

    NodeConfig m_config;
    laddertab::ControllerTable m_table;
    DeviceMemory m_memory;
    std::vector<Generator> m_generators;
    std::vector<uint8_t> m_backup;
    std::map<uint16_t, std::vector<uint8_t>> m_logged;  // logged data (CSV) by kind
    std::map<std::string, CardFile> m_card;  // key: upper-case path
    std::map<uint16_t, std::vector<uint8_t>> m_flash;
    std::map<uint16_t, std::vector<uint8_t>> m_projects;
    std::set<uint64_t> m_unlocked;
    int64_t m_clockOffsetMs = 0;
    uint32_t m_resetCount = 0;
    uint32_t m_captureBusyLeft = 0;  // busy answers before the next screen save succeeds
};

// The memory card's total capacity.
inline constexpr size_t kCardCapacity = 64u << 20;

}  // namespace outside::nodes
