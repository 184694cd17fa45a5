#pragma once
// Small value types for positions, sizes, areas and placements, and the header constants
// the curve and collision code share.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ol {

constexpr float OL_NEAR_ZERO = 1e-6f;
// The largest angle step (radians) used to approximate curves.
constexpr double MAX_CIRCLE_ANGLE_INCREMENT = 0.35 * 3.14159265358979323846;

struct Vec2D {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2D() = default;
    constexpr Vec2D(float x_, float y_) : x(x_), y(y_) {}

    Vec2D& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }
    Vec2D& operator+=(const Vec2D& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    float GetMagnitudeSquared() const { return x * x + y * y; }
    float GetMagnitude() const { return std::sqrt(GetMagnitudeSquared()); }
};

inline Vec2D operator+(Vec2D a, Vec2D b) { return Vec2D(a.x + b.x, a.y + b.y); }
inline Vec2D operator-(Vec2D a, Vec2D b) { return Vec2D(a.x - b.x, a.y - b.y); }

// A 2x2 matrix; element (x, y) is column x, row y, stored at y * 2 + x.
class Matrix2D {
public:
    void Set(int x, int y, float value) { e_[y * 2 + x] = value; }
    float Get(int x, int y) const { return e_[y * 2 + x]; }
    Vec2D Transform(const Vec2D& v) const {
        return Vec2D(Get(0, 0) * v.x + Get(1, 0) * v.y, Get(0, 1) * v.x + Get(1, 1) * v.y);
    }
    const float* Data() const { return e_; }

private:
    float e_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

Matrix2D operator*(const Matrix2D& a, const Matrix2D& b);

// Where a shape lies: its position, rotation (radians) and uniform stretch.
struct Placement {
    Vec2D position;
    float rotation = 0.0f;
    float stretch = 1.0f;

    Placement() = default;
    Placement(Vec2D position_, float rotation_ = 0.0f, float stretch_ = 1.0f)
        : position(position_), rotation(rotation_), stretch(stretch_) {}

    Vec2D GetPosition() const { return position; }
    // Rotation and stretch only; a positive rotation turns counter-clockwise on the y-down screen.
    Matrix2D Get2DMatrix() const;
};

template <typename T>
struct OlRectangle {
    T x = T(), y = T(), w = T(), h = T();

    constexpr OlRectangle() = default;
    constexpr OlRectangle(T x_, T y_, T w_, T h_) : x(x_), y(y_), w(w_), h(h_) {}
};

template <>
struct OlRectangle<float> {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    constexpr OlRectangle() = default;
    constexpr OlRectangle(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}

    // The part of other (given relative to this rectangle's corner) inside this rectangle,
    // in this rectangle's coordinate system.
    OlRectangle ClippedTo(const OlRectangle& other) const;
};

// Cuts the area (x, y, w, h) to 0..maxW by 0..maxH and returns whether anything is left; when
// nothing is, w and h are 0. The ends are worked out in 64 bits: an area far outside the
// bounds (or with a huge or negative size) must not wrap around into them.
inline bool ClipToBounds(int& x, int& y, int& w, int& h, int maxW, int maxH) {
    const auto clipSpan = [](int& start, int& length, int bound) {
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{start} + length, bound);
        const std::int64_t begin = std::max<std::int64_t>(start, 0);
        if (end <= begin) return false;
        start = static_cast<int>(begin);
        length = static_cast<int>(end - begin);
        return true;
    };
    if (clipSpan(x, w, maxW) && clipSpan(y, h, maxH)) return true;
    w = 0;
    h = 0;
    return false;
}

bool IsCounterClockwise(Vec2D a, Vec2D b, Vec2D c);

inline float RadiansToDegrees(float angle) {
    return static_cast<float>(angle * 57.29577951308232);
}

// Multiplies the current OpenGL matrix by a rotation; positive turns clockwise on screen.
void RotateMatrix(float angle);

}  // namespace ol
