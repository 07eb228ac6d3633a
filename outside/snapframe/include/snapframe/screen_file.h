// The compiled screens of a screen-data folder: one text file "S<nnnn>.kxs" per screen, written
// by the screen compiler and read by the viewer (doc/formats/compiled-screens.md).
#pragma once

#include "snapframe/export.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace outside::snapframe {

inline constexpr const char* kScreenMagic = "KXSCREEN";
inline constexpr int kScreenVersion = 1;
inline constexpr int kMinScreenNo = 1;
inline constexpr int kMaxScreenNo = 9999;
// Bounds of what a reader accepts.
inline constexpr size_t kMaxScreenFileBytes = 1 << 20;
inline constexpr size_t kMaxScreenItems = 4096;
inline constexpr size_t kMaxItemText = 256;
inline constexpr int kMaxCoordinate = 32767;

struct ScreenItem {
    enum class Kind { Text, Value };
    Kind kind = Kind::Text;
    int x = 0;
    int y = 0;
    std::string text;    // Text: the label
    std::string device;  // Value: the device of the default node, read as a 16-bit word
};

struct CompiledScreen {
    int number = 0;
    std::string title;
    std::vector<ScreenItem> items;
};

// "S0001.kxs" for screen 1.
CORVANE_SNAPFRAME_EXPORT std::string ScreenFileName(int number);

// The screen's file text (the writer's form).
CORVANE_SNAPFRAME_EXPORT std::string WriteScreenText(const CompiledScreen& screen);
// Parses one screen's file text; false with `error` set when it is not a screen of this format
// or breaks a bound. Unknown record names are skipped.
CORVANE_SNAPFRAME_EXPORT bool ReadScreenText(const std::string& text, int number, CompiledScreen& screen,
                                     std::string* error);

// Writes the screen into `folder` (made when missing); false when it cannot.
CORVANE_SNAPFRAME_EXPORT bool WriteScreenFile(const std::filesystem::path& folder,
                                      const CompiledScreen& screen);
// Every readable screen of `folder`, by number; files that fail to read are left out.
CORVANE_SNAPFRAME_EXPORT std::vector<CompiledScreen> ReadScreenFolder(const std::filesystem::path& folder);

}  // namespace outside::snapframe
