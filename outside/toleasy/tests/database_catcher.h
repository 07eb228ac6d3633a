// The catcher of a fake database for time-bar tests: a child routine ("database_catcher") that
// publishes the server's tables and answers the database requests (open, control, surface) of the
// fake databases of `filesOf` (each file's records, record r counted over all files at time
// 1000 + 10 r), posting the engine's notice when polling starts. A surface request that applies
// deletions (operation 3) names its records as "<file>:<index>" words instead of an edit history's
// path; like the engine, the catcher removes them, drops the files left empty and posts the
// notice of rewritten files (0x100000) to every window that opened the database (only when it
// removed a record). A name not listed opens the first database; "missing.#DB" none. A device read
// of one word answers which record it named (`recordValue`). Given a project file, the catcher
// publishes its tables, so device texts of its nodes resolve. It writes one line per request it
// answers ("OPEN <name>", "CONTROL <code>", "SURFACE <operation> <length> <data>", "READ <database>
// <mode> <file> <index>") so tests can check the order and the number of the requests their calls
// made.
#pragma once

#include "tollan/table_images.h"
#include "tollan/table_publisher.h"

#include "tolapi/ball_header.h"
#include "tolapi/connector.h"
#include "tolapi/master_image.h"

#include "platform/system_home.h"
#include "platform/window.h"
#include "testing/child_process.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace toleasy_catcher {

using namespace std::chrono_literals;
using platform::DWORD;

constexpr DWORD kDatabase = 0x51;
constexpr DWORD kRolledDatabase = 0x52;
constexpr int32_t kFirstTime = 1000;  // record r (counted over all files) is at 1000 + 10 r
constexpr DWORD kManyFiles = 1000;    // files of "many.#DB", two records each
constexpr platform::WPARAM kNoticeReopened = 0x100000;

// The records of each file of the fake databases, by name; the handle of the n-th is 0x51 + n.
inline const std::vector<std::pair<std::string, std::vector<DWORD>>>& filesOf() {
    static const std::vector<std::pair<std::string, std::vector<DWORD>>> databases = {
        {"plant.#DB", {3, 2}},
        {"rolled.#DB", {3, 3, 3, 1}},  // rolled over into files of at most three records
        {"many.#DB", std::vector<DWORD>(kManyFiles, 2)},
        {"emptynewest.#DB", {3, 2, 0}},  // a new file opened, then an older record refused
        {"empty.#DB", {0}},
    };
    return databases;
}

// Record positions of a device read's SDBBall.
constexpr DWORD kPositionByIndex = 2;
constexpr DWORD kPositionTestSample = 3;
constexpr uint16_t kNodeValue = 7;  // what a device read of the node itself answers

// The word a device read answers: 7 from the node; from a database the database's number (1 for
// 0x51) in the thousands, then the record: 100 * file + index + 1 by file and index, 999 the last
// test sample.
inline uint16_t recordValue(DWORD database, DWORD mode, DWORD file, DWORD index) {
    if (database == 0) return kNodeValue;
    const DWORD record = mode == kPositionTestSample ? 999 : 100 * file + index + 1;
    return static_cast<uint16_t>(1000 * (database - kDatabase + 1) + record);
}

inline uint32_t get32(const uint8_t* b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}
inline void put32(uint8_t* b, size_t at, uint32_t v) {
    std::memcpy(b + at, &v, 4);
}

