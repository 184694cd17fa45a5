/*
 * Works out 2x2 matrix products, placement matrices, rectangle clipping and turn direction as pure
 * calculations on their inputs. RotateMatrix is the exception: it changes the current OpenGL
 * matrix. Get2DMatrix omits the position, which must be applied separately.
 */
#include "Geometry.h"

#include <GL/gl.h>

#include <algorithm>

namespace ol {

// Applies a first, then b: (a * b).Transform(v) equals b.Transform(a.Transform(v)) up to rounding.
Matrix2D operator*(const Matrix2D& a, const Matrix2D& b) {
    Matrix2D r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            r.Set(i, j, a.Get(i, 0) * b.Get(0, j) + a.Get(i, 1) * b.Get(1, j));
        }
    }
    return r;
}

Matrix2D Placement::Get2DMatrix() const {
    const float s = static_cast<float>(std::sin(static_cast<double>(rotation)));
    const float c = static_cast<float>(std::cos(static_cast<double>(rotation)));
    const float st = stretch;
    Matrix2D m;
    m.Set(0, 0, st * c);
    m.Set(1, 0, st * s);
    m.Set(0, 1, -s * st);
    m.Set(1, 1, st * c);
    return m;
}

namespace {

// One axis of ClippedTo: pos/len of this rectangle, otherPos/otherLen relative to it.
void ClipAxis(float pos, float len, float otherPos, float otherLen, float& outPos, float& outLen) {
    if (otherPos < 0.0f) {
        outPos = pos;
        // With len 10, otherPos -3 and otherLen 5, 2 remains; without overlap the length is 0, not
        // negative.
        outLen = std::max(0.0f, std::min(len, otherPos + otherLen));
    } else {
        outPos = pos + otherPos;
        outLen = std::max(0.0f, std::min(len - otherPos, otherLen));
    }
}

}  // namespace

OlRectangle<float> OlRectangle<float>::ClippedTo(const OlRectangle<float>& other) const {
    OlRectangle<float> r;
    ClipAxis(x, w, other.x, other.w, r.x, r.w);
    ClipAxis(y, h, other.y, other.h, r.y, r.h);
    return r;
}

// Tests the sign of the cross product of ab and bc: (0,0), (1,0), (1,1) gives 1 > 0, true.
// Collinear points give false.
bool IsCounterClockwise(Vec2D a, Vec2D b, Vec2D c) {
    const float cyby = c.y - b.y;
    const float bxax = b.x - a.x;
    const float byay = b.y - a.y;
    const float cxbx = c.x - b.x;
    return cyby * bxax > byay * cxbx;
}

void RotateMatrix(float angle) { glRotatef(RadiansToDegrees(angle), 0.0f, 0.0f, 1.0f); }

}  // namespace ol
