// Unix-socket plumbing of the automation protocol.
#include "socket_io.h"

#include "platform/system_home.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace automation::detail {

namespace {

// Reads exactly `size` bytes by `deadline` (or without limit when it is max()).
HRESULT readExact(int fd, uint8_t* data, size_t size,
                  std::chrono::steady_clock::time_point deadline, bool* gotAny) {
    size_t done = 0;
    while (done < size) {
        int waitMs = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            // Recomputed on each pass, so a signal or a partial read does not extend the limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            waitMs =
                left.count() > 0 ? static_cast<int>(left.count()) : 0;  // 0: only what is there
        }
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return RPC_E_DISCONNECTED;
        if (ready == 0) return RPC_E_TIMEOUT;
        ssize_t n = recv(fd, data + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // recv returning 0 means the peer closed its end.
        if (n <= 0) return RPC_E_DISCONNECTED;
        done += static_cast<size_t>(n);
        *gotAny = true;
    }
    return S_OK;
}

std::chrono::steady_clock::time_point deadlineIn(int ms) {
    return ms < 0 ? std::chrono::steady_clock::time_point::max()
                  : std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

std::filesystem::path socketPath(const std::string& progId) {
    auto path = platform::runDir() / (progId + ".automation");
    // sun_path holds 108 bytes on Linux including the ending null, so 107 characters is the
    // longest path accepted. connectTo refuses the empty path.
    if (path.string().size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    // If the kernel gives no credentials, the peer counts as another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == geteuid();
}

int connectTo(const std::filesystem::path& path, HRESULT* failure) {
    *failure = CO_E_SERVER_EXEC_FAILURE;
    if (path.empty()) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and its last byte is left out, so the name stays null terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    // Checked before the caller gets the descriptor, so no request goes to another user's socket.
    // The separate code lets connectOrStart stop instead of starting a program.
    if (!peerIsSameUser(fd)) {
        *failure = E_ACCESSDENIED;
        close(fd);
        return -1;
    }
    *failure = S_OK;
    return fd;
}

HRESULT sendFrame(int fd, const std::vector<uint8_t>& frame) {
    size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an error; otherwise SIGPIPE would by
        // default end the process. send may also take only part of the frame, hence the loop.
        ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return RPC_E_DISCONNECTED;
        done += static_cast<size_t>(n);
    }
    return S_OK;
}

HRESULT readFrame(int fd, wire::FrameHeader* header, std::vector<uint8_t>* body,
                  int firstByteTimeoutMs, int restTimeoutMs) {
    uint8_t raw[sizeof(wire::FrameHeader)];
    bool gotAny = false;
    // One byte is read alone because waiting for a frame to begin has its own limit; a timeout or
    // close here is passed on as it is.
    HRESULT hr = readExact(fd, raw, 1, deadlineIn(firstByteTimeoutMs), &gotAny);
    if (FAILED(hr)) return hr;
    // One deadline covers the rest of the header and the whole body, so a slow sender cannot
    // restart it with each piece.
    auto deadline = deadlineIn(restTimeoutMs);
    hr = readExact(fd, raw + 1, sizeof(raw) - 1, deadline, &gotAny);
    if (FAILED(hr)) return RPC_E_INVALID_DATAPACKET;
    wire::Reader reader(raw);
    reader.u32(&header->magic);
    reader.u16(&header->version);
    reader.u16(&header->kind);
    reader.u32(&header->length);
    if (FAILED(wire::checkHeader(*header))) return RPC_E_INVALID_DATAPACKET;
    // Sized only after checkHeader accepted the header the length came from.
    body->resize(header->length);
    if (header->length > 0 &&
        FAILED(readExact(fd, body->data(), body->size(), deadline, &gotAny))) {
        return RPC_E_INVALID_DATAPACKET;
    }
    return S_OK;
}

}  // namespace automation::detail
