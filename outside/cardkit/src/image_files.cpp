// Filing image files read and written record by record through handles: a reader walks the
// file's bytes in their fixed order, bounding every count by what is left; a writer collects the
// records and writes the whole file only when every file and block promised is there.
#include "cardkit/cardkit.h"

#include "image_layout.h"
#include "local_files.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace outside::cardkit {
namespace {

// Gives callers integer handles onto filing images held whole in memory; the disk is used when a
// reader is opened and when a writer is finished. A reader loads and checks the file, then moves a
// position through graph header, DLE headers if there are some, folder header, and file headers
// with their blocks. A writer appends records in that same order until CardKitEndHdrWrite saves
// them. The stage and the counts of files and blocks still due decide which call is accepted next.
// Both directions share one handle table behind one mutex.
enum class Stage { Headers, Dle, Folder, Files, Done };

// State behind one handle. A reader keeps pos at or below bytes.size(), which the bounds checks
// rely on when they subtract; a writer appends to bytes and leaves pos alone.
struct Image {
    bool writing = false;
    std::string path;
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    Stage stage = Stage::Headers;
    int32_t dleCount = 0;
    int32_t filesLeft = 0;   // files still to come
    int32_t blocksLeft = 0;  // blocks of the current file still to come
    // 2 or 4, from the mode of the current file header; a block call whose item type has another
    // size is refused.
    size_t width = 2;        // item width of the current file
};

// Guards the table, the last key and, since bodies run under it, the images in the table.
std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<int32_t, std::unique_ptr<Image>>& table() {
    static std::map<int32_t, std::unique_ptr<Image>> images;
    return images;
}
int32_t& lastKey() {
    static int32_t key = 0;
    return key;
}

// Runs `body` on the image of `handle` under the table's lock; kCardKitUnknownError for an
// unknown handle or one of the wrong direction.
template <class Body>
int32_t withImage(int32_t handle, bool writing, Body body) {
    // Held until body returns, so another thread cannot close the image meanwhile. The mutex is
    // not recursive, so a body must not call a function that takes a handle.
    std::lock_guard lock(tableMutex());
    auto found = table().find(handle);
    if (found == table().end() || found->second->writing != writing) return kCardKitUnknownError;
    return body(*found->second);
}

// Copies the next size bytes to out and moves past them. When fewer are left it returns false with
// position and out untouched; comparing with the remainder avoids an overflow in pos + size.
bool take(Image& image, void* out, size_t size) {
    if (size > image.bytes.size() - image.pos) return false;
    if (size > 0) std::memcpy(out, image.bytes.data() + image.pos, size);
    image.pos += size;
    return true;
}

// Appends the record's memory as it stands, padding and host byte order included, so T has to be a
// plain record whose layout matches the file's.
template <class T>
void put(Image& image, const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    image.bytes.insert(image.bytes.end(), p, p + sizeof record);
}

// Passes over the current file's blocks that were not read.
int32_t skipBlocks(Image& image) {
    // Goes block by block because lengths vary: 3 items of width 2 make a block of 33 + 2 + 6 = 41
    // bytes, so the next block is found through this one's count.
    while (image.blocksLeft > 0) {
        FilingBlockName name{};
        uint16_t count = 0;
        if (!take(image, &name, sizeof name) || !take(image, &count, sizeof count) ||
            size_t{count} * image.width > image.bytes.size() - image.pos)
            return kCardKitFileReadError;
        image.pos += size_t{count} * image.width;
        --image.blocksLeft;
    }
    return kCardKitOk;
}

// The item type picks the width: int16_t for files of width 2, int32_t for width 4. A failure
// leaves the position at the block's start and blocksLeft unchanged, so the caller can try the
// same block again with another count.
template <class Item>
int32_t readBlock(int32_t handle, FilingBlockName* name, Item* items, int32_t count) {
    if (name == nullptr || (items == nullptr && count > 0)) return kCardKitUnknownError;
    return withImage(handle, false, [&](Image& image) {
        if (image.stage != Stage::Files || image.blocksLeft <= 0) return kCardKitNoData;
        if (image.width != sizeof(Item)) return kCardKitNoData;  // a block of the other width
        const size_t start = image.pos;
        FilingBlockName stored{};
        uint16_t storedCount = 0;
        if (!take(image, &stored, sizeof stored) || !take(image, &storedCount, sizeof storedCount)) {
            image.pos = start;
            return kCardKitFileReadError;
        }
        // A stored count the file cannot hold is a damaged file, whatever the caller asks.
        const size_t size = size_t{storedCount} * sizeof(Item);
        if (size > image.bytes.size() - image.pos) {
            image.pos = start;
            return kCardKitFileReadError;
        }
        // A negative count also ends here, since the stored one is 0 to 65535. The caller's buffer
        // is not written before the counts agree.
        if (count != storedCount) {
            image.pos = start;
            return kCardKitNoData;
        }
        if (size > 0) std::memcpy(items, image.bytes.data() + image.pos, size);
        image.pos += size;
        stored.text[sizeof stored.text - 1] = '\0';
        *name = stored;
        --image.blocksLeft;
        return kCardKitOk;
    });
}

// Appends name, count and items as one block. The count goes into 16 bits, so 65535 is the
// largest; 0 is allowed, and items may then be null.
template <class Item>
int32_t writeBlock(int32_t handle, const FilingBlockName* name, const Item* items, int32_t count) {
    if (name == nullptr || count < 0 || count > UINT16_MAX || (items == nullptr && count > 0))
        return kCardKitUnknownError;
    return withImage(handle, true, [&](Image& image) {
        if (image.stage != Stage::Files || image.blocksLeft <= 0 || image.width != sizeof(Item))
            return kCardKitUnknownError;
        FilingBlockName stored = *name;
        stored.text[sizeof stored.text - 1] = '\0';
        put(image, stored);
        put(image, static_cast<uint16_t>(count));
        const auto* p = reinterpret_cast<const uint8_t*>(items);
        image.bytes.insert(image.bytes.end(), p, p + size_t(count) * sizeof(Item));
        --image.blocksLeft;
        return kCardKitOk;
    });
}

}  // namespace
}  // namespace outside::cardkit

