// Thick bands at their corners, by pixels: drawn half-transparent over black with alpha
// blending, a pixel covered twice shows brighter than one covered once. The plain strip, the
// soft-edged strip and the polygon outline must each cover the band and its corner exactly
// once, whether the corner is mitred or, sharper than the mitre limit, bevelled; and where a
// leg is too short for the bands' inner edges to meet on it, or two corners turning the same
// way would need more of a leg than it has, overlap only where their square ends do.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Canvas.h"
#include "GfxRend.h"
#include "Polygon.h"
#include "Rgba.h"
#include "graphics_texture_support.h"

namespace {

using ol::Vec2D;

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kLw = 10.0f;  // the band reaches 10 pixels to each side
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Half-transparent white over black: one cover gives 127.5 (128 or 127 after rounding),
// two give 191.
bool CoveredOnce(int v) { return v >= 124 && v <= 131; }
bool CoveredTwice(int v) { return v >= 160; }
// How many covers give the value (three give 223), or -1 when no whole number does.
int Covers(int v) {
    if (v == 0) return 0;
    if (CoveredOnce(v)) return 1;
    if (v >= 187 && v <= 196) return 2;
    if (v >= 219 && v <= 227) return 3;
    return -1;
}

// The back buffer's red channel, rows in the layer's y (downward).
class Picture {
public:
    Picture() : red_(static_cast<size_t>(kWidth) * kHeight) {
        std::vector<unsigned char> rgb(red_.size() * 3);
        GLint readBuffer = 0;
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glReadBuffer(static_cast<GLenum>(readBuffer));
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                red_[static_cast<size_t>(kHeight - 1 - row) * kWidth + x] =
                    rgb[(static_cast<size_t>(row) * kWidth + x) * 3];
    }
    int At(int x, int y) const { return red_[static_cast<size_t>(y) * kWidth + x]; }

private:
    std::vector<unsigned char> red_;
};

// A convex piece of the band's ideal shape, corners in either turning order.
using Convex = std::vector<Vec2D>;

// How far q lies outside the convex piece (negative inside): the largest distance beyond
// one of its edges.
float Outside(const Convex& piece, const Vec2D& q) {
    float area = 0.0f;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Vec2D& a = piece[i];
        const Vec2D& b = piece[(i + 1) % piece.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const float sign = area > 0.0f ? 1.0f : -1.0f;
    float worst = -INFINITY;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Vec2D a = piece[i];
        const Vec2D e = piece[(i + 1) % piece.size()] - a;
        const Vec2D r = q - a;
        worst = std::max(worst, -sign * (e.x * r.y - e.y * r.x) / e.GetMagnitude());
    }
    return worst;
}

Vec2D Scaled(const Vec2D& v, float f) { return Vec2D(v.x * f, v.y * f); }
Vec2D Unit(const Vec2D& v) { return Scaled(v, 1.0f / v.GetMagnitude()); }
float Dot(const Vec2D& a, const Vec2D& b) { return a.x * b.x + a.y * b.y; }

// What a band of half-width lw along the points should cover: a rectangle over every
// segment, and at each corner the wedge between the two rectangles' outer square ends, with
// the mitre's tip where the mitre reaches at most four widths.
std::vector<Convex> IdealBand(const std::vector<Vec2D>& pts, bool closed, float lw) {
    std::vector<Convex> pieces;
    const size_t n = pts.size();
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Vec2D p = pts[i], q = pts[(i + 1) % n];
        const Vec2D d = Unit(q - p);
        const Vec2D side(lw * d.y, -lw * d.x);
        pieces.push_back({p + side, q + side, q - side, p - side});
    }
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const Vec2D c = pts[i];
        const Vec2D in = Unit(c - pts[(i + n - 1) % n]);
        const Vec2D out = Unit(pts[(i + 1) % n] - c);
        // The outer normals point away from the turn.
        Vec2D n1(in.y, -in.x), n2(out.y, -out.x);
        if (Dot(n1, out) > 0.0f) n1 = Scaled(n1, -1.0f);
        if (Dot(n2, in) < 0.0f) n2 = Scaled(n2, -1.0f);
        const Vec2D a = c + Scaled(n1, lw), b = c + Scaled(n2, lw);
        const Vec2D mitre = c + Scaled(n1 + n2, lw / (1.0f + Dot(n1, n2)));
        if ((mitre - c).GetMagnitude() <= 4.0f * lw)
            pieces.push_back({c, a, mitre, b});
        else
            pieces.push_back({c, a, b});
    }
    return pieces;
}

