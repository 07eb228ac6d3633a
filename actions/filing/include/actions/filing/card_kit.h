// The filing image library's operations as the filing actions call them: one interface, bound by
// name to "CardKit.DLL" at the first call of each operation (boundCardKit()), or replaced by a
// scripted double in tests for codes the library never gives. Texts are UTF-8.
#pragma once

#include "cardkit/filing_records.h"

#include <cstdint>
#include <string>

namespace actions::filing {

// The result of an operation the library does not export (or of any, when it cannot be loaded);
// the binding writes the missing name to the process log.
inline constexpr int32_t kCardKitNotBound = 9332;

// The library's codes the actions name (texts 600 to 608).
inline constexpr int32_t kCodeSocketOpen = 10;
inline constexpr int32_t kCodeConnection = 11;
inline constexpr int32_t kCodeFileNumber = 12;
inline constexpr int32_t kCodeOffline = 13;
inline constexpr int32_t kCodeMemoryRequest = 14;
inline constexpr int32_t kCodeUnknown = 15;
inline constexpr int32_t kCodeNoFilingData = 16;
inline constexpr int32_t kCodeFileOpen = 100;
inline constexpr int32_t kCodeFileRead = 101;

inline constexpr int32_t kImageRead = 1;
inline constexpr int32_t kImageWrite = 2;

class CardKitApi {
public:
    virtual ~CardKitApi() = default;

    // A handle, 0 when the image cannot be opened.
    virtual int32_t CardKitFileOpen(const std::string& path, int32_t mode) = 0;
    virtual int32_t CardKitFileClose(int32_t handle) = 0;
    virtual int32_t CardKitGrafHdrRead(int32_t handle, GRAFHDR& graph, ESCHDR& esc,
                                       int32_t& dleCount) = 0;
    // `headers` holds the DLE count's records.
    virtual int32_t CardKitDLEHdrRead(int32_t handle, DLEHDR* headers) = 0;
    virtual int32_t CardKitFoldHdrRead(int32_t handle, FOLDHDR& folder) = 0;
    virtual int32_t CardKitFileHdrRead(int32_t handle, FILEHDR& file, int32_t& longFlag) = 0;
    virtual int32_t CardKitiBlockDataRead(int32_t handle, FilingBlockName& name, int16_t* items,
                                          int32_t count) = 0;
    virtual int32_t CardKitlBlockDataRead(int32_t handle, FilingBlockName& name, int32_t* items,
                                          int32_t count) = 0;
    // The comment field as a text (the library's conversion with `length`).
    virtual std::string CardKitByteToStr(const uint8_t* bytes, int32_t length) = 0;

    // Writing, in this order: the headers (`firstDle` holds `dleCount` records), per file its
    // header and its blocks; CardKitEndHdrWrite finishes the image and closes the handle.
    virtual int32_t CardKitGrafHdrWrite(int32_t handle, const GRAFHDR& graph, const ESCHDR& esc,
                                        const DLEHDR* firstDle, const FOLDHDR& folder,
                                        int32_t dleCount) = 0;
    virtual int32_t CardKitFileHdrWrite(int32_t handle, const FILEHDR& file) = 0;
    virtual int32_t CardKitiBlockDataWrite(int32_t handle, const FilingBlockName& name,
                                           const int16_t* items, int32_t count) = 0;
    virtual int32_t CardKitlBlockDataWrite(int32_t handle, const FilingBlockName& name,
                                           const int32_t* items, int32_t count) = 0;
    virtual int32_t CardKitEndHdrWrite(int32_t handle) = 0;
    // `text` into a 32-byte comment field, at most `length` bytes.
    virtual int32_t CardKitStrToByte(const std::string& text, uint8_t* field, int32_t length) = 0;

    virtual int32_t CardKitSRAMFilingChange(const std::string& path) = 0;
    virtual int32_t CardKitSRAMBinaryChange(const std::string& imagePath,
                                            const std::string& sramPath) = 0;
    virtual int32_t CardKitFilingReadCard(int16_t fileNo, const std::string& ip,
                                          const std::string& folder, const std::string& name,
                                          const std::string& ext, int32_t port) = 0;
    virtual int32_t CardKitFilingReadFROM(int16_t fileNo, const std::string& ip,
                                          const std::string& path, int32_t port) = 0;
    virtual int32_t CardKitFilingWriteCard(int16_t fileNo, const std::string& ip,
                                           const std::string& folder, const std::string& name,
                                           const std::string& ext, int32_t port) = 0;
    virtual int32_t CardKitFilingWriteFROM(int16_t fileNo, const std::string& ip,
                                           const std::string& path, int32_t port) = 0;
};

// The process's binding to CardKit by name (a loaded copy by its name, then the path set with
// setCardKitLibraryPath, then the install folder). Thread-safe; each function is resolved at its
// first call.
CardKitApi& boundCardKit();
void setCardKitLibraryPath(const std::string& libraryPath);

}  // namespace actions::filing