// The catcher of the fake database: answers kinds 263 (open), 266 (surface) and 267 (control),
// and device reads (5) of one word.
class DatabaseCatcher : public tolapi::CConnector {
public:
    int OnCatchBall(DWORD thrower, void* ball) override {
        auto* b = static_cast<uint8_t*>(ball);
        const DWORD size = GetCaughtBallSize(thrower);
        if (b == nullptr || size < 32) return 9332;
        const uint16_t kind = reinterpret_cast<tolapi::CBallHeader*>(b)->command;
        put32(b, 28, answer(kind, b, size));
        ReleaseBall(thrower, 0);
        return 0;
    }

private:
    uint32_t answer(uint16_t kind, uint8_t* b, DWORD size) {
        if (kind == 263 && size >= 302) {
            const std::string name(reinterpret_cast<const char*>(b + 32),
                                   strnlen(reinterpret_cast<const char*>(b + 32), 261));
            m_window = get32(b, 293);
            m_message = get32(b, 297);
            std::cout << "OPEN " << name << std::endl;
            if (name == "missing.#DB") {
                put32(b, 32, 0xFFFFFFFF);
                return 9582;
            }
            size_t n = 0;  // a name not listed opens the first database
            while (n < filesOf().size() && filesOf()[n].first != name) ++n;
            if (n == filesOf().size()) n = 0;
            const DWORD handle = kDatabase + static_cast<DWORD>(n);
            if (m_times.count(handle) == 0) m_times[handle] = timesOf(filesOf()[n].second);
            m_openedBy.push_back({handle, m_window, m_message});
            put32(b, 32, handle);
            return 0;
        }
        if (kind == 266 && size >= 48) {
            const uint32_t length = get32(b, 44);
            if (48ull + length > size || length < 24) return 9505;
            const uint32_t op = get32(b, 48 + 16);
            const uint32_t dataLength = get32(b, 48 + 20);
            const std::string data(reinterpret_cast<const char*>(b + 72), dataLength);
            std::cout << "SURFACE " << op << " " << dataLength << " " << data << std::endl;
            if (op == 3) deleteRecords(get32(b, 32), data);
            return 0;
        }
        if (kind == 267 && size >= 381) {
            std::cout << "CONTROL " << get32(b, 36) << std::endl;
            return control(get32(b, 32), get32(b, 36), b);
        }
        if (kind == 5 && size >= 92) return readDevice(b, size);
        return 9350;
    }

    // A device read: its SDBBall at 32 (database, mode, time, tolerance, file, index), the
    // compound entries' count at 88, the data after the command and its entries.
    static uint32_t readDevice(uint8_t* b, DWORD size) {
        const DWORD database = get32(b, 32), mode = get32(b, 36);
        const DWORD file = get32(b, 48), index = get32(b, 52);
        std::cout << "READ " << database << " " << mode << " " << file << " " << index
                  << std::endl;
        const uint64_t fixed = 68 + 40ull * get32(b, 88);
        if (24 + fixed + 2 > size) return 9505;
        if (database != 0 && mode != kPositionByIndex && mode != kPositionTestSample) return 9350;
        const uint16_t value = recordValue(database, mode, file, index);
        put32(b, 24, static_cast<uint32_t>(fixed + 2));
        std::memcpy(b + 24 + fixed, &value, 2);
        return 0;
    }

    using Files = std::vector<std::vector<int32_t>>;  // each file's record times

    static Files timesOf(const std::vector<DWORD>& counts) {
        Files files;
        int32_t time = kFirstTime;
        for (DWORD count : counts) {
            files.emplace_back();
            for (DWORD i = 0; i < count; ++i, time += 10) files.back().push_back(time);
        }
        return files;
    }

    // Removes the "<file>:<index>" records of `data` and the files left empty, then tells every
    // window that opened the database.
    void deleteRecords(DWORD database, const std::string& data) {
        auto it = m_times.find(database);
        if (it == m_times.end()) return;
        Files& files = it->second;
        std::vector<std::vector<bool>> gone;
        for (const auto& file : files) gone.emplace_back(file.size(), false);
        std::istringstream words(data);
        DWORD file = 0, index = 0;
        char colon = 0;
        bool any = false;
        while (words >> file >> colon >> index) {
            if (file >= files.size() || index >= files[file].size()) continue;
            gone[file][index] = true;
            any = true;
        }
        if (!any) return;
        Files kept;
        for (size_t f = 0; f < files.size(); ++f) {
            std::vector<int32_t> left;
            for (size_t i = 0; i < files[f].size(); ++i) {
                if (!gone[f][i]) left.push_back(files[f][i]);
            }
            if (!left.empty()) kept.push_back(std::move(left));
        }
        files = std::move(kept);
        for (const Opened& opened : m_openedBy) {
            if (opened.database == database)
                platform::PostMessage(opened.window, opened.message, kNoticeReopened, database);
        }
    }