// A corner of the given angle at (700, 384), pointing right, with legs of 400 pixels and of
// the given length.
std::vector<Vec2D> Corner(double degrees, double secondLeg) {
    const double half = degrees * kDegree / 2.0;
    const Vec2D c(700.0f, 384.0f);
    auto leg = [&](double length, double sign) {
        return c + Vec2D(static_cast<float>(-length * std::cos(half)),
                         static_cast<float>(sign * length * std::sin(half)));
    };
    return {leg(400.0, -1.0), c, leg(secondLeg, 1.0)};
}

// Half-transparent white, so that each cover shows.
constexpr ol::Rgba kHalf(1.0f, 1.0f, 1.0f, 0.5f);

// A kind of band, drawn in kHalf along the points; for a polygon they start at the given
// corner.
struct Kind {
    const char* name;
    bool closed;
    std::function<void(const std::vector<Vec2D>&)> draw;
    size_t firstCorner;  // the rotation of the points given to draw
};

// The points' coordinates as the strips take them.
struct Coords {
    explicit Coords(const std::vector<Vec2D>& points) {
        for (const Vec2D& p : points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
    }
    int n() const { return static_cast<int>(xs.size()); }
    std::vector<float> xs, ys;
};

void DrawPolygonOutline(const std::vector<Vec2D>& p) {
    ol::Poly poly(p.data(), static_cast<int>(p.size()), Vec2D());
    poly.SetLineWidth(kLw);
    poly.DrawOutline(kHalf);
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"plain strip", false,
         [](const std::vector<Vec2D>& p) {
             const Coords c(p);
             ol::GfxRend::LineStrip(c.xs.data(), c.ys.data(), c.n(), kHalf, kLw);
         },
         0},
        {"soft-edged strip", false,
         [](const std::vector<Vec2D>& p) {
             const Coords c(p);
             ol::GfxRend::LineStripGradient(c.xs.data(), c.ys.data(), c.n(), kHalf, kHalf, kHalf,
                                            kHalf, kLw);
         },
         0},
        {"polygon outline", true, DrawPolygonOutline, 0},
        // The outline's band starts and closes at the sharp corner itself.
        {"polygon outline from its sharp corner", true, DrawPolygonOutline, 1},
    };
    return kinds;
}

class BandJoins : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// Each kind of band, at a mitred right angle and at a corner of 8.5 degrees whose mitre would
// reach 13.5 widths. Over the whole screen: no pixel blended twice; every pixel whose centre
// lies clearly inside the ideal shape covered once, every pixel clearly outside it untouched.
// Pixels centred within a hundredth of a pixel of an edge may go either way. With a leg of 60
// pixels the inner edges would cross beyond its end (134.6 pixels from the corner): the bands
// then overlap on the inner side, but still leave nothing bare and add nothing outside.
TEST_F(BandJoins, EveryPixelOfABandAndItsCornersIsCoveredOnce) {
    const struct {
        double degrees, secondLeg;
        bool once;
    } corners[] = {{90.0, 400.0, true}, {8.5, 400.0, true}, {8.5, 60.0, false}};
    for (const auto& corner : corners) {
        for (const Kind& kind : Kinds()) {
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(corner.degrees) +
                         " degrees, legs 400 and " + std::to_string(corner.secondLeg));
            std::vector<Vec2D> points = Corner(corner.degrees, corner.secondLeg);
            const std::vector<Convex> ideal = IdealBand(points, kind.closed, kLw);
            std::rotate(points.begin(), points.begin() + kind.firstCorner, points.end());
            ol::Canvas::Fill(ol::Rgba::BLACK);
            kind.draw(points);
            const Picture picture;

            // Beyond the ideal shape's bounds only stray pixels are to be found.
            float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            for (const Convex& piece : ideal) {
                for (const Vec2D& v : piece) {
                    left = std::min(left, v.x);
                    top = std::min(top, v.y);
                    right = std::max(right, v.x);
                    bottom = std::max(bottom, v.y);
                }
            }
            int twice = 0, odd = 0, missing = 0, stray = 0, lit = 0;
            std::ostringstream where;
            auto note = [&](int& count, const char* what, int x, int y) {
                if (count++ == 0) where << " " << what << " at " << x << "," << y << ";";
            };
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const int v = picture.At(x, y);
                    lit += v != 0;
                    if (CoveredTwice(v)) {
                        note(twice, "twice", x, y);
                    } else if (v != 0 && !CoveredOnce(v)) {
                        note(odd, "neither once nor twice", x, y);
                    }
                    const Vec2D centre(x + 0.5f, y + 0.5f);
                    float outside = INFINITY;
                    if (centre.x > left - 1 && centre.x < right + 1 && centre.y > top - 1 &&
                        centre.y < bottom + 1) {
                        for (const Convex& piece : ideal)
                            outside = std::min(outside, Outside(piece, centre));
                    }
                    if (outside < -0.01f && v == 0) note(missing, "missing", x, y);
                    if (outside > 0.01f && v != 0) note(stray, "stray", x, y);
                }
            }
            EXPECT_GT(lit, 5000) << "a 400-pixel leg alone covers 8,000";
            if (corner.once) {
                EXPECT_EQ(twice, 0) << where.str();
            }
            EXPECT_EQ(odd, 0) << where.str();
            EXPECT_EQ(missing, 0) << where.str();
            EXPECT_EQ(stray, 0) << where.str();
        }
    }
}

