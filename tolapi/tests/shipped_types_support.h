// Test support: LadderTab's shipped controller types published as the controller-type table in
// the test's own master image, and a pitcher that converts device texts through them.
#pragma once

#include "pitcher_catcher_support.h"

#include "tolapi/connector.h"
#include "tolapi/controller_types.h"
#include "tolapi/pitcher_requests.h"

#include <memory>
#include <string>

namespace pitcher_test {

// One shipped type: its table file and its controller type.
struct ShippedType {
    const char* file;
    DWORD type;
};
// Every table file in LadderTab's tables/ folder.
inline constexpr ShippedType kShippedTypes[] = {
    {"UC16.TBL", 16}, {"SL4.TBL", 0xA021}, {"PC.TBL", 255}, {"RP77.TBL", 77}, {"RG160.TBL", 160}};

// Opens the master image, publishes every shipped type from `tablesDir` and reads the table
// back. Use inside a test with its own system home; ready() is false (with a failure recorded)
// when a step fails.
class ShippedTypesServer {
public:
    explicit ShippedTypesServer(const std::string& tablesDir);
    bool ready() const { return m_ready; }
    FakeOwner& owner() { return m_owner; }
    // A pitcher over the published types; owned by this object.
    tolapi::CPitcCncSvr& pitcher() { return *m_pitcher; }

private:
    bool publish(const std::string& tablesDir);

    FakeOwner m_owner;
    tolapi::CConnector m_show;
    tolapi::CLookCncPlc m_look;
    std::unique_ptr<tolapi::CPitcCncSvr> m_pitcher;
    bool m_ready = false;
};

}  // namespace pitcher_test
