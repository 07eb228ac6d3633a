// The per-process table of object keys.
#include "chartkit/object_keys.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace chartkit {
namespace {

// Gives each pair of object address and kind a number and finds the object again by number and
// kind. Two maps hold the same pairs in both directions, so each change has to touch both under
// the one lock.
struct Keys {
    std::mutex lock;
    platform::DWORD next = 1;
    std::map<std::pair<void*, std::string>, platform::DWORD> keyOf;
    std::map<platform::DWORD, std::pair<void*, std::string>> objectOf;
};

Keys& keys() {
    static Keys* table = new Keys;  // outlives every registered object, also at exit
    return *table;
}

}  // namespace

// Asking again for the same object and kind returns the same key; 0 means no key.
platform::DWORD ObjectKey(void* object, const char* kind) {
    if (object == nullptr || kind == nullptr) return 0;
    Keys& table = keys();
    std::lock_guard<std::mutex> guard(table.lock);
    auto entry = std::make_pair(object, std::string(kind));
    auto found = table.keyOf.find(entry);
    if (found != table.keyOf.end()) return found->second;
    const platform::DWORD key = table.next++;
    // After an overflow the count skips 0, which callers get for null arguments.
    if (table.next == 0) table.next = 1;
    table.keyOf.emplace(entry, key);
    table.objectOf.emplace(key, std::move(entry));
    return key;
}

void* ObjectOfKey(platform::DWORD key, const char* kind) {
    if (kind == nullptr) return nullptr;
    Keys& table = keys();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objectOf.find(key);
    // A key is good only for the kind it was made with.
    if (found == table.objectOf.end() || found->second.second != kind) return nullptr;
    return found->second.first;
}

void ForgetObjectKey(void* object) {
    Keys& table = keys();
    std::lock_guard<std::mutex> guard(table.lock);
    // The map sorts by address first, so all kinds of one object stand side by side from here.
    for (auto it = table.keyOf.lower_bound({object, std::string()});
         it != table.keyOf.end() && it->first.first == object;) {
        table.objectOf.erase(it->second);
        it = table.keyOf.erase(it);
    }
}

}  // namespace chartkit
