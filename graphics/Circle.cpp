/*
 * Draws ellipses in OpenGL immediate mode as triangle fans, line loops or bands of quads. The
 * curve helpers turn an angle range and angleIncrement into a walk of steps, and each shape sends
 * the rim points of its walk between glBegin and glEnd. Fills and slices go through Placer, which
 * applies the rotation angle; rings, arcs and outlines use the centre alone. The Draw calls turn
 * texturing off before they emit anything, while ExecDraw leaves texture and colour as its caller
 * set them.
 */
#include "Circle.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace ol {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Thin outlines are GL lines up to this width (the float nearest 1.000001).
constexpr float kThinOutlineLimit = 1.000001f;

// Places points of the unrotated ellipse at its centre, turned by its angle. The rotation is
// done here rather than with a pushed, rotated matrix: the same vertices, with no matrix change
// per shape.
class Placer {
public:
    // Sine and cosine are worked out once per shape; an angle of exactly 0 skips them, and Vertex
    // then only adds the centre.
    Placer(const Vec2D& centre, float angle) : centre_(centre), rotated_(angle != 0.0f) {
        if (rotated_) {
            c_ = std::cos(angle);
            s_ = std::sin(angle);
        }
    }

    void Vertex(const Vec2D& p) const {
        if (!rotated_) {
            glVertex2f(centre_.x + p.x, centre_.y + p.y);
            return;
        }
        // A quarter turn has cosine 0 and sine 1, so (10, 0) lands at (0, 10) from the centre:
        // below it on a y-down screen, hence clockwise.
        glVertex2f(centre_.x + static_cast<float>(c_ * p.x - s_ * p.y),
                   centre_.y + static_cast<float>(s_ * p.x + c_ * p.y));
    }

private:
    Vec2D centre_;
    bool rotated_;
    double c_ = 1.0;
    double s_ = 0.0;
};

// The inner radius of a band of the given width inside the rim: never past the centre, where
// it would come out on the other side, beyond the ellipse. The sign (which side the rim is
// walked from) is kept.
float InnerRadius(float radius, float width) {
    // With width 3, radius 10 gives 7 and -10 gives -7; radius 2 gives 0, so the band reaches the
    // centre.
    return std::copysign(std::max(std::fabs(radius) - width, 0.0f), radius);
}

// Orders the ends so that lo never exceeds hi: start 1 with span 0.25 gives 0.75 to 1, with span
// -0.25 it gives 1 to 1.25.
void SliceBounds(float start, float span, float& lo, float& hi) {
    const float other = start - span;
    lo = std::min(start, other);
    hi = std::max(start, other);
}

}  // namespace

Ellipse::Ellipse(float x, float y, float xRad, float yRad, float lineWidth, float angle,
                 float accuracy)
    : Shape(lineWidth), pos(x, y), angle(angle), xRad(xRad), yRad(yRad), angleIncrement(0.0f) {
    SetAccuracy(accuracy);
}

Ellipse::Ellipse(Vec2D pos, Vec2D radii, float lineWidth, float angle, float accuracy)
    : Ellipse(pos.x, pos.y, radii.x, radii.y, lineWidth, angle, accuracy) {}

void Ellipse::SetAccuracy(float accuracy) {
    // Absolute values, because a radius may be negative. Assigning xRad or yRad later does not
    // refresh the step; this has to be called again.
    angleIncrement = curve::AngleIncrement(std::max(std::fabs(xRad), std::fabs(yRad)), accuracy);
}

void Ellipse::MoveBy(const Vec2D& v) {
    pos += v;
}

void Ellipse::Draw(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDraw();
}

void Ellipse::Draw(const Rgba& centreColour, const Rgba& edgeColour) const {
    glDisable(GL_TEXTURE_2D);
    Fan(&centreColour, &edgeColour);
}

void Ellipse::DrawOutline(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDrawOutline();
}

void Ellipse::ExecDraw() const {
    Fan(nullptr, nullptr);
}

