// Render modes without a screen: how each mode rewrites the quad's rectangle and the texture
// area, how combined modes chain, and the errors logged for values out of range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RenderModes.h"
#include "TestSupport.h"
#include "TextureInfo.h"

using ol::OlRectangle;
using ol::OlTexCoords;
using ol::OlTextureInfo;

namespace {

// A 100 x 60 image in a 128 x 64 texture.
OlTextureInfo Info() { return OlTextureInfo(128, 64, 100, 60, 0x1908 /* GL_RGBA */, 7); }

// Compares whole lines, so the expected text must match the log exactly, prefix and punctuation
// included.
bool LogHas(const std::string& line) {
    for (const std::string& l : olt::ReadLines("layer.log"))
        if (l == line) return true;
    return false;
}

// Records the calls it receives; its rectangle and texture-area rewrites are recognisable.
class Recorder : public ol::RenderMode {
public:
    // The log is held by reference, which lets the const methods append to it and lets several
    // recorders share one list that shows their calls in sequence. It must outlive them.
    Recorder(std::vector<std::string>& log, std::string name, bool sets)
        : log_(log), name_(std::move(name)), sets_(sets) {}
    void Select() const override { log_.push_back(name_ + ".Select"); }
    void Unselect() const override { log_.push_back(name_ + ".Unselect"); }
    // Logs the question itself, so a test can tell which parts of a combination were asked and
    // which were skipped.
    bool SetsTexCoords() const override {
        log_.push_back(name_ + ".Sets");
        return sets_;
    }
    // Writes the corner as its number and the sizes cut to whole numbers, as in "b.SetTexCoord 1
    // 40x20". The rectangle and the coordinates are ignored.
    void SetTexCoord(ol::ETexCoord corner, OlRectangle<float>&, OlTexCoords&, float w,
                     float h) const override {
        log_.push_back(name_ + ".SetTexCoord " + std::to_string(corner) + " " +
                       std::to_string(static_cast<int>(w)) + "x" +
                       std::to_string(static_cast<int>(h)));
    }
    // Adds 1 to x, so the final value counts how many recorders the rectangle went through;
    // GetTexCoords does the same with the left edge.
    OlRectangle<float> GetRenderRect(OlRectangle<float> r) const override {
        log_.push_back(name_ + ".Rect");
        r.x += 1.0f;
        return r;
    }
    OlTexCoords GetTexCoords(OlTexCoords t) const override {
        log_.push_back(name_ + ".Tex");
        t.areaLeft += 1.0f;
        return t;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    bool sets_;
};

TEST(RenderModeTest, BaseModeChangesNothing) {
    const ol::RenderMode base;
    const OlTextureInfo info = Info();
    // The area starts as the image, 100 x 60, and not as the larger texture of 128 x 64.
    const OlTexCoords t = base.GetTexCoords(OlTexCoords(info));
    EXPECT_EQ(t.areaLeft, 0.0f);
    EXPECT_EQ(t.areaRight, 100.0f);
    EXPECT_EQ(t.areaTop, 0.0f);
    EXPECT_EQ(t.areaBottom, 60.0f);
    EXPECT_FALSE(t.flipH || t.flipV || t.ChangesColors());
    const OlRectangle<float> r = base.GetRenderRect(OlRectangle<float>(0, 0, 100, 60));
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.w, 100.0f);
    EXPECT_FALSE(base.SetsTexCoords());
}

TEST(RenderModeTest, SliceTakesOneRowOrColumn) {
    const OlTextureInfo info = Info();
    OlTexCoords row = ol::SliceMultiplyMode(3.0f, ol::SliceMultiplyMode::ROW)
                          .GetTexCoords(OlTexCoords(info));
    // Both edges land on the same line, so one row of the image is stretched over the full height
    // of the quad.
    EXPECT_EQ(row.areaTop, 3.0f);
    EXPECT_EQ(row.areaBottom, 3.0f);
    EXPECT_EQ(row.areaLeft, 0.0f);
    EXPECT_EQ(row.areaRight, 100.0f);
    row.CalculateTextureCoords();
    EXPECT_EQ(row.texTop, row.texBottom);
    // Texture coordinates run upwards and are divided by the texture height, not the image height:
    // 1 - 3/64 = 0.953125.
    EXPECT_FLOAT_EQ(row.texTop, 1.0f - 3.0f / 64.0f);  // the line 3 pixels below the top

    // Offsets add to a clipped area's edge.
    OlTexCoords area(info);
    // With the left edge at 10, column 5 gives 10 + 5 = 15 for both sides; the old right edge of
    // 100 is replaced, while top and bottom stay.
    area.areaLeft = 10.0f;
    const OlTexCoords col =
        ol::SliceMultiplyMode(5.0f, ol::SliceMultiplyMode::COLUMN).GetTexCoords(area);
    EXPECT_EQ(col.areaLeft, 15.0f);
    EXPECT_EQ(col.areaRight, 15.0f);
    EXPECT_EQ(col.areaTop, 0.0f);
    EXPECT_EQ(col.areaBottom, 60.0f);
}

// The clip is cut to the quad on each side. In the first case -5 to 5 becomes 0 to 5; in the third
// 90 to 120 stops at 100 and 50 to 80 at 60, leaving 10 x 10; in the last -10 to 190 becomes the
// full width.
TEST(RenderModeTest, ClippedCutsQuadAndImageAlike) {
    const OlTextureInfo info = Info();
    struct Case {
        OlRectangle<float> clip;
        OlRectangle<float> quad;                   // expected quad
        float left, right, top, bottom;            // expected image area
    } cases[] = {
        {{-5, -5, 10, 10}, {0, 0, 5, 5}, 0, 5, 0, 5},
        {{10, 20, 30, 15}, {10, 20, 30, 15}, 10, 40, 20, 35},
        {{90, 50, 30, 30}, {90, 50, 10, 10}, 90, 100, 50, 60},
        {{-10, 0, 200, 60}, {0, 0, 100, 60}, 0, 100, 0, 60},
    };
    for (const Case& c : cases) {
        const ol::ClippedMode mode(c.clip);
        // The quad lies at the origin in the image's own size, so one unit of quad is one pixel of
        // image and both can be checked against the same clip.
        const OlRectangle<float> q = mode.GetRenderRect(OlRectangle<float>(0, 0, 100, 60));
        EXPECT_EQ(q.x, c.quad.x);
        EXPECT_EQ(q.y, c.quad.y);
        EXPECT_EQ(q.w, c.quad.w);
        EXPECT_EQ(q.h, c.quad.h);
        const OlTexCoords t = mode.GetTexCoords(OlTexCoords(info));
        EXPECT_EQ(t.areaLeft, c.left);
        EXPECT_EQ(t.areaRight, c.right);
        EXPECT_EQ(t.areaTop, c.top);
        EXPECT_EQ(t.areaBottom, c.bottom);
    }
}

TEST(RenderModeTest, FlipsToggleAndCombineToNothing) {
    const OlTextureInfo info = Info();
    const ol::FlippedMode h(ol::FlippedMode::HORIZONTAL), v(ol::FlippedMode::VERTICAL),
        both(ol::FlippedMode::BOTH);
    OlTexCoords t = both.GetTexCoords(OlTexCoords(info));
    EXPECT_TRUE(t.flipH && t.flipV);
    // Each flip inverts the flag it finds, so the second horizontal flip undoes the first.
    t = (h + h).GetTexCoords(OlTexCoords(info));
    EXPECT_FALSE(t.flipH || t.flipV);
    t = (h + v).GetTexCoords(OlTexCoords(info));
    EXPECT_TRUE(t.flipH && t.flipV);
    // BOTH sets the two flags, then h clears one and v the other.
    t = ((both + h) + v).GetTexCoords(OlTexCoords(info));
    EXPECT_FALSE(t.flipH || t.flipV);

    // t is unflipped at this point and serves as the reference: flipping swaps the coordinates, so
    // the flipped left must equal the plain right.
    t.CalculateTextureCoords();
    OlTexCoords flipped = both.GetTexCoords(OlTexCoords(info));
    flipped.CalculateTextureCoords();
    EXPECT_EQ(flipped.texLeft, t.texRight);
    EXPECT_EQ(flipped.texTop, t.texBottom);
}

TEST(RenderModeTest, GradientPointsAtItsOwnColours) {
    const OlTextureInfo info = Info();
    const ol::GradientMode g(ol::Rgba::RED, ol::Rgba::GREEN, ol::Rgba::BLUE, ol::Rgba::WHITE);
    const OlTexCoords t = g.GetTexCoords(OlTexCoords(info));
    ASSERT_TRUE(t.ChangesColors());
    // Comparing addresses shows that the coordinates point into the mode's colours without copying
    // them. The mode must therefore live as long as t, which is why it is a named object here.
    EXPECT_EQ(&t.GetColor(ol::OL_TC_TOP_LEFT), &g.cornerColors[0]);
    EXPECT_EQ(t.GetColor(ol::OL_TC_BOTTOM_RIGHT).b, 1.0f);
    EXPECT_EQ(t.GetColor(ol::OL_TC_BOTTOM_LEFT).g, 1.0f);
}

TEST(RenderModeTest, CombinedModesRunInOrder) {
    std::vector<std::string> log;
    const Recorder a(log, "a", false), b(log, "b", true), c(log, "c", true);
    const ol::MultiMode ab = a + b;
    EXPECT_EQ(ab.first, &a);
    EXPECT_EQ(ab.second, &b);

    ab.Select();
    ab.Unselect();
    // Unselect runs in the same order as Select, not in reverse.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Select", "b.Select", "a.Unselect", "b.Unselect"}));

    log.clear();
    const OlRectangle<float> r = ab.GetRenderRect(OlRectangle<float>(0, 0, 10, 10));
    const OlTextureInfo info = Info();
    const OlTexCoords t = ab.GetTexCoords(OlTexCoords(info));
    // Each part works on the result of the one before: 0 + 1 + 1 = 2.
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(t.areaLeft, 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Rect", "b.Rect", "a.Tex", "b.Tex"}));

    // Only the parts that set coordinates are asked to send them; the second is asked only
    // when the first does not set them.
    log.clear();
    EXPECT_TRUE(ab.SetsTexCoords());
    EXPECT_EQ(log, (std::vector<std::string>{"a.Sets", "b.Sets"}));
    log.clear();
    const ol::MultiMode ca = c + a;
    // c answers true, so the question ends there and a is never asked.
    EXPECT_TRUE(ca.SetsTexCoords());
    EXPECT_EQ(log, (std::vector<std::string>{"c.Sets"}));
    log.clear();
    OlRectangle<float> rr(0, 0, 10, 10);
    OlTexCoords tc(info);
    // Every part is asked again before it is sent a corner. a declines and is passed over, while b
    // receives corner 1, the top right, with the sizes unchanged.
    ab.SetTexCoord(ol::OL_TC_TOP_RIGHT, rr, tc, 40, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Sets", "b.Sets", "b.SetTexCoord 1 40x20"}));

    // Three modes: ((a + b) + c) selects a, b, c.
    log.clear();
    (a + b + c).Select();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Select", "b.Select", "c.Select"}));

    const Recorder x(log, "x", false), y(log, "y", false);
    log.clear();
    // With no part that sets coordinates, the combination reports false as well.
    EXPECT_FALSE((x + y).SetsTexCoords());
}

// A combination refers to the named modes it was made of, so a clip animated frame by frame
// shows through it; only the temporary inner a + b of (a + b) + c is its own, and a copy gets
// a copy of that one and keeps referring to the named modes.
TEST(RenderModeTest, CombinationsFollowTheNamedModesTheyWereMadeOf) {
    const OlTextureInfo info = Info();
    ol::TintMode tint(ol::Rgba::RED);
    ol::FlippedMode flip(ol::FlippedMode::HORIZONTAL);
    // Differs from the clip set later, so a mode that had stored these values would fail the
    // checks below.
    ol::ClippedMode clip(0, 0, 30, 15);
    const ol::MultiMode both = flip + clip;
    // The temporary tint + flip dies at the end of this statement, so the outer mode has to hold
    // its own copy of it. Allocating the outer one lets the test destroy it early.
    auto three = std::make_unique<ol::MultiMode>((tint + flip) + clip);
    EXPECT_EQ(both.first, &flip);
    EXPECT_EQ(both.second, &clip);
    EXPECT_EQ(three->second, &clip);
    // The member is a pointer to the base class; the cast shows that it leads to a combination,
    // and its two parts must still be the named modes.
    const auto* inner = dynamic_cast<const ol::MultiMode*>(three->first);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->first, &tint);
    EXPECT_EQ(inner->second, &flip);

    const ol::MultiMode copied(*three);
    // Only gives copy assignment an existing combination to replace.
    ol::MultiMode assigned = ol::RenderMode() + ol::RenderMode();
    assigned = *three;
    // Each copy needs an inner combination of its own, or destroying one would leave the others
    // with a dangling pointer.
    EXPECT_NE(copied.first, three->first);
    EXPECT_NE(assigned.first, three->first);
    EXPECT_EQ(copied.second, &clip);
    ol::MultiMode moved(std::move(assigned));

    // The next frame: the named modes change, and the original three is gone.
    clip.clipArea = OlRectangle<float>(10, 20, 30, 15);
    flip.flipping = ol::FlippedMode::VERTICAL;
    // Moving out and then destroying the source checks that the inner combination has changed
    // hands and does not die with three.
    const ol::MultiMode original = std::move(*three);
    three.reset();

    const struct {
        const char* name;
        const ol::MultiMode& mode;
    } cases[] = {{"flip + clip", both},
                 {"(tint + flip) + clip", original},
                 {"its copy", copied},
                 {"its assigned copy, moved", moved}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four combinations must see the new clip: the quad becomes 10, 20, 30, 15 and the
        // image area runs to 10 + 30 = 40 and 20 + 15 = 35.
        const OlRectangle<float> q = c.mode.GetRenderRect(OlRectangle<float>(0, 0, 100, 60));
        EXPECT_EQ(q.x, 10.0f);
        EXPECT_EQ(q.y, 20.0f);
        EXPECT_EQ(q.w, 30.0f);
        EXPECT_EQ(q.h, 15.0f);
        const OlTexCoords t = c.mode.GetTexCoords(OlTexCoords(info));
        EXPECT_EQ(t.areaLeft, 10.0f);
        EXPECT_EQ(t.areaRight, 40.0f);
        EXPECT_EQ(t.areaTop, 20.0f);
        EXPECT_EQ(t.areaBottom, 35.0f);
        // The flip was changed from horizontal to vertical after the combinations were made, so a
        // stored copy of it would still set flipH.
        EXPECT_FALSE(t.flipH);
        EXPECT_TRUE(t.flipV);
    }

    // What a combination was moved from changes nothing.
    const OlRectangle<float> q = assigned.GetRenderRect(OlRectangle<float>(0, 0, 100, 60));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 100.0f);
    // The named flip is vertical by now, so a true flag here would mean that the moved-from object
    // still reached it.
    EXPECT_FALSE(assigned.GetTexCoords(OlTexCoords(info)).flipV);
}

TEST(RenderModeTest, ValuesOutOfRangeLogAndChangeNothing) {
    const OlTextureInfo info = Info();
    // 2 is neither ROW nor COLUMN, so the area keeps the full image and only the log tells of the
    // mistake.
    const OlTexCoords slice = ol::SliceMultiplyMode(3.0f, 2).GetTexCoords(OlTexCoords(info));
    EXPECT_EQ(slice.areaTop, 0.0f);
    EXPECT_EQ(slice.areaBottom, 60.0f);
    EXPECT_EQ(slice.areaRight, 100.0f);
    EXPECT_TRUE(LogHas("ERROR: Unknown enumeration in SliceMultiplyMode::GetTexCoords!"));

    // 3 is outside the flip values and must leave both flags as they were.
    const OlTexCoords flip = ol::FlippedMode(3).GetTexCoords(OlTexCoords(info));
    EXPECT_FALSE(flip.flipH || flip.flipV);
    EXPECT_TRUE(LogHas("ERROR: Unknown enumeration in FlippedMode::Select!"));

    // An unknown corner sends nothing (no OpenGL call is made, so no context is needed).
    OlRectangle<float> r(0, 0, 1, 1);
    OlTexCoords t(info);
    // The cast is needed because 4 is no named corner. The log line shows that the call reached
    // the branch for unknown values.
    ol::RenderMode::PrimarySetTexCoord(static_cast<ol::ETexCoord>(4), r, t, 1, 1);
    EXPECT_TRUE(LogHas("ERROR: Unknown enumeration in SetTextCoord!"));
}

}  // namespace
