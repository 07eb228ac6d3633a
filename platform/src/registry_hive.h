// The in-memory tree of one registry hive and its text form (see doc/formats/registry-hive.md):
// parsing treats the file as untrusted and bounds every length, count and depth.
#pragma once

#include "platform/win_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hive {

// Bounds of what a hive holds; a file beyond them is damaged.
inline constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;
inline constexpr size_t kMaxKeyNameBytes = 255;
inline constexpr size_t kMaxValueNameBytes = 16383;
inline constexpr size_t kMaxValueBytes = 1024 * 1024;
inline constexpr size_t kMaxDepth = 512;

struct Value {
    std::string name;  // "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;  // REG_SZ: the text without its NUL
};

struct Key {
    std::string name;
    std::vector<Value> values;               // in creation order
    std::vector<std::unique_ptr<Key>> keys;  // in creation order

    Key* findKey(std::string_view child) const;
    Value* findValue(std::string_view valueName);
    const Value* findValue(std::string_view valueName) const;
    std::unique_ptr<Key> clone() const;
};

// ASCII case folding, as names compare; bytes above 0x7F compare as they are.
bool namesEqual(std::string_view a, std::string_view b);

// Walks `path` (names, no separators) from `root`; null when a level is missing.
const Key* walk(const Key& root, const std::vector<std::string>& path);
Key* walk(Key& root, const std::vector<std::string>& path);

// Parses hive text into `root`. False with a message in `error` when the text is damaged or
// truncated (no end line) or breaks a bound.
bool parse(std::string_view text, Key* root, std::string* error);

// The text form of a tree: parse(serialize(t)) gives t back.
std::string serialize(const Key& root);

}  // namespace platform::hive
