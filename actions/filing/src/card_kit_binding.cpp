// CardKitApi over "CardKit.DLL" bound by name: each exported function is looked up at its own
// first call; a missing one gives kCardKitNotBound.
#include "actions/filing/card_kit.h"

#include "actions/common/named_library.h"

#include <array>

namespace actions::filing {
namespace {

constexpr const char* kLibraryName = "CardKit.DLL";
// Size of the text buffer including its closing zero, so at most 49 characters come back.
constexpr int32_t kCommentTextSize = 50;

// Adapts the C++ interface to the plain C functions of the library: references go over as pointers
// and strings as c_str(), which stay valid only for the length of the call. Apart from
// CardKitFileOpen, each method goes through call(), so the library's own result code reaches the
// caller unchanged, except in CardKitByteToStr, which turns it into a text.
class BoundCardKit final : public CardKitApi {
public:
    void setPath(const std::string& path) { m_library.setPath(path); }

    // Does not use call(), because the result is a handle and not a code. Callers test for 0 as
    // "not opened", so a missing function must also give 0; an error code could be taken for a
    // handle.
    int32_t CardKitFileOpen(const std::string& path, int32_t mode) override {
        auto fn = m_library.function<int32_t (*)(const char*, int32_t)>("CardKitFileOpen");
        return fn ? fn(path.c_str(), mode) : 0;
    }
    int32_t CardKitFileClose(int32_t handle) override {
        return call<int32_t (*)(int32_t)>("CardKitFileClose", handle);
    }
    // dleCount is the number of records the caller must make room for before CardKitDLEHdrRead.
    int32_t CardKitGrafHdrRead(int32_t handle, GRAFHDR& graph, ESCHDR& esc, int32_t& dleCount) override {
        return call<int32_t (*)(int32_t, GRAFHDR*, ESCHDR*, int32_t*)>("CardKitGrafHdrRead", handle,
                                                                       &graph, &esc, &dleCount);
    }
    // No size is passed, so headers must have room for all the records counted by
    // CardKitGrafHdrRead; CDataMem::ReadDLEHdrs sizes its vector that way.
    int32_t CardKitDLEHdrRead(int32_t handle, DLEHDR* headers) override {
        return call<int32_t (*)(int32_t, DLEHDR*)>("CardKitDLEHdrRead", handle, headers);
    }
    int32_t CardKitFoldHdrRead(int32_t handle, FOLDHDR& folder) override {
        return call<int32_t (*)(int32_t, FOLDHDR*)>("CardKitFoldHdrRead", handle, &folder);
    }
    // longFlag is an output: nonzero tells the caller to read the blocks of this file as 32-bit
    // items with CardKitlBlockDataRead, zero as 16-bit items with CardKitiBlockDataRead.
    int32_t CardKitFileHdrRead(int32_t handle, FILEHDR& file, int32_t& longFlag) override {
        return call<int32_t (*)(int32_t, FILEHDR*, int32_t*)>("CardKitFileHdrRead", handle, &file,
                                                               &longFlag);
    }
    // items must have room for count values. The name comes back as a raw field, and the caller
    // puts the closing zero in itself.
    int32_t CardKitiBlockDataRead(int32_t handle, FilingBlockName& name, int16_t* items,
                                  int32_t count) override {
        return call<int32_t (*)(int32_t, FilingBlockName*, int16_t*, int32_t)>(
            "CardKitiBlockDataRead", handle, &name, items, count);
    }
    // Same contract as the 16-bit read, but count is in 32-bit items, not in device words.
    int32_t CardKitlBlockDataRead(int32_t handle, FilingBlockName& name, int32_t* items,
                                  int32_t count) override {
        return call<int32_t (*)(int32_t, FilingBlockName*, int32_t*, int32_t)>(
            "CardKitlBlockDataRead", handle, &name, items, count);
    }
    // Turns a byte field into text through a local buffer. A nonzero code from the call gives an
    // empty string, so the caller cannot tell a failure from an empty field.
    std::string CardKitByteToStr(const uint8_t* bytes, int32_t length) override {
        std::array<char, kCommentTextSize> text{};
        // Keeps the last byte of the buffer free: a length of 32 passes unchanged, while 80
        // becomes 49.
        if (length > kCommentTextSize - 1) length = kCommentTextSize - 1;
        if (call<int32_t (*)(const uint8_t*, char*, int32_t)>("CardKitByteToStr", bytes, text.data(),
                                                              length) != 0)
            return {};
        // Ends the text even if all the bytes before it were filled. A shorter text ends earlier,
        // because the buffer starts out zeroed.
        text.back() = '\0';
        return text.data();
    }
    // firstDle points to the first of dleCount records lying one after another, not to a single
    // one.
    int32_t CardKitGrafHdrWrite(int32_t handle, const GRAFHDR& graph, const ESCHDR& esc,
                                const DLEHDR* firstDle, const FOLDHDR& folder,
                                int32_t dleCount) override {
        return call<int32_t (*)(int32_t, const GRAFHDR*, const ESCHDR*, const DLEHDR*, const FOLDHDR*,
                                int32_t)>("CardKitGrafHdrWrite", handle, &graph, &esc, firstDle,
                                          &folder, dleCount);
    }
    int32_t CardKitFileHdrWrite(int32_t handle, const FILEHDR& file) override {
        return call<int32_t (*)(int32_t, const FILEHDR*)>("CardKitFileHdrWrite", handle, &file);
    }
    int32_t CardKitiBlockDataWrite(int32_t handle, const FilingBlockName& name, const int16_t* items,
                                   int32_t count) override {
        return call<int32_t (*)(int32_t, const FilingBlockName*, const int16_t*, int32_t)>(
            "CardKitiBlockDataWrite", handle, &name, items, count);
    }
    int32_t CardKitlBlockDataWrite(int32_t handle, const FilingBlockName& name, const int32_t* items,
                                   int32_t count) override {
        return call<int32_t (*)(int32_t, const FilingBlockName*, const int32_t*, int32_t)>(
            "CardKitlBlockDataWrite", handle, &name, items, count);
    }
    int32_t CardKitEndHdrWrite(int32_t handle) override {
        return call<int32_t (*)(int32_t)>("CardKitEndHdrWrite", handle);
    }
    // length is the size of field in bytes, and the caller owns that memory.
    int32_t CardKitStrToByte(const std::string& text, uint8_t* field, int32_t length) override {
        return call<int32_t (*)(const char*, uint8_t*, int32_t)>("CardKitStrToByte", text.c_str(),
                                                                 field, length);
    }
    int32_t CardKitSRAMBinaryChange(const std::string& imagePath, const std::string& sramPath) override {
        return call<int32_t (*)(const char*, const char*)>("CardKitSRAMBinaryChange",
                                                           imagePath.c_str(), sramPath.c_str());
    }
    int32_t CardKitFilingWriteCard(int16_t fileNo, const std::string& ip, const std::string& folder,
                                   const std::string& name, const std::string& ext,
                                   int32_t port) override {
        return call<int32_t (*)(int16_t, const char*, const char*, const char*, const char*, int32_t)>(
            "CardKitFilingWriteCard", fileNo, ip.c_str(), folder.c_str(), name.c_str(), ext.c_str(),
            port);
    }
    int32_t CardKitFilingWriteFROM(int16_t fileNo, const std::string& ip, const std::string& path,
                                   int32_t port) override {
        return call<int32_t (*)(int16_t, const char*, const char*, int32_t)>(
            "CardKitFilingWriteFROM", fileNo, ip.c_str(), path.c_str(), port);
    }
    int32_t CardKitSRAMFilingChange(const std::string& path) override {
        return call<int32_t (*)(const char*)>("CardKitSRAMFilingChange", path.c_str());
    }
    int32_t CardKitFilingReadCard(int16_t fileNo, const std::string& ip, const std::string& folder,
                                  const std::string& name, const std::string& ext,
                                  int32_t port) override {
        return call<int32_t (*)(int16_t, const char*, const char*, const char*, const char*, int32_t)>(
            "CardKitFilingReadCard", fileNo, ip.c_str(), folder.c_str(), name.c_str(), ext.c_str(),
            port);
    }
    int32_t CardKitFilingReadFROM(int16_t fileNo, const std::string& ip, const std::string& path,
                                  int32_t port) override {
        return call<int32_t (*)(int16_t, const char*, const char*, int32_t)>(
            "CardKitFilingReadFROM", fileNo, ip.c_str(), path.c_str(), port);
    }

private:
    // Fn is named by the caller while Args are deduced by value, so an output must be passed as a
    // pointer; a plain variable would be copied and its result lost. The compiler checks the
    // arguments against Fn, but nothing checks Fn against the exported function, so each signature
    // has to be kept equal to the library's by hand.
    template <class Fn, class... Args>
    int32_t call(const char* name, Args... args) {
        Fn fn = m_library.function<Fn>(name);
        return fn ? fn(args...) : kCardKitNotBound;
    }

    NamedLibrary m_library{kLibraryName};
};

// The object is built at first use, which avoids any dependence on the order of static
// initialisation. Both functions below share it, so a path set through one applies to the calls
// made through the other.
BoundCardKit& binding() {
    static BoundCardKit instance;
    return instance;
}

}  // namespace

// The reference stays valid until the program ends its statics; callers do not own it.
CardKitApi& boundCardKit() {
    return binding();
}

// Applies to the whole process, because there is only one binding.
void setCardKitLibraryPath(const std::string& libraryPath) {
    binding().setPath(libraryPath);
}

}  // namespace actions::filing
