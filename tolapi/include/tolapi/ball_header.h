// CBallHeader: the 24-byte head of a request ball's data area; the request body follows at 24.
// The ball's answer code is the block's state word, not a head field. Layout:
// doc/formats/tolapi-ball-header.md.
#pragma once

#include "platform/win_types.h"

#include <cstddef>

namespace tolapi {

#pragma pack(push, 1)
struct CBallHeader {
    platform::BYTE magic[4];     // 7, 10, 10, 1
    platform::WORD command;      // request kind (BallCommand)
    platform::BYTE requestFlag;  // 0; 128 after a remote logon or logoff
    platform::BYTE zero;
    platform::DWORD serverValue;   // first published server value of the master header
    platform::DWORD connectorId;   // the pitcher's connector id
    platform::WORD requestNumber;  // the slot's sequence counter at the request
    platform::WORD setupCount;     // raised at each request set up on this ball
    platform::DWORD reserved;      // 0
};
#pragma pack(pop)
static_assert(sizeof(CBallHeader) == 4 + 2 + 1 + 1 + 4 + 4 + 2 + 2 + 4, "ball head: 24 bytes");
static_assert(offsetof(CBallHeader, command) == 4 && offsetof(CBallHeader, serverValue) == 8 &&
                  offsetof(CBallHeader, connectorId) == 12 &&
                  offsetof(CBallHeader, requestNumber) == 16 &&
                  offsetof(CBallHeader, setupCount) == 18 && offsetof(CBallHeader, reserved) == 20,
              "ball head offsets");

inline constexpr platform::BYTE kBallMagic[4] = {7, 10, 10, 1};
inline constexpr platform::DWORD kBallHeaderSize = sizeof(CBallHeader);

// The head of a newly made ball: the magic bytes, flags 0, the server value and the connector id.
inline void FillBallHead(CBallHeader& head, platform::DWORD serverValue,
                         platform::DWORD connectorId) {
    head = CBallHeader{};
    for (int i = 0; i < 4; ++i) head.magic[i] = kBallMagic[i];
    head.serverValue = serverValue;
    head.connectorId = connectorId;
}

}  // namespace tolapi
