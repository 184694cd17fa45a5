// Immediate-mode primitives. Curves walk their angle as a float from the start of the range by
// the angle step, as the shapes do, with sine and cosine in single precision; every walk is
// bounded (see WalkAngles), so no radius, accuracy or range can make it endless.
#include "GfxRend.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BandCorner.h"
#include "Canvas.h"
#include "Geometry.h"
#include "Log.h"
#include "Rectangle.h"
#include "Settings.h"

namespace ol {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// Upper bound on the points of one curve walk (far beyond anything on a screen).
constexpr int kMaxCurveSteps = 1 << 16;

// Texturing off while a primitive draws; back on afterwards when texture mapping is in use.
class Untextured {
public:
    Untextured() { glDisable(GL_TEXTURE_2D); }
    ~Untextured() {
        if (Settings::TextureMappingUsed()) glEnable(GL_TEXTURE_2D);
    }
    Untextured(const Untextured&) = delete;
    Untextured& operator=(const Untextured&) = delete;
};

// The modelview matrix moved to (x, y) and turned by angle for the ellipses; restored after.
class Rotated {
public:
    Rotated(float x, float y, float angle) {
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        RotateMatrix(angle);
    }
    ~Rotated() { glPopMatrix(); }
    Rotated(const Rotated&) = delete;
    Rotated& operator=(const Rotated&) = delete;
};

// Calls emit(a) for a = lo, lo + inc, lo + 2 inc, ... (a float sum) while a < hi, or a <= hi
// when inclusive. A NaN step (radius below 1) ends the walk after its first angle. A step too
// small for the range is widened so the walk takes at most kMaxCurveSteps steps, and a walk
// whose float angle stops growing ends there.
template <typename Emit>
void WalkAngles(float lo, float hi, float inc, bool inclusive, Emit&& emit) {
    const float span = hi - lo;
    if (inc > 0.0f && span / inc > static_cast<float>(kMaxCurveSteps)) {
        inc = span / static_cast<float>(kMaxCurveSteps);
    }
    float a = lo;
    for (int k = 0; k <= kMaxCurveSteps && (inclusive ? a <= hi : a < hi); ++k) {
        emit(a);
        const float next = a + inc;
        if (!(next > a)) break;
        a = next;
    }
}

// The range covered by (start, span): between start - span and start.
void RangeOf(float start, float span, float& lo, float& hi) {
    const float other = start - span;
    lo = std::min(start, other);
    hi = std::max(start, other);
}

// The point at angle a on the ellipse of radii (rx, ry) about (x, y).
inline void RimVertex(float x, float y, float rx, float ry, float a) {
    glVertex2f(x + std::cos(a) * rx, y + std::sin(a) * ry);
}

// A smaller radius sets the step of an ellipse.
inline float SmallerRadius(float rx, float ry) { return ry > rx ? rx : ry; }

// One ring quad per call: current inner, previous inner, previous outer, current outer; the
// inner colour before the inner pair and the outer colour before the outer pair.
class RingQuads {
public:
    RingQuads(float x, float y, float rx1, float ry1, float rx2, float ry2, const Rgba* innerCol,
              const Rgba* outerCol, float firstAngle)
        : x_(x), y_(y), rx1_(rx1), ry1_(ry1), rx2_(rx2), ry2_(ry2), inner_(innerCol),
          outer_(outerCol) {
        Point(firstAngle, prevIn_, prevOut_);
    }
    void QuadTo(float a) {
        Vec2D in, out;
        Point(a, in, out);
        if (inner_) inner_->Select();
        glVertex2f(in.x, in.y);
        glVertex2f(prevIn_.x, prevIn_.y);
        if (outer_) outer_->Select();
        glVertex2f(prevOut_.x, prevOut_.y);
        glVertex2f(out.x, out.y);
        prevIn_ = in;
        prevOut_ = out;
    }

private:
    void Point(float a, Vec2D& in, Vec2D& out) const {
        const float c = std::cos(a), s = std::sin(a);
        in = Vec2D(x_ + c * rx1_, y_ + s * ry1_);
        out = Vec2D(x_ + c * rx2_, y_ + s * ry2_);
    }

