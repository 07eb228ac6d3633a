// PcListener: where the plant's nodes reach the PC. A node writes a command text to an action's
// device the way a panel does: it connects to 127.0.0.1 at the port that "<port map>.pc" names
// for the PC's address and sends a PcWriteText frame (doc/formats/node-protocol.md). A thread of
// the listener does the sockets; the write itself runs on the server's thread, which the listener
// wakes with a window message, and its answer code goes back to the node.
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace outside::tollan {

class PcListener {
public:
    // A node's text write: the writer's address, the device, the text, and the provide sheet
    // whose data it is (0: a plain write); returns the answer code.
    using TextWrite = std::function<uint32_t(uint32_t writer, uint16_t deviceCode, uint16_t deviceAddress,
                                             const std::string& text, uint16_t provideSheet)>;

    PcListener() = default;
    ~PcListener() { stop(); }
    PcListener(const PcListener&) = delete;
    PcListener& operator=(const PcListener&) = delete;

    // Listens, writes `mapFile` ("address = port" for each of `pcAddresses`, host order) and
    // serves until stop(). `write` runs on the calling thread, from its message loop. False with
    // `error` when the socket or the file cannot be made.
    bool start(const std::filesystem::path& mapFile, const std::vector<uint32_t>& pcAddresses,
               TextWrite write, std::string& error);
    // Ends the thread, closes every connection and removes the map file. Calling thread only.
    void stop();

private:
    struct Request {
        uint64_t connection = 0;
        uint32_t frameId = 0;
        uint32_t writer = 0;
        uint16_t deviceCode = 0;
        uint16_t deviceAddress = 0;
        std::string text;
        uint16_t provideSheet = 0;
    };
    struct Answer {
        uint64_t connection = 0;
        uint32_t frameId = 0;
        uint16_t status = 0;  // the frame's code: 0, or a refusal of the node protocol
        uint32_t code = 0;    // the write's answer code
    };
    void serve();                       // the listener's thread
    void writeRequests();               // the server's thread, on the window message
    void wake(int fd);

    TextWrite m_write;
    std::filesystem::path m_mapFile;
    platform::HWND m_window = 0;
    std::thread m_thread;
    int m_listenFd = -1;
    int m_stopFd = -1;
    int m_answersFd = -1;
    std::mutex m_mutex;
    std::deque<Request> m_requests;  // written by the listener's thread, read on the server's
    std::deque<Answer> m_answers;    // the other way round
};

}  // namespace outside::tollan
