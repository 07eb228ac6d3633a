// Replaces the host's folder (tests only reach it through setHostFolderForTest).
#pragma once

#include <filesystem>

namespace tallyscope {

void setHostFolder(const std::filesystem::path& folder);

}  // namespace tallyscope
