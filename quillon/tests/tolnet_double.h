// A TolNet double for the editor's node-link tests: what no node gives (no socket, a failing
// request, a chosen last error) and a record of every call. Installed with SetTolNetForTest for
// the life of a TolNetDouble; one at a time.
#pragma once

#include "quillon/node_link.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillon_test {

// Building one makes it current and installs kApi; destroying it undoes both. The table holds
// plain function pointers, which carry no object, so the static functions reach the test's
// settings and records through s_current.
class TolNetDouble {
public:
    // Set by the test.
    bool noSocket = false;
    // A key must match the literal passed to answer(), such as "FreeMtoMSoket" in that spelling;
    // under any other key the entry is ignored and the call answers 0.
    std::map<std::string, uint32_t> results;     // call name -> result (0 when absent)
    std::map<std::string, uint32_t> lastErrors;  // call name -> last error after it
    uint32_t isProtected = 0;
    uint32_t insideAddress = 0;
    // Recorded.
    std::vector<std::string> calls;
    // Pointers are only noted here. The sockets stay alive in m_sockets until the double goes, so
    // a test can still look at one after it was freed.
    std::vector<MtoMSocket*> freed;
    MtoMEventCallBack callback = nullptr;
    std::vector<std::vector<uint8_t>> written;  // FileWrite images
    std::vector<std::string> openedAddresses;
    // What FileRead answers: the file's bytes (none: count 0) and the answer's kind and number.
    std::vector<uint8_t> fileData;
    uint32_t fileKind = kMtoMProjectFileKind;
    uint32_t fileNumber = 1;

    TolNetDouble() {
        s_current = this;
        quillon::SetTolNetForTest(&kApi);
    }
    // The table is taken out before s_current is cleared, since self() dereferences s_current
    // without a check.
    ~TolNetDouble() {
        quillon::SetTolNetForTest(nullptr);
        s_current = nullptr;
    }
    // A copy would share s_current, and its destructor would uninstall the table while the first
    // object is still in use.
    TolNetDouble(const TolNetDouble&) = delete;
    TolNetDouble& operator=(const TolNetDouble&) = delete;

