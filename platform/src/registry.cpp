// The registry calls: key handles in a per-process table, each naming a root and a key path, over
// the hive files of registry_store.
#include "platform/registry.h"

#include "registry_store.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

using hive::Change;
using hive::Key;

// A handle stands for a path and not for a node in memory. Calls walk that path again in the tree
// they have at hand, so a handle survives changes to the hive, notices when its key is gone, and
// works again if a key is made anew at the same path.
struct OpenKey {
    HKEY root = 0;
    // Levels from the root downwards; empty for the root itself.
    std::vector<std::string> path;
};

// Guards g_handles and g_nextHandle. Do not call into the hive while holding it: RegCreateKeyEx
// takes it from inside a changeHive callback, so the opposite order could deadlock.
std::mutex g_handleMutex;
std::unordered_map<HKEY, OpenKey> g_handles;
// addHandle advances this before using it, so the first handle given out is 0x1004.
HKEY g_nextHandle = 0x1000;

// The roots are not in the handle table. They can be used without opening them, and closing them
// does nothing.
bool isRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Hands out a copy of the entry, so the caller can go on without the mutex even if another thread
// closes the handle meanwhile.
LONG resolve(HKEY key, OpenKey* out) {
    if (isRoot(key)) {
        *out = OpenKey{key, {}};
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(g_handleMutex);
    auto it = g_handles.find(key);
    if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
    *out = it->second;
    return ERROR_SUCCESS;
}

HKEY addHandle(OpenKey key) {
    std::lock_guard<std::mutex> guard(g_handleMutex);
    // Handles stay below the predefined roots and skip numbers still in use.
    do {
        // After 0x7FFFFFF0 the numbers start over at 0x1000. The search and the insert below share
        // one lock, so two threads cannot pick the same number.
        g_nextHandle = g_nextHandle >= 0x7FFFFFF0u ? 0x1000 : g_nextHandle + 4;
    } while (g_handles.count(g_nextHandle) != 0);
    g_handles.emplace(g_nextHandle, std::move(key));
    return g_nextHandle;
}

// Splits "A\B\C" into its levels. Empty levels (a leading, doubled or trailing "\") and names
// longer than Windows allows are invalid.
LONG splitPath(const std::string& subKey, std::vector<std::string>* levels) {
    levels->clear();
    // An empty path is valid and has no levels: it names the parent key itself.
    if (subKey.empty()) return ERROR_SUCCESS;
    size_t start = 0;
    for (;;) {
        size_t sep = subKey.find('\\', start);
        // For "A\B" the first round takes "A" and moves start to 2, and the second takes "B" up to
        // the end. For "A\" the second round gets an empty level and is refused.
        std::string level = subKey.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (level.empty() || level.size() > hive::kMaxKeyNameBytes) return ERROR_INVALID_PARAMETER;
        levels->push_back(std::move(level));
        if (levels->size() > hive::kMaxDepth) return ERROR_INVALID_PARAMETER;
        if (sep == std::string::npos) return ERROR_SUCCESS;
        start = sep + 1;
    }
}

// Resolves a handle plus a relative path into a root and a full path.
LONG target(HKEY parent, const std::string& subKey, OpenKey* out) {
    LONG result = resolve(parent, out);
    if (result != ERROR_SUCCESS) return result;
    std::vector<std::string> levels;
    result = splitPath(subKey, &levels);
    if (result != ERROR_SUCCESS) return result;
    // splitPath has checked the relative part alone, and the handle's own path adds to it. The
    // limit matters beyond this call: hive::parse refuses stored paths deeper than kMaxDepth, so a
    // deeper key could not be read back from its text.
    if (out->path.size() + levels.size() > hive::kMaxDepth) return ERROR_INVALID_PARAMETER;
    out->path.insert(out->path.end(), levels.begin(), levels.end());
    return ERROR_SUCCESS;
}

// Makes every missing level of `path`, keeping the case given. Returns the key.
Key* createPath(Key& tree, const std::vector<std::string>& path, Change& change) {
    Key* key = &tree;
    for (const auto& level : path) {
        Key* child = key->findKey(level);
        if (child == nullptr) {
            auto made = std::make_unique<Key>();
            made->name = level;
            // The raw pointer is taken before the unique_ptr moves into the list. It stays good
            // afterwards, because the list holds pointers and the Key itself does not move.
            child = made.get();
            key->keys.push_back(std::move(made));
            // Set only when a level was added and never reset, so the caller can tell a new key
            // from one that was there.
            change = Change::Made;
        }
        key = child;
    }
    return key;
}

// The key an open handle names, in a tree just read. Root keys always exist.
LONG readKey(const OpenKey& open, std::shared_ptr<const Key>* tree, const Key** key) {
    // *key points into *tree, so the caller must hold on to the shared_ptr for as long as it uses
    // the key.
    LONG result = hive::readHive(open.root, tree);
    if (result != ERROR_SUCCESS) return result;
    *key = hive::walk(**tree, open.path);
    // An open handle whose path no longer leads anywhere means the key was deleted after opening,
    // hence a code other than "not found".
    return *key == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// The bytes a caller receives: REG_SZ with its terminating NUL.
std::vector<BYTE> callerBytes(const hive::Value& value) {
    std::vector<BYTE> bytes = value.data;
    // setValue stores text without the NUL, so "abc" is 3 bytes in the hive and 4 for the caller.
    if (value.type == REG_SZ) bytes.push_back(0);
    return bytes;
}

LONG setValue(Key& key, const std::string& name, DWORD type, const BYTE* data, DWORD size, Change& change) {
    hive::Value value;
    value.name = name;
    value.type = type;
    if (type == REG_SZ) {
        // Stored as text: up to the first NUL, which is how Windows programs read it back.
        if (size != 0) value.data.assign(data, data + strnlen(reinterpret_cast<const char*>(data), size));
    } else {
        value.data.assign(data, data + size);
    }
    hive::Value* existing = key.findValue(name);
    if (existing != nullptr) {
        // Returning with change untouched means that writing the same type and bytes again does
        // not count as a change to the hive.
        if (existing->type == value.type && existing->data == value.data) return ERROR_SUCCESS;
        existing->type = value.type;
        existing->data = std::move(value.data);  // the name keeps the case it was created with
    } else {
        // New values go to the end, so RegEnumValue lists them in the order they were created.
        key.values.push_back(std::move(value));
    }
    change = Change::Made;
    return ERROR_SUCCESS;
}

// Has to run before setValue, which relies on it: data may be null only when size is 0, and a
// REG_DWORD has exactly its four bytes.
LONG checkValueArguments(const std::string& name, DWORD type, const BYTE* data, DWORD size) {
    if (name.size() > hive::kMaxValueNameBytes || size > hive::kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    // The text form has a word for just these four types. serializeKey would write another one as
    // "binary", and its type would be lost.
    if (type != REG_SZ && type != REG_DWORD && type != REG_BINARY && type != REG_NONE) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

}  // namespace

// The handle is added last, once the hive change has succeeded. A failure therefore leaves *result
// as it was and no entry behind in the table.
LONG RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result, DWORD* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    LONG status = target(parent, subKey, &open);
    if (status != ERROR_SUCCESS) return status;
    // Carries the outcome out of the callback, whose own change variable is out of reach when the
    // disposition is set below.
    Change made = Change::None;
    status = hive::changeHive(open.root, [&](Key& tree, Change& change) {
        if (hive::walk(tree, open.path) == nullptr) {
            // A handle whose own key was deleted cannot grow new subkeys under it.
            OpenKey base;
            resolve(parent, &base);
            // createPath would otherwise bring the parent back. If a handle to "A" is open and "A"
            // is deleted, creating "B" through that handle must fail and not make "A\B". Through a
            // root this check always passes, as an empty path is found in every tree.
            if (hive::walk(tree, base.path) == nullptr) return ERROR_KEY_DELETED;
        }
        createPath(tree, open.path, change);
        made = change;
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    if (disposition != nullptr) {
        *disposition = made == Change::Made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = addHandle(std::move(open));
    return ERROR_SUCCESS;
}

// Unlike RegCreateKeyEx this makes nothing: a key missing now gives ERROR_FILE_NOT_FOUND. If it
// vanishes after opening, later queries through the handle give ERROR_KEY_DELETED.
LONG RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    LONG status = target(parent, subKey, &open);
    if (status != ERROR_SUCCESS) return status;
    std::shared_ptr<const Key> tree;
    status = hive::readHive(open.root, &tree);
    if (status != ERROR_SUCCESS) return status;
    if (hive::walk(*tree, open.path) == nullptr) return ERROR_FILE_NOT_FOUND;
    *result = addHandle(std::move(open));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (isRoot(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_handleMutex);
    // Closing a handle twice gives ERROR_INVALID_HANDLE the second time, as long as its number has
    // not been given out again.
    return g_handles.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const std::string& name, DWORD* type, BYTE* data, DWORD* size) {
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    LONG status = resolve(key, &open);
    if (status != ERROR_SUCCESS) return status;
    std::shared_ptr<const Key> tree;
    const Key* found = nullptr;
    status = readKey(open, &tree, &found);
    if (status != ERROR_SUCCESS) return status;
    const hive::Value* value = found->findValue(name);
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;

    std::vector<BYTE> bytes = callerBytes(*value);
    if (type != nullptr) *type = value->type;
    DWORD needed = static_cast<DWORD>(bytes.size());
    // Without a buffer this is a size query: the caller learns the type and the bytes needed, then
    // calls again with room for them.
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return ERROR_SUCCESS;
    }
    // On input *size is the room in data, on output the bytes needed. Stored text "abc" with room
    // for 3 needs 4, so nothing is copied and *size becomes 4. The type has been set by then.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // The data pointer of an empty vector may be null, which memcpy does not allow even for 0
    // bytes.
    if (needed != 0) memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
    LONG status = checkValueArguments(name, type, data, size);
    if (status != ERROR_SUCCESS) return status;
    OpenKey open;
    status = resolve(key, &open);
    if (status != ERROR_SUCCESS) return status;
    return hive::changeHive(open.root, [&](Key& tree, Change& change) {
        // The key is looked up in the tree passed to the callback, so the check that it exists and
        // the edit work on the same state.
        Key* found = hive::walk(tree, open.path);
        if (found == nullptr) return ERROR_KEY_DELETED;
        return setValue(*found, name, type, data, size, change);
    });
}

LONG RegDeleteValue(HKEY key, const std::string& name) {
    OpenKey open;
    LONG status = resolve(key, &open);
    if (status != ERROR_SUCCESS) return status;
    return hive::changeHive(open.root, [&](Key& tree, Change& change) {
        Key* found = hive::walk(tree, open.path);
        if (found == nullptr) return ERROR_KEY_DELETED;
        for (auto it = found->values.begin(); it != found->values.end(); ++it) {
            if (hive::namesEqual(it->name, name)) {
                // The erase invalidates the iterator, so the loop has to end here. One match is
                // enough, since names are unique apart from case.
                found->values.erase(it);
                change = Change::Made;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Deletes the key at `open.path`; `whole` also takes its subkeys, else they refuse the delete.
LONG deleteKey(HKEY parent, const std::string& subKey, bool whole) {
    OpenKey open;
    LONG status = target(parent, subKey, &open);
    if (status != ERROR_SUCCESS) return status;
    return hive::changeHive(open.root, [&](Key& tree, Change& change) {
        Key* found = hive::walk(tree, open.path);
        if (found == nullptr) return ERROR_FILE_NOT_FOUND;
        // A subKey that is not empty adds at least one level, so past this branch open.path has a
        // last element and the end() - 1 below is valid.
        if (open.path.empty() || subKey.empty()) {
            // No name: RegDeleteTree empties the key itself; a key cannot delete itself.
            if (!whole) return ERROR_INVALID_PARAMETER;
            if (!found->keys.empty() || !found->values.empty()) change = Change::Made;
            // The key itself stays, so handles to it remain usable.
            found->keys.clear();
            found->values.clear();
            return ERROR_SUCCESS;
        }
        // Only subkeys block the delete; values go with the key.
        if (!whole && !found->keys.empty()) return ERROR_ACCESS_DENIED;
        std::vector<std::string> parentPath(open.path.begin(), open.path.end() - 1);
        Key* holder = hive::walk(tree, parentPath);
        for (auto it = holder->keys.begin(); it != holder->keys.end(); ++it) {
            // Compares addresses, since found came out of this same tree. The holder cannot be
            // null: the walk to found passed through it.
            if (it->get() == found) {
                // The list owns its keys, so this frees the whole subtree and found must not be
                // used afterwards.
                holder->keys.erase(it);
                break;
            }
        }
        change = Change::Made;
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegDeleteKey(HKEY parent, const std::string& subKey) { return deleteKey(parent, subKey, false); }

LONG RegDeleteTree(HKEY parent, const std::string& subKey) { return deleteKey(parent, subKey, true); }

// Each call reads the hive anew and counts from its current state. Deleting subkey 0 makes the
// former subkey 1 the new 0, so a loop that deletes while it counts upwards would skip keys; count
// downwards or keep asking for index 0.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    LONG status = resolve(key, &open);
    if (status != ERROR_SUCCESS) return status;
    std::shared_ptr<const Key> tree;
    const Key* found = nullptr;
    status = readKey(open, &tree, &found);
    if (status != ERROR_SUCCESS) return status;
    if (index >= found->keys.size()) return ERROR_NO_MORE_ITEMS;
    *name = found->keys[index]->name;
    return ERROR_SUCCESS;
}

// Follows the same index rule as RegEnumKeyEx. The type and data pointers may be null, and text
// comes with its terminating NUL.
LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    LONG status = resolve(key, &open);
    if (status != ERROR_SUCCESS) return status;
    std::shared_ptr<const Key> tree;
    const Key* found = nullptr;
    status = readKey(open, &tree, &found);
    if (status != ERROR_SUCCESS) return status;
    if (index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
    const hive::Value& value = found->values[index];
    *name = value.name;
    if (type != nullptr) *type = value.type;
    if (data != nullptr) *data = callerBytes(value);
    return ERROR_SUCCESS;
}

// Needs no handle to be opened or closed. A bad path, a missing key or value and a value of
// another type all give nullopt, and the text comes without a NUL.
std::optional<std::string> regReadString(HKEY root, const std::string& path, const std::string& name) {
    OpenKey open;
    if (target(root, path, &open) != ERROR_SUCCESS) return std::nullopt;
    std::shared_ptr<const Key> tree;
    const Key* found = nullptr;
    if (readKey(open, &tree, &found) != ERROR_SUCCESS) return std::nullopt;
    const hive::Value* value = found->findValue(name);
    if (value == nullptr || value->type != REG_SZ) return std::nullopt;
    return std::string(value->data.begin(), value->data.end());
}

std::optional<DWORD> regReadDword(HKEY root, const std::string& path, const std::string& name) {
    OpenKey open;
    if (target(root, path, &open) != ERROR_SUCCESS) return std::nullopt;
    std::shared_ptr<const Key> tree;
    const Key* found = nullptr;
    if (readKey(open, &tree, &found) != ERROR_SUCCESS) return std::nullopt;
    const hive::Value* value = found->findValue(name);
    if (value == nullptr || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
    const auto& d = value->data;
    // Puts the number together byte by byte, so the result does not depend on the machine's byte
    // order: 2C 01 00 00 gives 300.
    return static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16 |
           static_cast<DWORD>(d[3]) << 24;
}

namespace {

// Creates the key and sets the value in one change of the hive.
LONG writeValueAt(HKEY root, const std::string& path, const std::string& name, DWORD type,
                  const BYTE* data, DWORD size) {
    LONG status = checkValueArguments(name, type, data, size);
    if (status != ERROR_SUCCESS) return status;
    OpenKey open;
    status = target(root, path, &open);
    if (status != ERROR_SUCCESS) return status;
    return hive::changeHive(open.root, [&](Key& tree, Change& change) {
        // Missing levels are made here, where RegSetValueEx would report ERROR_KEY_DELETED. As
        // setValue never resets change, a key made here still counts.
        Key* key = createPath(tree, open.path, change);
        return setValue(*key, name, type, data, size, change);
    });
}

}  // namespace

LONG regWriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    // The terminating NUL is passed along and counts towards the limit, so the longest text is one
    // byte shorter than kMaxValueBytes. Text with a NUL inside is cut there by setValue.
    if (value.size() >= hive::kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    return writeValueAt(root, path, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

LONG regWriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    // Lowest byte first, the order regReadDword expects: 300 becomes 2C 01 00 00.
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    return writeValueAt(root, path, name, REG_DWORD, bytes, sizeof(bytes));
}

}  // namespace platform