// Compares what the screen shows around centre (within radius) with the pieces of the ideal
// band: where bands keep their square ends (overlap), a pixel is covered once for each piece
// its centre lies in; otherwise once if it lies in any. Pixels centred within a hundredth of a
// pixel of a piece's edge may go either way.
void ExpectCovers(const std::vector<Convex>& ideal, bool overlap, const Vec2D& centre,
                  float radius) {
    const Picture picture;
    Vec2D low(INFINITY, INFINITY), high(-INFINITY, -INFINITY);
    for (const Convex& piece : ideal) {
        for (const Vec2D& v : piece) {
            low = Vec2D(std::min(low.x, v.x), std::min(low.y, v.y));
            high = Vec2D(std::max(high.x, v.x), std::max(high.y, v.y));
        }
    }
    int odd = 0, over = 0, under = 0;
    std::ostringstream where;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Vec2D q(x + 0.5f, y + 0.5f);
            if ((q - centre).GetMagnitude() > radius) continue;
            const int covers = Covers(picture.At(x, y));
            if (covers < 0) {
                if (odd++ == 0) where << " odd value at " << x << "," << y << ";";
                continue;
            }
            int inside = 0;
            bool unsure = false;
            if (q.x > low.x - 1 && q.x < high.x + 1 && q.y > low.y - 1 && q.y < high.y + 1) {
                for (const Convex& piece : ideal) {
                    const float outside = Outside(piece, q);
                    unsure |= std::fabs(outside) <= 0.01f;
                    inside += outside < 0.0f;
                }
            }
            if (unsure) continue;
            const int expected = overlap ? inside : std::min(inside, 1);
            if (covers == expected) continue;
            if ((covers > expected ? over++ : under++) == 0) {
                where << " covered " << covers << " times, not " << expected << ", at " << x
                      << "," << y << ";";
            }
        }
    }
    EXPECT_EQ(odd, 0) << where.str();
    EXPECT_EQ(over, 0) << "pixels covered more often than the pieces they lie in;" << where.str();
    EXPECT_EQ(under, 0) << "pixels covered less often than the pieces they lie in;" << where.str();
}