    MtoMSocket* lastSocket() const { return m_sockets.empty() ? nullptr : m_sockets.back().get(); }

private:
    static TolNetDouble& self() { return *s_current; }
    // Logs the call, then looks up its last error and its result independently. The socket's last
    // error is overwritten each time, with 0 when none is set, so an error set for "MtoMDLE_List"
    // lasts only until the next call on that socket that passes through here.
    static uint32_t answer(const char* name, MtoMSocket* socket) {
        TolNetDouble& d = self();
        d.calls.push_back(name);
        auto error = d.lastErrors.find(name);
        if (socket != nullptr) socket->lastError = error != d.lastErrors.end() ? error->second : 0;
        auto result = d.results.find(name);
        return result != d.results.end() ? result->second : 0;
    }
    // Does not go through answer(), so results has no effect here; noSocket is the way to make it
    // fail, and the attempt is logged even then.
    static MtoMSocket* create(uint32_t kind) {
        TolNetDouble& d = self();
        d.calls.push_back("CreateMtoMSocket");
        if (d.noSocket) return nullptr;
        auto socket = std::make_unique<MtoMSocket>();
        std::memset(socket.get(), 0, sizeof(MtoMSocket));
        socket->magic = kMtoMSocketMagic;
        socket->kind = kind;
        d.m_sockets.push_back(std::move(socket));
        return d.m_sockets.back().get();
    }
    // Passes no socket to answer(), which leaves the freed socket's last error as it was.
    static uint32_t freeSocket(MtoMSocket* s) {
        self().freed.push_back(s);
        return answer("FreeMtoMSoket", nullptr);
    }
    static uint32_t setCallback(MtoMSocket* s, MtoMEventCallBack c) {
        self().callback = c;
        return answer("SetMtoMEventCallBack", s);
    }
    // The address is noted before the result is looked up, so a refused open is listed too.
    static uint32_t open(MtoMSocket* s, uint32_t, const char* address) {
        self().openedAddresses.push_back(address);
        return answer("OpenDorERID", s);
    }
    static uint32_t close(MtoMSocket* s, uint32_t) { return answer("CloseMtoM", s); }
    // Not logged in calls, so reading the error does not disturb what a test counts.
    static uint32_t lastError(MtoMSocket* s) { return s != nullptr ? s->lastError : 0; }
    static uint32_t communication(MtoMSocket* s, uint32_t) { return answer("MtoMDLE_Communication", s); }
    static uint32_t list(MtoMSocket* s, uint32_t, const uint32_t*, uint32_t* p, uint32_t*, uint32_t*) {
        if (p != nullptr) *p = self().isProtected;
        return answer("MtoMDLE_List", s);
    }
    // The out value follows the result: 0 for a result of 0, otherwise 1. One entry in results
    // therefore sets both. The password bytes are not looked at.
    static uint32_t password(MtoMSocket* s, uint32_t, const uint8_t*, uint32_t* accepted) {
        uint32_t r = answer("MtoMDLE_Password", s);
        if (accepted != nullptr) *accepted = r == 0 ? 0 : 1;
        return r;
    }
    // Copies the image before answering, so a write set to fail still appears in written.
    static uint32_t fileWrite(MtoMSocket* s, uint32_t, const uint32_t*, uint32_t length, const void* image) {
        const auto* bytes = static_cast<const uint8_t*>(image);
        self().written.emplace_back(bytes, bytes + length);
        return answer("MtoMDLE_FileWrite", s);
    }
    static uint32_t reset(MtoMSocket* s, uint32_t) { return answer("MtoMDLE_Reset", s); }
    static uint32_t fileRead(MtoMSocket* s, uint32_t, const uint32_t*, uint32_t* count, uint32_t answerOut[4],
                             void* buffer, uint32_t bufferSize) {
        TolNetDouble& d = self();
        // A file larger than the caller's buffer counts as no file: count is 0, the answer stays
        // zeroed and the buffer is untouched, while the return value still comes from results.
        const bool some = !d.fileData.empty() && d.fileData.size() <= bufferSize;
        if (count != nullptr) *count = some ? 1 : 0;
        if (answerOut != nullptr) {
            std::memset(answerOut, 0, 4 * sizeof(uint32_t));
            if (some) {
                answerOut[0] = d.fileKind;
                answerOut[1] = d.fileNumber;
                answerOut[2] = static_cast<uint32_t>(d.fileData.size());
                std::memcpy(buffer, d.fileData.data(), d.fileData.size());
            }
        }
        return answer("MtoMDLE_FileRead", s);
    }
    static uint32_t support(MtoMSocket* s, uint32_t, const char*) { return answer("MtoMDLE_Support", s); }
    static uint32_t jpegSave(MtoMSocket* s, uint32_t, const char*, uint32_t) {
        return answer("MtoMDLE_CF_JPEGSave", s);
    }
    static uint32_t fileReadCard(MtoMSocket* s, uint32_t, const uint32_t*, uint32_t* count, uint32_t*, const char*,
                                 const char*, const char*) {
        if (count != nullptr) *count = 1;
        return answer("MtoMDLE_FileReadCard", s);
    }
    static uint32_t setInside(uint32_t address) {
        self().insideAddress = address;
        return answer("MtoM_SetInsideIPAdr", nullptr);
    }
    static uint32_t getInside() {
        self().calls.push_back("MtoM_GetInsideIPAdr");
        return self().insideAddress;
    }

    static inline TolNetDouble* s_current = nullptr;
    // Filled by position, so the order must follow the members of TolNetApi; neighbours with the
    // same signature, such as close and communication, could be swapped without a compile error.
    static constexpr quillon::TolNetApi kApi = {create,   freeSocket, setCallback, open,     close,
                                                lastError, communication, list,    password, fileWrite,
                                                reset,    fileRead,   support,     jpegSave, fileReadCard,
                                                setInside, getInside};
    // Held by pointer so that a socket keeps its address when the vector grows; callers hold the
    // raw pointer.
    std::vector<std::unique_ptr<MtoMSocket>> m_sockets;
};

}  // namespace quillon_test
