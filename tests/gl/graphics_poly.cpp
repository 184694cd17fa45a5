// Polygons on screen: fills and outline bands by pixels, corners, mitres and texture
// coordinates by GL feedback, the OpenGL state they leave; and bitmaps that trace a collision
// polygon from their alpha mask while they load.
#include <allegro.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "GfxRend.h"
#include "Polygon.h"
#include "Rgba.h"
#include "Settings.h"
#include "TextureInfo.h"
#include "graphics_texture_support.h"

namespace {

using ol::Bitmap;
using ol::Poly;
using ol::Vec2D;
using oltex::Texel;
using oltex::TextureImage;

std::string PolyFixture(const std::string& name) {
    return olt::SourceDir() + "/tests/fixtures/poly/" + name;
}

int CountLogLines(const std::string& line) {
    int n = 0;
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == line) ++n;
    return n;
}

std::string SkipLine(int skips) {
    return "Creating collision polygon (Number of skips between vertices: " +
           std::to_string(skips) + ")";
}

Poly Make(std::vector<Vec2D> points) {
    return Poly(points.data(), static_cast<int>(points.size()), Vec2D());
}

bool Lit(int x, int y) {
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r > 200 && p.g > 200 && p.b > 200;
}
bool Dark(int x, int y) {
    const olt::Pixel p = olt::ReadBackPixel(x, y);
    return p.r < 30 && p.g < 30 && p.b < 30;
}

// --- Feedback -----------------------------------------------------------------------------------

using FbVertex = olt::FeedbackVertex;
using FbPrimitive = olt::FeedbackPrimitive;

// What OpenGL would rasterise for draw, with texture coordinates.
std::vector<FbPrimitive> Feedback(const std::function<void()>& draw) { return olt::CaptureFeedback(draw); }

// The distinct vertex positions, rounded to a thousandth.
std::vector<std::pair<float, float>> Corners(const std::vector<FbPrimitive>& prims) {
    std::vector<std::pair<float, float>> corners;
    for (const FbPrimitive& p : prims)
        for (const FbVertex& v : p.v)
            corners.emplace_back(std::round(v.x * 1000) / 1000, std::round(v.y * 1000) / 1000);
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    return corners;
}

