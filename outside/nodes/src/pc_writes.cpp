// A node's writes to a PC, each on a thread of its own; answers wait in a shared list.
#include "pc_writes.h"

#include "nodes/node_client.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <utility>
#include <thread>

namespace outside::nodes {

// Runs blocking requests to a PC off the poll thread and hands their results back. start() gives
// each write a detached thread that looks up the PC, sends the request and posts a result; post()
// adds it to the shared list under the mutex and then raises the eventfd. The poll loop waits on
// wakeFd() and calls takeDone(), which empties both.
struct PcWrites::Shared {
    std::mutex mutex;
    std::vector<PcWriteDone> done;
    int wakeFd = -1;
    ~Shared() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

PcWrites::PcWrites() : m_shared(std::make_shared<Shared>()) {
    m_shared->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PcWrites::~PcWrites() = default;

int PcWrites::wakeFd() const {
    return m_shared->wakeFd;
}

namespace {
void post(const std::shared_ptr<PcWrites::Shared>& shared, const PcWriteDone& done);
}  // namespace

void PcWrites::start(PcWrite write, const std::filesystem::path& pcPortMap) {
    // Built before write is moved into the thread's closure, as its fields cannot be relied on
    // afterwards.
    const PcWriteDone refused{write.connection, write.frameId, NodeStatus::ConnectFailed, 0};
    try {
        std::thread([shared = m_shared, write = std::move(write), pcPortMap] {
        PcWriteDone done;
        done.connection = write.connection;
        done.frameId = write.frameId;
        NodeDirectory directory;
        std::string error;
        NodeClient pc;
        if (!directory.loadPortMap(pcPortMap, error)) {
            done.status = NodeStatus::NotInPlant;
        } else {
            done.status = pc.connect(directory, write.pcAddress);
        }
        if (done.status == NodeStatus::Ok) {
            Reply reply = pc.request(RequestKind::PcWriteText,
                                     pcWriteTextPayload(write.writer, write.deviceCode,
                                                        write.deviceAddress, write.text,
                                                        write.provideSheet),
                                     kPcWriteTimeout);
            done.status = reply.status;
            if (reply.status == NodeStatus::Ok) {
                ByteReader in(reply.payload);
                done.answer = in.u32();
                // An Ok status does not settle it: a payload that fails the reader's done() check
                // turns the result into BadReply.
                if (!in.done()) done.status = NodeStatus::BadReply;
            }
        }
        post(shared, done);
        }).detach();
    } catch (const std::system_error&) {
        post(m_shared, refused);  // no thread to be had: the client hears so at once
    }
}

namespace {
void post(const std::shared_ptr<PcWrites::Shared>& shared, const PcWriteDone& done) {
    {
        std::lock_guard lock(shared->mutex);
        shared->done.push_back(done);
    }
    const uint64_t one = 1;
    (void)!::write(shared->wakeFd, &one, sizeof one);
}
}  // namespace

std::vector<PcWriteDone> PcWrites::takeDone() {
    // The counter is reset before the list is taken. An answer posted in between then wakes the
    // loop once more, at worst for an empty list; in the opposite order its wake would be
    // swallowed and the answer would wait for the next one.
    uint64_t count = 0;
    (void)!::read(m_shared->wakeFd, &count, sizeof count);
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->done, {});
}

}  // namespace outside::nodes
