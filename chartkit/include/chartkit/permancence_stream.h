// The media of the tagged archive: a stream in one mode for its whole life (saving or loading),
// over a file (CPermancenceFile) or a memory block (CPermancenceMemory).
#pragma once

#include "chartkit/export.h"
#include "chartkit/variable.h"
#include "platform/win_types.h"

#include <string>

namespace chartkit {

using platform::BYTE;
using platform::DWORD;

class CORVANE_CHARTKIT_EXPORT CPermancenceStream {
public:
    explicit CPermancenceStream(bool save) : m_save(save ? 1u : 0u) {}
    virtual ~CPermancenceStream() = default;
    CPermancenceStream(const CPermancenceStream&) = delete;
    CPermancenceStream& operator=(const CPermancenceStream&) = delete;

    bool IsSaving() const { return m_save != 0; }
    const std::string& GetName() const { return m_name; }

    // Keeps the name; 0.
    virtual DWORD Open(const char* name);
    // Points *data at the next `size` bytes, valid until the next Read; 9570 when fewer remain.
    virtual DWORD Read(const BYTE** data, DWORD size) = 0;
    // Passes over `size` bytes; 9570 when fewer remain.
    virtual DWORD Skip(DWORD size) = 0;
    virtual DWORD GetRemaining(DWORD* size) = 0;
    virtual bool IsEnd() = 0;
    // The buffer the next bytes are written into, the same until `Commit`.
    virtual DWORD GetWriteBuffer(BYTE** buffer, DWORD* size) = 0;
    // Hands the first `size` bytes of the write buffer on.
    virtual DWORD Commit(DWORD size) = 0;

private:
    DWORD m_save;
    std::string m_name;
};

class CORVANE_CHARTKIT_EXPORT CPermancenceFile : public CPermancenceStream {
public:
    static constexpr DWORD kWriteBufferSize = 3000;
    // Committed bytes gather up to this much before one `write`, so a save costs few system calls.
    static constexpr DWORD kWriteBehind = 256 * 1024;
    static constexpr DWORD kReadAhead = 64 * 1024;

    explicit CPermancenceFile(bool save) : CPermancenceStream(save) {}
    // Writes what is still gathered (a failure there goes unreported: call Close to learn of it)
    // and closes the file.
    ~CPermancenceFile() override;

    // Saving: writes the gathered bytes and closes the file; 9571 when they cannot be written,
    // or when an earlier write failed. Loading: closes the file; 0.
    DWORD Close();

    // Saving: opens or creates the file, refuses (9569) while another writer holds it, and cuts
    // it to length 0. Loading: opens it for reading and takes its length. 9569 on failure.
    DWORD Open(const char* path) override;
    DWORD Read(const BYTE** data, DWORD size) override;
    DWORD Skip(DWORD size) override;
    DWORD GetRemaining(DWORD* size) override;
    bool IsEnd() override;
    DWORD GetWriteBuffer(BYTE** buffer, DWORD* size) override;
    DWORD Commit(DWORD size) override;  // 9571 when the bytes cannot be written

private:
    DWORD writeGathered();

    int m_fd = -1;
    DWORD m_length = 0;
    DWORD m_position = 0;
    BYTE* m_readBuffer = nullptr;
    DWORD m_readBufferSize = 0;
    DWORD m_bufferStart = 0;  // read-ahead bytes not yet handed out: [m_bufferStart, m_bufferEnd)
    DWORD m_bufferEnd = 0;
    BYTE* m_writeBuffer = nullptr;  // kWriteBehind bytes: [0, m_gathered) committed, not written
    DWORD m_gathered = 0;
    bool m_writeFailed = false;
};

class CORVANE_CHARTKIT_EXPORT CPermancenceMemory : public CPermancenceStream {
public:
    static constexpr DWORD kInitialSize = 4048;
    static constexpr DWORD kWriteBufferSize = 3000;

    // Save mode: the bytes go into a buffer of its own.
    explicit CPermancenceMemory(bool save);
    // Load mode: reads the caller's block in place; the block must outlive the stream.
    CPermancenceMemory(bool save, DWORD length, const BYTE* data);
    ~CPermancenceMemory() override;

    DWORD Open(const char* name) override { return 0; }
    DWORD Read(const BYTE** data, DWORD size) override;
    DWORD Skip(DWORD size) override;
    DWORD GetRemaining(DWORD* size) override;
    bool IsEnd() override;
    // 9571 when the buffer cannot grow (the bytes committed so far stay).
    DWORD GetWriteBuffer(BYTE** buffer, DWORD* size) override;
    DWORD Commit(DWORD size) override;

    // The committed bytes; they stay the stream's and move with the next write.
    void GetData(DWORD* size, BYTE** data) const;

private:
    CVariable* m_written = nullptr;
    DWORD m_reserved = 0;
    DWORD m_committed = 0;
    DWORD m_readPosition = 0;
    const BYTE* m_readData = nullptr;
    DWORD m_readLength = 0;
};

}  // namespace chartkit