std::vector<std::pair<float, float>> Sorted(std::vector<std::pair<float, float>> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A 10 x 10 square at (100, 100) drawn with a band of 2 reaches 2 beyond and 2 within each edge.
const std::vector<std::pair<float, float>> kSquareBand = Sorted({
    {98, 98}, {102, 102}, {112, 98}, {108, 102}, {112, 112}, {108, 108}, {98, 112}, {102, 108}});
const std::vector<Vec2D> kSquare = {{100, 100}, {110, 100}, {110, 110}, {100, 110}};

class GraphicsPoly : public ::testing::Test {
protected:
    void SetUp() override {
        oltex::SetUpScreen();
        ol::Canvas::Fill(ol::Rgba::BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

// --- Drawing ------------------------------------------------------------------------------------

TEST_F(GraphicsPoly, AFilledConvexPolygonCoversItsInsideOnly) {
    const Poly p = Make({{300, 300}, {400, 300}, {430, 360}, {350, 420}, {280, 360}});
    p.Draw(ol::Rgba::WHITE);
    EXPECT_TRUE(Lit(350, 350));
    EXPECT_TRUE(Lit(302, 302));
    EXPECT_TRUE(Lit(425, 358));
    EXPECT_TRUE(Dark(350, 425));
    EXPECT_TRUE(Dark(290, 310)) << "outside the left slope";
    EXPECT_TRUE(Dark(298, 300));
}

TEST_F(GraphicsPoly, AThickOutlineIsABandOfTheWidthToEachSideOfEveryEdge) {
    struct Case {
        const char* name;
        std::vector<Vec2D> points;
    } cases[] = {
        {"square", {{200, 200}, {240, 200}, {240, 240}, {200, 240}}},
        // The band opens at the repeat and must still close with the edge back to the first.
        {"first corner repeated", {{200, 200}, {200, 200}, {240, 200}, {240, 240}, {200, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ol::Canvas::Fill(ol::Rgba::BLACK);
        Poly p = Make(c.points);
        p.SetLineWidth(3.0f);
        p.DrawOutline(ol::Rgba::WHITE);
        for (const int x : {198, 201, 238, 241}) EXPECT_TRUE(Lit(x, 220)) << x;
        for (const int y : {198, 201, 238, 241}) EXPECT_TRUE(Lit(220, y)) << y;
        for (const int x : {195, 204, 220, 236, 244}) EXPECT_TRUE(Dark(x, 220)) << x;
        EXPECT_TRUE(Lit(198, 198)) << "the mitred outer corner";
        EXPECT_TRUE(Lit(242, 242));
        EXPECT_TRUE(Dark(195, 195));
    }
}

TEST_F(GraphicsPoly, MitredBandCornersStandTheWidthFromBothEdges) {
    struct Case {
        const char* name;
        std::vector<Vec2D> points;
    } cases[] = {
        {"square", kSquare},
        // The duplicate is skipped, so it adds no corner of its own.
        {"repeated corner", {{100, 100}, {110, 100}, {110, 100}, {110, 110}, {100, 110}}},
        // Closed by repeating the first corner: the incoming direction comes from (100, 110).
        {"closed by repeating the first",
         {{100, 100}, {110, 100}, {110, 110}, {100, 110}, {100, 100}}},
        {"started elsewhere", {{110, 110}, {100, 110}, {100, 100}, {110, 100}}},
    };
    for (const Case& c : cases) {
        Poly p = Make(c.points);
        p.SetLineWidth(2.0f);
        EXPECT_EQ(Corners(Feedback([&] { p.ExecDrawOutline(); })), kSquareBand) << c.name;
    }
}

TEST_F(GraphicsPoly, ACornerOnAStraightRunGivesAStraightBandWithoutASpike) {
    Poly p = Make({{100, 100}, {105, 100}, {110, 100}, {110, 110}, {100, 110}});
    p.SetLineWidth(2.0f);
    std::vector<std::pair<float, float>> expected = kSquareBand;
    expected.push_back({105, 98});
    expected.push_back({105, 102});
    EXPECT_EQ(Corners(Feedback([&] { p.ExecDrawOutline(); })), Sorted(expected));
}

TEST_F(GraphicsPoly, ASharpCornerGetsALongMitreOnItsBisector) {
    // A narrow triangle: the mitre at its tip (200, 100) reaches beyond the tip along the
    // bisector, lw / sin(half angle) from it (about 3.5 line widths).
    Poly p = Make({{100, 70}, {200, 100}, {100, 130}});
    p.SetLineWidth(1.5f);
    const auto corners = Corners(Feedback([&] { p.ExecDrawOutline(); }));
    const double halfAngle = std::atan2(30.0, 100.0);
    const double reach = 1.5 / std::sin(halfAngle);
    bool beyond = false, within = false;
    for (const auto& c : corners) {
        if (std::fabs(c.second - 100) < 1e-3 && std::fabs(c.first - (200 + reach)) < 1e-2)
            beyond = true;
        if (std::fabs(c.second - 100) < 1e-3 && std::fabs(c.first - (200 - reach)) < 1e-2)
            within = true;
    }
    EXPECT_TRUE(beyond);
    EXPECT_TRUE(within);
}

// The distance from p to the segment from a to b.
float ToSegment(const Vec2D& p, const Vec2D& a, const Vec2D& b) {
    const Vec2D e = b - a, r = p - a;
    const float t = std::clamp((e.x * r.x + e.y * r.y) / e.GetMagnitudeSquared(), 0.0f, 1.0f);
    return std::hypot(r.x - t * e.x, r.y - t * e.y);
}

// Where a mitre would reach further than four line widths from its corner, the band ends
// across the edge that arrives and starts again across the edge that leaves on the outer
// side; on the inner side both bands meet where their edges cross, inside the band, within a
// width of both edges. At (300, 100) the thin triangle turns back almost on itself: its mitre
// would reach thousands of pixels. The narrow tip's mitre would reach 10 line widths.
TEST_F(GraphicsPoly, SharpCornersStayNearTheirPoints) {
    const std::vector<Vec2D> thin = {{100, 100}, {300, 100}, {100, 100.05f}};
    const std::vector<Vec2D> narrow = {{100, 290}, {200, 300}, {100, 310}};
    const float xs[] = {100, 300, 100}, ys[] = {100, 100, 100.05f};
    Bitmap texture;
    ASSERT_TRUE(texture.Load(PolyFixture("block20.png"), 0));
    Poly outline = Make(thin), textured = Make(thin), tip = Make(narrow);
    outline.SetLineWidth(2.0f);
    textured.SetLineWidth(2.0f);
    textured.SetOutlineTexture(&texture);
    tip.SetLineWidth(1.5f);
    const ol::Rgba& white = ol::Rgba::WHITE;
    struct Case {
        const char* name;
        const std::vector<Vec2D>& points;
        float lw;
        std::function<void()> draw;
        bool thinInWhite;  // the thin triangle's turn drawn in white: its pixels are checked
    } cases[] = {
        {"outline", thin, 2.0f, [&] { outline.DrawOutline(white); }, true},
        {"textured outline", thin, 2.0f, [&] { textured.DrawOutline(white); }, false},
        {"strip", thin, 2.0f, [&] { ol::GfxRend::LineStrip(xs, ys, 3, white, 2.0f); }, true},
        {"soft-edged strip", thin, 2.0f,
         [&] { ol::GfxRend::LineStripGradient(xs, ys, 3, white, white, white, white, 2.0f); },
         true},
        {"narrow tip", narrow, 1.5f, [&] { tip.DrawOutline(white); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto prims = Feedback(c.draw);
        ASSERT_FALSE(prims.empty());
        for (const FbPrimitive& prim : prims) {
            for (const FbVertex& v : prim.v) {
                float nearest = INFINITY, nearestEdge = INFINITY;
                for (const Vec2D& p : c.points)
                    nearest = std::min(nearest, std::hypot(v.x - p.x, v.y - p.y));
                for (size_t i = 0; i + 1 < c.points.size(); ++i)
                    nearestEdge = std::min(nearestEdge, ToSegment(Vec2D(v.x, v.y), c.points[i],
                                                                  c.points[i + 1]));
                EXPECT_TRUE(nearest <= 4 * c.lw + 1e-3f || nearestEdge <= c.lw + 1e-3f)
                    << "vertex " << v.x << ", " << v.y;
            }
        }
        if (!c.thinInWhite) continue;
        ol::Canvas::Fill(ol::Rgba::BLACK);
        c.draw();
        EXPECT_TRUE(Lit(200, 100));
        EXPECT_TRUE(Lit(297, 100)) << "up to the sharp corner";
        EXPECT_TRUE(Dark(306, 100)) << "nothing far beyond it";
        EXPECT_TRUE(Dark(200, 105));
        EXPECT_TRUE(Dark(40, 100));
    }
}

TEST_F(GraphicsPoly, ThickOutlinesOfTooFewCornersAreFiniteOrNothing) {
    // Two corners: the band turns fully back at each end, where a mitre would be endless; it
    // takes the edge's side offset instead, giving a plain band over the segment.
    Poly two = Make({{100, 300}, {140, 300}});
    two.SetLineWidth(2.0f);
    const auto corners = Corners(Feedback([&] { two.ExecDrawOutline(); }));
    EXPECT_EQ(corners, Sorted({{100, 298}, {100, 302}, {140, 298}, {140, 302}}));
    two.DrawOutline(ol::Rgba::WHITE);
    EXPECT_TRUE(Lit(120, 300));
    EXPECT_TRUE(Dark(120, 296));

    for (const int n : {0, 1}) {
        Poly p = Make(std::vector<Vec2D>(kSquare.begin(), kSquare.begin() + n));
        p.SetLineWidth(2.0f);
        EXPECT_TRUE(Feedback([&] { p.ExecDrawOutline(); }).empty()) << n << " corners";
    }
    Poly same = Make({{50, 50}, {50, 50}, {50, 50}});
    same.SetLineWidth(2.0f);
    EXPECT_TRUE(Feedback([&] { same.ExecDrawOutline(); }).empty()) << "all corners equal";
}

TEST_F(GraphicsPoly, AThinOutlineIsALineLoopAtTheLineWidthInForce) {
    glLineWidth(3.0f);
    for (const float width : {1.0f, 0.5f, 1.0000005f}) {
        Poly p = Make(kSquare);
        p.SetLineWidth(width);
        const auto prims = Feedback([&] { p.ExecDrawOutline(); });
        ASSERT_EQ(prims.size(), 4u) << width;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(prims[i].token == GL_LINE_TOKEN || prims[i].token == GL_LINE_RESET_TOKEN);
            EXPECT_FLOAT_EQ(prims[i].v[0].x, kSquare[i].x);
            EXPECT_FLOAT_EQ(prims[i].v[0].y, kSquare[i].y);
        }
        EXPECT_EQ(oltex::GetInt(GL_LINE_WIDTH), 3) << "the shape's width is not applied";
    }
    // Just above the bound the band is drawn instead.
    Poly p = Make(kSquare);
    p.SetLineWidth(1.00001f);
    const auto prims = Feedback([&] { p.ExecDrawOutline(); });
    ASSERT_FALSE(prims.empty());
    EXPECT_EQ(prims[0].token, GL_POLYGON_TOKEN);
}

TEST_F(GraphicsPoly, AFillSendsTheCornersInOrderAndAnEmptyPolygonNothing) {
    const Poly p = Make(kSquare);
    const auto prims = Feedback([&] { p.ExecDraw(); });
    size_t n = 0;
    for (const FbPrimitive& prim : prims) n += prim.v.size();
    EXPECT_GE(n, 4u);
    EXPECT_EQ(Corners(prims), Sorted({{100, 100}, {110, 100}, {110, 110}, {100, 110}}));
    const Poly none = Make({});
    EXPECT_TRUE(Feedback([&] { none.ExecDraw(); }).empty());
}

TEST_F(GraphicsPoly, ATexturedBandRunsTheTextureAlongItsEdges) {
    Bitmap texture;
    ASSERT_TRUE(texture.Load(PolyFixture("block20.png"), 0));
    const ol::OlTextureInfo& info = texture.GetTextureInfo();
    Poly p = Make(kSquare);
    p.SetLineWidth(2.0f);
    p.SetOutlineTexture(&texture);
    EXPECT_EQ(p.GetOutlineTexture(), &texture);

    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    const auto prims = Feedback([&] { p.DrawOutline(ol::Rgba::WHITE); });
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing stays on";
    EXPECT_EQ(oltex::GetInt(GL_TEXTURE_BINDING_2D), static_cast<int>(info.textureIndex));

    // Every edge is 10 long: the horizontal coordinate advances by 10 / image width per corner
    // and starts again from the left once it runs past the image's right edge.
    std::vector<float> expectedS;
    float s = 0.0f;
    for (int k = 0; k < 5; ++k) {
        s += 10.0f / static_cast<float>(info.imgWidth);
        if (s > info.rect.w) s = 0.0f;
        expectedS.push_back(info.rect.x + s);
    }
    for (const FbPrimitive& prim : prims) {
        for (const FbVertex& v : prim.v) {
            const bool outer = v.x < 100 || v.x > 110 || v.y < 100 || v.y > 110;
            // Outer band vertices (A) at the texture's first row, inner ones (B) at its last.
            EXPECT_NEAR(v.t, outer ? info.rect.y : info.rect.y + info.rect.h, 1e-5)
                << v.x << ", " << v.y;
            bool known = false;
            for (const float e : expectedS) known = known || std::fabs(v.s - e) < 1e-5f;
            EXPECT_TRUE(known) << "s = " << v.s;
        }
    }
    // The first corner (100, 100) opens the band with the first advance.
    ASSERT_FALSE(prims.empty());
    bool opening = false;
    for (const FbVertex& v : prims[0].v)
        if (std::fabs(v.x - 98) < 1e-3f && std::fabs(v.y - 98) < 1e-3f)
            opening = opening || std::fabs(v.s - expectedS[0]) < 1e-5f;
    EXPECT_TRUE(opening);
}

TEST_F(GraphicsPoly, DrawingLeavesTexturingOffTheColourSelectedAndTheMatricesAlone) {
    GLint depthBefore = oltex::GetInt(GL_MODELVIEW_STACK_DEPTH);
    glEnable(GL_TEXTURE_2D);
    glLineWidth(2.0f);
    Poly p = Make(kSquare);
    const ol::Rgba colour(0.25f, 0.5f, 0.75f, 1.0f);
    p.Draw(colour);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_NEAR(current[0], 0.25f, 1e-6);
    EXPECT_NEAR(current[2], 0.75f, 1e-6);

    glEnable(GL_TEXTURE_2D);
    p.SetLineWidth(4.0f);
    p.DrawOutline(ol::Rgba::RED);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "an untextured band leaves texturing off";
    EXPECT_EQ(oltex::GetInt(GL_MODELVIEW_STACK_DEPTH), depthBefore);
    EXPECT_EQ(oltex::GetInt(GL_LINE_WIDTH), 2);

    // The bare operations touch no state: texturing stays as the caller left it.
    glEnable(GL_TEXTURE_2D);
    p.ExecDraw();
    p.ExecDrawOutline();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
}

// --- Collision polygons of bitmaps ---------------------------------------------------------------

TEST_F(GraphicsPoly, LoadingWithTheCollisionFlagTracesTheAlphaMaskBeforeTheUpload) {
    Bitmap b;
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), ol::FLAG_COLLISION_POLYGON));
    ASSERT_TRUE(b.IsValid());
    const Poly* poly = b.GetCollisionPoly();
    ASSERT_NE(poly, nullptr);
    const std::vector<Vec2D> expected = {{5, 5}, {5, 11}, {14, 11}, {14, 5}};
    ASSERT_EQ(poly->GetVertices().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(poly->GetVertices()[i].x, expected[i].x) << i;
        EXPECT_EQ(poly->GetVertices()[i].y, expected[i].y) << i;
    }
    EXPECT_EQ(poly->GetRotationPivot().x, 10);
    EXPECT_EQ(poly->GetRotationPivot().y, 10);
    EXPECT_EQ(CountLogLines(SkipLine(0)), 1);

    // The trace before the upload left the picture alone, its start pixel included.
    const TextureImage tex(b.GetTextureInfo().textureIndex);
    EXPECT_EQ(tex.Image(5, 5), (Texel{40, 120, 200, 255}));
    EXPECT_EQ(tex.Image(6, 5), (Texel{40, 120, 200, 255}));
    EXPECT_EQ(tex.Image(4, 5).a, 0);
}

TEST_F(GraphicsPoly, AnOpaqueImageIsTracedAlongItsBorder) {
    Bitmap b;
    ASSERT_TRUE(b.Load(PolyFixture("opaque6x4.png"), ol::FLAG_COLLISION_POLYGON));
    const Poly* poly = b.GetCollisionPoly();
    ASSERT_NE(poly, nullptr);
    ASSERT_EQ(poly->GetVertices().size(), 2u);
    EXPECT_EQ(poly->GetVertices()[0].x, 0);
    EXPECT_EQ(poly->GetVertices()[0].y, 0);
    EXPECT_EQ(poly->GetVertices()[1].x, 5);
    EXPECT_EQ(poly->GetVertices()[1].y, 3);
    const TextureImage tex(b.GetTextureInfo().textureIndex);
    EXPECT_EQ(tex.Image(0, 0), (Texel{30, 60, 90, 255}));
    EXPECT_EQ(tex.Image(1, 0), (Texel{30, 60, 90, 255}));
}

TEST_F(GraphicsPoly, ThePolygonComesOnlyWithTheFlagAndGoesWithReloadsAndDestruction) {
    Bitmap b;
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), 0));
    EXPECT_EQ(b.GetCollisionPoly(), nullptr);
    EXPECT_EQ(CountLogLines(SkipLine(0)), 0);
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), ol::FLAG_COLLISION_POLYGON | 6));
    EXPECT_NE(b.GetCollisionPoly(), nullptr);
    ASSERT_TRUE(b.Load(PolyFixture("opaque6x4.png"), ol::FLAG_COLLISION_POLYGON));
    ASSERT_NE(b.GetCollisionPoly(), nullptr);
    EXPECT_EQ(b.GetCollisionPoly()->GetVertices().size(), 2u) << "the new image's polygon";
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), 2));
    EXPECT_EQ(b.GetCollisionPoly(), nullptr) << "other bits build nothing";
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), ol::FLAG_COLLISION_POLYGON));
    b.Destroy(false);
    EXPECT_EQ(b.GetCollisionPoly(), nullptr);
}

