#pragma once
// Writing pixels out as a PNG image, so that what a test saw can be looked at afterwards.
#include <string>
#include <vector>

#include "TestSupport.h"

namespace olt {

// Writes width x height pixels, row by row from the top, as an 8-bit RGB PNG (alpha dropped);
// whether the whole file could be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<Pixel>& pixels);

}  // namespace olt
