// Writing and reading protocol values. Little-endian on the wire whatever the host.
#include "automation/wire_format.h"

#include "automation/safe_array.h"

#include <bit>
#include <cstring>

namespace automation::wire {

// Turns Variants into little-endian bytes and back, and checks a frame header's magic, version and
// body length. Writer appends to a growing buffer, and frame() puts the header in front of it;
// Reader moves a cursor over a byte span and checks what is left before reading. On both sides
// variant() handles the type tag and array shape while element() handles the bare value, and they
// call each other for nested variants. A change of layout must therefore be made in Writer and
// Reader together. Objects cross as 32-bit handles that an ObjectCodec makes and resolves, with 0
// standing for no object.
HRESULT checkHeader(const FrameHeader& header) {
    if (header.magic != kMagic || header.version != kVersion || header.length > kMaxBody) {
        return RPC_E_INVALID_DATAPACKET;
    }
    return S_OK;
}

// Shifting, rather than copying memory, keeps the order independent of the host: 0x1234 goes out
// as 34 12. The wider integer writers are built on this one.
void Writer::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void Writer::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
}

// The value is split as unsigned, low half first: -2 goes out as FE FF FF FF, then FF FF FF FF.
void Writer::i64(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    u32(static_cast<uint32_t>(u));
    u32(static_cast<uint32_t>(u >> 32));
}

void Writer::f64(double v) {
    i64(std::bit_cast<int64_t>(v));
}

// The prefix counts bytes and no terminator follows, so text with zero bytes inside survives the
// trip.
void Writer::text(const std::string& v) {
    u32(static_cast<uint32_t>(v.size()));
    m_bytes.insert(m_bytes.end(), v.begin(), v.end());
}

// Writes the value without its tag, so the reader must already know `type` from the variant's tag
// or the array's header.
HRESULT Writer::element(const Variant& v, VarType type, ObjectCodec* codec) {
    switch (type) {
        case VarType::Empty:
        case VarType::Null:
            return S_OK;
        case VarType::I2:
            u16(static_cast<uint16_t>(v.asI2()));
            return S_OK;
        case VarType::I4:
            i32(v.asI4());
            return S_OK;
        case VarType::R8:
            f64(v.asDouble());
            return S_OK;
        case VarType::Date:
            f64(v.asDate());
            return S_OK;
        case VarType::Currency:
            i64(v.asCurrency());
            return S_OK;
        case VarType::Bool:
            // Two bytes wide; Reader takes any non-zero value as true.
            u16(static_cast<uint16_t>(v.asBool() ? VARIANT_TRUE : VARIANT_FALSE));
            return S_OK;
        case VarType::Error:
            i32(v.asError());
            return S_OK;
        case VarType::Text:
            text(v.asText());
            return S_OK;
        case VarType::Object: {
            // A null object is sent as handle 0 and needs no codec; only a real object does.
            uint32_t handle = 0;
            if (v.asObject()) {
                if (codec == nullptr) return DISP_E_TYPEMISMATCH;
                if (HRESULT hr = codec->encode(v.asObject(), &handle); FAILED(hr)) return hr;
            }
            u32(handle);
            return S_OK;
        }
        case VarType::Variant:
            return variant(v, codec);
    }
    return DISP_E_BADVARTYPE;
}

