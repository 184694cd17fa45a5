#pragma once
// The layer's global drawing settings and its 2D projection.

namespace ol {

class Bitmap;

class Settings {
public:
    // Accepted only when 1e-6 < accuracy <= 1; anything else (NaN included) is ignored.
    static void SetCircleAccuracy(float accuracy);
    static float GetCircleAccuracy() { return circleAccuracy; }

    // Accepted in the same range; anything else is logged as an error and ignored.
    static void SetCollisionPolyAccuracy(float accuracy);
    static float GetCollisionPolyAccuracy() { return collisionPolyAccuracy; }
    // A pixel counts as solid for the collision polygon when its alpha is above this.
    static int GetCollisionPolyAlphaLimit() { return collisionPolyAlphaLimit; }

    // Line and point smoothing, and linear filtering of textures uploaded afterwards.
    static void SetAntialiasing(bool on);
    static bool AntialiasingUsed() { return useAntiAlias; }

    static void SetTextureMapping(bool on);
    static bool TextureMappingUsed() { return useTextures; }

    // Whether bitmaps keep their memory copy after upload (affects later uploads only).
    static void StoreMemoryBitmaps(bool keep) { storeMemoryBitmaps = keep; }
    static bool MemoryBitmapsStored() { return storeMemoryBitmaps; }

    // Pushes a projection of width x height pixels, origin at the top-left corner, y down,
    // and leaves the modelview matrix current and reset to identity.
    static void SetOrthographicProjection(int width, int height);
    // Pops the projection pushed by the last SetOrthographicProjection.
    static void RestoreOldProjection();

private:
    // Bitmaps read the antialiasing flag when they choose texture filters at upload.
    friend class Bitmap;

    static float circleAccuracy;
    static float collisionPolyAccuracy;
    static int collisionPolyAlphaLimit;
    static bool useAntiAlias;
    static bool useTextures;
    static bool storeMemoryBitmaps;
};

}  // namespace ol
