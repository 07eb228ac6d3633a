// The table pieces: the server's published tables copied row for row into the project file.
#include "quillon/project_piece.h"

#include "quillon/server_control.h"

#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include "tolapi/comemory.h"
#include "tolapi/connector.h"
#include "tolapi/published_tables.h"

#include <cstring>

namespace quillon {

namespace {

// Writes all rows of one table: open (which empties it), append each, close. False at the first
// failure; the table then stays as it was.
template <typename Row, typename Open, typename Write, typename Close>
bool writeTable(const std::string& path, const std::vector<Row>& rows, Open open, Write write, Close close) {
    NpjTableHandle handle = nullptr;
    if (!open(&handle, path.c_str())) return false;
    for (const Row& row : rows) {
        if (!write(handle, &row)) return false;  // the failed write freed the handle
    }
    return close(handle) != 0;
}

}  // namespace

void ForEachActionRecord(const tolapi::CProgramACTImage* image, size_t size,
                         const std::function<void(const tolapi::CAction&)>& action) {
    if (image == nullptr || size < sizeof(tolapi::CProgramACTImage)) return;
    const auto* data = reinterpret_cast<const platform::BYTE*>(image);
    size_t offset = sizeof(tolapi::CProgramACTImage);
    // Records are read only where they lie whole in the block, at most the image's count.
    for (platform::DWORD i = 0; i < image->Count && size - offset >= tolapi::kActionFixedSize; ++i) {
        platform::DWORD recordSize = 0;
        std::memcpy(&recordSize, data + offset, sizeof(recordSize));
        if (recordSize < tolapi::kActionFixedSize || recordSize > size - offset) break;
        action(*reinterpret_cast<const tolapi::CAction*>(data + offset));
        offset += recordSize;
    }
}

bool CActionTablePiece::ReadFromServer(CServerControl& server) {
    size_t size = 0;
    const tolapi::CProgramACTImage* image = server.AttachActionImage(&size);
    if (image == nullptr) return false;
    m_actions.clear();
    ForEachActionRecord(image, size, [&](const tolapi::CAction& record) {
        planbase::CActionDB row;
        CDBActionBinToDB(&row, &record);
        m_actions.push_back(std::move(row));
    });
    server.ReleaseActionImage();
    return true;
}

bool CActionTablePiece::SaveToProject(const std::string& path) {
    return writeTable(path, m_actions, CDBActionWriteOpen, CDBActionRecordWrite, CDBActionClose);
}

}  // namespace quillon
