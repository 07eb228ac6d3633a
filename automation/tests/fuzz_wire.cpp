// Fuzz entry for the protocol decoder: a frame header and a body of variants, read the way the
// client and server read them. Any input must end in a code, never a crash or a huge allocation.
#include "automation/safe_array.h"
#include "automation/wire_format.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Hands out nothing: handles are refused like unknown ones.
class RefusingCodec : public automation::wire::ObjectCodec {
public:
    automation::HRESULT encode(const automation::DispatchPtr&, uint32_t*) override {
        return automation::DISP_E_TYPEMISMATCH;
    }
    automation::HRESULT decode(uint32_t, automation::DispatchPtr*) override {
        return automation::RPC_E_INVALID_DATAPACKET;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace automation;
    std::span<const uint8_t> bytes(data, size);
    wire::Reader reader(bytes);
    wire::FrameHeader header{};
    if (!reader.u32(&header.magic) || !reader.u16(&header.version) || !reader.u16(&header.kind) ||
        !reader.u32(&header.length)) {
        return 0;
    }
    (void)wire::checkHeader(header);
    RefusingCodec codec;
    while (!reader.atEnd()) {
        Variant value;
        if (FAILED(reader.variant(&value, &codec))) break;
        // What decoded must encode again.
        wire::Writer writer;
        if (FAILED(writer.variant(value, &codec)) && value.type() != VarType::Object)
            __builtin_trap();
    }
    return 0;
}
