#include "PendingLoad.h"

#include "Bitmap.h"

namespace ol {

PendingBitmapLoad::~PendingBitmapLoad() = default;

PendingFileLoad::PendingFileLoad(const char* filename)
    : filename(filename != nullptr ? filename : ""), hasFilename(filename != nullptr) {}

OlLoadResult PendingFileLoad::ExecuteLoading(Bitmap& bitmap) {
    if (!hasFilename) {
        return LOAD_FAILED;
    }
    // The load may queue a new command in the bitmap and so delete this one: work on copies.
    const std::string file = filename;
    return bitmap.Load(file.c_str(), 0) ? LOAD_DONE : LOAD_FAILED;
}

PendingFileAlphaLoad::PendingFileAlphaLoad(const char* filename, const char* alphaFilename)
    : filename(filename != nullptr ? filename : ""),
      alphaFilename(alphaFilename != nullptr ? alphaFilename : ""),
      hasFilenames(filename != nullptr && alphaFilename != nullptr) {}

OlLoadResult PendingFileAlphaLoad::ExecuteLoading(Bitmap& bitmap) {
    if (!hasFilenames) {
        return LOAD_FAILED;
    }
    const std::string file = filename;
    const std::string alphaFile = alphaFilename;
    return bitmap.Load(file.c_str(), alphaFile.c_str(), 0) ? LOAD_DONE : LOAD_FAILED;
}

OlLoadResult PendingDataLoad::ExecuteLoading(Bitmap&) {
    return LOAD_FAILED;
}

}  // namespace ol
