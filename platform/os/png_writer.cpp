/*
 * Converts between rows of 32-bit pixels, packed without padding, and RGB PNG files through
 * libpng. Writing streams one row at a time, while reading decodes the whole image at once. Both
 * return false on failure, and a read sets its outputs only after decoding succeeds.
 */
#include "platform/os/png_writer.h"

#include <cstdio>
#include <png.h>

namespace plat {

bool WritePng(const std::string& hostPath, const uint32_t* xrgb, int width, int height) {
    FILE* fp = std::fopen(hostPath.c_str(), "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back here, so this branch cleans up after a failed
    // creation and after a failed write alike.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = xrgb + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The top byte is dropped: 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
            row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a full disk may show only here.
    return std::fclose(fp) == 0;
}

bool ReadPng(const std::string& hostPath, std::vector<uint32_t>& xrgb, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return false;
    // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format; palette and grey
    // images also arrive as three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    xrgb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < xrgb.size(); ++i)
        xrgb[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

} // namespace plat
