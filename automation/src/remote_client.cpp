// Proxies of objects in another process. One connection per created object (and the objects it
// hands out); one request at a time per connection; a vanished server makes every later call
// return RPC_E_DISCONNECTED.
#include "remote_client.h"

#include "automation/dispatch.h"
#include "automation/wire_format.h"
#include "server_process.h"
#include "socket_io.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace automation {

namespace {

using wire::FrameKind;

class Connection : public std::enable_shared_from_this<Connection>, public wire::ObjectCodec {
public:
    explicit Connection(int fd) : m_fd(fd) {}
    ~Connection() { close(m_fd); }

    // Sends one request and reads its reply body (after the result code, which goes to *result).
    HRESULT request(FrameKind kind, const wire::Writer& body, std::vector<uint8_t>* reply) {
        std::lock_guard lock(m_mutex);
        if (m_broken) return RPC_E_DISCONNECTED;
        HRESULT hr = detail::sendFrame(m_fd, body.frame(static_cast<uint16_t>(kind)));
        wire::FrameHeader header{};
        // A call may run a modal dialog in the server: no limit on the answer's first byte.
        if (SUCCEEDED(hr)) hr = detail::readFrame(m_fd, &header, reply, -1, 10000);
        if (SUCCEEDED(hr) && header.kind != (static_cast<uint16_t>(kind) |
                                             static_cast<uint16_t>(FrameKind::ReplyFlag))) {
            hr = RPC_E_INVALID_DATAPACKET;
        }
        if (FAILED(hr)) {
            // After a lost or garbled answer the stream cannot be trusted any more.
            m_broken = true;
            return hr == RPC_E_TIMEOUT ? RPC_E_DISCONNECTED : hr;
        }
        return S_OK;
    }

    HRESULT encode(const DispatchPtr& object, uint32_t* handle) override;
    HRESULT decode(uint32_t handle, DispatchPtr* object) override;

private:
    int m_fd;
    std::mutex m_mutex;
    bool m_broken = false;
};

class RemoteObject : public IDispatch {
public:
    RemoteObject(std::shared_ptr<Connection> connection, uint32_t handle)
        : m_connection(std::move(connection)), m_handle(handle) {}

    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) {
            wire::Writer body;
            body.u32(m_handle);
            std::vector<uint8_t> reply;
            m_connection->request(FrameKind::Release, body,
                                  &reply);  // a dead server freed it anyway
            delete this;
        }
        return left;
    }

    DISPID GetIDOfName(std::string_view name) override {
        wire::Writer body;
        body.u32(m_handle);
        body.text(std::string(name));
        std::vector<uint8_t> reply;
        if (FAILED(m_connection->request(FrameKind::GetIdOfName, body, &reply)))
            return DISPID_UNKNOWN;
        wire::Reader reader(reply);
        int32_t hr = 0, id = DISPID_UNKNOWN;
        if (!reader.i32(&hr) || !reader.i32(&id) || FAILED(hr)) return DISPID_UNKNOWN;
        return id;
    }

    HRESULT Invoke(DISPID id, uint16_t kind, DispParams& params, Variant* result,
                   ErrorInfo* error) override {
        if (params.args.size() > wire::kMaxArguments || params.named.size() > wire::kMaxArguments) {
            return DISP_E_BADPARAMCOUNT;
        }
        wire::Writer body;
        body.u32(m_handle);
        body.i32(id);
        body.u16(kind);
        body.u32(static_cast<uint32_t>(params.args.size()));
        for (const Variant& arg : params.args) {
            body.u8(arg.isByRef() ? 1 : 0);
            if (HRESULT hr = body.variant(arg, m_connection.get()); FAILED(hr)) return hr;
        }
        body.u32(static_cast<uint32_t>(params.named.size()));
        for (const NamedArg& named : params.named) {
            body.text(named.name);
            if (HRESULT hr = body.variant(named.value, m_connection.get()); FAILED(hr)) return hr;
        }
        if (body.bytes().size() > wire::kMaxBody) return E_OUTOFMEMORY;
        std::vector<uint8_t> reply;
        if (HRESULT hr = m_connection->request(FrameKind::Invoke, body, &reply); FAILED(hr))
            return hr;

        constexpr HRESULT bad = RPC_E_INVALID_DATAPACKET;
        wire::Reader reader(reply);
        int32_t hr = 0;
        Variant value;
        uint32_t refCount = 0;
        if (!reader.i32(&hr) || FAILED(reader.variant(&value, m_connection.get())) ||
            !reader.u32(&refCount) || refCount > params.args.size()) {
            return bad;
        }
        for (uint32_t i = 0; i < refCount; ++i) {
            uint32_t position = 0;
            Variant changed;
            if (!reader.u32(&position) || position >= params.args.size() ||
                FAILED(reader.variant(&changed, m_connection.get()))) {
                return bad;
            }
            // Only what the caller passed by reference may change.
            if (params.args[position].isByRef()) params.args[position].deref() = std::move(changed);
        }
        ErrorInfo raised;
        if (!reader.text(&raised.source) || !reader.text(&raised.description) ||
            !reader.i32(&raised.code) || !reader.atEnd()) {
            return bad;
        }
        if (result) *result = std::move(value);
        if (hr == DISP_E_EXCEPTION && error) *error = std::move(raised);
        return hr;
    }

    const Connection* connection() const { return m_connection.get(); }
    uint32_t handle() const { return m_handle; }