    float x_, y_, rx1_, ry1_, rx2_, ry2_;
    const Rgba* inner_;
    const Rgba* outer_;
    Vec2D prevIn_, prevOut_;
};

}  // namespace

// --- helpers ------------------------------------------------------------------------------

float GfxRend::GetAngleIncrement(float radius, float accuracy) {
    // A negative accuracy (or a negative radius, whose asin is negative) would make the step
    // negative and every walk endless: the step depends on the radius's size only, and an
    // unusable accuracy counts as the finest one, which the cap then limits.
    if (!(accuracy > 0.0f)) accuracy = OL_NEAR_ZERO;
    const double v = 2.0 * std::asin(1.0 / std::fabs(static_cast<double>(radius))) / accuracy;
    // Written so that NaN stays NaN (the comparison fails).
    return static_cast<float>(v > MAX_CIRCLE_ANGLE_INCREMENT ? MAX_CIRCLE_ANGLE_INCREMENT : v);
}

Rgba* GfxRend::GenerateColors(const float* xs, const float* ys, int n, const Rgba& c1,
                              const Rgba& c2) {
    if (n <= 0) return nullptr;
    Rgba* colors = new Rgba[n];
    float* along = new float[n];
    float total = 0.0f;
    along[0] = 0.0f;
    for (int i = 1; i < n; ++i) {
        const float dx = xs[i] - xs[i - 1], dy = ys[i] - ys[i - 1];
        total += std::sqrt(dx * dx + dy * dy);
        along[i] = total;
    }
    for (int k = 0; k < n; ++k) {
        float t = 0.0f;
        if (total > 0.0f) {
            t = along[k] / total;
        } else if (n > 1) {
            t = static_cast<float>(k) / static_cast<float>(n - 1);
        }
        colors[k] = c1.InterpolateWith(c2, t);
    }
    delete[] along;
    return colors;
}

// --- points and lines ---------------------------------------------------------------------

void GfxRend::Point(float x, float y, const Rgba& col) {
    col.Select();
    const Untextured frame;
    glBegin(GL_POINTS);
    glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
}

