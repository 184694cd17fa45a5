/*
 * Draws axis-aligned rectangles, square or rounded, as immediate-mode OpenGL quads and triangle
 * fans. The single-colour Draw and DrawOutline set up the state (texturing off, colour selected)
 * and then call the virtual ExecDraw and ExecDrawOutline, which send vertices under whatever state
 * is current. Fill and outline take their corner centres and start angles from the same helper and
 * step by the same angleIncrement. That step depends on roundness but is worked out only in
 * SetAccuracy, so a later change to roundness leaves it as it was until SetAccuracy runs again.
 */
#include "Rectangle.h"

#include <GL/gl.h>

namespace ol {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The four corner pieces share their centres and start angles between fill and outline:
// top-left from pi, top-right from -pi/2, bottom-right from 0, bottom-left from pi/2. Each
// centre is reached from the previous one, as successive translations would.
struct Corners {
    Vec2D centre[4];
    float from[4];
};

// For pos (10, 20), size (100, 50) and r = 5 the centres are (15, 25), (105, 25), (105, 65) and
// (15, 65).
Corners CornersOf(const Vec2D& pos, const Vec2D& size, float r) {
    Corners c;
    c.centre[0] = Vec2D(pos.x + r, pos.y + r);
    c.centre[1] = Vec2D(c.centre[0].x + (size.x - 2.0f * r), c.centre[0].y);
    c.centre[2] = Vec2D(c.centre[1].x, c.centre[1].y + (size.y - 2.0f * r));
    c.centre[3] = Vec2D(c.centre[2].x + (2.0f * r - size.x), c.centre[2].y);
    c.from[0] = static_cast<float>(3.14159265358979323846);
    c.from[1] = static_cast<float>(-kHalfPi);
    c.from[2] = 0.0f;
    c.from[3] = static_cast<float>(kHalfPi);
    return c;
}

// The end angle of a quarter: from + pi/2, the sum rounded to float.
float QuarterEnd(float from) {
    // The sum is taken in double, so the top-right quarter, starting at the float nearest -pi/2,
    // ends at about -4.4e-8 and not exactly at 0.
    return static_cast<float>(from + kHalfPi);
}

}  // namespace

Rect::Rect()
    : Shape(Settings::GetCircleAccuracy()), pos(0.0f, 0.0f), size(0.0f, 0.0f), roundness(0.0f),
      angleIncrement(0.0f) {}

Rect::Rect(Vec2D pos, Vec2D size, float lineWidth, float roundness, float accuracy)
    : Shape(lineWidth), pos(pos), size(size), roundness(roundness), angleIncrement(0.0f) {
    // Has to follow the initialisers, because SetAccuracy reads the roundness member.
    SetAccuracy(accuracy);
}

Rect::Rect(float x, float y, float w, float h, float lineWidth, float roundness, float accuracy)
    : Rect(Vec2D(x, y), Vec2D(w, h), lineWidth, roundness, accuracy) {}

void Rect::SetAccuracy(float accuracy) {
    angleIncrement = curve::AngleIncrement(roundness, accuracy);
}

void Rect::Draw(const Rgba& colour) const {
    // Texturing is not switched back on afterwards, so a later textured draw has to enable it
    // itself.
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDraw();
}

void Rect::DrawOutline(const Rgba& colour) const {
    glDisable(GL_TEXTURE_2D);
    colour.Select();
    ExecDrawOutline();
}

void Rect::Draw(const Rgba* colours) const {
    if (colours == nullptr) {
        return;
    }
    const float x = pos.x, y = pos.y, w = size.x, h = size.y;
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // OpenGL gives each vertex the colour current when it is sent, so each Select comes before its
    // vertex. The vertices start at the bottom left, hence the indices run from 3 down to 0.
    colours[3].Select();
    glVertex2f(x, y + h);
    colours[2].Select();
    glVertex2f(x + w, y + h);
    colours[1].Select();
    glVertex2f(x + w, y);
    colours[0].Select();
    glVertex2f(x, y);
    glEnd();
}

void Rect::MoveBy(const Vec2D& v) {
    pos += v;
}

