// The out-of-process server: a lock file makes it the one instance offering a ProgID, a Unix
// socket takes clients of the same user, and each connection keeps the objects it was handed
// (released when the client releases them or goes away).
#include "automation/local_server.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "automation/wire_format.h"
#include "offered_classes.h"
#include "socket_io.h"

#include "platform/system_home.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace automation {

namespace {

using wire::FrameKind;

// Passed to readFrame by serve, which handles connections one after another; a client that stalls
// within a frame holds up the others for this long at most.
constexpr int kFrameRestTimeoutMs = 5000;  // a started frame must be complete within this
// 65536 different objects. Sending an object that is already held adds no entry and is not limited
// by this.
constexpr uint32_t kMaxObjectsPerConnection = 1u << 16;

// The objects one client holds. Each time a handle goes out the client makes one more proxy of it,
// so a handle counts how often it was sent and lives until as many releases came back.
class Connection : public wire::ObjectCodec {
public:
    // Takes ownership of the descriptor and closes it in the destructor. Destroying the connection
    // also drops its references to the objects, which covers clients that leave without releasing
    // them.
    explicit Connection(int fd) : m_fd(fd) {}
    ~Connection() { close(m_fd); }

    int fd() const { return m_fd; }
    size_t objectCount() const { return m_objects.size(); }

    // Gives an object its handle. One that is already held keeps its handle and only its count
    // rises: sent twice, it needs two releases. The search is linear in the number of objects
    // held.
    HRESULT encode(const DispatchPtr& object, uint32_t* handle) override {
        for (auto& [h, held] : m_objects) {
            if (held.object == object) {
                ++held.sent;
                *handle = h;
                return S_OK;
            }
        }
        if (m_objects.size() >= kMaxObjectsPerConnection) return E_OUTOFMEMORY;
        // Zero is never handed out, and after the counter wraps, handles still in use are skipped.
        // The loop ends because the limit above leaves far more free values than used ones.
        do {
            ++m_next;
        } while (m_next == 0 || m_objects.count(m_next));
        m_objects[m_next] = Held{object, 1};
        *handle = m_next;
        return S_OK;
    }

    // Turns a handle sent by the client back into the server's own object, so that objects can be
    // passed as arguments. Handles are valid only within their connection.
    HRESULT decode(uint32_t handle, DispatchPtr* object) override {
        auto found = m_objects.find(handle);
        if (found == m_objects.end()) return RPC_E_INVALID_DATAPACKET;
        *object = found->second.object;
        return S_OK;
    }

    // Returns a borrowed pointer, or null for an unknown handle. It stays valid only as long as
    // something holds a reference.
    IDispatch* find(uint32_t handle) {
        auto found = m_objects.find(handle);
        return found == m_objects.end() ? nullptr : found->second.object.get();
    }

    // One proxy of `handle` went away; false when the handle is unknown.
    bool release(uint32_t handle) {
        auto found = m_objects.find(handle);
        if (found == m_objects.end()) return false;
        // The last outstanding release erases the entry and with it this connection's reference.
        if (--found->second.sent == 0) m_objects.erase(found);
        return true;
    }

private:
    struct Held {
        DispatchPtr object;
        uint32_t sent = 0;
    };
    int m_fd;
    uint32_t m_next = 0;
    std::map<uint32_t, Held> m_objects;
};

// The classes offered within this process, shared by all threads; `classes` is touched only with
// `mutex` held.
struct Offered {
    std::mutex mutex;
    struct Entry {
        std::string progId;
        LocalServer::Factory factory;
        std::thread::id thread;  // the thread that serves it
    };
    std::vector<Entry> classes;
};

Offered& offered() {
    static Offered instance;
    return instance;
}

}  // namespace

