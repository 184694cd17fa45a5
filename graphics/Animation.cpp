#include "Animation.h"

#include <cmath>

#include "Bitmap.h"

namespace ol {

bool Animation::Load(std::string prefix, std::string extension, int digits) {
    frames = Bitmap::LoadListOfBitmaps(prefix, extension, digits < 0 ? 0u : static_cast<unsigned>(digits), 0);
    frame = 0.0f;
    if (frames.empty()) throw "No animation frames loaded";
    return true;
}

bool Animation::Update(float deltaTime) {
    if (frames.empty()) {
        frame = 0.0f;
        return false;
    }
    const float count = static_cast<float>(frames.size());
    frame += deltaTime * speed;
    // A non-finite step would make the frame index meaningless (and its conversion undefined).
    if (!std::isfinite(frame)) {
        frame = 0.0f;
        return false;
    }
    if (frame >= count) {
        frame -= count;
        // A step longer than the whole cycle still lands inside it.
        if (frame >= count) frame = std::fmod(frame, count);
        return true;
    }
    if (frame < 0.0f) {
        // Played backwards: wraps from the first frame to the last.
        frame = std::fmod(frame, count) + count;
        if (frame >= count) frame = 0.0f;
        return true;
    }
    return false;
}

Bitmap* Animation::GetFrame() const {
    if (frames.empty()) return nullptr;
    int index = static_cast<int>(frame);
    const int last = static_cast<int>(frames.size()) - 1;
    if (index < 0) index = 0;
    if (index > last) index = last;
    return frames[static_cast<size_t>(index)];
}

}  // namespace ol
