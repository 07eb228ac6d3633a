// Fuzz target of the message frame reader: any byte stream, cut into reads anywhere, gives the
// same frames as when read whole, each frame the exact bytes it came from, and never a crash.
#include "message_wire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using platform::detail::FrameReader;
using platform::detail::WireFrame;

namespace {

struct Outcome {
    std::vector<WireFrame> frames;
    bool intact = true;
    bool midFrame = false;
};

// Feeds `data` in reads of the sizes that `cut` yields, up to the first broken frame.
template <typename Cut>
Outcome readInPieces(const uint8_t* data, size_t size, Cut cut) {
    Outcome outcome;
    FrameReader reader;
    size_t offset = 0;
    while (offset < size && outcome.intact) {
        size_t piece = cut(offset);
        if (piece == 0 || piece > size - offset) piece = size - offset;
        outcome.intact = reader.feed(data + offset, piece, [&](const WireFrame& frame) {
            outcome.frames.push_back(frame);
            return true;
        });
        offset += piece;
    }
    outcome.midFrame = reader.midFrame();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Outcome whole = readInPieces(data, size, [size](size_t) { return size; });
    Outcome pieces =
        readInPieces(data, size, [data](size_t offset) { return size_t{1} + data[offset] % 40; });
    if (whole.intact != pieces.intact || whole.frames.size() != pieces.frames.size()) abort();
    if (whole.intact && whole.midFrame != (size % sizeof(WireFrame) != 0)) abort();
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        if (std::memcmp(&whole.frames[i], &pieces.frames[i], sizeof(WireFrame)) != 0) abort();
        if (std::memcmp(&whole.frames[i], data + i * sizeof(WireFrame), sizeof(WireFrame)) != 0)
            abort();
    }
    return 0;
}
