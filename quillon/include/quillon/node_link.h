// CMtoMLink: the owner of one direct node link (a TolNet socket). The transfer, the screen
// capture and the symbol date read each make one, open it to a node, run a few requests and
// destroy it. The socket record's owner field holds a 32-bit key into this process's table of
// links (never a pointer), which the event callback turns back into the link.
#pragma once

#include "quillon/export.h"

#include "tolnet/tolnet.h"

#include <cstdint>
#include <string>

namespace quillon {

// Open's result for a link without a socket.
inline constexpr uint32_t kLinkNoSocket = 128;
// The socket kind every editor link is made with.
inline constexpr uint32_t kLinkKind = 2;

// The TolNet functions the editor calls; tests put a double in their place.
struct TolNetApi {
    MtoMSocket* (*createSocket)(uint32_t kind);
    uint32_t (*freeSocket)(MtoMSocket* socket);
    uint32_t (*setEventCallBack)(MtoMSocket* socket, MtoMEventCallBack callback);
    uint32_t (*open)(MtoMSocket* socket, uint32_t channel, const char* address);
    uint32_t (*close)(MtoMSocket* socket, uint32_t channel);
    uint32_t (*lastError)(MtoMSocket* socket);
    uint32_t (*communication)(MtoMSocket* socket, uint32_t channel);
    uint32_t (*list)(MtoMSocket* socket, uint32_t channel, const uint32_t request[3], uint32_t* isProtected,
                     uint32_t* second, uint32_t* third);
    uint32_t (*password)(MtoMSocket* socket, uint32_t channel, const uint8_t block[24], uint32_t* accepted);
    uint32_t (*fileWrite)(MtoMSocket* socket, uint32_t channel, const uint32_t request[2], uint32_t length,
                          const void* image);
    uint32_t (*reset)(MtoMSocket* socket, uint32_t channel);
    uint32_t (*fileRead)(MtoMSocket* socket, uint32_t channel, const uint32_t request[3], uint32_t* count,
                         uint32_t answer[4], void* buffer, uint32_t bufferSize);
    uint32_t (*support)(MtoMSocket* socket, uint32_t channel, const char* feature);
    uint32_t (*jpegSave)(MtoMSocket* socket, uint32_t channel, const char* name, uint32_t reserved);
    uint32_t (*fileReadCard)(MtoMSocket* socket, uint32_t channel, const uint32_t request[3], uint32_t* count,
                             uint32_t info[4], const char* folder, const char* name, const char* extension);
    uint32_t (*setInsideIPAdr)(uint32_t address);
    uint32_t (*getInsideIPAdr)();
};

// The functions in use: TolNet's own unless a test has put others in place.
CORVANE_QUILLON_EXPORT const TolNetApi& TolNet();
// Puts `api` in place of TolNet (null: TolNet again). Test only.
CORVANE_QUILLON_EXPORT void SetTolNetForTest(const TolNetApi* api);

class CORVANE_QUILLON_EXPORT CMtoMLink {
public:
    // Makes the socket (`kind` 2); without one the link still exists and Open answers 128.
    explicit CMtoMLink(uint32_t kind = kLinkKind);
    virtual ~CMtoMLink();
    CMtoMLink(const CMtoMLink&) = delete;
    CMtoMLink& operator=(const CMtoMLink&) = delete;

    virtual bool SetResult(uint32_t result);
    // Events TolNet reports for the socket; ignored.
    virtual void OnEvent(uint32_t event, uint32_t a, uint32_t b);

    // The project's UDP port into the socket record (nothing without a socket).
    void SetPort(uint32_t port);
    // OpenDorERID's result, or 128 without a socket.
    uint32_t Open(const std::string& address);
    // The requests; only on a link whose Open succeeded.
    uint32_t Close();
    uint32_t Communication();
    uint32_t List(const uint32_t request[3], uint32_t* isProtected, uint32_t* second, uint32_t* third);
    uint32_t FileRead(const uint32_t request[3], uint32_t* count, uint32_t answer[4], void* buffer,
                      uint32_t bufferSize);
    uint32_t FileWrite(const uint32_t request[2], uint32_t length, const void* image);
    uint32_t ResetNode();
    uint32_t Password(const uint8_t block[24], uint32_t* accepted);
    uint32_t JpegSave(const char* name, uint32_t reserved);
    uint32_t Support(const char* feature);
    uint32_t FileReadCard(const uint32_t request[3], uint32_t* count, uint32_t info[4], const char* folder,
                          const char* name, const char* extension);
    uint32_t GetLinkError();

    MtoMSocket* m_pSocket = nullptr;
    uint32_t m_nChannel = 0;
    uint32_t m_nResult = 0;
    uint8_t m_bDone = 0;

    // The link a socket record's owner key names, or null (unknown or freed key).
    static CMtoMLink* FromOwnerKey(uint32_t key);
    uint32_t OwnerKey() const { return m_key; }

private:
    static void eventCallBack(MtoMSocket* socket, uint32_t event, uint32_t a, uint32_t b);

    uint32_t m_key = 0;
};

}  // namespace quillon
