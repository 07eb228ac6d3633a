// The action writer the server uses unless it is given another: one driver (`ITollanAttachment`)
// per action of the loaded project, made when the project is loaded (the `Parameter` set, then
// `InitAction` once) and torn down (`DeleteAction`) when the project is reloaded or the server
// ends. A write to an action's device calls the module's `WriteAction` with the written values.
#pragma once

#include "tollan/action_writer.h"
#include "tollan/table_images.h"

#include "tolapi/tollan_attachment.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace outside::tollan {

class ModuleActionWriter : public ActionWriter {
public:
    ModuleActionWriter() = default;
    ~ModuleActionWriter() override { actionsEnded(); }
    ModuleActionWriter(const ModuleActionWriter&) = delete;
    ModuleActionWriter& operator=(const ModuleActionWriter&) = delete;

    // Keeps each node's name by its address: a module's `WriteAction` is told the name of the
    // node that wrote, as the project calls it.
    void nodesLoaded(const Image& nodes) override;
    void actionsLoaded(Image& actions, const Image& attachments) override;
    void actionsEnded() override;
    // The module's `WriteAction` result, or 9425 when the action has no module object.
    uint32_t writeAction(const tolapi::CAction& action, const tolapi::CDevSpecification& spec,
                         const uint8_t* data, uint32_t size) override;

    // How many actions have a bound module object.
    size_t boundCount() const { return m_drivers.size(); }

private:
    // The name handed to WriteAction for a write from `address`: the project's node name, or the
    // dotted address for a node the project does not hold.
    std::string nodeNameOf(uint32_t address) const;

    std::map<uint32_t, std::unique_ptr<tolapi::ITollanAttachment>> m_drivers;  // by ActionNo
    std::map<uint32_t, std::string> m_nodeNames;                              // by IPAdr
};

// The data kind of a device access (1..12) from its kind pack.
uint16_t appKindOf(const tolapi::CDevSpecification& spec);

}  // namespace outside::tollan
