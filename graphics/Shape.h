#pragma once
// The base of the drawable shapes (lines, rectangles, ellipses, circles, polygons) and the
// curve stepping that every rounded shape shares.
#include <cmath>

#include "Geometry.h"

namespace ol {

class Rgba;

class Shape {
public:
    explicit Shape(float lineWidth = 1.0f) : lineWidth(lineWidth) {}
    Shape(const Shape&) = default;
    Shape& operator=(const Shape&) = default;
    virtual ~Shape() = default;

    virtual void MoveBy(const Vec2D& v) = 0;
    // Filled.
    virtual void ExecDraw() const = 0;
    // Outlined with the shape's line width.
    virtual void ExecDrawOutline() const = 0;

    void SetLineWidth(float width) { lineWidth = width; }
    float GetLineWidth() const { return lineWidth; }

    // Multiplies the current OpenGL matrix by a rotation of angle radians (clockwise on the
    // layer's y-down screen), about the current origin.
    void RotateMatrix(float angle) const;

protected:
    float lineWidth;
};

// How rounded shapes walk their curves. A curve is walked at the angles first, first + step,
// first + 2 step, ... that lie before its end (or up to it, inclusive), and its end point is
// added once after the walk. The number of points is worked out before the walk, so no radius,
// angle or accuracy can make a loop endless or stall it on a float step too small to advance.
namespace curve {

// Upper bound on the points of one walk (far beyond anything on a screen).
constexpr int MAX_STEPS = 1 << 18;

// min(2 asin(1 / |radius|) / accuracy, MAX_CIRCLE_ANGLE_INCREMENT), worked out in double and
// stored as float. A radius below 1 gives NaN, which makes every walk a single degenerate step.
// A non-positive or NaN accuracy counts as the smallest valid one (so the step is the cap).
float AngleIncrement(double radius, float accuracy);

struct Walk {
    int steps = 0;
    double first = 0.0;
    double step = 0.0;

    double At(int k) const { return first + step * k; }
};

// The angles first + k * increment strictly below end.
Walk Below(double first, double end, float increment);
// The angles first + k * increment up to end inclusive.
Walk UpTo(double first, double end, float increment);

// A point of the rim at angle a, relative to the centre: (cos a * rx, sin a * ry), each product
// rounded to float.
inline Vec2D RimPoint(double a, float rx, float ry) {
    return Vec2D(static_cast<float>(std::cos(a) * rx), static_cast<float>(std::sin(a) * ry));
}

// Sends, inside a glBegin(GL_QUADS), the quads of a ring between the inner and the outer
// radii about centre: the previous points start at angle from; for each angle of the walk one
// quad (current inner, previous inner, previous outer, current outer), the current points then
// becoming the previous ones; last one closing quad to the points at closeAngle. With colours
// given, innerColour is selected before each quad's inner vertices and outerColour before its
// outer ones; with null nothing is selected.
void EmitRingQuads(Vec2D centre, float innerRx, float innerRy, float outerRx, float outerRy,
                   double from, const Walk& walk, double closeAngle,
                   const Rgba* innerColour = nullptr,
                   const Rgba* outerColour = nullptr);

}  // namespace curve

// glLineWidth, skipped when OpenGL already has that width (so the hot path makes no state
// change per shape).
void SelectLineWidth(float width);

}  // namespace ol
