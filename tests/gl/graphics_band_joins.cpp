// Thick bands at their corners, by pixels: drawn half-transparent over black with alpha
// blending, a pixel covered twice shows brighter than one covered once. The plain strip, the
// soft-edged strip and the polygon outline must each cover the band and its corner exactly
// once, whether the corner is mitred or, sharper than the mitre limit, bevelled; and where a
// leg is too short for the bands' inner edges to meet on it, leave nothing bare.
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
    const ol::Rgba half(1.0f, 1.0f, 1.0f, 0.5f);
    struct Kind {
        const char* name;
        bool closed;
        // Draws the band along the points, which for a polygon start at the given corner.
        std::function<void(const std::vector<Vec2D>&)> draw;
        size_t firstCorner;  // the rotation of the points given to draw
    } kinds[] = {
        {"plain strip", false,
         [&](const std::vector<Vec2D>& p) {
             const float xs[] = {p[0].x, p[1].x, p[2].x}, ys[] = {p[0].y, p[1].y, p[2].y};
             ol::GfxRend::LineStrip(xs, ys, 3, half, kLw);
         },
         0},
        {"soft-edged strip", false,
         [&](const std::vector<Vec2D>& p) {
             const float xs[] = {p[0].x, p[1].x, p[2].x}, ys[] = {p[0].y, p[1].y, p[2].y};
             ol::GfxRend::LineStripGradient(xs, ys, 3, half, half, half, half, kLw);
         },
         0},
        {"polygon outline", true,
         [&](const std::vector<Vec2D>& p) {
             ol::Poly poly(p.data(), static_cast<int>(p.size()), Vec2D());
             poly.SetLineWidth(kLw);
             poly.DrawOutline(half);
         },
         0},
        // The outline's band starts and closes at the sharp corner itself.
        {"polygon outline from its sharp corner", true,
         [&](const std::vector<Vec2D>& p) {
             ol::Poly poly(p.data(), static_cast<int>(p.size()), Vec2D());
             poly.SetLineWidth(kLw);
             poly.DrawOutline(half);
         },
         1},
    };
    const struct {
        double degrees, secondLeg;
        bool once;
    } corners[] = {{90.0, 400.0, true}, {8.5, 400.0, true}, {8.5, 60.0, false}};
    for (const auto& corner : corners) {
        for (const Kind& kind : kinds) {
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

}  // namespace