namespace detail {

// Ties the offer to the calling thread, and createOfferedObject serves only that thread.
void offerClass(const std::string& progId, const LocalServer::Factory& factory) {
    std::lock_guard lock(offered().mutex);
    offered().classes.push_back({progId, factory, std::this_thread::get_id()});
}

// Removes the first entry with exactly this spelling, unlike the lookup, which ignores case. An
// absent class is no error.
void withdrawClass(const std::string& progId) {
    std::lock_guard lock(offered().mutex);
    auto& classes = offered().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->progId == progId) {
            classes.erase(it);
            return;
        }
}

// Returns false when this thread does not offer the class, and createObject then goes on to the
// registry. Once an entry matches it returns true, with *out empty if the factory threw.
bool createOfferedObject(const std::string& progId, DispatchPtr* out) {
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that itself creates an object would otherwise deadlock.
    LocalServer::Factory factory;
    {
        std::lock_guard lock(offered().mutex);
        for (const auto& entry : offered().classes)
            if (sameName(entry.progId, progId) && entry.thread == std::this_thread::get_id()) factory = entry.factory;
    }
    if (!factory) return false;
    try {
        *out = factory();
    } catch (...) {
        *out = DispatchPtr();
    }
    return true;
}

}  // namespace detail

struct LocalServer::State {
    std::string progId;
    Factory factory;
    std::filesystem::path socketPath;
    int listenFd = -1;
    int lockFd = -1;
    int epollFd = -1;  // the listening socket and every connection, for eventFd()
    // Set by the first accepted client and not reset when it leaves, so that runUntilUnused can
    // tell "nobody yet" from "nobody any more".
    bool hadClient = false;
    std::vector<std::unique_ptr<Connection>> connections;

