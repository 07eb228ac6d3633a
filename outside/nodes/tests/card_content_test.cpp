// The generated card contents decode as what they claim to be: the screen capture through
// libjpeg, the logged CSV as records of the same shape.
#include "nodes/card_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <setjmp.h>

namespace outside::nodes {
namespace {

// base has to stay the first member: libjpeg only hands back a pointer to it, and the error
// handler casts that pointer to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

TEST(ScreenCaptureJpeg, DecodesAsSixteenBySixteenGreyWithoutWarnings) {
    std::vector<uint8_t> jpeg = screenCaptureJpeg();
    // The size check comes first because the end marker is read at size() - 2.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's default error_exit ends the process. Jumping back to the setjmp below turns a
    // fatal decode error into one failed test instead.
    errors.base.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); };
    jpeg_create_decompress(&info);
    std::vector<uint8_t> pixels;
    // setjmp returns 0 on the direct call and 1 when error_exit jumps back, which leads to the
    // else branch.
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
        jpeg_start_decompress(&info);
        ASSERT_EQ(info.output_width, 16u);
        ASSERT_EQ(info.output_height, 16u);
        ASSERT_EQ(info.output_components, 1);
        pixels.resize(16 * 16);
        while (info.output_scanline < info.output_height) {
            // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects
            // the next 16-byte row; scanline 3 lands at offset 48.
            JSAMPROW row = pixels.data() + 16 * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    } else {
        ADD_FAILURE() << "libjpeg refused the image";
    }
    jpeg_destroy_decompress(&info);
    // libjpeg reports recoverable damage in the data as warnings without calling error_exit, so a
    // completed decode alone would not show it.
    EXPECT_EQ(errors.base.num_warnings, 0);
    // Four flat blocks: light, light, mid grey, light.
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0], 168);
    EXPECT_EQ(pixels[15], 168);
    // Index 8 * 16 is row 8, column 0, the top left pixel of the lower left block; 255 is row 15,
    // column 15.
    EXPECT_EQ(pixels[8 * 16], 128);
    EXPECT_EQ(pixels[255], 168);
}

TEST(LoggedCsv, HasAHeadAndOneRecordPerRow) {
    const auto bytes = loggedCsv("LOG00001.CSV", 3);
    const std::string text(bytes.begin(), bytes.end());
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("No.,Date,Time,D100,D101\r\n1,2026/12/01,08:00:00,", 0), 0u);
    // One head plus three records gives four line ends, so the last record is terminated too. Five
    // columns need four commas a line, 16 over four lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 16);
    // Equal arguments must give equal bytes, so the content can't depend on the clock or on
    // chance.
    EXPECT_EQ(loggedCsv("LOG00001.CSV", 3), bytes);
}

}  // namespace
}  // namespace outside::nodes