TEST_F(GraphicsPoly, SkipsGrowWithTheImageAreaAndShrinkWithTheAccuracy) {
    struct Case {
        int w, h;
        float accuracy;
        int skips;
    } cases[] = {
        {64, 64, 0.8f, 1}, {128, 128, 0.8f, 4}, {256, 256, 0.8f, 19},
        {100, 100, 0.8f, 2},  // 2.9999998..., truncated
        {256, 256, 1.0f, 0},  {256, 256, 0.5f, 49},
    };
    for (const Case& c : cases) {
        ol::Settings::SetCollisionPolyAccuracy(c.accuracy);
        BITMAP* image = create_bitmap_ex(32, c.w, c.h);
        clear_to_color(image, makeacol32(10, 20, 30, 255));
        {
            Bitmap b;
            const int before = CountLogLines(SkipLine(c.skips));
            ASSERT_TRUE(b.Load(image, 0, ol::FLAG_COLLISION_POLYGON));
            EXPECT_EQ(CountLogLines(SkipLine(c.skips)), before + 1)
                << c.w << " x " << c.h << " at " << c.accuracy;
            ASSERT_NE(b.GetCollisionPoly(), nullptr);
            EXPECT_EQ(b.GetCollisionPoly()->GetRotationPivot().x, c.w / 2);
            EXPECT_EQ(b.GetCollisionPoly()->GetRotationPivot().y, c.h / 2);
        }
        destroy_bitmap(image);
    }
}

