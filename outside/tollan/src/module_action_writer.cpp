// One driver per action of the loaded project; writes to an action's device go to its module.
#include "tollan/module_action_writer.h"

#include "tolapi/action_content.h"
#include "tolapi/system_log.h"

#include "automation/safe_array.h"
#include "automation/variant.h"

#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace outside::tollan {

namespace {

// What writeAction answers when no driver is kept for the action's number; the driver's own
// results pass through the same return value.
constexpr uint32_t kNoDriverCode = 9425;

// The installed module record `number` (1-based) of the installed-modules image, or nullptr.
const tolapi::CAttachment* attachmentAt(const Image& attachments, uint32_t number) {
    // Numbers count from 1, so 0 finds nothing, and an image under 4 bytes is turned away before
    // it is viewed as a table.
    if (attachments.size() < 4 || number == 0) return nullptr;
    const auto* table = reinterpret_cast<const tolapi::CProgramATTImage*>(attachments.data());
    return table->GetAttachment(number, attachments.size());
}

// A node the project does not name: its address as dotted text.
std::string nodeText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

}  // namespace

// The data kind a module is told for a device. The string class decides before the pack unit is
// looked at; after that the unit gives the width and the class tells BCD or float from plain
// signed.
uint16_t appKindOf(const tolapi::CDevSpecification& spec) {
    if (spec.deviceClass == tolapi::DeviceClassString) return tolapi::AppKindString;
    switch (spec.packUnit) {
    case tolapi::PackUnitBit:
        return tolapi::AppKindBit;
    case tolapi::PackUnitWord16:
        return spec.deviceClass == tolapi::DeviceClassBcd16 ? tolapi::AppKindBcd16
                                                            : tolapi::AppKindSigned16;
    default:
        if (spec.deviceClass == tolapi::DeviceClassFloat) return tolapi::AppKindFloat;
        if (spec.deviceClass == tolapi::DeviceClassBcd32) return tolapi::AppKindBcd32;
        return tolapi::AppKindSigned32;
    }
}

// Replaces all names of the previous load. Of two nodes with one address, the later one's name
// stays.
void ModuleActionWriter::nodesLoaded(const Image& nodes) {
    m_nodeNames.clear();
    tolapi::ForEachNodeProperty(nodes.data(), nodes.size(), [&](const tolapi::CNodeProperty& node) {
                                    m_nodeNames[node.IPAdr] = std::string(
                                        node.NodeName, strnlen(node.NodeName, sizeof node.NodeName));
                                    return true;
                                });
}

std::string ModuleActionWriter::nodeNameOf(uint32_t address) const {
    const auto found = m_nodeNames.find(address);
    return found != m_nodeNames.end() ? found->second : nodeText(address);
}

// Walks the action records, which vary in length, and keeps one set-up driver per action number.
// The image is also written to: each record with a driver gets its data kind.
void ModuleActionWriter::actionsLoaded(Image& actions, const Image& attachments) {
    // The old drivers go first, so an image too short to hold a head still leaves none of them
    // behind.
    actionsEnded();
    if (actions.size() < sizeof(tolapi::CProgramACTImage)) return;
    tolapi::CProgramACTImage head;
    std::memcpy(&head, actions.data(), sizeof head);
    size_t offset = sizeof head;
    for (uint32_t i = 0; i < head.Count; ++i) {
        if (offset + tolapi::kActionFixedSize > actions.size()) break;
        uint32_t size = 0;
        std::memcpy(&size, actions.data() + offset, 4);
        // A size below the fixed part or past the image's end stops the walk, since the next
        // record's start is reckoned from it. Drivers made so far stay.
        if (size < tolapi::kActionFixedSize || offset + size > actions.size()) break;
        // The record's texts, each bounded by the record.
        std::vector<char> copy(actions.begin() + offset, actions.begin() + offset + size);
        // A text that runs to the record's very end still finds a NUL here.
        copy.push_back('\0');
        const size_t recordOffset = offset;
        // Moved on before anything can skip this record, so each `continue` below goes to the next
        // one; recordOffset keeps the start for the write-back.
        offset += size;
        const auto* action = reinterpret_cast<const tolapi::CAction*>(copy.data());
        const std::string name(action->Name, strnlen(action->Name, sizeof action->Name));
        const tolapi::CAttachment* module = attachmentAt(attachments, action->AttachmentNo);
        if (module == nullptr) {
            tolapi::OutputLog(1, "TOLLAN: action module not installed for action ", name.c_str());
            continue;
        }
        auto driver = std::make_unique<tolapi::ITollanAttachment>();
        if (driver->CreateObjectInterface(module) == 0) {
            tolapi::OutputLog(1, "TOLLAN: action module cannot be created for action ",
                              name.c_str());
            continue;
        }
        driver->SetParameter(action->Parameter);
        // A failed InitAction is only logged: the driver is kept and later writes still reach it.
        if (const int32_t result = driver->InitAction(0, name.c_str()); result != 0) {
            const std::string text = name + ": " + std::to_string(result);
            tolapi::OutputLog(1, "TOLLAN: InitAction answered ", text.c_str());
        }
        // The data kind of the action as set up, which the editor shows and its provider checks use.
        const tolapi::WORD kind = static_cast<tolapi::WORD>(
            tolapi::action_content::acceptedAppKind(driver->GetDefaultAppKind()));
        // Goes into the image itself, as the copy ends with this turn of the loop.
        std::memcpy(actions.data() + recordOffset + offsetof(tolapi::CAction, Reserved181), &kind, sizeof kind);
        m_drivers[action->ActionNo] = std::move(driver);
    }
}

