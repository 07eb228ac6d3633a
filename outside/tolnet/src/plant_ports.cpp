// Node ports from the plant named in "Tollan.INI", kept while the files are unchanged.
#include "plant_ports.h"

#include "file_stamp.h"

#include "tolnet/tolnet.h"

#include "nodes/configured_plant.h"

#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace outside::tolnet {

namespace {

struct KnownPlant {
    std::string settingsPath;
    FileStamp settings;
    nodes::ConfiguredPlantFile file;
    FileStamp source;
    nodes::NodeDirectory directory;
    uint64_t generation = 0;
    std::set<std::pair<std::string, uint16_t>> met;  // (address, port): the node there answered
};

std::mutex g_mutex;
std::optional<KnownPlant> g_plant;  // the last plant read, kept while its files are unchanged
uint64_t g_generations = 0;

bool unchanged(const KnownPlant& plant, const std::string& settingsPath, const FileStamp& settings) {
    return plant.settingsPath == settingsPath && plant.settings == settings &&
           plant.source == FileStamp::of(plant.file.path);
}

}  // namespace

NodePort lookUpNodePort(const std::string& address, uint32_t& lastError) {
    const std::string settingsPath = nodes::configuredPlantSettings().string();
    const FileStamp settings = FileStamp::of(settingsPath);
    std::lock_guard lock(g_mutex);
    if (!g_plant || !unchanged(*g_plant, settingsPath, settings)) {
        g_plant.reset();
        KnownPlant plant;
        plant.settingsPath = settingsPath;
        plant.settings = settings;
        if (settings.exists()) {
            plant.file = nodes::configuredPlantFile(settingsPath);
            plant.source = FileStamp::of(plant.file.path);
        }
        if (!settings.exists() || !nodes::loadPlantFrom(plant.file, plant.directory)) {
            lastError = kMtoMErrorNoPlant;
            return {};
        }
        // Kept only when a later change of either file is sure to show in its stamp (and the
        // file read is the one stamped); otherwise read again at the next open.
        if (!settings.settled() || !plant.source.settled() ||
            !(plant.source == FileStamp::of(plant.file.path))) {
            NodePort found{plant.directory.port(address), false, 0};
            if (found.port == 0) lastError = static_cast<uint32_t>(nodes::NodeStatus::NotInPlant);
            return found;
        }
        plant.generation = ++g_generations;
        g_plant = std::move(plant);
    }
    NodePort found{g_plant->directory.port(address), false, g_plant->generation};
    if (found.port == 0) {
        lastError = static_cast<uint32_t>(nodes::NodeStatus::NotInPlant);
        return found;
    }
    found.met = g_plant->met.count({address, found.port}) != 0;
    return found;
}

void rememberNodeAt(const std::string& address, const NodePort& where) {
    std::lock_guard lock(g_mutex);
    if (g_plant && where.generation != 0 && g_plant->generation == where.generation)
        g_plant->met.insert({address, where.port});
}

void forgetNodeAt(const std::string& address, const NodePort& where) {
    std::lock_guard lock(g_mutex);
    if (g_plant) g_plant->met.erase({address, where.port});
}

}  // namespace outside::tolnet