void Rect::ExecDraw() const {
    const float x = pos.x, y = pos.y, w = size.x, h = size.y, r = roundness;
    if (r <= OL_NEAR_ZERO) {
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(x, y + h);
        glVertex2f(x + w, y + h);
        glVertex2f(x + w, y);
        glVertex2f(x, y);
        glEnd();
        return;
    }

    // The three bands meet without overlapping, so a translucent colour is not blended twice. With
    // w = 100, h = 50 and r = 10 the middle band spans y + 10 to y + 40 at full width, and the
    // others span x + 10 to x + 90, leaving four 10 by 10 corners. This holds while r is at most
    // half of each side.
    glBegin(GL_QUADS);
    // Middle band.
    glVertex2f(x, y + h - r);
    glVertex2f(x + w, y + h - r);
    glVertex2f(x + w, y + r);
    glVertex2f(x, y + r);
    // Top band.
    glVertex2f(x + r, y + r);
    glVertex2f(x + w - r, y + r);
    glVertex2f(x + w - r, y);
    glVertex2f(x + r, y);
    // Bottom band.
    glVertex2f(x + r, y + h);
    glVertex2f(x + w - r, y + h);
    glVertex2f(x + w - r, y + h - r);
    glVertex2f(x + r, y + h - r);
    glEnd();

    // The corners are worked out around their centres here instead of with pushed, translated
    // matrices: the same vertices, without a matrix change per corner.
    const Corners corners = CornersOf(pos, size, r);
    for (int i = 0; i < 4; ++i) {
        const Vec2D centre = corners.centre[i];
        const float from = corners.from[i];
        const float to = QuarterEnd(from);
        const curve::Walk walk = curve::Below(from, to, angleIncrement);
        // A fan turns about its first vertex, so each corner needs a glBegin of its own.
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(centre.x, centre.y);
        for (int k = 0; k < walk.steps; ++k) {
            const Vec2D p = curve::RimPoint(walk.At(k), r, r);
            glVertex2f(centre.x + p.x, centre.y + p.y);
        }
        // The end angle is sent separately, so the arc closes at the quarter's end even when the
        // step does not divide it evenly.
        const Vec2D p = curve::RimPoint(to, r, r);
        glVertex2f(centre.x + p.x, centre.y + p.y);
        glEnd();
    }
}

void EmitRectFrame(float x, float y, float w, float h, float lw) {
    glVertex2f(x - lw, y - lw);
    glVertex2f(x + w + lw, y - lw);
    glVertex2f(x + w + lw, y);
    glVertex2f(x - lw, y);

    glVertex2f(x - lw, y + h);
    glVertex2f(x + w + lw, y + h);
    glVertex2f(x + w + lw, y + h + lw);
    glVertex2f(x - lw, y + h + lw);

    // The side bars run only from y to y + h, since the bars above and below already fill the
    // corner squares; no area is covered twice.
    glVertex2f(x - lw, y);
    glVertex2f(x, y);
    glVertex2f(x, y + h);
    glVertex2f(x - lw, y + h);

    glVertex2f(x + w, y);
    glVertex2f(x + w + lw, y);
    glVertex2f(x + w + lw, y + h);
    glVertex2f(x + w, y + h);
}

void Rect::ExecDrawOutline() const {
    const float x = pos.x, y = pos.y, w = size.x, h = size.y, r = roundness, lw = lineWidth;
    glBegin(GL_QUADS);
    // The batch is already open here, so this early return needs its own glEnd.
    if (r <= 0.0f) {
        EmitRectFrame(x, y, w, h, lw);
        glEnd();
        return;
    }

    glVertex2f(x + r, y - lw);
    glVertex2f(x + w - r, y - lw);
    glVertex2f(x + w - r, y);
    glVertex2f(x + r, y);

    glVertex2f(x + r, y + h);
    glVertex2f(x + w - r, y + h);
    glVertex2f(x + w - r, y + h + lw);
    glVertex2f(x + r, y + h + lw);

    glVertex2f(x - lw, y + r);
    glVertex2f(x, y + r);
    glVertex2f(x, y + h - r);
    glVertex2f(x - lw, y + h - r);

    glVertex2f(x + w, y + r);
    glVertex2f(x + w + lw, y + r);
    glVertex2f(x + w + lw, y + h - r);
    glVertex2f(x + w, y + h - r);

    // The rings start at the fill's radius and are as thick as the straight bars: r = 10 and lw =
    // 2 give radii 10 and 12.
    const float outer = r + lw;
    const Corners corners = CornersOf(pos, size, r);
    for (int i = 0; i < 4; ++i) {
        const float from = corners.from[i];
        const float to = QuarterEnd(from);
        curve::EmitRingQuads(corners.centre[i], r, r, outer, outer, from,
                             curve::Below(from, to, angleIncrement), to);
    }
    glEnd();
}

Rect Rect::ClippedTo(const Rect& other) const {
    const OlRectangle<float> clipped = OlRectangle<float>(pos.x, pos.y, size.x, size.y)
                                           .ClippedTo(OlRectangle<float>(other.pos.x, other.pos.y,
                                                                         other.size.x, other.size.y));
    // Neither rectangle's roundness or line width carries over; only position and size are set
    // below.
    Rect result;
    result.pos = Vec2D(clipped.x, clipped.y);
    result.size = Vec2D(clipped.w, clipped.h);
    return result;
}

}  // namespace ol