    uint32_t control(uint32_t database, uint32_t code, uint8_t* b) {
        uint8_t* status = b + 48;
        static const Files none;
        const auto known = m_times.find(database);
        const Files& files = known != m_times.end() ? known->second : none;
        switch (code) {
            case 1:
                m_polling = 2;
                platform::PostMessage(m_window, m_message, 1, kDatabase);
                return 0;
            case 2:
                m_polling = 0;
                return 0;
            case 3:  // one sample stored
            case 4:  // one sample taken for the screen, not stored
                return 0;
            case 5:
                put32(status, 309, static_cast<uint32_t>(files.size()));
                return 0;
            case 6: {
                const uint32_t file = get32(status, 309);
                if (file >= files.size()) return 9595;
                put32(status, 313, static_cast<uint32_t>(files[file].size()));
                return 0;
            }
            case 7: {
                const auto time = static_cast<int32_t>(get32(status, 301));
                const uint32_t tolerance = get32(status, 305);
                bool found = false;
                for (size_t f = 0; f < files.size(); ++f) {
                    for (size_t i = 0; i < files[f].size(); ++i) {
                        const int32_t t = files[f][i];
                        if (t > time || static_cast<uint32_t>(time - t) >= tolerance) continue;
                        found = true;
                        put32(status, 309, static_cast<uint32_t>(f));
                        put32(status, 313, static_cast<uint32_t>(i));
                    }
                }
                return found ? 0 : 9588;
            }
            case 8: {
                const uint32_t file = get32(status, 309);
                const uint32_t index = get32(status, 313);
                if (file >= files.size() || index >= files[file].size()) return 9588;
                put32(status, 301, static_cast<uint32_t>(files[file][index]));
                return 0;
            }
            case 9:
                put32(status, 0, m_polling);
                return 0;
            case 10:
                put32(status, 4, 2);  // a ring-buffer database
                return 0;
            case 11: {
                const uint32_t owner = get32(b, 44);
                if (m_surfaceOwner != 0 && m_surfaceOwner != owner) return 9583;
                m_surfaceOwner = owner;
                return 0;
            }
            default:
                return 9350;
        }
    }

    struct Opened {
        DWORD database;
        uint32_t window;
        uint32_t message;
    };
    std::map<DWORD, Files> m_times;  // the open databases' records, as deletions left them
    std::vector<Opened> m_openedBy;
    uint32_t m_window = 0;
    uint32_t m_message = 0;
    uint32_t m_polling = 0;
    uint32_t m_surfaceOwner = 0;
};

CORVANE_TEST_CHILD(database_catcher) {
    tolapi::CWYRMaster master;
    if (master.Open() != 0) return 1;
    outside::tollan::TablePublisher tables;
    DatabaseCatcher catcher;
    if (catcher.Init(&master, 0, tolapi::kServerCatcherId, tolapi::EConnector_Kind::Catcher) != 0)
        return 2;
    const outside::tollan::InstallImages install =
        outside::tollan::makeInstallImages((platform::installDir() / "LadderTab").string() + "/");
    outside::tollan::ProjectImages project = outside::tollan::emptyProjectImages();
    if (!args.empty()) {
        outside::tollan::ProjectLoad load =
            outside::tollan::loadProjectImages(args[0], install.attachments);
        if (load.code != 0) return 4;
        project = std::move(load.images);
    }
    if (tables.init(&master) != 0 || tables.publishInstall(install) != 0 ||
        tables.publishProject(project) != 0)
        return 3;
    master.ComLock();
    master.GetImage()->programStatus[0] = 2;
    master.GetImage()->accessLevel = 15;  // reads and writes allowed
    master.ComUnlock();
    std::cout << "READY" << std::endl;
    platform::MSG msg;
    while (platform::GetMessage(&msg, 0, 0, 0)) platform::DispatchMessage(&msg);
    return 0;
}

}  // namespace toleasy_catcher