// Each driver gets DeleteAction while its object still exists; clearing the map then destroys
// them.
void ModuleActionWriter::actionsEnded() {
    for (auto& [number, driver] : m_drivers) driver->DeleteAction();
    m_drivers.clear();
}

// Unpacks the device's data by its pack unit and hands it to the action's driver, with the node's
// name or dotted address.
uint32_t ModuleActionWriter::writeAction(const tolapi::CAction& action,
                                         const tolapi::CDevSpecification& spec,
                                         const uint8_t* data, uint32_t size) {
    const auto found = m_drivers.find(action.ActionNo);
    if (found == m_drivers.end()) {
        tolapi::OutputLog(1, "TOLLAN: no module object for action ", action.Name);
        return kNoDriverCode;
    }
    if (spec.deviceClass == tolapi::DeviceClassString) {
        // A text reaches the module as one string of data kind 12, up to its first NUL.
        const auto* text = reinterpret_cast<const char*>(data);
        automation::Variant value(std::string(text, strnlen(text, size)));
        return static_cast<uint32_t>(found->second->WriteAction(
            nodeNameOf(spec.nodeAddress).c_str(), static_cast<int16_t>(tolapi::AppKindString),
            &value, static_cast<int16_t>(spec.count)));
    }
    automation::SafeArray array;
    if (automation::FAILED(automation::SafeArray::create(automation::VarType::I4,
                                                         {{0, static_cast<uint32_t>(spec.count)}}, &array)))
        return tolapi::action_content::kInterfaceError;
    // Elements the data does not reach stay 0, so the array always has spec.count of them. Bits
    // are packed lowest first: element 10 is bit 2 of byte 1.
    for (uint32_t i = 0; i < spec.count; ++i) {
        int32_t value = 0;
        if (spec.packUnit == tolapi::PackUnitBit) {
            if (i / 8 < size) value = (data[i / 8] >> (i % 8)) & 1;
        } else if (spec.packUnit == tolapi::PackUnitWord16) {
            // Read as signed, so the bytes FF FF become -1 in the 32-bit element.
            int16_t v = 0;
            if (2 * i + 2 <= size) std::memcpy(&v, data + 2 * i, 2);
            value = v;
        } else if (4 * i + 4 <= size) {
            // The four bytes are copied unconverted, for float and BCD too: a float 1.0 arrives as
            // the integer 1065353216, and the kind passed below tells how to read it.
            std::memcpy(&value, data + 4 * i, 4);
        }
        *array.at(static_cast<int32_t>(i)) = automation::Variant(value);
    }
    automation::Variant values(std::move(array));
    const int32_t result =
        found->second->WriteAction(nodeNameOf(spec.nodeAddress).c_str(),
                                   static_cast<int16_t>(appKindOf(spec)), &values,
                                   static_cast<int16_t>(spec.count));
    return static_cast<uint32_t>(result);
}

}  // namespace outside::tollan
