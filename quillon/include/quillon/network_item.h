// CNetworkItem: the project-wide network settings (one project-common record, as the server
// publishes it in the node image's head). Read after a load, reset for a new project, written into
// the project file on a save, edited through the Network Configuration dialog.
#pragma once

#include "quillon/export.h"
#include "quillon/project_piece.h"

#include "tolapi/published_tables.h"

#include "platform/win_types.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace quillon {

class CQuillonApp;

// Bit 0 of ProjectFlags: 1 "Automatic device detection", 0 "Low/High order is fixed".
inline constexpr platform::DWORD kProjectFlagAutomaticDetection = 1;
inline constexpr size_t kNetworkPasswordBytes = sizeof(tolapi::CProjectCommon::NpjRemotePassword);

// The 8 password bytes of `text` (at most 8 bytes of it, never a cut character), zero-padded.
CORVANE_QUILLON_EXPORT void SetNetworkPassword(tolapi::CProjectCommon& common, const std::string& text);
// The stored password as a text (up to its first zero byte, at most 8 bytes).
CORVANE_QUILLON_EXPORT std::string NetworkPassword(const tolapi::CProjectCommon& common);

class CORVANE_QUILLON_EXPORT CNetworkItem : public CProjectPiece {
public:
    explicit CNetworkItem(CQuillonApp& app);

    // The defaults of a new project; the project id is the time of the reset, the password stays.
    void Reset(std::time_t now);
    void ResetPiece() override { Reset(std::time(nullptr)); }
    // Copies the record the server publishes in the node image; false when it cannot be attached.
    bool ReadFromServer(CServerControl& server) override;
    bool SaveToProject(const std::string& path) override;

    // Takes what the Network Configuration dialog accepted: the edited copy, then the port, the
    // password and the radio (bit 0 of ProjectFlags, the other bits as they were in the copy).
    void TakeDialogResult(const tolapi::CProjectCommon& copy, platform::UINT port, const std::string& password,
                          int radio);

    // Slot 3: the Network Configuration dialog on a copy; OK marks the document modified and
    // refreshes the views. Returns 0.
    uint32_t OnEdit() override;
    bool CanDelete() override { return false; }

    tolapi::CProjectCommon common{};

private:
    CQuillonApp& m_app;
};

}  // namespace quillon
