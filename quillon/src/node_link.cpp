// The node link's socket, its owner key and the forwarding of its requests to TolNet.
#include "quillon/node_link.h"

#include <atomic>
#include <map>
#include <mutex>

namespace quillon {
namespace {

// Each link wraps one TolNet socket and forwards its requests through the function table that
// g_api points to, so a test can swap the whole library at once. The constructor creates the
// socket, enters the link in a mutex-guarded table under a fresh key and writes that key into the
// socket. Events return through a static callback, which turns the key back into a link. The
// destructor removes the table entry before it frees the socket.
const TolNetApi kTolNet = {
    CreateMtoMSocket,      FreeMtoMSoket,  SetMtoMEventCallBack,  OpenDorERID,         CloseMtoM,
    MtoMGetLastError,      MtoMDLE_Communication, MtoMDLE_List,  MtoMDLE_Password,    MtoMDLE_FileWrite,
    MtoMDLE_Reset,         MtoMDLE_FileRead, MtoMDLE_Support,    MtoMDLE_CF_JPEGSave, MtoMDLE_FileReadCard,
    MtoM_SetInsideIPAdr,   MtoM_GetInsideIPAdr,
};

std::atomic<const TolNetApi*> g_api{&kTolNet};

// The links by owner key; keys are never reused within a run.
struct LinkTable {
    std::mutex mutex;
    std::map<uint32_t, CMtoMLink*> links;
    uint32_t nextKey = 1;
};

// Built on first use, so a link created during static initialisation still finds a constructed
// table.
LinkTable& links() {
    static LinkTable table;
    return table;
}

}  // namespace

const TolNetApi& TolNet() {
    return *g_api.load();
}

// Passing null restores the real library. The pointer is kept, not a copy, so the given table must
// outlive its use.
void SetTolNetForTest(const TolNetApi* api) {
    g_api.store(api != nullptr ? api : &kTolNet);
}

CMtoMLink::CMtoMLink(uint32_t kind) {
    m_pSocket = TolNet().createSocket(kind);
    // Without a socket the link gets no key and no table entry, and Open later answers
    // kLinkNoSocket.
    if (m_pSocket == nullptr) return;
    {
        LinkTable& table = links();
        std::lock_guard lock(table.mutex);
        m_key = table.nextKey++;
        // Zero marks a link that was never registered, so the counter skips it on wrap: after key
        // 0xFFFFFFFF comes 1.
        if (table.nextKey == 0) table.nextKey = 1;
        table.links[m_key] = this;
    }
    // The key must be in the socket before the callback is set, because eventCallBack finds the
    // link through it alone.
    m_pSocket->owner = m_key;
    TolNet().setEventCallBack(m_pSocket, &CMtoMLink::eventCallBack);
    m_nChannel = 0;
}

CMtoMLink::~CMtoMLink() {
    // The entry goes first, so an event raised while the socket is being freed finds no link and
    // is dropped.
    if (m_key != 0) {
        LinkTable& table = links();
        std::lock_guard lock(table.mutex);
        table.links.erase(m_key);
    }
    if (m_pSocket != nullptr) {
        TolNet().freeSocket(m_pSocket);
        m_pSocket = nullptr;
    }
}

// Answers null for an unknown key, which includes 0 and the key of a destroyed link.
CMtoMLink* CMtoMLink::FromOwnerKey(uint32_t key) {
    LinkTable& table = links();
    std::lock_guard lock(table.mutex);
    auto found = table.links.find(key);
    return found != table.links.end() ? found->second : nullptr;
}

void CMtoMLink::eventCallBack(MtoMSocket* socket, uint32_t event, uint32_t a, uint32_t b) {
    if (socket == nullptr) return;
    if (CMtoMLink* link = FromOwnerKey(socket->owner)) link->OnEvent(event, a, b);
}

// Stores the result before raising m_bDone, so code that sees the flag on the same thread finds
// the matching result.
bool CMtoMLink::SetResult(uint32_t result) {
    m_nResult = result;
    m_bDone = 1;
    return true;
}

void CMtoMLink::OnEvent(uint32_t, uint32_t, uint32_t) {}

void CMtoMLink::SetPort(uint32_t port) {
    if (m_pSocket != nullptr) m_pSocket->port = port;
}

uint32_t CMtoMLink::Open(const std::string& address) {
    if (m_pSocket == nullptr) return kLinkNoSocket;
    return TolNet().open(m_pSocket, m_nChannel, address.c_str());
}

uint32_t CMtoMLink::Close() {
    return TolNet().close(m_pSocket, m_nChannel);
}

uint32_t CMtoMLink::Communication() {
    return TolNet().communication(m_pSocket, m_nChannel);
}

uint32_t CMtoMLink::List(const uint32_t request[3], uint32_t* isProtected, uint32_t* second, uint32_t* third) {
    return TolNet().list(m_pSocket, m_nChannel, request, isProtected, second, third);
}

uint32_t CMtoMLink::FileRead(const uint32_t request[3], uint32_t* count, uint32_t answer[4], void* buffer,
                             uint32_t bufferSize) {
    return TolNet().fileRead(m_pSocket, m_nChannel, request, count, answer, buffer, bufferSize);
}

uint32_t CMtoMLink::FileWrite(const uint32_t request[2], uint32_t length, const void* image) {
    return TolNet().fileWrite(m_pSocket, m_nChannel, request, length, image);
}

uint32_t CMtoMLink::ResetNode() {
    return TolNet().reset(m_pSocket, m_nChannel);
}

uint32_t CMtoMLink::Password(const uint8_t block[24], uint32_t* accepted) {
    return TolNet().password(m_pSocket, m_nChannel, block, accepted);
}

uint32_t CMtoMLink::JpegSave(const char* name, uint32_t reserved) {
    return TolNet().jpegSave(m_pSocket, m_nChannel, name, reserved);
}

uint32_t CMtoMLink::Support(const char* feature) {
    return TolNet().support(m_pSocket, m_nChannel, feature);
}

uint32_t CMtoMLink::FileReadCard(const uint32_t request[3], uint32_t* count, uint32_t info[4], const char* folder,
                                 const char* name, const char* extension) {
    return TolNet().fileReadCard(m_pSocket, m_nChannel, request, count, info, folder, name, extension);
}

uint32_t CMtoMLink::GetLinkError() {
    return TolNet().lastError(m_pSocket);
}

}  // namespace quillon