using namespace outside::cardkit;

extern "C" {

// Returns a key, or 0 on failure. A writer begins with 12 bytes in memory: signature at 0, version
// at 8 and two reserved zeros.
int32_t CardKitFileOpen(const char* path, int32_t mode) {
    if (path == nullptr || (mode != kCardKitRead && mode != kCardKitWrite)) return 0;
    auto image = std::make_unique<Image>();
    image->path = path;
    if (mode == kCardKitWrite) {
        image->writing = true;
        image->bytes.assign(kGraphOffset, 0);
        std::memcpy(image->bytes.data(), kImageSignature, sizeof kImageSignature);
        std::memcpy(image->bytes.data() + kVersionOffset, &kImageVersion, sizeof kImageVersion);
    } else {
        if (readLocalFile(path, kMaxImageBytes, image->bytes) != kCardKitOk) return 0;
        uint16_t version = 0;
        if (image->bytes.size() < kGraphOffset ||
            std::memcmp(image->bytes.data(), kImageSignature, sizeof kImageSignature) != 0)
            return 0;  // no filing image of ours
        std::memcpy(&version, image->bytes.data() + kVersionOffset, sizeof version);
        if (version != kImageVersion) return 0;
        image->pos = kGraphOffset;
    }
    // Taken after the file has been read, so a slow disk does not hold up calls on other handles.
    std::lock_guard lock(tableMutex());
    // Keys count up and skip 0 and keys in use, so a stale key never reaches a new image.
    do {
        lastKey() = lastKey() == INT32_MAX ? 1 : lastKey() + 1;
    } while (table().count(lastKey()) != 0);
    table().emplace(lastKey(), std::move(image));
    return lastKey();
}

// Frees the image for either direction. Closing a writer throws away the records collected so far;
// saving is done by CardKitEndHdrWrite.
int32_t CardKitFileClose(int32_t handle) {
    std::lock_guard lock(tableMutex());
    return table().erase(handle) == 1 ? kCardKitOk : kCardKitUnknownError;
}

int32_t CardKitGrafHdrRead(int32_t handle, GRAFHDR* graph, ESCHDR* esc, int32_t* dleCount) {
    if (graph == nullptr || esc == nullptr || dleCount == nullptr) return kCardKitUnknownError;
    return withImage(handle, false, [&](Image& image) {
        if (image.stage != Stage::Headers) return kCardKitNoData;
        GRAFHDR g{};
        ESCHDR e{};
        int32_t n = 0;
        if (!take(image, &g, sizeof g) || !take(image, &e, sizeof e) || !take(image, &n, sizeof n))
            return kCardKitFileReadError;
        // Dividing the bytes left avoids an overflowing product: with 105 bytes left and 40-byte
        // headers 2 fit, so a count of 3 is refused.
        if (n < 0 || size_t(n) > (image.bytes.size() - image.pos) / sizeof(DLEHDR))
            return kCardKitFileReadError;
        *graph = g;
        *esc = e;
        *dleCount = n;
        image.dleCount = n;
        image.stage = n > 0 ? Stage::Dle : Stage::Folder;
        return kCardKitOk;
    });
}

// The array needs room for the dleCount that CardKitGrafHdrRead returned, as no size is passed in.
// The call may be left out and succeeds once per image.
int32_t CardKitDLEHdrRead(int32_t handle, DLEHDR* headers) {
    if (headers == nullptr) return kCardKitUnknownError;
    return withImage(handle, false, [&](Image& image) {
        if (image.stage != Stage::Dle) return kCardKitNoData;
        // The count was bounded by the file when the graph header was read.
        take(image, headers, size_t(image.dleCount) * sizeof(DLEHDR));
        image.stage = Stage::Folder;
        return kCardKitOk;
    });
}

int32_t CardKitFoldHdrRead(int32_t handle, FOLDHDR* folder) {
    if (folder == nullptr) return kCardKitUnknownError;
    return withImage(handle, false, [&](Image& image) {
        if (image.stage == Stage::Dle) {
            image.pos += size_t(image.dleCount) * sizeof(DLEHDR);
            image.stage = Stage::Folder;
        }
        if (image.stage != Stage::Folder) return kCardKitNoData;
        FOLDHDR f{};
        if (!take(image, &f, sizeof f)) return kCardKitFileReadError;
        if (f.File_counts < 0 ||
            size_t(f.File_counts) > (image.bytes.size() - image.pos) / sizeof(FILEHDR))
            return kCardKitFileReadError;
        *folder = f;
        image.filesLeft = f.File_counts;
        image.stage = Stage::Files;
        return kCardKitOk;
    });
}

int32_t CardKitFileHdrRead(int32_t handle, FILEHDR* file, int32_t* longFlag) {
    if (file == nullptr || longFlag == nullptr) return kCardKitUnknownError;
    return withImage(handle, false, [&](Image& image) {
        if (image.stage != Stage::Files) return kCardKitNoData;
        // Runs before the filesLeft test, so damage in unread blocks of the last file is reported
        // as a read error and not as the end of the files.
        if (int32_t code = skipBlocks(image)) return code;
        if (image.filesLeft <= 0) return kCardKitNoData;
        FILEHDR f{};
        if (!take(image, &f, sizeof f)) return kCardKitFileReadError;
        if (f.Block_counts < 0 || f.Device_counts < 0 ||
            size_t(f.Block_counts) > (image.bytes.size() - image.pos) / kBlockHeadSize)
            return kCardKitFileReadError;
        *file = f;
        *longFlag = (f.mode & kModeLongItems) != 0 ? 1 : 0;
        image.width = itemWidth(f);
        image.blocksLeft = f.Block_counts;
        --image.filesLeft;
        return kCardKitOk;
    });
}

int32_t CardKitiBlockDataRead(int32_t handle, FilingBlockName* name, int16_t* items, int32_t count) {
    return readBlock(handle, name, items, count);
}

int32_t CardKitlBlockDataRead(int32_t handle, FilingBlockName* name, int32_t* items, int32_t count) {
    return readBlock(handle, name, items, count);
}

// Writes everything that precedes the first file in one call and goes straight to the Files stage.
// Arguments are checked before anything is appended, so a refused call leaves the image unchanged.
int32_t CardKitGrafHdrWrite(int32_t handle, const GRAFHDR* graph, const ESCHDR* esc,
                            const DLEHDR* firstDle, const FOLDHDR* folder, int32_t dleCount) {
    if (graph == nullptr || esc == nullptr || folder == nullptr || dleCount < 0 ||
        (dleCount > 0 && firstDle == nullptr) || folder->File_counts < 0)
        return kCardKitUnknownError;
    return withImage(handle, true, [&](Image& image) {
        if (image.stage != Stage::Headers) return kCardKitUnknownError;
        put(image, *graph);
        put(image, *esc);
        put(image, dleCount);
        for (int32_t i = 0; i < dleCount; ++i) put(image, firstDle[i]);
        put(image, *folder);
        image.filesLeft = folder->File_counts;
        image.stage = Stage::Files;
        return kCardKitOk;
    });
}

// Refused while blocks of the previous file are due; a reader may skip blocks, a writer may not.
int32_t CardKitFileHdrWrite(int32_t handle, const FILEHDR* file) {
    if (file == nullptr || file->Block_counts < 0 || file->Device_counts < 0)
        return kCardKitUnknownError;
    return withImage(handle, true, [&](Image& image) {
        if (image.stage != Stage::Files || image.blocksLeft > 0 || image.filesLeft <= 0)
            return kCardKitUnknownError;
        put(image, *file);
        image.width = itemWidth(*file);
        image.blocksLeft = file->Block_counts;
        --image.filesLeft;
        return kCardKitOk;
    });
}

int32_t CardKitiBlockDataWrite(int32_t handle, const FilingBlockName* name, const int16_t* items,
                               int32_t count) {
    return writeBlock(handle, name, items, count);
}

int32_t CardKitlBlockDataWrite(int32_t handle, const FilingBlockName* name, const int32_t* items,
                               int32_t count) {
    return writeBlock(handle, name, items, count);
}

// Once a writer is found it is taken out of the table, so its handle is gone whatever the result
// and the disk write runs without the lock. After a failure the caller has to open and fill a new
// image.
int32_t CardKitEndHdrWrite(int32_t handle) {
    std::unique_ptr<Image> image;
    {
        std::lock_guard lock(tableMutex());
        auto found = table().find(handle);
        if (found == table().end() || !found->second->writing) return kCardKitUnknownError;
        image = std::move(found->second);
        table().erase(found);
    }
    // An image short of a promised file or block is not written.
    if (image->stage != Stage::Files || image->filesLeft > 0 || image->blocksLeft > 0)
        return kCardKitUnknownError;
    return writeLocalFile(image->path, image->bytes);
}

}  // extern "C"
