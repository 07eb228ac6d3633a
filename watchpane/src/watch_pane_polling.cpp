// The monitor's polling: chunks of the visible run read one after another with a pause between
// them, a new cycle every polling time, and the answers taken into the value and status arrays.
#include "watchpane/watch_pane.h"

#include <algorithm>
#include <cstring>

namespace watchpane {

using platform::BYTE;
using platform::DWORD;
using platform::UINT;
using platform::WORD;

namespace {
// Kind packs of a string read that goes by whole devices: 16-bit class and unit for 2-byte
// devices, 32-bit for 4-byte ones.
constexpr tolapi::KindPack kWordsOfText = 257;
constexpr tolapi::KindPack kDoubleWordsOfText = 514;
constexpr tolapi::KindPack kTextOf4ByteDevices = 0x0502;
}  // namespace

int CWatchPane::StringByteSize() const {
    if (m_cmdLine == nullptr || m_cmdLine->GetAppKind() != tolapi::AppKindString) return 0;
    return m_cmdLine->GetKindPack() == kTextOf4ByteDevices ? 4 : 2;
}

void CWatchPane::KillTimerNull(UINT& timer) {
    if (timer != 0 && m_site != nullptr) m_site->StopTimer(timer);
    timer = 0;
}

void CWatchPane::PollingStop() {
    KillTimerNull(m_waitTimer);
    KillTimerNull(m_cycleTimer);
    if (m_pollState == kPollReading || m_pollState == kPollRestartAsked)
        m_pollState = kPollStopAsked;
    else if (m_pollState == kPollWaitChunk || m_pollState == kPollWaitCycle)
        m_pollState = kPollIdle;
}

int CWatchPane::buildChunkAccess() {
    const int byteSize = StringByteSize();
    if (byteSize == 0) return m_cmdLine->MakeDevSpecification(m_pollIndex, static_cast<WORD>(m_chunkCount));
    // Offsets and counts are characters; the read goes by whole devices.
    const tolapi::KindPack textPack = m_cmdLine->GetKindPack();
    m_cmdLine->SetKindPack(byteSize == 4 ? kDoubleWordsOfText : kWordsOfText);
    const int devices = std::max(1, m_chunkCount / byteSize);
    const int code = m_cmdLine->MakeDevSpecification(m_pollIndex / byteSize, static_cast<WORD>(devices));
    m_cmdLine->SetKindPack(textPack);
    // The characters of the whole devices read, so the next chunk starts on a device.
    if (code == 0) m_chunkCount = devices * byteSize;
    return code;
}

void CWatchPane::PollingStart() {
    PollingStop();
    if (m_cmdLine == nullptr || m_reader == nullptr) return;
    if (m_pollIndex == 0 || m_pollIndex >= m_visibleEnd) m_pollIndex = m_firstVisible;
    auto chunkAt = [this] {
        m_chunkCount = std::max(1, std::min(m_chunkLimit, m_visibleEnd - m_pollIndex));
    };
    chunkAt();
    if (buildChunkAccess() != 0) {
        if (m_pollIndex == 0) return;  // nothing of the device can be read: polling stays off
        m_pollIndex = 0;
        chunkAt();
        if (buildChunkAccess() != 0) return;
    }
    if (m_pollState == kPollIdle) {
        tolapi::CDevSpecification spec = *m_cmdLine->GetDevSpecification();
        spec.samplingTime = 0;
        spec.lifeTime = 0;
        if (m_reader->ReadDevices(&spec) == 0) {
            m_readInFlight = 1;
            m_pollState = kPollReading;
        }
    } else if (m_pollState == kPollStopAsked) {
        m_pollState = kPollRestartAsked;
    }
}

void CWatchPane::OnTimer(UINT id) {
    // A timer killed after its message was queued has id 0 here and is ignored.
    if (id == kWaitTimer && m_waitTimer != 0) {
        KillTimerNull(m_waitTimer);
        OnTimerWaitPolling();
    } else if (id == kCycleTimer && m_cycleTimer != 0) {
        KillTimerNull(m_cycleTimer);
        OnTimerPollingCycle();
    }
}

void CWatchPane::OnTimerWaitPolling() {
    PollingStart();
}

void CWatchPane::OnTimerPollingCycle() {
    m_pollIndex = 0;
    const DWORD now = m_site != nullptr ? m_site->TickCount() : m_cycleStart;
    const DWORD cycle = now - m_cycleStart;
    if (cycle != m_lastCycleTime && m_site != nullptr) m_site->Invalidate();
    m_lastCycleTime = cycle;
    m_cycleStart = now;
    PollingStart();
}

void CWatchPane::OnReadDeviceFinish(DWORD error, DWORD deviceError, const void* data,
                                    DWORD length) {
    m_readInFlight = 0;
    if (error != 0) {
        m_lastError = error;
        m_pollState = kPollIdle;
        if (m_site != nullptr) m_site->Invalidate();
        return;
    }
    auto startTimer = [this](UINT id, UINT& timer, DWORD ms) {
        timer = m_site != nullptr && m_site->StartTimer(id, ms) ? id : 0;
    };
    switch (m_pollState) {
        case kPollReading: {
            if (deviceError != 0) {
                m_lastError = deviceError;
                const int end = std::min<int>(m_pollIndex + m_chunkCount, kStatusBytes);
                for (int i = std::max(0, m_pollIndex); i < end; ++i) m_status[i] = kStatusError;
                if (m_site != nullptr) m_site->Invalidate();
                startTimer(kCycleTimer, m_cycleTimer, 0);
                m_pollState = kPollWaitCycle;
                break;
            }
            if (m_lastError != 0 && m_site != nullptr) m_site->Invalidate();
            m_lastError = 0;
            const int taken = DataSet(data, length);
            m_pollIndex += taken;
            if (taken > 0 && m_pollIndex < m_visibleEnd) {
                waitForNextChunk();
            } else {
                const DWORD elapsed =
                    (m_site != nullptr ? m_site->TickCount() : m_cycleStart) - m_cycleStart;
                startTimer(kCycleTimer, m_cycleTimer,
                           elapsed >= m_pollingTime ? 0 : m_pollingTime - elapsed);
                m_pollState = kPollWaitCycle;
            }
            break;
        }
        case kPollStopAsked:
            m_pollState = kPollIdle;
            break;
        case kPollRestartAsked:
            waitForNextChunk();
            break;
        default:
            break;
    }
}

void CWatchPane::waitForNextChunk() {
    m_pollState = kPollWaitChunk;
    if (m_divisionTime == 0) {
        // No pause: the next read is queued now (it is sent from the message loop), without a
        // timer message in between.
        PollingStart();
        return;
    }
    m_waitTimer = m_site != nullptr && m_site->StartTimer(kWaitTimer, m_divisionTime) ? kWaitTimer : 0;
}

int CWatchPane::DataSet(const void* data, DWORD length) {
    const RadioChoice choice = KindToRadios(m_shownKind);
    if (choice.size == kSizeNone || data == nullptr || m_pollIndex < 0) return 0;
    const auto* bytes = static_cast<const BYTE*>(data);
    int unit = 0;
    BYTE code = 0;
    int count = 0;
    switch (choice.size) {
        case kSizeBit:
            unit = 2;
            code = kStatusBit;
            count = static_cast<int>(std::min<DWORD>(length / 2 * 16, 0x7FFFFFFF));
            break;
        case kSize16:
            unit = 2;
            code = kStatusWord;
            count = static_cast<int>(length / 2);
            break;
        case kSize32:
            unit = 4;
            code = kStatusDoubleWord;
            count = static_cast<int>(length / 4);
            break;
        case kSizeFloat:
            unit = 4;
            code = kStatusFloat;
            count = static_cast<int>(length / 4);
            break;
        case kSizeDouble:
            unit = 8;
            code = kStatusDouble;
            count = static_cast<int>(length / 8);
            break;
        default:
            unit = 1;
            code = kStatusString;
            count = static_cast<int>(std::min<DWORD>(length, 0x7FFFFFFF));
            break;
    }
    // An answer longer than the chunk asked for takes only the chunk; nothing is stored past the
    // arrays either.
    count = std::min(count, m_chunkCount);
    count = std::min(count, static_cast<int>(kStatusBytes) - m_pollIndex);
    const int valueRoom = static_cast<int>(choice.size == kSizeBit ? kValueBytes / 2 : kValueBytes);
    count = std::min(count, valueRoom / unit - m_pollIndex);
    if (count <= 0) return 0;

    BYTE* target = m_values.data() + static_cast<size_t>(m_pollIndex) * unit;
    const BYTE* source = bytes;
    std::vector<BYTE> converted;
    if (choice.size == kSizeBit) {
        // Bits lowest first, each as one 16-bit 0/1 value, unpacked into the upper half.
        BYTE* scratch = m_values.data() + kValueBytes / 2;
        for (int i = 0; i < count; ++i) {
            const uint16_t word = static_cast<uint16_t>(bytes[(i / 16) * 2] | (bytes[(i / 16) * 2 + 1] << 8));
            const uint16_t bit = (word >> (i % 16)) & 1;
            std::memcpy(scratch + i * 2, &bit, 2);
        }
        source = scratch;
    } else if (choice.size == kSizeString) {
        converted.assign(bytes, bytes + count);
        for (BYTE& b : converted)
            if (b < 32) b = 31;
        source = converted.data();
    }
    const size_t size = static_cast<size_t>(count) * unit;
    bool changed = std::memcmp(target, source, size) != 0;
    for (int i = 0; i < count && !changed; ++i) changed = m_status[m_pollIndex + i] != code;
    if (changed) {
        std::memmove(target, source, size);
        std::memset(m_status.data() + m_pollIndex, code, static_cast<size_t>(count));
        if (m_site != nullptr) m_site->Invalidate();
    }
    return count;
}

}  // namespace watchpane