void GfxRend::Line(float x1, float y1, float x2, float y2, const Rgba& col, float lineWidth) {
    col.Select();
    const Untextured frame;
    SelectLineWidth(lineWidth);
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void GfxRend::LineGradient(float x1, float y1, float x2, float y2, const Rgba& c1,
                           const Rgba& c2, float lineWidth) {
    const Untextured frame;
    SelectLineWidth(lineWidth);
    glBegin(GL_LINES);
    c1.Select();
    glVertex2f(x1, y1);
    c2.Select();
    glVertex2f(x2, y2);
    glEnd();
}

void GfxRend::LineStrip(const float* xs, const float* ys, int n, const Rgba& col,
                        float lineWidth) {
    LineStripRender(xs, ys, n, &col, lineWidth, true, false, Rgba::BLACK, Rgba::BLACK);
}

void GfxRend::LineStripGradient(const float* xs, const float* ys, int n, const Rgba* cols,
                                float lineWidth) {
    LineStripRender(xs, ys, n, cols, lineWidth, false, false, Rgba::BLACK, Rgba::BLACK);
}

void GfxRend::LineStripGradient(const float* xs, const float* ys, int n, const Rgba& c1,
                                const Rgba& c2, float lineWidth) {
    Rgba* cols = GenerateColors(xs, ys, n, c1, c2);
    if (!cols) return;
    LineStripRender(xs, ys, n, cols, lineWidth, false, false, Rgba::BLACK, Rgba::BLACK);
    delete[] cols;
}

void GfxRend::LineStripGradient(const float* xs, const float* ys, int n, const Rgba& c1,
                                const Rgba& c2, const Rgba& edge1, const Rgba& edge2,
                                float lineWidth) {
    Rgba* cols = GenerateColors(xs, ys, n, c1, c2);
    if (!cols) return;
    LineStripRender(xs, ys, n, cols, lineWidth, false, true, edge1, edge2);
    delete[] cols;
}

// A band of half-width lw along the points. Without soft edges it is one quad strip through
// the pairs (A, B) on either side of each point; with soft edges every segment is its own
// strip from edge A through the centre line to edge B.
void GfxRend::LineStripRender(const float* xs, const float* ys, int n, const Rgba* cols,
                              float lw, bool oneColour, bool softEdges, const Rgba& e1,
                              const Rgba& e2) {
    // A strip needs a direction: two distinct points at least. A point that repeats the first
    // one gives none, so the direction comes from the first point that differs; when none does
    // there is nothing to draw.
    if (n < 2) return;
    const Vec2D p0(xs[0], ys[0]);
    int firstOther = 1;
    while (firstOther < n && xs[firstOther] == p0.x && ys[firstOther] == p0.y) ++firstOther;
    if (firstOther == n) return;

    cols[0].Select();
    const Untextured frame;

    Vec2D d = Vec2D(xs[firstOther], ys[firstOther]) - p0;
    d /= d.GetMagnitude();
    Vec2D side(lw * d.y, -lw * d.x);
    Vec2D a = p0 + side, b = p0 - side;
    Vec2D prev = p0;

    auto vertex = [](const Vec2D& v) { glVertex2f(v.x, v.y); };
    // The soft-edged segment from prev to p, whose edges run from (a, b) to (a2, b2).
    auto softSegment = [&](int i, const Vec2D& p, const Vec2D& a2, const Vec2D& b2) {
        glBegin(GL_QUAD_STRIP);
        e1.Select();
        vertex(a);
        vertex(a2);
        (oneColour ? cols[0] : cols[i - 1]).Select();
        vertex(prev);
        if (!oneColour) cols[i].Select();
        vertex(p);
        e2.Select();
        vertex(b);
        vertex(b2);
        glEnd();
    };

    // The outer wedge of a bevelled corner p, between the square end of the segment arriving
    // and the square start of the one leaving: line colour at the corner, edge colour out on
    // the band's edge. Where the two segments share an inner point their inner halves meet
    // along the line from p to it, so the wedge is all that is left to fill.
    auto softWedge = [&](int i, const Vec2D& p, const BandCorner& corner) {
        glBegin(GL_TRIANGLES);
        cols[oneColour ? 0 : i].Select();
        vertex(p);
        (corner.outerOnA ? e1 : e2).Select();
        vertex(p + (corner.outerOnA ? corner.arriveA : corner.arriveB));
        vertex(p + (corner.outerOnA ? corner.leaveA : corner.leaveB));
        glEnd();
    };

    // Every corner is found before any is joined (see BandTurn).
    struct Turn {
        int i;
        Vec2D p;
        BandTurn band;
    };
    std::vector<Turn> turns;
    for (int i = 1; i <= n - 2; ++i) {
        const Vec2D p(xs[i], ys[i]);
        const Vec2D from = turns.empty() ? p0 : turns.back().p;
        if (p.x == from.x && p.y == from.y) continue;
        const Vec2D e = p - Vec2D(xs[i + 1], ys[i + 1]);
        const float len = e.GetMagnitude();
        if (-OL_NEAR_ZERO < len && len < OL_NEAR_ZERO) continue;
        const Vec2D u(e.x / len, e.y / len);
        const Vec2D dirIn = turns.empty() ? d : Vec2D(-turns.back().band.back.x, -turns.back().band.back.y);
        turns.push_back({i, p, BandTurn(dirIn, u, (p - from).GetMagnitude(), len, lw)});
    }

    if (!softEdges) {
        glBegin(GL_QUAD_STRIP);
        vertex(a);
        vertex(b);
    }
    for (std::size_t k = 0; k < turns.size(); ++k) {
        const Turn& t = turns[k];
        const int i = t.i;
        const Vec2D& p = t.p;
        const Vec2D& u = t.band.back;
        const BandCorner corner = JoinBandTurn(t.band, k > 0 ? &turns[k - 1].band : nullptr,
                                               k + 1 < turns.size() ? &turns[k + 1].band : nullptr, lw);
        if (!softEdges) {
            if (!oneColour) cols[i].Select();
            corner.StripPairs([&](const Vec2D& offsetA, const Vec2D& offsetB) {
                vertex(p + offsetA);
                vertex(p + offsetB);
            });
        } else {
            softSegment(i, p, p + corner.arriveA, p + corner.arriveB);
            if (corner.join == BandJoin::Inner || corner.join == BandJoin::Square)
                softWedge(i, p, corner);
        }
        prev = p;
        d = Vec2D(-u.x, -u.y);
        a = p + corner.leaveA;
        b = p + corner.leaveB;
    }

    const Vec2D last(xs[n - 1], ys[n - 1]);
    side = Vec2D(lw * d.y, -lw * d.x);
    const Vec2D a2 = last + side, b2 = last - side;
    if (!softEdges) {
        if (!oneColour) cols[n - 1].Select();
        vertex(a2);
        vertex(b2);
        glEnd();
    } else {
        softSegment(n - 1, last, a2, b2);
    }
}

// --- triangles, rectangles, polygons ------------------------------------------------------

void GfxRend::Triangle(float x1, float y1, float x2, float y2, float x3, float y3,
                       const Rgba& col) {
    col.Select();
    const Untextured frame;
    glBegin(GL_TRIANGLES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glVertex2f(x3, y3);
    glEnd();
}

void GfxRend::TriangleOutline(float x1, float y1, float x2, float y2, float x3, float y3,
                              const Rgba& col, float lineWidth) {
    col.Select();
    const Untextured frame;
    SelectLineWidth(lineWidth);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glVertex2f(x3, y3);
    glEnd();
}

void GfxRend::TriangleGradient(float x1, float y1, float x2, float y2, float x3, float y3,
                               const Rgba* cols) {
    const Untextured frame;
    glBegin(GL_TRIANGLES);
    cols[0].Select();
    glVertex2f(x1, y1);
    cols[1].Select();
    glVertex2f(x2, y2);
    cols[2].Select();
    glVertex2f(x3, y3);
    glEnd();
}

void GfxRend::Rect(float x, float y, float w, float h, const Rgba& col) {
    col.Select();
    const Untextured frame;
    glBegin(GL_QUADS);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glVertex2f(x + w, y);
    glVertex2f(x, y);
    glEnd();
}

// The same bars as the rectangle shape's square outline: the top and bottom bars cover the
// outer corner squares.
void GfxRend::RectOutline(float x, float y, float w, float h, const Rgba& col, float lw) {
    col.Select();
    const Untextured frame;
    SelectLineWidth(lw);
    glBegin(GL_QUADS);
    EmitRectFrame(x, y, w, h, lw);
    glEnd();
}

void GfxRend::RectGradient(float x, float y, float w, float h, const Rgba* cols) {
    const Untextured frame;
    glBegin(GL_QUADS);
    cols[3].Select();
    glVertex2f(x, y + h);
    cols[2].Select();
    glVertex2f(x + w, y + h);
    cols[1].Select();
    glVertex2f(x + w, y);
    cols[0].Select();
    glVertex2f(x, y);
    glEnd();
}

void GfxRend::Polygon(const float* xs, const float* ys, int n, const Rgba& col) {
    col.Select();
    const Untextured frame;
    glBegin(GL_POLYGON);
    for (int i = 0; i < n; ++i) glVertex2f(xs[i], ys[i]);
    glEnd();
}

void GfxRend::PolygonOutline(const float* xs, const float* ys, int n, const Rgba& col,
                             float lineWidth) {
    col.Select();
    const Untextured frame;
    SelectLineWidth(lineWidth);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < n; ++i) glVertex2f(xs[i], ys[i]);
    glEnd();
}

void GfxRend::PolygonGradient(const float* xs, const float* ys, int n, const Rgba* cols) {
    const Untextured frame;
    glBegin(GL_POLYGON);
    for (int i = 0; i < n; ++i) {
        cols[i].Select();
        glVertex2f(xs[i], ys[i]);
    }
    glEnd();
}

// --- circles, rings, slices, arcs ---------------------------------------------------------

void GfxRend::Circle(float x, float y, float r, const Rgba& col, float accuracy) {
    CircleGradient(x, y, r, col, col, accuracy);
}

void GfxRend::CircleGradient(float x, float y, float r, const Rgba& centreCol,
                             const Rgba& edgeCol, float accuracy) {
    const float inc = GetAngleIncrement(r, accuracy);
    centreCol.Select();
    const Untextured frame;
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(x, y);
    edgeCol.Select();
    WalkAngles(0.0f, kTwoPi, inc, true, [&](float a) { RimVertex(x, y, r, r, a); });
    glVertex2f(x + r, y);
    glEnd();
}

void GfxRend::CircleOutline(float x, float y, float r, const Rgba& col, float lineWidth,
                            float accuracy) {
    if (lineWidth > 1.000001f) {
        Disk(x, y, r - lineWidth, r + lineWidth, col, accuracy);
        return;
    }
    const float inc = GetAngleIncrement(r, accuracy);
    col.Select();
    const Untextured frame;
    SelectLineWidth(lineWidth);
    glBegin(GL_LINE_LOOP);
    WalkAngles(0.0f, kTwoPi, inc, false, [&](float a) { RimVertex(x, y, r, r, a); });
    glEnd();
}

void GfxRend::Disk(float x, float y, float r1, float r2, const Rgba& col, float accuracy) {
    DiskRender(x, y, r1, r2, col, col, accuracy, false);
}

void GfxRend::DiskGradient(float x, float y, float r1, float r2, const Rgba& innerCol,
                           const Rgba& outerCol, float accuracy) {
    DiskRender(x, y, r1, r2, innerCol, outerCol, accuracy, true);
}

void GfxRend::DiskRender(float x, float y, float r1, float r2, const Rgba& c1, const Rgba& c2,
                         float accuracy, bool useColours) {
    const float inc = GetAngleIncrement(r2, accuracy);
    if (!useColours) c1.Select();
    const Untextured frame;
    RingQuads ring(x, y, r1, r1, r2, r2, useColours ? &c1 : nullptr, useColours ? &c2 : nullptr,
                   0.0f);
    glBegin(GL_QUADS);
    WalkAngles(0.0f, kTwoPi, inc, true, [&](float a) { ring.QuadTo(a); });
    ring.QuadTo(0.0f);
    glEnd();
}

void GfxRend::Slice(float x, float y, float r, float start, float span, const Rgba& col,
                    float accuracy) {
    SliceGradient(x, y, r, start, span, col, col, accuracy);
}

void GfxRend::SliceGradient(float x, float y, float r, float start, float span,
                            const Rgba& centreCol, const Rgba& edgeCol, float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(r, accuracy);
    centreCol.Select();
    const Untextured frame;
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(x, y);
    edgeCol.Select();
    WalkAngles(lo, hi, inc, false, [&](float a) { RimVertex(x, y, r, r, a); });
    RimVertex(x, y, r, r, hi);
    glEnd();
}

void GfxRend::Arc(float x, float y, float r1, float r2, float start, float span, const Rgba& col,
                  float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(r2, accuracy);
    col.Select();
    const Untextured frame;
    RingQuads ring(x, y, r1, r1, r2, r2, nullptr, nullptr, lo);
    glBegin(GL_QUADS);
    WalkAngles(lo, hi, inc, false, [&](float a) { ring.QuadTo(a); });
    ring.QuadTo(hi);
    glEnd();
}

void GfxRend::ArcGradient(float x, float y, float r1, float r2, float start, float span,
                          const Rgba& innerCol, const Rgba& outerCol, float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(r2, accuracy);
    const Untextured frame;
    RingQuads ring(x, y, r1, r1, r2, r2, &innerCol, &outerCol, lo);
    glBegin(GL_QUADS);
    WalkAngles(lo, hi, inc, false, [&](float a) { ring.QuadTo(a); });
    ring.QuadTo(hi);
    glEnd();
}

// --- ellipses -----------------------------------------------------------------------------

void GfxRend::Ellipse(float x, float y, float rx, float ry, const Rgba& col, float angle,
                      float accuracy) {
    EllipseSlice(x, y, rx, ry, col, 0.0f, -kTwoPi, angle, accuracy);
}

void GfxRend::EllipseSlice(float x, float y, float rx, float ry, const Rgba& col, float start,
                           float span, float angle, float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(SmallerRadius(rx, ry), accuracy);
    col.Select();
    const Untextured frame;
    const Rotated placed(x, y, angle);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0.0f, 0.0f);
    WalkAngles(lo, hi, inc, false, [&](float a) { RimVertex(0.0f, 0.0f, rx, ry, a); });
    RimVertex(0.0f, 0.0f, rx, ry, hi);
    glEnd();
}

