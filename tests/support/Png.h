#pragma once
// PNG images of what a test saw, so that it can be looked at afterwards, and read back.
#include <string>
#include <vector>

#include "TestSupport.h"

namespace olt {

// Writes width x height pixels, row by row from the top, as an 8-bit RGBA PNG; whether the
// whole file could be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<Pixel>& pixels);

// The pixels of a PNG image, row by row from the top, and its size; none (and a size of 0) when
// the file is no image the library can read.
std::vector<Pixel> ReadPng(const std::string& path, int& width, int& height);

}  // namespace olt
