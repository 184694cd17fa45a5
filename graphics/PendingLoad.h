#pragma once
// Bitmap loads asked for before the screen exists, kept until the registry's auto loader runs
// them. A bitmap owns its command and deletes it through the base pointer after running it.
#include <string>

#include "GarbageCollector.h"

namespace ol {

class Bitmap;

class PendingBitmapLoad {
public:
    PendingBitmapLoad() = default;
    PendingBitmapLoad(const PendingBitmapLoad&) = delete;
    PendingBitmapLoad& operator=(const PendingBitmapLoad&) = delete;
    virtual ~PendingBitmapLoad();

    virtual OlLoadResult ExecuteLoading(Bitmap& bitmap) = 0;
};

// Loads one image file. The name is copied: the caller's text may be gone by the time the
// screen is set up. The load runs with the extra flags it was asked for, so a queued sprite
// still gets its collision polygon.
class PendingFileLoad : public PendingBitmapLoad {
public:
    // A null name queues a load that fails when it runs.
    explicit PendingFileLoad(const char* filename, int extraFlags = 0);

    OlLoadResult ExecuteLoading(Bitmap& bitmap) override;

    const std::string& GetFilename() const { return filename; }

private:
    std::string filename;
    bool hasFilename;
    int extraFlags;
};

// Loads an image file and takes its alpha channel from a second, 8-bit image file.
class PendingFileAlphaLoad : public PendingBitmapLoad {
public:
    // A null name on either side queues a load that fails when it runs.
    PendingFileAlphaLoad(const char* filename, const char* alphaFilename, int extraFlags = 0);

    OlLoadResult ExecuteLoading(Bitmap& bitmap) override;

    const std::string& GetFilename() const { return filename; }
    const std::string& GetAlphaFilename() const { return alphaFilename; }

private:
    std::string filename;
    std::string alphaFilename;
    bool hasFilenames;
    int extraFlags;
};

// Loading from pixel data cannot be queued; the command always fails.
class PendingDataLoad : public PendingBitmapLoad {
public:
    OlLoadResult ExecuteLoading(Bitmap& bitmap) override;
};

}  // namespace ol
