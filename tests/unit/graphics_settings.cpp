/*
 * Checks the start values of the static settings and which new values their setters accept. The
 * settings outlive a single test, so the tests that expect the start value 0.8 need a process in
 * which no other test has set it. Refusals are seen as an unchanged value and, for the polygon
 * accuracy, as a line in layer.log.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Settings.h"
#include "TestSupport.h"

using ol::Settings;

TEST(Settings, InitialValues) {
    EXPECT_FLOAT_EQ(Settings::GetCircleAccuracy(), 0.5f);
    EXPECT_FLOAT_EQ(Settings::GetCollisionPolyAccuracy(), 0.8f);
    EXPECT_EQ(Settings::GetCollisionPolyAlphaLimit(), 128);
    EXPECT_TRUE(Settings::TextureMappingUsed());
    EXPECT_FALSE(Settings::MemoryBitmapsStored());
}

struct AccuracyCase {
    float value;
    bool accepted;
};

// Accepted values lie above 1e-6 and up to 1 inclusive. 1.0000001f rounds to the next float above
// 1, so it is refused.
const AccuracyCase kAccuracies[] = {
    {1.0f, true},
    {0.25f, true},
    {2e-6f, true},
    {0.0f, false},
    {1e-6f, false},  // the bound itself is refused
    {1e-7f, false},
    {-0.5f, false},
    {1.5f, false},
    {1.0000001f, false},
    {std::numeric_limits<float>::quiet_NaN(), false},
    {std::numeric_limits<float>::infinity(), false},
};

TEST(Settings, CircleAccuracyAcceptedAndIgnoredSilently) {
    for (const AccuracyCase& c : kAccuracies) {
        SCOPED_TRACE(c.value);
        // Seeding 0.3 first makes a refusal visible, since no row uses that value.
        Settings::SetCircleAccuracy(0.3f);
        Settings::SetCircleAccuracy(c.value);
        EXPECT_FLOAT_EQ(Settings::GetCircleAccuracy(), c.accepted ? c.value : 0.3f);
    }
    EXPECT_FALSE(olt::FileExists("layer.log"));
}

TEST(Settings, CollisionPolyAccuracyRefusalIsLogged) {
    for (const AccuracyCase& c : kAccuracies) {
        SCOPED_TRACE(c.value);
        // Emptying the log each round makes the line count belong to this row alone.
        olt::WriteFile("layer.log", "");
        Settings::SetCollisionPolyAccuracy(0.3f);
        Settings::SetCollisionPolyAccuracy(c.value);
        EXPECT_FLOAT_EQ(Settings::GetCollisionPolyAccuracy(), c.accepted ? c.value : 0.3f);
        EXPECT_EQ(olt::ReadLines("layer.log").size(), c.accepted ? 0u : 1u);
    }
}

TEST(Settings, CollisionPolyAccuracyErrorLine) {
    Settings::SetCollisionPolyAccuracy(2.0f);
    EXPECT_FLOAT_EQ(Settings::GetCollisionPolyAccuracy(), 0.8f);
    EXPECT_EQ(olt::ReadFile("layer.log"),
              "ERROR: Illegal accuracy value in SetCollisionPolyAccuracy: 2\n");
}

TEST(Settings, MemoryBitmapFlag) {
    Settings::StoreMemoryBitmaps(true);
    EXPECT_TRUE(Settings::MemoryBitmapsStored());
    Settings::StoreMemoryBitmaps(false);
    EXPECT_FALSE(Settings::MemoryBitmapsStored());
}
