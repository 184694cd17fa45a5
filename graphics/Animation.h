#pragma once
// A list of frame bitmaps loaded from numbered image files, played at a speed in frames per
// unit of delta time.
#include <string>
#include <vector>

namespace ol {

class Bitmap;

class Animation {
public:
    explicit Animation(float speed = 1.0f) : speed(speed) {}

    // Loads prefix + number + "." + extension for 1, 2, 3 ... (numbers padded with zeros to at
    // least `digits` digits) up to the first missing file. Throws the C string
    // "No animation frames loaded" when there is none. The frames are the caller's to delete.
    bool Load(std::string prefix, std::string extension, int digits);
    // Advances by deltaTime * speed frames; true when the animation wrapped around.
    bool Update(float deltaTime);
    // The current frame, or null while no frames are loaded.
    Bitmap* GetFrame() const;

    float GetSpeed() const { return speed; }
    void SetSpeed(float newSpeed) { speed = newSpeed; }
    // The fractional frame index.
    float GetFrameIndex() const { return frame; }
    const std::vector<Bitmap*>& GetFrames() const { return frames; }

private:
    std::vector<Bitmap*> frames;
    float speed;
    float frame = 0.0f;
};

}  // namespace ol
