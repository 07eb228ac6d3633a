// A filing image with a file of every data mode the builders decode: 16-bit decimal unsigned and
// signed, hexadecimal and BCD; 32-bit with each combination of the "swapped halves" and "item per
// word" bits of the device code; and `dleCount` DLE headers.
#pragma once

#include "image_builder.h"
#include "image_reader.h"

#include <cstdint>

namespace actions::filing::testing {

inline constexpr int16_t kUnsigned = 0;
inline constexpr int16_t kSignedDecimal = 0x0008;
inline constexpr int16_t kHexadecimal = 1;
inline constexpr int16_t kBcd = 2;

inline TestImage allModesImage(int dleCount) {
    TestImage image;
    image.graph.Hdr_code = 3;
    image.graph.Hdr_size = 56;
    image.graph.Data_size = 4096;
    image.graph.File_attr = 1;
    image.graph.File_number = 5;
    image.graph.KX_Type = 40;
    image.graph.File_data = 20261217;
    CardKitStrToByte("recipe set", image.graph.Comment, 32);
    image.esc = {1, 2, 3, 4, 5};
    for (int i = 0; i < dleCount; ++i) image.dles.push_back(dle(static_cast<int16_t>(i + 1), "line"));
    image.folder.Fold_number = 2;
    image.folder.Fold_size = 1234;
    image.files = {
        file(1, kUnsigned | kModeSendBlockName, 0x82, 3, 2, 3, -2),
        file(2, kSignedDecimal, 0x82, 2, 1, 2, -32768),
        file(3, kHexadecimal, 0x82, 4, 3, 4, -3),
        file(4, kBcd, 0x82, 3, 1, 3, 0x0097),
        file(5, kModeLongItems | kSignedDecimal, 0x80, 3, 2, 3, 2147483645),
        file(6, kModeLongItems | kHexadecimal, 0x00, 6, 1, 3, -2),
        file(7, kModeLongItems | kUnsigned, 0x40, 4, 2, 2, 0x12345678),
        file(8, kModeLongItems | kUnsigned, static_cast<int16_t>(0xC0), 2, 1, 2, -3),
        file(9, kModeLongItems | kBcd, 0x00, 4, 1, 2, 0x12345678),
    };
    image.files[0].blocks[1].name = "second block";
    image.folder.File_counts = static_cast<int16_t>(image.files.size());
    return image;
}

}  // namespace actions::filing::testing
