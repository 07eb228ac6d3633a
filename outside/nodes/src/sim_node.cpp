// A simulated node answering requests: device reads with generators applied first, device
// writes, backup memory blocks, card and flash files, project download with password, clock.
#include "nodes/sim_node.h"

#include "nodes/card_content.h"

#include "laddertab/device_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>

namespace outside::nodes {

namespace {

// Answers node requests from state held in memory: device areas, backup memory, card, flash and
// project files, and a clock kept as an offset to the system time. SimNode::create fills that
// state from the configuration, and handle then dispatches each request by kind, checking the
// payload before it changes anything. Device reads first let the generators write their current
// values into the same memory that writes go to. A project password unlocks downloads for one
// connection until the next reset. saveState and loadState carry the lasting parts across runs and
// must agree on field order.
constexpr int kCodeWord = 0;
constexpr int kCodeBit = 1;

// The numeric conversions throw on text that is not a number, so Csv and Hex arguments must be
// well formed before they get here. The limit is applied to File content only.
bool loadContent(CardContent content, const std::string& argument, const std::string& name,
                 const std::filesystem::path& folder, size_t limit, std::vector<uint8_t>& out,
                 std::string& error) {
    switch (content) {
    case CardContent::Csv: out = loggedCsv(name, std::stoi(argument)); return true;
    case CardContent::Jpeg: out = screenCaptureJpeg(); return true;
    case CardContent::Text: out.assign(argument.begin(), argument.end()); return true;
    case CardContent::Hex:
        out.clear();
        // Takes two digits at a time, so "0aff" gives the bytes 0x0A and 0xFF; an odd last digit
        // is ignored.
        for (size_t i = 0; i + 1 < argument.size(); i += 2)
            out.push_back(static_cast<uint8_t>(std::stoul(argument.substr(i, 2), nullptr, 16)));
        return true;
    case CardContent::File: {
        // An absolute argument replaces the folder, as the path operator / defines it.
        const std::filesystem::path p = folder / argument;
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            error = "cannot read " + p.string();
            return false;
        }
        // Asking for one byte more than allowed reveals an oversized file without reading all of
        // it: with a limit of 100, getting 101 bytes means too large.
        out.assign(limit + 1, 0);
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        out.resize(static_cast<size_t>(in.gcount()));
        if (out.size() > limit) {
            error = p.string() + " is larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        return true;
    }
    }
    return false;
}

// The digits are lowercase, and passwordMatches compares them as text, so the configured digest
// has to be lowercase as well.
std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

int64_t systemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A bit travels as a whole byte in requests and replies.
size_t unitBytes(DeviceUnit unit) {
    return unit == DeviceUnit::Bit ? 1 : unit == DeviceUnit::Word16 ? 2 : 4;
}

}  // namespace

// m_memory is built from the member m_table, so m_table must be declared before it in the class:
// members are initialised in declaration order, not in the order of this list.
SimNode::SimNode(const NodeConfig& config, const laddertab::ControllerTable& table)
    : m_config(config), m_table(table), m_memory(m_table), m_backup(config.backupSize, 0) {}

// Stops at the first entry that cannot be used and returns null with error naming the node. The
// partly filled node is freed by its unique_ptr.
std::unique_ptr<SimNode> SimNode::create(const NodeConfig& config,
                                         const laddertab::ControllerTable& table,
                                         const std::filesystem::path& folder, std::string& error) {
    std::unique_ptr<SimNode> node(new SimNode(config, table));
    const std::string where = "node \"" + config.name + "\": ";
    for (const auto& g : config.generators) {
        Generator gen;
        gen.config = g;
        gen.walkValue = g.value;
        // A word device by its word access; a plain bit or a bit of a word by its bit access.
        auto parsed = laddertab::parseDeviceText(node->m_table, g.device, kCodeWord);
        // A dot marks a bit of a word, so such a text goes on to the bit parse even if it also
        // parses as a word.
        if (parsed && g.device.find('.') == std::string::npos) {
            gen.address = parsed->address;
            // Bit 0x80 of the parsed code selects the 32-bit unit.
            gen.unit = (parsed->address.code & 0x80) ? DeviceUnit::Word32 : DeviceUnit::Word16;
        } else if ((parsed = laddertab::parseDeviceText(node->m_table, g.device, kCodeBit))) {
            gen.address = parsed->address;
            gen.unit = DeviceUnit::Bit;
        } else {
            error = "line " + std::to_string(g.line) + ": " + where + "device \"" + g.device +
                    "\" is not a device of type " + std::to_string(config.type);
            return nullptr;
        }
        node->m_generators.push_back(gen);
    }
    for (const auto& d : config.loggedData)
        node->m_logged[d.kind] = loggedKindCsv(d.kind, config.name, d.rows);
    size_t cardBytes = 0;
    // Taken once, so all card files without a time of their own carry the same stamp.
    const DosTime started = dosTimeOf(systemMs());
    for (const auto& c : config.cardFiles) {
        std::vector<uint8_t> bytes;
        if (!loadContent(c.content, c.argument, c.name, folder, kMaxCardFileBytes, bytes, error)) {
            error = where + error;
            return nullptr;
        }
        // The size has to be added before the bytes are moved into the card below.
        cardBytes += bytes.size();
        if (cardBytes > kCardCapacity) {
            error = where + "card files exceed the card's 64 MiB";
            return nullptr;
        }
        // Names that differ only in ASCII case share a key, so a later entry replaces an earlier
        // one, though both have counted towards the capacity.
        node->m_card[cardKey(c.name)] = {c.name, std::move(bytes), c.time.value_or(started)};
    }
    for (const auto& f : config.flashFiles) {
        std::vector<uint8_t> bytes;
        if (!loadContent(f.content, f.argument, {}, folder, kMaxFlashFileBytes, bytes, error)) {
            error = where + error;
            return nullptr;
        }
        node->m_flash[f.number] = std::move(bytes);
    }
    if (config.symbolDate) {
        // The file is zero except for the date, stored low byte first: 0x12345678 becomes 78 56 34
        // 12. Placed among the projects, it is served by ProjectRead like any downloaded file.
        std::vector<uint8_t> symbols(kSymbolFileSize, 0);
        for (size_t i = 0; i < 4; ++i)
            symbols[kSymbolDateOffset + i] = static_cast<uint8_t>(*config.symbolDate >> (8 * i));
        node->m_projects[kSymbolFileNumber] = std::move(symbols);
    }
    node->m_captureBusyLeft = config.captureBusy;
    return node;
}

// Makes lookups ignore ASCII case while CardFile::path keeps the spelling given: "Capture/a.jpg"
// is found under "CAPTURE/A.JPG". Other bytes stay as they are, whatever the locale.
std::string SimNode::cardKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

int64_t SimNode::nodeClockMs() const {
    return systemMs() + m_clockOffsetMs;
}

// The file being replaced does not count towards the space used. With a capacity of 100 and 90 in
// use, 30 of it by the old copy, a new file of 40 just fits: 40 + 60 = 100. A refused file leaves
// the card unchanged.
NodeStatus SimNode::storeCardFile(const std::string& path, std::vector<uint8_t> bytes, DosTime time) {
    if (bytes.size() > kMaxCardFileBytes) return NodeStatus::TooLarge;
    const std::string key = cardKey(path);
    size_t used = bytes.size();
    for (const auto& [k, f] : m_card)
        if (k != key) used += f.bytes.size();
    if (used > kCardCapacity) return NodeStatus::TooLarge;
    m_card[key] = {path, std::move(bytes), time};
    return NodeStatus::Ok;
}

// The files of one folder come in the order of their upper-cased paths, since that is how the map
// is sorted.
NodeStatus SimNode::cardFolderList(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
    ByteReader r(payload);
    auto given = r.text(kMaxCardFolder);
    if (!given || !r.done()) return NodeStatus::BadPayload;
    auto folder = cardFolder(*given);
    if (!folder) return NodeStatus::BadName;
    ByteWriter w;
    uint32_t count = 0;
    w.u32(0);  // the count, filled in below
    for (const auto& [key, file] : m_card) {
        std::string fileFolder, name;
        splitCardPath(file.path, fileFolder, name);
        // Folders are compared exactly, so cardFolder and splitCardPath must yield the same
        // spelling for the same folder.
        if (fileFolder != *folder) continue;
        w.text(name);
        w.u32(static_cast<uint32_t>(file.bytes.size()));
        w.u16(file.time.date);
        w.u16(file.time.time);
        ++count;
    }
    // Overwrites the four bytes reserved at the front, low byte first: 3 files give 03 00 00 00.
    for (size_t i = 0; i < 4; ++i) w.data()[i] = static_cast<uint8_t>(count >> (8 * i));
    reply = std::move(w.data());
    return NodeStatus::Ok;
}

// Replies with the lowest-numbered file whose number lies in first..last: of 3, 7 and 12 with the
// range 4..20 it picks 7. An unknown kind code or no match is still Ok, with a leading 0 and
// nothing after it.
NodeStatus SimNode::cardFetch(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
    ByteReader r(payload);
    const uint16_t code = r.u16();
    const uint32_t first = r.u32();
    const uint32_t last = r.u32();
    if (!r.done()) return NodeStatus::BadPayload;
    const CardFile* found = nullptr;
    uint32_t foundNumber = 0;
    if (auto prefix = prefixOfKindCode(code)) {
        // The prefix's folder first; a card that keeps such files in its root serves them too.
        for (const std::string& folder : {folderOfPrefix(*prefix), std::string()}) {
            for (const auto& [key, file] : m_card) {
                std::string fileFolder, name;
                splitCardPath(file.path, fileFolder, name);
                if (fileFolder != folder) continue;
                auto number = numberOfCardFile(name, *prefix);
                if (!number || *number < first || *number > last) continue;
                // On equal numbers the file met first is kept, which is the one earlier in key
                // order.
                if (!found || *number < foundNumber) {
                    found = &file;
                    foundNumber = *number;
                }
            }
            // A match in the prefix's folder keeps the root from being searched. The test for an
            // empty folder avoids a second pass when that folder is the root itself.
            if (found || folder.empty()) break;
        }
    }
    ByteWriter w;
    w.u32(found ? 1 : 0);
    if (found) {
        w.text(found->path);
        w.u16(found->time.date);
        w.u16(found->time.time);
        w.u32(static_cast<uint32_t>(found->bytes.size()));
        w.bytes(found->bytes.data(), found->bytes.size());
    }
    reply = std::move(w.data());
    return NodeStatus::Ok;
}

// Kind (16 bits), offset and length (32 bits each): the logged data's total size, then at most
// `length` bytes from `offset`. A kind the plant gives no data has none (size 0).
NodeStatus SimNode::loggedRead(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
    ByteReader r(payload);
    const uint16_t kind = r.u16();
    const uint32_t offset = r.u32();
    const uint32_t length = r.u32();
    if (!r.done()) return NodeStatus::BadPayload;
    if (kind < kFirstLoggedKind || kind > kLastLoggedKind) return NodeStatus::NotSupported;
    if (length > kMaxBackupBlock) return NodeStatus::BadCount;
    static const std::vector<uint8_t> kNone;
    const auto found = m_logged.find(kind);
    const std::vector<uint8_t>& data = found != m_logged.end() ? found->second : kNone;
    // An offset equal to the size is allowed and returns the size with no bytes, which lets a
    // caller read on to the end. This check also keeps the subtraction below from wrapping: with
    // 100 bytes, offset 90 and length 50, n is 10.
    if (offset > data.size()) return NodeStatus::OutOfRange;
    const size_t n = std::min<size_t>(length, data.size() - offset);
    ByteWriter w;
    w.u32(static_cast<uint32_t>(data.size()));
    w.bytes(data.data() + offset, n);
    reply = std::move(w.data());
    return NodeStatus::Ok;
}

// Once the request is well formed the status is Ok, and the outcome of the capture travels in the
// reply's 32-bit value.
NodeStatus SimNode::cardJpegSave(const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
    ByteReader r(payload);
    auto name = r.text(kMaxCardName);
    if (!name || !r.done()) return NodeStatus::BadPayload;
    if (!isValidCardName(*name)) return NodeStatus::BadName;
    uint32_t response = kCaptureSaved;
    // A configured failure wins over the busy count and leaves it untouched.
    if (m_config.captureFailure != 0) {
        response = static_cast<uint8_t>(m_config.captureFailure);
    } else if (m_captureBusyLeft > 0) {
        --m_captureBusyLeft;
        response = kCaptureBusy;
    } else if (storeCardFile("CAPTURE/" + *name, screenCaptureJpeg(), dosTimeOf(nodeClockMs())) !=
               NodeStatus::Ok) {
        response = kCaptureCardWriteError;
    } else {
        m_captureBusyLeft = m_config.captureBusy;  // the next save meets the same busy node
    }
    ByteWriter w;
    w.u32(response);
    reply = std::move(w.data());
    return NodeStatus::Ok;
}

// Writes the value each generator has at programMs into device memory, in list order, so a later
// generator wins on a shared address. Values that clients wrote to a generated device last only
// until the next valid read request.
void SimNode::applyGenerators(int64_t programMs) {
    for (Generator& g : m_generators) {
        int64_t value;
        if (g.config.kind == GeneratorKind::RandomWalk) {
            // periodMs must not be zero. With a period of 500, a programMs of 1700 is step 3; the
            // walk continues from the step and value kept by the previous call instead of starting
            // over.
            const int64_t step = programMs / g.config.periodMs;
            if (step < g.walkStep) {  // the clock never runs back; restart to stay a function of time
                g.walkStep = 0;
                g.walkValue = g.config.value;
            }
            g.walkValue = randomWalkAdvance(g.config, g.walkStep, g.walkValue, step);
            g.walkStep = step;
            value = g.walkValue;
        } else {
            value = generatorValue(g.config, programMs);
        }
        // A negative value goes in as its two's complement, so -1 is written as 0xFFFFFFFF.
        m_memory.write(g.address, g.unit, {static_cast<uint32_t>(value)});
    }
}

// The lengths are compared first because CRYPTO_memcmp reads digest.size() bytes from both sides.
// Its running time does not depend on where the digests differ.
bool SimNode::passwordMatches(const std::string& password) const {
    const std::string digest = sha256Hex(password);
    return digest.size() == m_config.passwordSha256.size() &&
           CRYPTO_memcmp(digest.data(), m_config.passwordSha256.data(), digest.size()) == 0;
}

NodeStatus SimNode::readDevice(const std::vector<uint8_t>& payload, int64_t programMs,
                               std::vector<uint8_t>& reply) {
    ByteReader r(payload);
    DEVADRSTR a{};
    a.code = r.u16();
    a.address = r.u16();
    const uint8_t unit = r.u8();
    r.u8();
    const uint16_t count = r.u16();
    // The unit must be checked before the cast: 0, 1 and 2 are the numbers that ReadLog::record
    // also takes as 8, 16 and 32 bits wide.
    if (!r.done() || unit > 2) return NodeStatus::BadPayload;
    // Must run before the memory is read, or the reply would carry the values of an earlier
    // moment.
    applyGenerators(programMs);
    std::vector<uint32_t> values;
    const auto u = static_cast<DeviceUnit>(unit);
    // The count is handed on unchecked by this method; a refusal from the memory becomes the
    // status of the request.
    if (NodeStatus s = m_memory.read(a, u, count, values); s != NodeStatus::Ok) return s;
    ByteWriter w;
    w.data().reserve(values.size() * unitBytes(u));
    for (uint32_t v : values) {
        if (u == DeviceUnit::Bit) w.u8(static_cast<uint8_t>(v));
        else if (u == DeviceUnit::Word16) w.u16(static_cast<uint16_t>(v));
        else w.u32(v);
    }
    reply = std::move(w.data());
    return NodeStatus::Ok;
}

NodeStatus SimNode::writeDevice(const std::vector<uint8_t>& payload) {
    ByteReader r(payload);
    DEVADRSTR a{};
    a.code = r.u16();
    a.address = r.u16();
    const uint8_t unit = r.u8();
    r.u8();
    const uint16_t count = r.u16();
    // Values follow the count, so only a short head is an error here; their exact size is tested
    // below. Three Word16 values need 6 remaining bytes.
    if (r.failed() || unit > 2) return NodeStatus::BadPayload;
    const auto u = static_cast<DeviceUnit>(unit);
    if (count == 0 || count > kMaxDeviceCount) return NodeStatus::BadCount;
    if (r.remaining() != size_t(count) * unitBytes(u)) return NodeStatus::BadPayload;
    std::vector<uint32_t> values(count);
    for (auto& v : values) v = u == DeviceUnit::Bit ? r.u8() : u == DeviceUnit::Word16 ? r.u16() : r.u32();
    // All bits are checked before anything is written, so a request with one bad value changes no
    // device.
    if (u == DeviceUnit::Bit)
        for (auto v : values)
            if (v > 1) return NodeStatus::BadPayload;
    return m_memory.write(a, u, values);
}

// The password test comes before the frame is parsed, so a locked connection learns nothing about
// its frame. Only the image is kept, which means ProjectRead returns it without the frame around
// it.
NodeStatus SimNode::projectDownload(uint64_t connection, const std::vector<uint8_t>& payload) {
    if (!m_config.passwordSha256.empty() && !m_unlocked.count(connection))
        return NodeStatus::PasswordRequired;
    uint16_t number = 0;
    std::vector<uint8_t> image;
    if (!parseNodeFileFrame(payload.data(), payload.size(), number, image)) return NodeStatus::BadNodeFile;
    m_projects[number] = std::move(image);
    return NodeStatus::Ok;
}

NodeStatus SimNode::handle(uint64_t connection, RequestKind kind, const std::vector<uint8_t>& payload,
                           int64_t programMs, std::vector<uint8_t>& reply) {
    // Helpers and finish fill the reply only on Ok, so a refused request leaves it empty.
    reply.clear();
    ByteReader r(payload);
    ByteWriter w;
    auto finish = [&](NodeStatus s) {
        if (s == NodeStatus::Ok) reply = std::move(w.data());
        return s;
    };
    switch (kind) {
    case RequestKind::Identity: {
        if (!payload.empty()) return NodeStatus::BadPayload;
        w.text(m_config.name);
        w.text(m_config.address);
        w.u16(m_config.type);
        w.text(m_table.comment);
        w.u8(m_config.passwordSha256.empty() ? 0 : 1);
        w.u32(m_config.backupSize);
        w.u32(static_cast<uint32_t>(m_card.size()));
        w.u32(static_cast<uint32_t>(m_flash.size()));
        w.u32(m_resetCount);
        return finish(NodeStatus::Ok);
    }
    case RequestKind::ReadDevice: return readDevice(payload, programMs, reply);
    case RequestKind::WriteDevice: return writeDevice(payload);
    case RequestKind::BackupRead: {
        const uint32_t offset = r.u32();
        const uint32_t length = r.u32();
        if (!r.done()) return NodeStatus::BadPayload;
        if (length == 0 || length > kMaxBackupBlock) return NodeStatus::BadCount;
        // The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32
        // bits and pass.
        if (uint64_t(offset) + length > m_backup.size()) return NodeStatus::OutOfRange;
        w.bytes(m_backup.data() + offset, length);
        return finish(NodeStatus::Ok);
    }
    case RequestKind::LoggedRead: return loggedRead(payload, reply);
    case RequestKind::BackupWrite: {
        const uint32_t offset = r.u32();
        // There is no length field: whatever follows the offset is the data.
        if (r.failed()) return NodeStatus::BadPayload;
        const size_t length = r.remaining();
        if (length == 0 || length > kMaxBackupBlock) return NodeStatus::BadCount;
        if (uint64_t(offset) + length > m_backup.size()) return NodeStatus::OutOfRange;
        r.bytes(m_backup.data() + offset, length);
        return NodeStatus::Ok;
    }
    case RequestKind::CardList: {
        if (!payload.empty()) return NodeStatus::BadPayload;
        w.u32(static_cast<uint32_t>(m_card.size()));
        for (const auto& [key, file] : m_card) {
            w.text(file.path);
            w.u32(static_cast<uint32_t>(file.bytes.size()));
        }
        return finish(NodeStatus::Ok);
    }
    case RequestKind::CardRead:
    case RequestKind::CardDelete:
    case RequestKind::CardCapture:
    case RequestKind::CardWrite: {
        auto given = r.text(kMaxCardPath);
        if (!given) return NodeStatus::BadPayload;
        // A name, or a card folder and a name; never any other path.
        auto path = canonicalCardPath(*given);
        if (!path) return NodeStatus::BadName;
        // Looked up by key, so a request finds a file in any ASCII case.
        auto it = m_card.find(cardKey(*path));
        if (kind == RequestKind::CardRead) {
            if (!r.done()) return NodeStatus::BadPayload;
            if (it == m_card.end()) return NodeStatus::NoSuchFile;
            w.bytes(it->second.bytes.data(), it->second.bytes.size());
            return finish(NodeStatus::Ok);
        }
        if (kind == RequestKind::CardDelete) {
            if (!r.done()) return NodeStatus::BadPayload;
            if (it == m_card.end()) return NodeStatus::NoSuchFile;
            m_card.erase(it);
            return NodeStatus::Ok;
        }
        std::vector<uint8_t> bytes;
        if (kind == RequestKind::CardCapture) {
            if (!r.done()) return NodeStatus::BadPayload;
            bytes = screenCaptureJpeg();
        } else {
            // The rest of the payload is the content, and it may be empty; storeCardFile applies
            // the size limits.
            bytes.resize(r.remaining());
            r.bytes(bytes.data(), bytes.size());
        }
        return storeCardFile(*path, std::move(bytes), dosTimeOf(nodeClockMs()));
    }
    case RequestKind::CardFolder: return cardFolderList(payload, reply);
    case RequestKind::CardFetch: return cardFetch(payload, reply);
    case RequestKind::CardJpegSave: return cardJpegSave(payload, reply);
    case RequestKind::Support: {
        auto feature = r.text(64);
        if (!feature || !r.done()) return NodeStatus::BadPayload;
        // Callers pad the feature name with blanks.
        while (!feature->empty() && feature->back() == ' ') feature->pop_back();
        if (*feature == kOnlineUploadFeature && m_config.onlineUpload) return NodeStatus::Ok;
        return NodeStatus::NotSupported;
    }
    case RequestKind::FlashRead: {
        const uint16_t number = r.u16();
        if (!r.done()) return NodeStatus::BadPayload;
        if (number < 1 || number > kMaxFlashFile) return NodeStatus::OutOfRange;
        auto it = m_flash.find(number);
        if (it == m_flash.end()) return NodeStatus::NoSuchFile;
        w.bytes(it->second.data(), it->second.size());
        return finish(NodeStatus::Ok);
    }
    case RequestKind::FlashWrite: {
        const uint16_t number = r.u16();
        if (r.failed()) return NodeStatus::BadPayload;
        if (number < 1 || number > kMaxFlashFile) return NodeStatus::OutOfRange;
        // Checked before the buffer is allocated, so an oversized write costs no memory here and
        // leaves the old file in place.
        if (r.remaining() > kMaxFlashFileBytes) return NodeStatus::TooLarge;
        std::vector<uint8_t> bytes(r.remaining());
        r.bytes(bytes.data(), bytes.size());
        m_flash[number] = std::move(bytes);
        return NodeStatus::Ok;
    }
    case RequestKind::ProjectProtection:
        if (!payload.empty()) return NodeStatus::BadPayload;
        if (!m_config.protectionInfo) return NodeStatus::NoProtectionInfo;
        w.u32(m_config.passwordSha256.empty() ? 0 : 1);
        return finish(NodeStatus::Ok);
    case RequestKind::ProjectPassword: {
        auto password = passwordFromBlock(payload.data(), payload.size());
        if (!password) return NodeStatus::BadPayload;
        // Without a configured password, any well-formed block is accepted.
        if (!m_config.passwordSha256.empty() && !passwordMatches(*password)) return NodeStatus::WrongPassword;
        m_unlocked.insert(connection);
        return NodeStatus::Ok;
    }
    case RequestKind::ProjectDownload: return projectDownload(connection, payload);
    case RequestKind::ProjectRead: {
        const uint16_t number = r.u16();
        if (!r.done()) return NodeStatus::BadPayload;
        auto it = m_projects.find(number);
        if (it == m_projects.end()) return NodeStatus::NoSuchFile;
        w.bytes(it->second.data(), it->second.size());
        return finish(NodeStatus::Ok);
    }
    case RequestKind::Reset:
        if (!payload.empty()) return NodeStatus::BadPayload;
        // Every connection has to give the password again after a reset. Devices, files, backup
        // memory and clock keep their contents.
        m_unlocked.clear();
        ++m_resetCount;
        return NodeStatus::Ok;
    case RequestKind::ClockGet:
        if (!payload.empty()) return NodeStatus::BadPayload;
        w.i64(nodeClockMs());
        w.i64(programMs);
        return finish(NodeStatus::Ok);
    case RequestKind::ClockSet: {
        const int64_t ms = r.i64();
        if (!r.done()) return NodeStatus::BadPayload;
        // Storing the difference keeps the clock running: set to 5000 at system time 1000, the
        // offset is 4000, and at 1500 the node reads 5500.
        m_clockOffsetMs = ms - systemMs();
        return NodeStatus::Ok;
    }
    // The plant server answers these itself; a PC's text write is nothing a node takes.
    case RequestKind::SaveState:
    case RequestKind::WriteToPc:
    case RequestKind::PcWriteText: break;
    }
    return NodeStatus::UnknownKind;
}

// The layout has no field names or padding, so any change must be mirrored in loadState. Unlocked
// connections, the reset count, the busy count and the generators' walk state are not saved.
void SimNode::saveState(ByteWriter& out) const {
    out.text(m_config.name);
    out.u32(static_cast<uint32_t>(m_memory.areas().size()));
    for (const auto& [key, area] : m_memory.areas()) {
        out.u16(key);
        out.u32(static_cast<uint32_t>(area.values.size()));
        for (uint32_t v : area.values) out.u32(v);
    }
    out.u32(static_cast<uint32_t>(m_backup.size()));
    out.bytes(m_backup.data(), m_backup.size());
    out.u32(static_cast<uint32_t>(m_card.size()));
    for (const auto& [key, file] : m_card) {
        out.text(file.path);
        out.u32(static_cast<uint32_t>(file.bytes.size()));
        out.bytes(file.bytes.data(), file.bytes.size());
        out.u16(file.time.date);
        out.u16(file.time.time);
    }
    auto blobs = [&](const std::map<uint16_t, std::vector<uint8_t>>& m) {
        out.u32(static_cast<uint32_t>(m.size()));
        for (const auto& [number, bytes] : m) {
            out.u16(number);
            out.u32(static_cast<uint32_t>(bytes.size()));
            out.bytes(bytes.data(), bytes.size());
        }
    };
    blobs(m_flash);
    blobs(m_projects);
    out.i64(m_clockOffsetMs);
}

// Starts after the name that saveState writes first, so the caller must have read it already.
// Parts are replaced as they are read; after a false return the node may hold a mix of old and new
// state.
bool SimNode::loadState(ByteReader& in, uint32_t version, std::string& error) {
    const std::string where = "node \"" + m_config.name + "\": ";
    auto bad = [&](const std::string& what) {
        error = where + what;
        return false;
    };
    const uint32_t areaCount = in.u32();
    if (in.failed() || areaCount != m_memory.areas().size()) return bad("device areas do not match its type");
    for (uint32_t i = 0; i < areaCount; ++i) {
        const uint16_t key = in.u16();
        const uint32_t count = in.u32();
        auto it = m_memory.areas().find(key);
        // The stored count must equal the area's own size, because the loop below reads one value
        // for each place the area has.
        if (in.failed() || it == m_memory.areas().end() || it->second.values.size() != count)
            return bad("device areas do not match its type");
        for (uint32_t& v : it->second.values) v = in.u32();
    }
    if (in.u32() != m_backup.size()) return bad("backup memory size differs");
    in.bytes(m_backup.data(), m_backup.size());
    const uint32_t cards = in.u32();
    if (in.failed() || cards > kMaxCardFiles * 64) return bad("card list is damaged");
    // The saved card replaces the configured one, so a file deleted before saving does not come
    // back.
    m_card.clear();
    for (uint32_t i = 0; i < cards; ++i) {
        auto given = in.text(kMaxCardPath);
        auto path = given ? canonicalCardPath(*given) : std::nullopt;
        const uint32_t size = in.u32();
        // The size is compared with the bytes left before the buffer is made, so a damaged length
        // cannot cause a huge allocation.
        if (!path || in.failed() || size > kMaxCardFileBytes || size > in.remaining()) return bad("card file is damaged");
        std::vector<uint8_t> bytes(size);
        in.bytes(bytes.data(), size);
        DosTime time = dosTimeOf(nodeClockMs());
        // States before version 2 hold no file times, so those files keep the default and nothing
        // is read here; reading anyway would shift every later field.
        if (version >= 2) {
            time.date = in.u16();
            time.time = in.u16();
        }
        m_card[cardKey(*path)] = {*path, std::move(bytes), time};
    }
    auto blobs = [&](std::map<uint16_t, std::vector<uint8_t>>& m) {
        const uint32_t n = in.u32();
        if (in.failed() || n > 0xFFFF) return false;
        m.clear();
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t number = in.u16();
            const uint32_t size = in.u32();
            if (in.failed() || size > kMaxPayload || size > in.remaining()) return false;
            std::vector<uint8_t> bytes(size);
            in.bytes(bytes.data(), size);
            m[number] = std::move(bytes);
        }
        return true;
    };
    // The order must match saveState, flash files before projects. Each call clears its map, so
    // configured flash files and the symbol file remain only if the state contains them.
    if (!blobs(m_flash) || !blobs(m_projects)) return bad("flash or project files are damaged");
    m_clockOffsetMs = in.i64();
    if (in.failed()) return bad("state is cut short");
    return true;
}

}  // namespace outside::nodes