// Where a leg is too short for the bands' inner edges to meet on it (at 8.5 degrees they would
// cross 134.6 pixels along the legs), each band keeps its square end at the corner: a pixel is
// covered twice exactly where the two segments' rectangles overlap on the inner side, and once
// in the rest of the band and in the outer wedge, which reaches from the corner point to the
// two square ends. With a leg of 200 the edges meet on it and no pixel is covered twice. Each
// kind of band, with the short leg leaving the corner or arriving at it, turning either way.
// A polygon's closing edge and its other corners lie near the short leg's far end, so there
// only the pixels within 0.6 of that leg's length from the corner are counted.
TEST_F(BandJoins, AtAShortLegTheBandsOverlapOnlyWhereTheirSquareEndsDo) {
    const Vec2D corner(700.0f, 384.0f);
    const struct {
        double shortLeg;
        bool square;  // the join keeps both square ends
    } legs[] = {{60.0, true}, {100.0, true}, {200.0, false}};
    for (const auto& leg : legs) {
        for (const bool reversed : {false, true}) {
            for (const bool mirrored : {false, true}) {
                for (const Kind& kind : Kinds()) {
                    SCOPED_TRACE(std::string(kind.name) + ", short leg " +
                                 std::to_string(leg.shortLeg) +
                                 (reversed ? ", arriving" : ", leaving") +
                                 (mirrored ? ", mirrored" : ""));
                    std::vector<Vec2D> points = Corner(8.5, leg.shortLeg);
                    if (mirrored) {
                        for (Vec2D& p : points) p.y = 2.0f * corner.y - p.y;
                    }
                    if (reversed) std::reverse(points.begin(), points.end());
                    const std::vector<Convex> ideal = IdealBand(points, kind.closed, kLw);
                    std::rotate(points.begin(), points.begin() + kind.firstCorner, points.end());
                    ol::Canvas::Fill(ol::Rgba::BLACK);
                    kind.draw(points);
                    ExpectCovers(ideal, leg.square, corner,
                                 kind.closed ? 0.6f * static_cast<float>(leg.shortLeg) : INFINITY);
                }
            }
        }
    }
}

// Two corners that turn the same way have their inner points on the same edge of the band
// between them, and must not pass each other there: the band would fold. Corners of 8.5 and
// 27 degrees (mitres of 13.5 and 4.3 widths) 150 pixels apart, with legs of 400 and 300
// beyond: alone, each one's inner point would fit on the leg between them (134.6 and 41.6
// pixels along it); together they do not, so both keep their square ends, and every pixel
// around that leg is covered once for each segment and wedge it lies in. 200 pixels apart
// both fit, and around the sharper corner nothing is covered twice. Strips both ways round and
// turning either way, and the polygon outline from each of its corners, so that the leg
// between the two also closes it.
TEST_F(BandJoins, CornersTurningTheSameWayKeepTheirInnerPointsInOrder) {
    const struct {
        double between;
        bool fits;
    } legs[] = {{150.0, false}, {200.0, true}};
    for (const auto& leg : legs) {
        const Vec2D c1(500.0f, 300.0f);
        auto heading = [](double degrees) {
            return Vec2D(static_cast<float>(std::cos(degrees * kDegree)),
                         static_cast<float>(std::sin(degrees * kDegree)));
        };
        const Vec2D c2 = c1 + Scaled(heading(180.0 - 8.5), static_cast<float>(leg.between));
        const std::vector<Vec2D> hook = {c1 - Scaled(heading(0.0), 400.0f), c1, c2,
                                         c2 + Scaled(heading(360.0 - 8.5 - 27.0), 300.0f)};
        // Around the leg between the corners, or, where both fit, around the sharper corner
        // only: the third leg crosses the first one's band further on.
        const Vec2D centre = leg.fits ? c1 : Scaled(c1 + c2, 0.5f);
        const float radius = leg.fits ? 60.0f : 90.0f;
        for (const bool reversed : {false, true}) {
            for (const bool mirrored : {false, true}) {
                for (const Kind& kind : Kinds()) {
                    // The polygon from each of its corners in turn, the strips once.
                    if (kind.firstCorner != 0) continue;
                    for (size_t first = 0; first < (kind.closed ? hook.size() : 1); ++first) {
                        SCOPED_TRACE(std::string(kind.name) + " from corner " +
                                     std::to_string(first) + ", corners " +
                                     std::to_string(leg.between) + " apart" +
                                     (reversed ? ", reversed" : "") +
                                     (mirrored ? ", mirrored" : ""));
                        std::vector<Vec2D> points = hook;
                        if (mirrored) {
                            for (Vec2D& p : points) p.y = 2.0f * c1.y - p.y;
                        }
                        if (reversed) std::reverse(points.begin(), points.end());
                        const std::vector<Convex> ideal = IdealBand(points, kind.closed, kLw);
                        std::rotate(points.begin(), points.begin() + first, points.end());
                        ol::Canvas::Fill(ol::Rgba::BLACK);
                        kind.draw(points);
                        const Vec2D middle = mirrored ? Vec2D(centre.x, 2.0f * c1.y - centre.y)
                                                      : centre;
                        ExpectCovers(ideal, !leg.fits, middle, radius);
                    }
                }
            }
        }
    }
}

}  // namespace
