/*
 * Exercises the float colour type from construction through validity checks, packing into integers
 * and mixing. Components are stored as given, so values outside 0 to 1 survive until a packing
 * call clamps them to a byte. The table-driven tests walk rows of input and expected output, and
 * the scoped trace tells which row failed. Nothing here sets a graphics mode, so the packing tests
 * rely on Allegro's start-up layout.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Rgba.h"
#include "Transforms.h"

using ol::Rgba;

namespace {

// The constants and constructors are usable in constant expressions, so no static object
// can ever see them unbuilt.
static_assert(Rgba::WHITE.r == 1.0f && Rgba::WHITE.a == 1.0f);
static_assert(Rgba::INVISIBLE.a == 0.0f);
// The bytes are alpha FF, red 00, green FF, blue 00, so green is 255 / 255 = 1. The literal is
// above INT_MAX, so the cast passes the same bits as an int.
static_assert(Rgba(static_cast<int>(0xFF00FF00u), true).g == 1.0f);
static_assert(!std::is_convertible_v<bool, Rgba>, "a stray bool must not become a colour");

// EXPECT_FLOAT_EQ allows a few units in the last place and takes -0 as equal to 0, so exact bits
// and the sign of zero are not checked. A NaN component fails.
void ExpectColor(const Rgba& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

}  // namespace

TEST(Rgba, Constructors) {
    ExpectColor(Rgba(), 0, 0, 0, 0);
    ExpectColor(Rgba(0.25f, 2.0f, -3.0f, 0.5f), 0.25f, 2.0f, -3.0f, 0.5f);  // never clamped
    ExpectColor(Rgba(0.1, 0.2, 0.3, 0.4), 0.1f, 0.2f, 0.3f, 0.4f);
    // A lone bool gives -1 in all four components whichever value it has, the marker colour that
    // IsValid refuses.
    ExpectColor(Rgba(true), -1, -1, -1, -1);
    ExpectColor(Rgba(false), -1, -1, -1, -1);
}

TEST(Rgba, UnpacksAarrggbbWhateverTheFlag) {
    struct Case {
        unsigned packed;
        float r, g, b, a;
    };
    const Case cases[] = {
        {0xFFFF8000u, 1.0f, 128 / 255.0f, 0.0f, 1.0f},
        {0x00FF0000u, 1.0f, 0.0f, 0.0f, 0.0f},  // written as 0xRRGGBB: alpha 0
        {0x80000000u, 0.0f, 0.0f, 0.0f, 128 / 255.0f},
        {0x010203FFu, 2 / 255.0f, 3 / 255.0f, 1.0f, 1 / 255.0f},
    };
    // Both flag values must give the same colour, even where alpha is 0: 0x00FF0000 stays fully
    // transparent with the flag true or false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        ExpectColor(Rgba(static_cast<int>(c.packed), true), c.r, c.g, c.b, c.a);
        ExpectColor(Rgba(static_cast<int>(c.packed), false), c.r, c.g, c.b, c.a);
    }
}

TEST(Rgba, NamedConstants) {
    ExpectColor(Rgba::BLACK, 0, 0, 0, 1);
    ExpectColor(Rgba::WHITE, 1, 1, 1, 1);
    ExpectColor(Rgba::RED, 1, 0, 0, 1);
    ExpectColor(Rgba::YELLOW, 1, 1, 0, 1);
    ExpectColor(Rgba::GREEN, 0, 1, 0, 1);
    ExpectColor(Rgba::BLUE, 0, 0, 1, 1);
    ExpectColor(Rgba::INVISIBLE, 0, 0, 0, 0);
}

TEST(Rgba, IsValid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rgba color;
        bool valid;
    };
    // Negative zero compares equal to zero and is accepted, so a sign-bit test would be wrong. NaN
    // fails every ordered comparison, so a check that only looks for components below zero would
    // let it through. There is no upper bound.
    const Case cases[] = {
        {Rgba(), true},
        {Rgba(true), false},
        {Rgba(0.0f, 0.0f, 0.0f, -0.0f), true},
        {Rgba(-0.0f, -0.0f, -0.0f, -0.0f), true},
        {Rgba(1.0f, 1.0f, 1.0f, -0.001f), false},
        {Rgba(-0.001f, 1.0f, 1.0f, 1.0f), false},
        {Rgba(1.0f, nan, 1.0f, 1.0f), false},
        {Rgba(1.0f, 1.0f, 1.0f, nan), false},
        {Rgba(5.0f, 5.0f, 5.0f, 5.0f), true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].color.IsValid(), cases[i].valid);
    }
}

TEST(Rgba, CompToITruncatesAndGuardsUndefinedConversions) {
    struct Case {
        float in;
        int out;
    };
    // Scaling is by 255 and cuts toward zero: 0.999 gives 254.745 and so 254, and -0.5 gives
    // -127.5 and so -127, not -128. Converting NaN or an out-of-range float to int is undefined in
    // C++, hence the fixed results for those rows.
    const Case cases[] = {
        {1.0f, 255},
        {0.999f, 254},
        {0.5f, 127},
        {-0.5f, -127},
        {0.0f, 0},
        {2.0f, 510},  // not clamped
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, INT_MAX},
        {-1e30f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {-std::numeric_limits<float>::infinity(), INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Rgba::CompToI(c.in), c.out);
    }
    EXPECT_FLOAT_EQ(Rgba::CompToF(255), 1.0f);
    EXPECT_FLOAT_EQ(Rgba::CompToF(128), static_cast<float>(128 / 255.0));
}

TEST(Rgba, SpecialPackedClampsEachComponentToItsByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rgba color;
        uint32_t packed;
    };
    // Unclamped, 2.0 would become 510 = 0x1FE and carry a bit into green, and -1 would become -255
    // with all its upper bits set. In the last row red and alpha saturate to FF while NaN turns
    // into 0.
    const Case cases[] = {
        {Rgba(0.5f, 0.5f, 0.5f, 1.0f), 0xFF7F7F7Fu},
        {Rgba::WHITE, 0xFFFFFFFFu},
        {Rgba::RED, 0xFFFF0000u},
        {Rgba::INVISIBLE, 0x00000000u},
        // Out of range: a component above 1 must not spill into its neighbour, and a negative
        // one must not set every higher bit.
        {Rgba(0.0f, 0.0f, 2.0f, 0.0f), 0x000000FFu},
        {Rgba(0.0f, -1.0f, 0.0f, 1.0f), 0xFF000000u},
        {Rgba(true), 0x00000000u},
        {Rgba(1e30f, nan, 0.0f, 5.0f), 0xFFFF0000u},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].color.SpecialPacked(), cases[i].packed);
    }
}

TEST(Rgba, PackedFollowsAllegroLayoutAndClamps) {
    // Allegro's default 32-bit layout applies before a graphics mode is set.
    const int p = Rgba(2.0f, -1.0f, 0.5f, 1.0f).Packed();
    // Reading back through Allegro's own getters keeps the test independent of where each channel
    // sits in the integer.
    EXPECT_EQ(getr32(p), 255);
    EXPECT_EQ(getg32(p), 0);
    EXPECT_EQ(getb32(p), 127);
    EXPECT_EQ(geta32(p), 255);
    EXPECT_EQ(Rgba(0.0f, 0.0f, 0.0f, 0.0f).Packed(), makeacol32(0, 0, 0, 0));
}

TEST(Rgba, MixingAndWithAlpha) {
    // Each component is a + (b - a) * t, alpha included. With t = 2 the colour runs past white to
    // 2, while alpha stays at 1 + (1 - 1) * 2 = 1.
    ExpectColor(Rgba::BLACK.MixWith(Rgba::WHITE, 0.25f), 0.25f, 0.25f, 0.25f, 1.0f);
    ExpectColor(Rgba::BLACK.MixWith(Rgba::WHITE, 2.0f), 2.0f, 2.0f, 2.0f, 1.0f);
    ExpectColor(Rgba::BLACK.MixWith(Rgba::WHITE, 0.0f), 0, 0, 0, 1);
    ExpectColor(Rgba::RED.MixWith(Rgba::BLUE, 1.0f), 0, 0, 1, 1);
    ExpectColor(Rgba::RED.InterpolateWith(Rgba::INVISIBLE, 0.5f), 0.5f, 0, 0, 0.5f);
    ExpectColor(Rgba::RED.WithAlpha(0.3f), 1, 0, 0, 0.3f);
    // WithAlpha returns a changed copy, so the constant it was called on must still be opaque.
    ExpectColor(Rgba::RED, 1, 0, 0, 1);
}

TEST(Rgba, ChannelsAndTintStartAtZero) {
    ExpectColor(ol::Transforms::GetColorChannels(), 0, 0, 0, 0);
    ExpectColor(ol::Transforms::GetTintColor(), 0, 0, 0, 0);
}
