// The seam between the server and the action modules: a node's write to an action device (0xF000
// plus the action's position, on the PC's node) goes to the action's module through this
// interface. `ModuleActionWriter` (module_action_writer.h) drives the modules through
// `ITollanAttachment`; a server without a writer answers such writes with 9425.
#pragma once

#include "tollan/table_images.h"

#include "tolapi/device_access_record.h"
#include "tolapi/published_tables.h"

#include <cstdint>

namespace outside::tollan {

class ActionWriter {
public:
    virtual ~ActionWriter() = default;
    // Hands the values written to `action` (the record of the published action table, its module
    // number filled in) to the action's module, as its `WriteAction` member takes them. `data`
    // holds `size` bytes laid out as the write request carries them for `spec`. Returns the
    // answer code of the write: 0, or a system error code. Called on the server's thread.
    virtual uint32_t writeAction(const tolapi::CAction& action,
                                 const tolapi::CDevSpecification& spec, const uint8_t* data,
                                 uint32_t size) = 0;
    // The server is about to publish a new action table (`actions`: total size, count, records)
    // over the installed-modules table `attachments` (count, records). A writer that makes the
    // actions' module objects puts each module's data kind (its DefaultAppKind) into the record's
    // data-kind word, which the editor reads back. Called on the server's thread.
    virtual void actionsLoaded(Image& actions, const Image& attachments) {
        (void)actions;
        (void)attachments;
    }
    // The node table (`nodes`: path, project record, node chain) of the project whose actions
    // follow; called just before actionsLoaded. Called on the server's thread.
    virtual void nodesLoaded(const Image& nodes) { (void)nodes; }
    // The actions of the last load end: the server reloads or stops.
    virtual void actionsEnded() {}
};

}  // namespace outside::tollan
