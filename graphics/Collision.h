#pragma once
// The result of a polygon collision test: whether two placed polygons touch, where, and the
// two edges that cross there.
#include "Geometry.h"
#include "Line.h"

namespace ol {

struct Collision {
    bool isCollision = false;
    // Where the lines through the two crossing edges meet; (0, 0) without a collision.
    Vec2D point;
    // segments[0]: the edge of the polygon whose test was called, segments[1]: the other's;
    // each runs from its edge's later vertex to its earlier one.
    Line segments[2];

    explicit Collision(bool isCollision = false);
    // A collision of the two crossing edges, meeting where the lines through them cross.
    Collision(const Line& a, const Line& b);

    bool IsCollision() const { return isCollision; }
    Vec2D GetPoint() const { return point; }
    // i is 0 or 1.
    const Line& GetSegment(int i) const { return segments[i]; }
};

}  // namespace ol