    // Takes one waiting client. A peer of another user is closed at once and does not count as a
    // client.
    void accept() {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!detail::peerIsSameUser(fd)) {
            ::close(fd);
            return;
        }
        // Sends on this socket block, so the limit of 5 seconds keeps a client that stops reading
        // from holding up the server without end.
        timeval sendTimeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);  // removed by the kernel when fd closes
        connections.push_back(std::make_unique<Connection>(fd));
        hadClient = true;
    }

    // Handles one request; false when the connection must be dropped.
    bool handle(Connection& connection, const wire::FrameHeader& header,
                const std::vector<uint8_t>& body) {
        wire::Reader reader(body);
        wire::Writer reply;
        switch (static_cast<FrameKind>(header.kind)) {
            case FrameKind::Create: {
                std::string name;
                // Each request must use up its body exactly; trailing bytes count as a malformed
                // request and cost the client its connection.
                if (!reader.text(&name) || !reader.atEnd()) return false;
                HRESULT hr = S_OK;
                DispatchPtr object;
                if (!sameName(name, progId)) {
                    hr = REGDB_E_CLASSNOTREG;
                } else {
                    // An exception must not leave the serving loop. It leaves `object` empty,
                    // which the test below turns into a result code.
                    try {
                        object = factory();
                    } catch (...) {
                    }
                    if (!object) hr = CO_E_CLASS_CREATE_FAILED;
                }
                uint32_t handle = 0;
                if (SUCCEEDED(hr)) hr = connection.encode(object, &handle);
                reply.i32(hr);
                // The handle follows only a success code, so a client must read the code first.
                if (SUCCEEDED(hr)) reply.u32(handle);
                break;
            }
            case FrameKind::GetIdOfName: {
                uint32_t handle = 0;
                std::string name;
                if (!reader.u32(&handle) || !reader.text(&name) || !reader.atEnd()) return false;
                IDispatch* object = connection.find(handle);
                reply.i32(object ? S_OK : E_INVALIDARG);
                // An unknown name is not a failure of the request: the code is S_OK and the id is
                // DISPID_UNKNOWN.
                reply.i32(object ? object->GetIDOfName(name) : DISPID_UNKNOWN);
                break;
            }
            case FrameKind::Invoke:
                if (!invoke(connection, reader, reply)) return false;
                break;
            case FrameKind::Release: {
                uint32_t handle = 0;
                if (!reader.u32(&handle) || !reader.atEnd()) return false;
                reply.i32(connection.release(handle) ? S_OK : E_INVALIDARG);
                break;
            }
            default:
                // Covers unknown kinds and also a frame that already carries ReplyFlag.
                return false;
        }
        // The answer repeats the kind of the request with the top bit set: Create, 1, is answered
        // by 0x8001.
        uint16_t kind = header.kind | static_cast<uint16_t>(FrameKind::ReplyFlag);
        return SUCCEEDED(detail::sendFrame(connection.fd(), reply.frame(kind)));
    }

    // Reads a complete call before running it, so a malformed request has no effect on the object.
    // False means that the request could not be read; failures of the call itself travel in the
    // reply.
    bool invoke(Connection& connection, wire::Reader& reader, wire::Writer& reply) {
        uint32_t handle = 0, argCount = 0, namedCount = 0;
        int32_t id = 0;
        uint16_t kind = 0;
        // The count is checked before `referenced` is sized with it, which keeps the allocation to
        // 256 values.
        if (!reader.u32(&handle) || !reader.i32(&id) || !reader.u16(&kind) ||
            !reader.u32(&argCount) || argCount > wire::kMaxArguments) {
            return false;
        }
        // The values of by-reference arguments live here; the call sees references to them.
        std::vector<Variant> referenced(argCount);
        std::vector<uint32_t> referencePositions;
        DispParams params;
        params.args.reserve(argCount);
        for (uint32_t i = 0; i < argCount; ++i) {
            uint8_t flags = 0;
            Variant value;
            if (!reader.u8(&flags) || flags > 1 || FAILED(reader.variant(&value, &connection)))
                return false;
            if (flags == 1) {
                // `referenced` got its full size at the start and does not grow, so the references
                // made here stay valid through the call. With flags 0, 1, 0 only slot 1 is filled
                // and referencePositions is {1}.
                referenced[i] = std::move(value);
                referencePositions.push_back(i);
                params.args.push_back(Variant::byRef(referenced[i]));
            } else {
                params.args.push_back(std::move(value));
            }
        }
        if (!reader.u32(&namedCount) || namedCount > wire::kMaxArguments) return false;
        for (uint32_t i = 0; i < namedCount; ++i) {
            NamedArg named;
            if (!reader.text(&named.name) || FAILED(reader.variant(&named.value, &connection)))
                return false;
            params.named.push_back(std::move(named));
        }
        if (!reader.atEnd()) return false;

        Variant result;
        ErrorInfo error;
        HRESULT hr = E_INVALIDARG;  // an unknown handle
        // Holds a reference of its own for the length of the call, so the object outlives it even
        // if its handle goes away meanwhile.
        DispatchPtr object(connection.find(handle));
        if (object) hr = object->Invoke(id, kind, params, &result, &error);

        // Built apart from `reply` so that it can be thrown away whole if a value cannot be
        // encoded or the size passes the limit.
        wire::Writer answer;
        answer.i32(hr);
        HRESULT encoded = answer.variant(result, &connection);
        answer.u32(static_cast<uint32_t>(referencePositions.size()));
        for (uint32_t position : referencePositions) {
            answer.u32(position);
            // Reads the values as the call left them. After a failed encoding the rest are
            // skipped, since the answer is discarded anyway.
            if (SUCCEEDED(encoded)) encoded = answer.variant(referenced[position], &connection);
        }
        answer.text(error.source);
        answer.text(error.description);
        answer.i32(error.code);
        // A body above kMaxBody, 16,777,216 bytes, would be turned down by the receiver's header
        // check.
        if (FAILED(encoded) || answer.bytes().size() > wire::kMaxBody) {
            // The call ran but its answer cannot travel: say so instead of sending half of it.
            wire::Writer refusal;
            // Has the same layout as a normal answer, with an empty result and no references, so
            // the client reads both alike. An empty variant holds no object and needs no codec.
            refusal.i32(FAILED(encoded) ? encoded : E_OUTOFMEMORY);
            refusal.variant(Variant(), nullptr);
            refusal.u32(0);
            refusal.text(progId);
            refusal.text("the result cannot be passed to another process");
            refusal.i32(0);
            reply = std::move(refusal);
        } else {
            reply = std::move(answer);
        }
        return true;
    }

    // Undoes start, wholly or in part, and may be called again: each step tests whether there is
    // something to undo. The socket file is removed while the lock is still held. After the lock
    // is gone, another server may have bound its own socket at that path, and the unlink would
    // remove that one.
    void close() {
        if (!progId.empty()) {
            detail::withdrawClass(progId);
            progId.clear();
        }
        connections.clear();
        if (listenFd >= 0) {
            ::close(listenFd);
            listenFd = -1;
            unlink(socketPath.c_str());
        }
        if (lockFd >= 0) {
            ::close(lockFd);
            lockFd = -1;
        }
        if (epollFd >= 0) {
            ::close(epollFd);
            epollFd = -1;
        }
    }
};