// References are followed first, so the wire carries the value and not the fact that it was a
// reference. An array goes out as tag, element type, dimension count, bounds and then elements:
// three I2 values in one dimension take 2 + 2 + 1 + 8 + 6 = 19 bytes. On failure the bytes already
// written stay in the buffer.
HRESULT Writer::variant(const Variant& value, ObjectCodec* codec) {
    const Variant& v = value.deref();
    if (const SafeArray* array = v.asArray()) {
        u16(static_cast<uint16_t>(array->elementType()) | VT_ARRAY);
        u16(static_cast<uint16_t>(array->elementType()));
        u8(static_cast<uint8_t>(array->dims()));
        for (unsigned d = 0; d < array->dims(); ++d) {
            i32(array->bound(d).lower);
            u32(array->bound(d).count);
        }
        for (const Variant& e : array->elements()) {
            // Typed arrays hold values of their type; a stray element is converted on the way out.
            if (array->elementType() != VarType::Variant && e.type() != array->elementType()) {
                Variant converted;
                if (HRESULT hr = e.changeType(array->elementType(), &converted); FAILED(hr))
                    return hr;
                if (HRESULT hr = element(converted, array->elementType(), codec); FAILED(hr))
                    return hr;
            } else if (HRESULT hr = element(e, array->elementType(), codec); FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }
    // Without this test element() would call variant() with the same value again, without end.
    if (v.type() == VarType::Variant) return DISP_E_BADVARTYPE;
    u16(static_cast<uint16_t>(v.type()));
    return element(v, v.type(), codec);
}

// The length field counts the body alone, not the 12 header bytes: a 5-byte body gives a 17-byte
// frame. The body is copied, so the Writer keeps it.
std::vector<uint8_t> Writer::frame(uint16_t kind) const {
    Writer out;
    out.u32(kMagic);
    out.u16(kVersion);
    out.u16(kind);
    out.u32(static_cast<uint32_t>(m_bytes.size()));
    std::vector<uint8_t> bytes = std::move(out.m_bytes);
    bytes.insert(bytes.end(), m_bytes.begin(), m_bytes.end());
    return bytes;
}

// When too few bytes are left, the fixed-size readers return false and move neither the cursor nor
// the output.
bool Reader::u8(uint8_t* v) {
    if (remaining() < 1) return false;
    *v = m_bytes[m_at++];
    return true;
}

bool Reader::u16(uint16_t* v) {
    if (remaining() < 2) return false;
    *v = static_cast<uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
    m_at += 2;
    return true;
}

bool Reader::u32(uint32_t* v) {
    if (remaining() < 4) return false;
    uint32_t r = 0;
    // Starts from the highest byte: 78 56 34 12 builds up 0x12, 0x1234, 0x123456, 0x12345678.
    for (int i = 3; i >= 0; --i) r = (r << 8) | m_bytes[m_at + static_cast<size_t>(i)];
    *v = r;
    m_at += 4;
    return true;
}

bool Reader::i32(int32_t* v) {
    uint32_t u = 0;
    if (!u32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
}

bool Reader::i64(int64_t* v) {
    // Checking all eight bytes here is why the two u32 results can be ignored, and it keeps the
    // cursor from stopping between the halves.
    if (remaining() < 8) return false;
    uint32_t low = 0, high = 0;
    u32(&low);
    u32(&high);
    *v = static_cast<int64_t>((uint64_t(high) << 32) | low);
    return true;
}

bool Reader::f64(double* v) {
    int64_t bits = 0;
    if (!i64(&bits)) return false;
    *v = std::bit_cast<double>(bits);
    return true;
}

bool Reader::text(std::string* v) {
    size_t start = m_at;
    uint32_t length = 0;
    if (!u32(&length)) return false;
    // The length is compared with the bytes left before any text is allocated. A length of 10 with
    // 4 bytes left puts the cursor back in front of the prefix.
    if (length > remaining()) {
        m_at = start;
        return false;
    }
    v->assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
    m_at += length;
    return true;
}

namespace {

// Fewest bytes one element of `type` takes on the wire; bounds element counts before allocating.
size_t minimumElementSize(VarType type) {
    switch (type) {
        case VarType::I2:
        case VarType::Bool:
        case VarType::Variant:
            // A nested variant can be as short as its tag, as Empty and Null have no value bytes.
            return 2;
        case VarType::R8:
        case VarType::Date:
        case VarType::Currency:
            return 8;
        // Covers I4 and Error, the length prefix of Text and the handle of Object.
        default:
            return 4;
    }
}

}  // namespace

// `*v` is assigned only once the value has been read in full, but the cursor may have moved by the
// time an error is returned. A failure from the codec is passed on unchanged.
HRESULT Reader::element(Variant* v, VarType type, ObjectCodec* codec, int depth) {
    constexpr HRESULT bad = RPC_E_INVALID_DATAPACKET;
    switch (type) {
        case VarType::Empty:
            *v = Variant();
            return S_OK;
        case VarType::Null:
            *v = Variant::null();
            return S_OK;
        case VarType::I2: {
            uint16_t x;
            if (!u16(&x)) return bad;
            *v = Variant(static_cast<int16_t>(x));
            return S_OK;
        }
        case VarType::I4: {
            int32_t x;
            if (!i32(&x)) return bad;
            *v = Variant(x);
            return S_OK;
        }
        case VarType::R8:
        case VarType::Date: {
            double x;
            if (!f64(&x)) return bad;
            *v = type == VarType::R8 ? Variant(x) : Variant::date(x);
            return S_OK;
        }
        case VarType::Currency: {
            int64_t x;
            if (!i64(&x)) return bad;
            *v = Variant::currency(x);
            return S_OK;
        }
        case VarType::Bool: {
            uint16_t x;
            if (!u16(&x)) return bad;
            *v = Variant(x != 0);
            return S_OK;
        }
        case VarType::Error: {
            int32_t x;
            if (!i32(&x)) return bad;
            *v = Variant::error(x);
            return S_OK;
        }
        case VarType::Text: {
            std::string x;
            if (!text(&x)) return bad;
            *v = Variant(std::move(x));
            return S_OK;
        }
        case VarType::Object: {
            uint32_t handle;
            if (!u32(&handle)) return bad;
            DispatchPtr object;
            if (handle != 0) {
                if (codec == nullptr) return bad;
                if (HRESULT hr = codec->decode(handle, &object); FAILED(hr)) return hr;
            }
            *v = Variant(std::move(object));
            return S_OK;
        }
        case VarType::Variant:
            // Only this step adds to the depth; elements of an array are read at the depth of the
            // array itself.
            return variant(v, codec, depth + 1);
    }
    return bad;
}

HRESULT Reader::variant(Variant* v, ObjectCodec* codec, int depth) {
    constexpr HRESULT bad = RPC_E_INVALID_DATAPACKET;
    // The input decides how deep variants nest, so this limit bounds the recursion. A depth equal
    // to kMaxNesting is still accepted.
    if (depth > kMaxNesting) return bad;
    uint16_t vt = 0;
    if (!u16(&vt)) return bad;
    if (!(vt & VT_ARRAY)) {
        auto type = static_cast<VarType>(vt);
        if (vt > static_cast<uint16_t>(VarType::Bool) || vt == 4 || type == VarType::Variant)
            return bad;
        return element(v, type, codec, depth);
    }
    uint16_t elementType = 0;
    uint8_t dims = 0;
    if (!u16(&elementType) || !u8(&dims)) return bad;
    // The element type is sent twice and both copies must agree. The limit of two dimensions also
    // matches the size of `bounds` below.
    if ((vt & ~VT_ARRAY) != elementType || dims < 1 || dims > 2) return bad;
    auto type = static_cast<VarType>(elementType);
    if (elementType > static_cast<uint16_t>(VarType::Variant) || !isArrayElementType(type))
        return bad;
    ArrayBound bounds[2];
    // 64 bits hold the product of two 32-bit counts: 65536 by 65536 would wrap to 0 in 32 bits and
    // pass the limit.
    uint64_t total = 1;
    for (unsigned d = 0; d < dims; ++d) {
        if (!i32(&bounds[d].lower) || !u32(&bounds[d].count)) return bad;
        total *= bounds[d].count;
        if (total > SafeArray::kMaxElements) return bad;
    }
    // Every element takes bytes: more elements than the rest of the frame can hold is a lie.
    if (total * minimumElementSize(type) > remaining()) return bad;
    // Filled as a local and moved into `*v` only after the last element, so the caller does not
    // receive a half-read array.
    SafeArray array;
    if (FAILED(SafeArray::create(type, std::span<const ArrayBound>(bounds, dims), &array)))
        return bad;
    for (Variant& e : array.elements()) {
        if (HRESULT hr = element(&e, type, codec, depth); FAILED(hr)) return hr;
    }
    *v = Variant(std::move(array));
    return S_OK;
}

}  // namespace automation::wire