TEST_F(GraphicsPoly, ABitmapsPolygonCollidesWhereItsPictureDoes) {
    Bitmap a, b;
    ASSERT_TRUE(a.Load(PolyFixture("block20.png"), ol::FLAG_COLLISION_POLYGON));
    ASSERT_TRUE(b.Load(PolyFixture("block20.png"), ol::FLAG_COLLISION_POLYGON));
    const Poly& pa = *a.GetCollisionPoly();
    const Poly& pb = *b.GetCollisionPoly();
    // The blocks are 9 wide between corner pixels: moved by (8, 2) they overlap, by (10, 2)
    // they do not. (Moved along x alone their top and bottom edges would be collinear and
    // nothing would cross.)
    EXPECT_TRUE(
        pa.DoCollisionTest(pb, ol::Placement(), ol::Placement(Vec2D(8, 2)), false).isCollision);
    EXPECT_FALSE(
        pa.DoCollisionTest(pb, ol::Placement(), ol::Placement(Vec2D(10, 2)), false).isCollision);
    EXPECT_FALSE(
        pa.DoCollisionTest(pb, ol::Placement(), ol::Placement(Vec2D(8, 0)), false).isCollision);
    // Turned a quarter (counter-clockwise on screen) about the pivot (10, 10), the block covers
    // columns 5 .. 11 and rows 6 .. 15: moved by (2, 0) it reaches across the other's bottom
    // edge, moved by (2, 6) it lies below it.
    const float quarter = 1.5707964f;
    EXPECT_TRUE(pa.DoCollisionTest(pb, ol::Placement(), ol::Placement(Vec2D(2, 0), quarter), false)
                    .isCollision);
    EXPECT_FALSE(pa.DoCollisionTest(pb, ol::Placement(), ol::Placement(Vec2D(2, 6), quarter), false)
                     .isCollision);
}

}  // namespace