LocalServer::LocalServer() : m_state(std::make_unique<State>()) {}

LocalServer::~LocalServer() {
    m_state->close();
}

// Starts listening; nothing is served until serve is called. A second start while listening gives
// E_INVALIDARG. Slashes are refused because the ProgID becomes part of a file name.
HRESULT LocalServer::start(const std::string& progId, Factory factory) {
    State& s = *m_state;
    if (s.listenFd >= 0 || !factory || progId.empty() || progId.find('/') != std::string::npos ||
        progId.find('\\') != std::string::npos) {
        return E_INVALIDARG;
    }
    s.socketPath = detail::socketPath(progId);
    if (s.socketPath.empty()) return E_FAIL;
    auto lockPath = platform::runDir() / (progId + ".lock");
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a program started from
    // here that inherited the descriptor would keep the lock after this server ended.
    s.lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (s.lockFd < 0) return E_FAIL;
    // Does not wait: a lock held elsewhere means the ProgID is already served. The kernel drops
    // the lock when its holder dies, so the lock file may stay behind without harm.
    if (flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(s.lockFd);
        s.lockFd = -1;
        return CO_E_OBJISREG;
    }
    // We hold the lock: a socket file left here belongs to a server that died.
    unlink(s.socketPath.c_str());
    // Non-blocking, so that accept returns at once if a client reported by poll has gone before it
    // is taken.
    s.listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, s.socketPath.c_str(), sizeof(address.sun_path) - 1);
    // The folder is 0700 already; the umask keeps the socket itself 0600 from its first moment.
    mode_t previous = umask(0177);
    bool bound = s.listenFd >= 0 &&
                 bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // The umask applies to the whole process, so it is put back whether or not the bind succeeded.
    umask(previous);
    s.epollFd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = s.listenFd;
    if (!bound || chmod(s.socketPath.c_str(), 0600) != 0 || listen(s.listenFd, 16) != 0 ||
        s.epollFd < 0 || epoll_ctl(s.epollFd, EPOLL_CTL_ADD, s.listenFd, &event) != 0) {
        // Releases the descriptors, the socket file and the lock, which leaves the server ready
        // for another start.
        s.close();
        return E_FAIL;
    }
    // Set only on success, because close takes a non-empty ProgID as a class to withdraw.
    s.progId = progId;
    s.factory = std::move(factory);
    return S_OK;
}

// Lets this thread create the class directly through createObject. It needs a started server.
// Withdrawing first keeps a repeated call from adding a second entry; the offer then belongs to
// the thread that called last.
void LocalServer::offerInProcess() {
    if (m_state->listenFd < 0) return;
    detail::withdrawClass(m_state->progId);
    detail::offerClass(m_state->progId, m_state->factory);
}

// An epoll descriptor can itself be polled, so a host's event loop can watch this one and call
// serve when it becomes readable. It is -1 before start and after close.
int LocalServer::eventFd() const {
    return m_state->epollFd;
}