void GfxRend::EllipseOutline(float x, float y, float rx, float ry, const Rgba& col, float angle,
                             float lw, float accuracy) {
    const float inc = GetAngleIncrement(SmallerRadius(rx, ry), accuracy);
    col.Select();
    const Untextured frame;
    const Rotated placed(x, y, angle);
    RingQuads ring(0.0f, 0.0f, rx - lw, ry - lw, rx + lw, ry + lw, nullptr, nullptr, 0.0f);
    glBegin(GL_QUADS);
    WalkAngles(0.0f, kTwoPi, inc, true, [&](float a) { ring.QuadTo(a); });
    ring.QuadTo(0.0f);
    glEnd();
}

void GfxRend::EllipseGradient(float x, float y, float rx, float ry, const Rgba& centreCol,
                              const Rgba& edgeCol, float angle, float accuracy) {
    EllipseSliceGradient(x, y, rx, ry, centreCol, edgeCol, 0.0f, -kTwoPi, angle, accuracy);
}

void GfxRend::EllipseSliceGradient(float x, float y, float rx, float ry, const Rgba& centreCol,
                                   const Rgba& edgeCol, float start, float span, float angle,
                                   float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(SmallerRadius(rx, ry), accuracy);
    const Untextured frame;
    const Rotated placed(x, y, angle);
    if (hi - lo < inc) return;
    glBegin(GL_TRIANGLE_FAN);
    centreCol.Select();
    glVertex2f(0.0f, 0.0f);
    edgeCol.Select();
    WalkAngles(lo, hi, inc, false, [&](float a) { RimVertex(0.0f, 0.0f, rx, ry, a); });
    RimVertex(0.0f, 0.0f, rx, ry, hi);
    glEnd();
}

