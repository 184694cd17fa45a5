#include "Shape.h"

#include <GL/gl.h>

#include <cmath>

#include "Rgba.h"

namespace ol {

void Shape::RotateMatrix(float angle) const {
    glRotatef(static_cast<float>(angle * 57.29577951308232), 0.0f, 0.0f, 1.0f);
}

// OpenGL refuses non-positive widths with an error and keeps the old width; not asking
// leaves the same width without leaving an error behind for the caller to find.
void SelectLineWidth(float width) {
    if (width > 0.0f) glLineWidth(width);
}

namespace curve {

float AngleIncrement(double radius, float accuracy) {
    // A negative accuracy would make the step negative and every walk endless; NaN gives no
    // usable step either. Both count as the finest accuracy that still caps the step.
    if (!(accuracy > 0.0f)) {
        accuracy = OL_NEAR_ZERO;
    }
    // The step depends on the size of the radius only: a negative radius draws the same curve
    // turned by half a circle.
    const double v = 2.0 * std::asin(1.0 / std::fabs(radius)) / accuracy;
    // Written so that NaN stays NaN (the comparison fails).
    return static_cast<float>(v > MAX_CIRCLE_ANGLE_INCREMENT ? MAX_CIRCLE_ANGLE_INCREMENT : v);
}

namespace {

Walk Make(double first, double end, float increment, bool inclusive) {
    Walk walk;
    walk.first = first;
    if (inclusive ? !(first <= end) : !(first < end)) {
        return walk;
    }
    if (std::isnan(increment)) {
        // The first step is taken; the next angle is NaN and ends the walk.
        walk.steps = 1;
        return walk;
    }
    const double span = end - first;
    const double count = inclusive ? std::floor(span / increment) + 1.0 : std::ceil(span / increment);
    if (count >= 1.0 && count <= MAX_STEPS) {
        walk.steps = static_cast<int>(count);
        walk.step = increment;
    } else {
        // A step too small for the span (huge radius, huge angles, zero step): spread the most
        // points allowed over the span instead.
        walk.steps = MAX_STEPS;
        walk.step = span / (inclusive ? MAX_STEPS - 1 : MAX_STEPS);
    }
    return walk;
}

}  // namespace

Walk Below(double first, double end, float increment) {
    return Make(first, end, increment, false);
}

Walk UpTo(double first, double end, float increment) {
    return Make(first, end, increment, true);
}

void EmitRingQuads(Vec2D centre, float innerRx, float innerRy, float outerRx, float outerRy,
                   double from, const Walk& walk, double closeAngle, const Rgba* innerColour,
                   const Rgba* outerColour) {
    const bool coloured = innerColour != nullptr && outerColour != nullptr;
    const Vec2D firstInner = RimPoint(from, innerRx, innerRy);
    const Vec2D firstOuter = RimPoint(from, outerRx, outerRy);
    float prevInnerX = centre.x + firstInner.x, prevInnerY = centre.y + firstInner.y;
    float prevOuterX = centre.x + firstOuter.x, prevOuterY = centre.y + firstOuter.y;

    auto quad = [&](double a) {
        const double c = std::cos(a), s = std::sin(a);
        const float innerX = centre.x + static_cast<float>(c * innerRx);
        const float innerY = centre.y + static_cast<float>(s * innerRy);
        const float outerX = centre.x + static_cast<float>(c * outerRx);
        const float outerY = centre.y + static_cast<float>(s * outerRy);
        if (coloured) innerColour->Select();
        glVertex2f(innerX, innerY);
        glVertex2f(prevInnerX, prevInnerY);
        if (coloured) outerColour->Select();
        glVertex2f(prevOuterX, prevOuterY);
        glVertex2f(outerX, outerY);
        prevInnerX = innerX;
        prevInnerY = innerY;
        prevOuterX = outerX;
        prevOuterY = outerY;
    };
    for (int k = 0; k < walk.steps; ++k) {
        quad(walk.At(k));
    }
    quad(closeAngle);
}

}  // namespace curve

}  // namespace ol