// One round: waits up to `timeout`, answers at most one request per connection, then takes at most
// one new client. Anything left over is reported by the next poll, so a busy client cannot crowd
// out the others. A negative timeout waits without limit.
void LocalServer::serve(std::chrono::milliseconds timeout) {
    State& s = *m_state;
    if (s.listenFd < 0) return;
    std::vector<pollfd> fds;
    fds.push_back({s.listenFd, POLLIN, 0});
    for (auto& c : s.connections) fds.push_back({c->fd(), POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    if (ready <= 0) return;
    // Connections first (their indices match s.connections), new clients after.
    std::vector<Connection*> dropped;
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // Slot 0 is the listening socket, so slot 3 belongs to connection 2.
        Connection& connection = *s.connections[i - 1];
        wire::FrameHeader header{};
        std::vector<uint8_t> body;
        // Hang-ups and errors come through here too: the failed read is what gets the connection
        // dropped.
        HRESULT hr = detail::readFrame(connection.fd(), &header, &body, 0, kFrameRestTimeoutMs);
        if (hr == RPC_E_TIMEOUT) continue;
        if (FAILED(hr) || !s.handle(connection, header, body)) dropped.push_back(&connection);
    }
    // Removed after the loop, since erasing within it would shift the indices. Erasing closes the
    // socket and lets go of the client's objects.
    std::erase_if(s.connections, [&](const std::unique_ptr<Connection>& c) {
        return std::find(dropped.begin(), dropped.end(), c.get()) != dropped.end();
    });
    if (fds[0].revents & POLLIN) s.accept();
}

// The main loop of a server started on demand. It ends when no client has come by the deadline or,
// once one has come, as soon as no connection is left.
void LocalServer::runUntilUnused(std::chrono::milliseconds firstClientTimeout) {
    auto deadline = std::chrono::steady_clock::now() + firstClientTimeout;
    while (m_state->listenFd >= 0) {
        // Short rounds let the deadline be checked without traffic; the return can come up to
        // about 200 ms after it.
        serve(std::chrono::milliseconds(200));
        if (m_state->hadClient ? m_state->connections.empty()
                               : std::chrono::steady_clock::now() >= deadline) {
            return;
        }
    }
}

size_t LocalServer::connectionCount() const {
    return m_state->connections.size();
}

// Sums over connections, so an object held by two clients counts twice.
size_t LocalServer::objectCount() const {
    size_t count = 0;
    for (auto& c : m_state->connections) count += c->objectCount();
    return count;
}

// Handles the switches of a server program. The first registration switch is carried out and
// returned at once, whatever follows it; other arguments are left to the program. Case does not
// matter, so "/RegServer" works.
ServerStart handleServerCommandLine(int argc, const char* const* argv, const std::string& progId,
                                    const std::string& clsid) {
    ServerStart start = ServerStart::Normal;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.empty() || (arg.front() != '/' && arg.front() != '-')) continue;
        // Removes a single character: "-regserver" matches, while "--regserver" keeps a dash and
        // is ignored.
        arg.remove_prefix(1);
        if (sameName(arg, "regserver") || sameName(arg, "unregserver")) {
            bool doRegister = sameName(arg, "regserver");
            std::error_code ec;
            // The link names the running program however it was started, and the result is
            // absolute, as registerLocalClass requires.
            auto self = std::filesystem::canonical("/proc/self/exe", ec);
            if (ec) return ServerStart::Failed;
            HRESULT hr = doRegister ? registerLocalClass(progId, clsid, self.string())
                                    : unregisterClass(progId);
            // Removing a class that is not registered gives S_FALSE, which is not a failure and is
            // reported as Unregistered.
            if (FAILED(hr)) return ServerStart::Failed;
            return doRegister ? ServerStart::Registered : ServerStart::Unregistered;
        }
        if (sameName(arg, "automation") || sameName(arg, "embedding"))
            start = ServerStart::Automation;
    }
    return start;
}

}  // namespace automation
