// Sealing of access codes under the per-user key "keys/access-codes.key" of the system home
// (mode 0600 in a 0700 folder), made on first use; concurrent first users agree on one key.
#include "access_code_cipher.h"

#include "platform/system_home.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolapi::access_code {

namespace {

using Key = std::vector<unsigned char>;
// Turns access codes into base64 text of an encrypted box and back, and masks a mode value, all
// with one key kept in a file. The key comes through loadKey, which makes the file when it is
// missing. seal pads, encrypts and encodes, and open undoes these steps in reverse order. Inside
// the process a mutex lets one thread at a time load or make the key; between processes link()
// decides whose key stays. Failures are returned as nullopt, so callers must check before using a
// result.
constexpr size_t kPadBlock = 16;
constexpr size_t kMaxStoredCode = 4096;  // a stored value beyond this is not ours

bool sodiumReady() {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static keeps the first outcome for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::filesystem::path keyPath() {
    return platform::systemHome() / "keys" / "access-codes.key";
}

enum class KeyFile { Read, Missing, Unusable };

KeyFile readKey(const std::filesystem::path& path, Key& key) {
    // O_NOFOLLOW makes a symbolic link at this path fail to open, with an error other than ENOENT,
    // so it counts as Unusable and no new key is made.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    // One byte more than a key is asked for, so an overlong file shows itself: it fills 33 bytes
    // where a key has 32.
    key.assign(crypto_secretbox_KEYBYTES + 1, 0);
    size_t got = 0;
    // A read may return fewer bytes than asked, so the loop goes on until the buffer is full, the
    // file ends or an error occurs. The size check below then catches a short result.
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got != crypto_secretbox_KEYBYTES) {
        sodium_memzero(key.data(), key.size());
        return KeyFile::Unusable;  // a key file of another size is not a key
    }
    key.resize(crypto_secretbox_KEYBYTES);
    return KeyFile::Read;
}

// Writes a new key to a private temporary file and links it into place; a key that another
// process linked first wins.
bool makeKey(const std::filesystem::path& path) {
    if (!platform::ensurePrivateDir(path.parent_path())) return false;
    // The temporary file lies in the same folder because a hard link cannot cross file systems.
    std::string temp = (path.parent_path() / "access-codes.key.XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    // The whole key must be written and synced before it gets its final name, so that a reader
    // does not find a partial one there.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    // link() fails when the name exists, where a rename would replace the other process's key.
    // EEXIST therefore counts as success, and the caller reads the key that is there.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(temp.c_str());
    return ok;
}

std::optional<Key> loadKey() {
    if (!sodiumReady()) return std::nullopt;
    static std::mutex makeMutex;
    std::lock_guard<std::mutex> lock(makeMutex);
    const std::filesystem::path path = keyPath();
    Key key;
    // Only a missing key is made. One that is there but unusable is never replaced; a key
    // another process links in meanwhile is complete, so the read after making finds it whole.
    const KeyFile found = readKey(path, key);
    if (found == KeyFile::Read) return key;
    if (found == KeyFile::Unusable) return std::nullopt;
    // The key is read back from the file instead of being handed over by makeKey, since the one in
    // place may come from another process.
    if (!makeKey(path) || readKey(path, key) != KeyFile::Read) return std::nullopt;
    return key;
}

std::optional<platform::DWORD> modeMask() {
    std::optional<Key> key = loadKey();
    if (!key) return std::nullopt;
    static constexpr char kContext[] = "AppLogDef";
    unsigned char hash[crypto_generichash_BYTES_MIN];
    // The hash depends on nothing but the fixed context and the key, so the same key gives the
    // same mask at every call. The size leaves out the string's terminating zero.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(kContext),
                       sizeof kContext - 1, key->data(), key->size());
    sodium_memzero(key->data(), key->size());
    platform::DWORD mask;
    std::memcpy(&mask, hash, sizeof mask);
    return mask;
}

}  // namespace

std::optional<std::string> seal(const std::string& code) {
    std::optional<Key> key = loadKey();
    if (!key) return std::nullopt;
    // Padding adds 1 to 16 bytes, so a full extra block is reserved: 5 bytes become 16, and 16
    // become 32.
    std::vector<unsigned char> plain(code.size() + kPadBlock, 0);
    std::memcpy(plain.data(), code.data(), code.size());
    size_t padded = 0;
    if (sodium_pad(&padded, plain.data(), code.size(), kPadBlock, plain.size()) != 0)
        return std::nullopt;
    // The box holds the nonce, then the tag and the encrypted text. A 5-byte code takes 24 + 16 +
    // 16 = 56 bytes.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   padded);
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, plain.data(), padded,
                          box.data(), key->data());
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key->data(), key->size());
    std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes a terminating zero, which is cut off here: 56 bytes need 77
    // characters of room and leave 76.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<std::string> open(const std::string& stored) {
    if (stored.empty() || stored.size() > kMaxStoredCode) return std::nullopt;
    std::vector<unsigned char> box(stored.size());
    size_t boxSize = 0;
    // With no ignored characters and no end pointer, a character outside the base64 alphabet makes
    // the whole text fail, also at its end.
    if (sodium_base642bin(box.data(), box.size(), stored.data(), stored.size(), nullptr, &boxSize,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Even an empty code fills one padded block, so less than 56 bytes cannot be a sealed code.
    // The check also keeps the subtractions below from wrapping around.
    if (boxSize < kOverhead + kPadBlock) return std::nullopt;
    std::optional<Key> key = loadKey();
    if (!key) return std::nullopt;
    std::vector<unsigned char> plain(boxSize - kOverhead);
    const int opened =
        crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                   boxSize - crypto_secretbox_NONCEBYTES, box.data(), key->data());
    sodium_memzero(key->data(), key->size());
    size_t length = 0;
    // The padding is looked at only after the box has opened, since before that the buffer holds
    // no verified text.
    if (opened != 0 || sodium_unpad(&length, plain.data(), plain.size(), kPadBlock) != 0)
        return std::nullopt;
    std::string code(reinterpret_cast<const char*>(plain.data()), length);
    sodium_memzero(plain.data(), plain.size());
    if (code.find('\0') != std::string::npos) return std::nullopt;
    return code;
}

std::optional<platform::DWORD> maskMode(platform::DWORD mode) {
    std::optional<platform::DWORD> mask = modeMask();
    if (!mask) return std::nullopt;
    // XOR undoes itself, which is why unmaskMode can call this too: with mask 0xF0, mode 0x05 is
    // stored as 0xF5 and comes back as 0x05.
    return mode ^ *mask;
}

std::optional<platform::DWORD> unmaskMode(platform::DWORD stored) {
    return maskMode(stored);
}

}  // namespace tolapi::access_code
