// The catcher of a fake database for time-bar tests: a child routine ("database_catcher") that
// publishes the server's tables and answers the database requests (open, control, surface) of a
// database of five records in two files ("plant.#DB") and of one rolled over into four files of
// at most three records ("rolled.#DB"), posting the engine's notice when polling starts. It
// writes one line per request it answers ("OPEN <name>", "CONTROL <code>", "SURFACE <operation>
// <length> <data>") so tests can check the order of what their calls asked.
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
#include <string>
#include <vector>

namespace toleasy_catcher {

using namespace std::chrono_literals;
using platform::DWORD;

constexpr DWORD kDatabase = 0x51;
constexpr DWORD kRolledDatabase = 0x52;
constexpr int32_t kFirstTime = 1000;  // record r (counted over all files) is at 1000 + 10 r

// The records of each file of a database.
inline std::vector<DWORD> recordsOfFiles(DWORD database) {
    if (database == kRolledDatabase) return {3, 3, 3, 1};
    return {3, 2};
}

inline uint32_t get32(const uint8_t* b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}
inline void put32(uint8_t* b, size_t at, uint32_t v) {
    std::memcpy(b + at, &v, 4);
}

// The catcher of the fake database: answers kinds 263 (open), 266 (surface) and 267 (control).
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
            const bool missing = name == "missing.#DB";
            std::cout << "OPEN " << name << std::endl;
            put32(b, 32, missing ? 0xFFFFFFFF : name == "rolled.#DB" ? kRolledDatabase : kDatabase);
            return missing ? 9582 : 0;
        }
        if (kind == 266 && size >= 48) {
            const uint32_t length = get32(b, 44);
            if (48ull + length > size || length < 24) return 9505;
            const uint32_t op = get32(b, 48 + 16);
            const uint32_t dataLength = get32(b, 48 + 20);
            std::cout << "SURFACE " << op << " " << dataLength << " "
                      << std::string(reinterpret_cast<const char*>(b + 72), dataLength)
                      << std::endl;
            return 0;
        }
        if (kind == 267 && size >= 381) {
            std::cout << "CONTROL " << get32(b, 36) << std::endl;
            return control(get32(b, 32), get32(b, 36), b);
        }
        return 9350;
    }

    // Record r's file and index, and back.
    static bool recordOf(const std::vector<DWORD>& files, DWORD file, DWORD index, int& r) {
        if (file >= files.size() || index >= files[file]) return false;
        r = static_cast<int>(index);
        for (DWORD f = 0; f < file; ++f) r += static_cast<int>(files[f]);
        return true;
    }
    static void fileAndIndexOf(const std::vector<DWORD>& files, int r, DWORD& file, DWORD& index) {
        file = 0;
        while (file + 1 < files.size() && r >= static_cast<int>(files[file])) r -= static_cast<int>(files[file++]);
        index = static_cast<DWORD>(r);
    }

    uint32_t control(uint32_t database, uint32_t code, uint8_t* b) {
        uint8_t* status = b + 48;
        const std::vector<DWORD> files = recordsOfFiles(database);
        int records = 0;
        for (DWORD n : files) records += static_cast<int>(n);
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
                put32(status, 313, files[file]);
                return 0;
            }
            case 7: {
                const auto time = static_cast<int32_t>(get32(status, 301));
                const uint32_t tolerance = get32(status, 305);
                int best = -1;
                for (int r = 0; r < records; ++r) {
                    const int32_t t = kFirstTime + 10 * r;
                    if (t <= time && static_cast<uint32_t>(time - t) < tolerance) best = r;
                }
                if (best < 0) return 9588;
                DWORD file = 0, index = 0;
                fileAndIndexOf(files, best, file, index);
                put32(status, 309, file);
                put32(status, 313, index);
                return 0;
            }
            case 8: {
                int r = 0;
                if (!recordOf(files, get32(status, 309), get32(status, 313), r)) return 9588;
                put32(status, 301, static_cast<uint32_t>(kFirstTime + 10 * r));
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
    if (tables.init(&master) != 0 ||
        tables.publishInstall(outside::tollan::makeInstallImages(
            (platform::installDir() / "LadderTab").string() + "/")) != 0 ||
        tables.publishProject(outside::tollan::emptyProjectImages()) != 0)
        return 3;
    master.ComLock();
    master.GetImage()->programStatus[0] = 2;
    master.ComUnlock();
    std::cout << "READY" << std::endl;
    platform::MSG msg;
    while (platform::GetMessage(&msg, 0, 0, 0)) platform::DispatchMessage(&msg);
    return 0;
}

}  // namespace toleasy_catcher