private:
    ~RemoteObject() override = default;

    std::shared_ptr<Connection> m_connection;
    uint32_t m_handle;
    std::atomic<uint32_t> m_refs{0};
};

HRESULT Connection::encode(const DispatchPtr& object, uint32_t* handle) {
    // Only our own proxies of this server go back; local objects cannot be called from there.
    auto* remote = dynamic_cast<RemoteObject*>(object.get());
    if (remote == nullptr || remote->connection() != this) return DISP_E_TYPEMISMATCH;
    *handle = remote->handle();
    return S_OK;
}

HRESULT Connection::decode(uint32_t handle, DispatchPtr* object) {
    *object = DispatchPtr(new RemoteObject(shared_from_this(), handle));
    return S_OK;
}

}  // namespace

namespace {

// Connects to the running instance, or starts the program and waits for its socket.
HRESULT connectOrStart(const ClassEntry& entry, const std::filesystem::path& path,
                       std::chrono::steady_clock::time_point deadline, int* fd) {
    HRESULT failure = S_OK;
    *fd = detail::connectTo(path, &failure);
    if (*fd >= 0) return S_OK;
    if (failure == E_ACCESSDENIED) return failure;
    ServerProcess process;
    if (!process.start(entry.path, kAutomationSwitch)) return CO_E_SERVER_EXEC_FAILURE;
    for (;;) {
        *fd = detail::connectTo(path, &failure);
        if (*fd >= 0) return S_OK;
        if (failure == E_ACCESSDENIED) return failure;
        if (std::chrono::steady_clock::now() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling for the socket
    }
}

}  // namespace

HRESULT createRemoteObject(const ClassEntry& entry, DispatchPtr* out, ErrorInfo* error,
                           std::chrono::milliseconds startTimeout) {
    auto path = detail::socketPath(entry.progId);
    if (path.empty()) return CO_E_SERVER_EXEC_FAILURE;
    auto deadline = std::chrono::steady_clock::now() + startTimeout;
    // A server that dies between our connect and its answer (killed, or ending as its last client
    // left) is replaced once by a fresh start.
    for (int attempt = 0;; ++attempt) {
        int fd = -1;
        if (HRESULT hr = connectOrStart(entry, path, deadline, &fd); FAILED(hr)) return hr;
        auto connection = std::make_shared<Connection>(fd);
        wire::Writer body;
        body.text(entry.progId);
        std::vector<uint8_t> reply;
        HRESULT sent = connection->request(FrameKind::Create, body, &reply);
        if (sent == RPC_E_DISCONNECTED && attempt == 0) continue;
        if (FAILED(sent)) return sent;
        wire::Reader reader(reply);
        int32_t hr = 0;
        uint32_t handle = 0;
        if (!reader.i32(&hr)) return RPC_E_INVALID_DATAPACKET;
        if (FAILED(hr)) {
            if (error) *error = ErrorInfo{entry.progId, errorText(hr), hr};
            return hr;
        }
        if (!reader.u32(&handle) || handle == 0 || !reader.atEnd()) return RPC_E_INVALID_DATAPACKET;
        return connection->decode(handle, out);
    }
}

}  // namespace automation
