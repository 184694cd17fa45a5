#pragma once
// A straight line segment of a given width.
#include "Geometry.h"
#include "Rgba.h"
#include "Shape.h"

namespace ol {

class Line : public Shape {
public:
    Line() : Shape(1.0f) {}
    Line(Vec2D start, Vec2D end, float lineWidth = 1.0f) : Shape(lineWidth), start(start), end(end) {}

    // Untextured, in the colour (times the global colour channels).
    void Draw(const Rgba& colour) const;
    // A colour ramp from the start to the end.
    virtual void Draw(const Rgba& startColour, const Rgba& endColour) const;

    void MoveBy(const Vec2D& v) override;
    void ExecDraw() const override;
    void ExecDrawOutline() const override;

    // Where the infinite lines through this segment and other cross. Parallel lines divide by
    // zero and give infinities or NaN; callers ask only about edges known to cross.
    Vec2D GetIntersectionPoint(const Line& other) const;

    Vec2D start;
    Vec2D end;
};

}  // namespace ol
