// Publishing LadderTab's shipped controller types for tests (see shipped_types_support.h).
#include "shipped_types_support.h"

#include "tolapi/master_image.h"

#include "laddertab/table_block.h"
#include "laddertab/table_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace pitcher_test {

namespace lt = outside::laddertab;
using tolapi::EConnector_Kind;

// Builds one memory image from the listed table files, publishes it through a Show connector and
// reads it back through a Look connector on the same master image. The pitcher works over the same
// owner, whose lookPlc points at the table read back. It is created even when publishing fails, so
// a test must check ready() before using it.
ShippedTypesServer::ShippedTypesServer(const std::string& tablesDir) {
    m_ready = publish(tablesDir);
    m_pitcher = std::make_unique<tolapi::CPitcCncSvr>(&m_owner);
}

bool ShippedTypesServer::publish(const std::string& tablesDir) {
    if (m_owner.master.Open() != 0) {
        ADD_FAILURE() << "master image not opened";
        return false;
    }
    m_owner.lookPlc = &m_look;
    std::vector<BYTE> image;
    for (const ShippedType& shipped : kShippedTypes) {
        const std::string path = tablesDir + "/" + shipped.file;
        lt::ControllerTable table;
        std::string error;
        if (!lt::readTableFile(path, table, error)) {
            ADD_FAILURE() << path << ": " << error;
            return false;
        }
        const std::vector<uint8_t> block = lt::makeTableBlock(table);
        // The record starts as zeroes up to the block offset, then its size and path are written
        // in place. The size counts this header plus the block, so it is also the distance to the
        // next record.
        std::vector<BYTE> record(tolapi::kPlcRecordBlockOffset, 0);
        const DWORD size = static_cast<DWORD>(tolapi::kPlcRecordBlockOffset + block.size());
        std::memcpy(record.data(), &size, 4);
        std::snprintf(reinterpret_cast<char*>(record.data() + tolapi::kPlcRecordPathOffset),
                      tolapi::kPlcRecordPathSize, "%s", path.c_str());
        record.insert(record.end(), block.begin(), block.end());
        image.insert(image.end(), record.begin(), record.end());
    }
    const BYTE end[8] = {8, 0, 0, 0, 0, 0, 0, 0x80};
    image.insert(image.end(), end, end + 8);
    // The program is created with the exact image size first, because the copy below needs its
    // block memory.
    if (m_show.Init(&m_owner.master, 0, tolapi::kControllerTypeTableId, EConnector_Kind::Show) !=
            0 ||
        m_show.CreateProgram(static_cast<DWORD>(image.size())) != 0) {
        ADD_FAILURE() << "controller-type table not published";
        return false;
    }
    std::memcpy(m_show.GetBlock()->MemAccess(), image.data(), image.size());
    // The reader starts only after the copy, since CreateTable must find the finished chain.
    if (m_look.Init(&m_owner.master, 0, 0x30000, EConnector_Kind::Look) != 0 ||
        m_look.CreateTable() != 0) {
        ADD_FAILURE() << "controller-type table not read";
        return false;
    }
    return true;
}

}  // namespace pitcher_test
