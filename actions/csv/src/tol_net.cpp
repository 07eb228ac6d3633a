// TolNetApi over the TolNet library: its socket records are kept in a table and named by keys.
#include "actions/csv/tol_net.h"

#include "tolnet/tolnet.h"

#include <map>
#include <mutex>

namespace actions::csv {
namespace {

// Keeps library socket pointers out of callers' hands by giving them numeric keys instead.
// CreateMtoMSocket stores a new pointer under a fresh key, the calls in between look it up through
// find and pass it on, and FreeMtoMSocket takes the entry out before releasing the socket. The
// mutex guards the table and the key counter, not the library calls themselves.
class LinkedTolNet final : public TolNetApi {
public:
    uint32_t CreateMtoMSocket(uint32_t kind) override {
        MtoMSocket* socket = ::CreateMtoMSocket(kind);
        if (socket == nullptr) return 0;
        std::lock_guard lock(m_mutex);
        // Counting up before use makes the first key 1, so 0 stays free to report that no socket
        // was made.
        m_sockets[++m_lastKey] = socket;
        return m_lastKey;
    }
    uint32_t MtoMSetPortNum(uint32_t socket, uint32_t port) override {
        MtoMSocket* s = find(socket);
        return s ? ::MtoMSetPortNum(s, port) : kUnknownSocket;
    }
    uint32_t OpenDorERID(uint32_t socket, uint32_t channel, const std::string& address) override {
        MtoMSocket* s = find(socket);
        return s ? ::OpenDorERID(s, channel, address.c_str()) : kUnknownSocket;
    }
    uint32_t MtoMDLE_FileReadCard(uint32_t socket, uint32_t channel, const uint32_t request[3],
                                  uint32_t& count, uint32_t info[4], const std::string& folder,
                                  const std::string& path, const std::string& extension) override {
        MtoMSocket* s = find(socket);
        return s ? ::MtoMDLE_FileReadCard(s, channel, request, &count, info, folder.c_str(),
                                          path.c_str(), extension.c_str())
                 : kUnknownSocket;
    }
    uint32_t MtoMGetLastError(uint32_t socket) override {
        MtoMSocket* s = find(socket);
        return s ? ::MtoMGetLastError(s) : kUnknownSocket;
    }
    uint32_t CloseMtoM(uint32_t socket, uint32_t channel) override {
        MtoMSocket* s = find(socket);
        return s ? ::CloseMtoM(s, channel) : kUnknownSocket;
    }
    uint32_t FreeMtoMSocket(uint32_t socket) override {
        MtoMSocket* s = nullptr;
        {
            // Finding and erasing under one lock lets only one of two callers freeing the same key
            // reach the library; the other gets kUnknownSocket.
            std::lock_guard lock(m_mutex);
            auto found = m_sockets.find(socket);
            if (found == m_sockets.end()) return kUnknownSocket;
            s = found->second;
            m_sockets.erase(found);
        }
        return ::FreeMtoMSocket(s);
    }

private:
    // Stands in for a library result when a key is not in the table, such as 0 or a key already
    // freed.
    static constexpr uint32_t kUnknownSocket = 0xFFFFFFFFu;

    // The lock covers the lookup alone, so a slow call on one socket does not hold up the others.
    MtoMSocket* find(uint32_t key) {
        std::lock_guard lock(m_mutex);
        auto found = m_sockets.find(key);
        return found == m_sockets.end() ? nullptr : found->second;
    }

    std::mutex m_mutex;
    uint32_t m_lastKey = 0;
    std::map<uint32_t, MtoMSocket*> m_sockets;
};

}  // namespace

// The static is built once, on the first call, so all callers share one table and one run of keys.
TolNetApi& linkedTolNet() {
    static LinkedTolNet instance;
    return instance;
}

}  // namespace actions::csv