void Ellipse::Fan(const Rgba* centreColour, const Rgba* edgeColour) const {
    const Placer placer(pos, angle);
    const curve::Walk walk = curve::Below(0.0, kTwoPi, angleIncrement);
    glBegin(GL_TRIANGLE_FAN);
    if (centreColour != nullptr) centreColour->Select();
    placer.Vertex(Vec2D(0.0f, 0.0f));
    // OpenGL keeps the current colour for later vertices, so one selection here serves the whole
    // rim.
    if (edgeColour != nullptr) edgeColour->Select();
    for (int k = 0; k < walk.steps; ++k) {
        placer.Vertex(curve::RimPoint(walk.At(k), xRad, yRad));
    }
    // Repeats the rim point at angle 0, so the fan closes exactly even when the step does not
    // divide the full turn.
    placer.Vertex(Vec2D(xRad, 0.0f));
    glEnd();
}

void Ellipse::ExecDrawOutline() const {
    if (lineWidth > kThinOutlineLimit) {
        // The whites are never applied, as useColours is false: the band takes the current colour.
        // Width 2 on radii 10 and 6 gives inner radii 8 and 4.
        DiskRender(Rgba::WHITE, Rgba::WHITE, InnerRadius(xRad, lineWidth),
                   InnerRadius(yRad, lineWidth), false);
        return;
    }
    SelectLineWidth(lineWidth);
    const curve::Walk walk = curve::Below(0.0, kTwoPi, angleIncrement);
    // A line loop joins its last vertex to the first by itself, so no closing point is sent,
    // unlike in Fan.
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < walk.steps; ++k) {
        const Vec2D p = curve::RimPoint(walk.At(k), xRad, yRad);
        glVertex2f(pos.x + p.x, pos.y + p.y);
    }
    glEnd();
}

void Ellipse::DrawSlice(const Rgba& colour, float start, float span) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    float lo = 0.0f, hi = 0.0f;
    SliceBounds(start, span, lo, hi);
    const Placer placer(pos, angle);
    const curve::Walk walk = curve::Below(lo, hi, angleIncrement);
    glBegin(GL_TRIANGLE_FAN);
    placer.Vertex(Vec2D(0.0f, 0.0f));
    for (int k = 0; k < walk.steps; ++k) {
        placer.Vertex(curve::RimPoint(walk.At(k), xRad, yRad));
    }
    // The end angle gets its own vertex, so the slice stops exactly at hi whatever the step.
    placer.Vertex(curve::RimPoint(hi, xRad, yRad));
    glEnd();
}

void Ellipse::DrawArc(const Rgba& colour, float start, float span, float innerXRad,
                      float innerYRad) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    Arc(nullptr, nullptr, start, span, innerXRad, innerYRad);
}

void Ellipse::DrawArc(const Rgba& innerColour, const Rgba& outerColour, float start, float span,
                      float innerXRad, float innerYRad) const {
    glDisable(GL_TEXTURE_2D);
    Arc(&innerColour, &outerColour, start, span, innerXRad, innerYRad);
}

void Ellipse::Arc(const Rgba* innerColour, const Rgba* outerColour, float start, float span,
                  float innerXRad, float innerYRad) const {
    float lo = 0.0f, hi = 0.0f;
    SliceBounds(start, span, lo, hi);
    glBegin(GL_QUADS);
    curve::EmitRingQuads(pos, innerXRad, innerYRad, xRad, yRad, lo,
                         curve::Below(lo, hi, angleIncrement), hi, innerColour, outerColour);
    glEnd();
}

void Ellipse::DiskRender(const Rgba& innerColour, const Rgba& outerColour, float innerXRad,
                         float innerYRad, bool useColours) const {
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // The closing angle is 0.0 rather than kTwoPi, the same number as the start, so rounding
    // cannot part the ring's two ends.
    curve::EmitRingQuads(pos, innerXRad, innerYRad, xRad, yRad, 0.0,
                         curve::UpTo(0.0, kTwoPi, angleIncrement), 0.0,
                         useColours ? &innerColour : nullptr, useColours ? &outerColour : nullptr);
    glEnd();
}

}  // namespace ol