void GfxRend::EllipseSliceGradient(float x, float y, float rx, float ry, const Rgba& c1,
                                   const Rgba& c2, const Rgba& c3, const Rgba& c4, float start,
                                   float span, float angle, float accuracy) {
    float lo, hi;
    RangeOf(start, span, lo, hi);
    const float inc = GetAngleIncrement(SmallerRadius(rx, ry), accuracy);
    const Untextured frame;
    const Rotated placed(x, y, angle);
    if (hi - lo < inc) return;
    const float range = hi - lo;
    auto pair = [&](float a, float t) {
        c1.InterpolateWith(c3, t).Select();
        glVertex2f(0.0f, 0.0f);
        c2.InterpolateWith(c4, t).Select();
        RimVertex(0.0f, 0.0f, rx, ry, a);
    };
    glBegin(GL_QUAD_STRIP);
    WalkAngles(lo, hi, inc, false, [&](float a) { pair(a, (a - lo) / range); });
    pair(hi, 1.0f);
    glEnd();
}

// --- screen -------------------------------------------------------------------------------

void GfxRend::FillScreen(const Rgba& col) {
    Canvas::SetTo(BACKBUFFER_TARGET);
    Canvas::Fill(col);
}

void GfxRend::RefreshScreen() {
    Canvas::SetTo(BACKBUFFER_TARGET);
    Canvas::Refresh();
}

const char* GfxRend::ErrorString() {
    OlLog("Retrieving error", true);
    const GLenum code = glGetError();
    OlLog("Done... Got: " + ToString(code), true);
    switch (code) {
        case GL_NO_ERROR: return nullptr;
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default:
            OlLog("Unknown OpenGL error code", true);
            OlLog(ToString(code), true);
            return "OTHER";
    }
}

}  // namespace ol
