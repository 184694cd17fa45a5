/*
 * Writes and reads pixel vectors as PNG files through libpng's simplified API, which works
 * directly on the vector's memory, so Pixel has to match its RGBA layout.
 */
#include "Png.h"

#include <png.h>

namespace olt {

static_assert(sizeof(Pixel) == 4, "a Pixel is one RGBA sample of 8-bit channels");

bool WritePng(const std::string& path, int width, int height, const std::vector<Pixel>& pixels) {
    // The casts come before the multiplication, so large sizes cannot overflow int.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

std::vector<Pixel> ReadPng(const std::string& path, int& width, int& height) {
    width = height = 0;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure the library releases what it holds of the image itself.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    // Set between the two read calls, this makes the library convert any file to four bytes a
    // pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<Pixel> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
    // Set only after a complete read; failures leave 0 and 0.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

}  // namespace olt
