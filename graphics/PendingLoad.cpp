/*
 * Keeps the arguments of a bitmap load until ExecuteLoading passes them to the matching
 * Bitmap::Load and turns its answer into LOAD_DONE or LOAD_FAILED.
 */
#include "PendingLoad.h"

#include "Bitmap.h"

namespace ol {

PendingBitmapLoad::~PendingBitmapLoad() = default;

// A std::string cannot be built from a null pointer, so null is stored as empty text and
// hasFilename tells it from a name that really is empty.
PendingFileLoad::PendingFileLoad(const char* filename, int extraFlags)
    : filename(filename != nullptr ? filename : ""),
      hasFilename(filename != nullptr),
      extraFlags(extraFlags) {}

OlLoadResult PendingFileLoad::ExecuteLoading(Bitmap& bitmap) {
    if (!hasFilename) {
        return LOAD_FAILED;
    }
    // The load may queue a new command in the bitmap and so delete this one: work on copies.
    const std::string file = filename;
    const int flags = extraFlags;
    return bitmap.Load(file.c_str(), flags) ? LOAD_DONE : LOAD_FAILED;
}

PendingFileAlphaLoad::PendingFileAlphaLoad(const char* filename, const char* alphaFilename,
                                           int extraFlags)
    : filename(filename != nullptr ? filename : ""),
      alphaFilename(alphaFilename != nullptr ? alphaFilename : ""),
      hasFilenames(filename != nullptr && alphaFilename != nullptr),
      extraFlags(extraFlags) {}

OlLoadResult PendingFileAlphaLoad::ExecuteLoading(Bitmap& bitmap) {
    if (!hasFilenames) {
        return LOAD_FAILED;
    }
    // Copied for the same reason as in PendingFileLoad: no member may be read once Load has begun.
    const std::string file = filename;
    const std::string alphaFile = alphaFilename;
    const int flags = extraFlags;
    return bitmap.Load(file.c_str(), alphaFile.c_str(), flags) ? LOAD_DONE : LOAD_FAILED;
}

OlLoadResult PendingDataLoad::ExecuteLoading(Bitmap&) {
    return LOAD_FAILED;
}

}  // namespace ol
