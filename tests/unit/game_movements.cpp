#include <gtest/gtest.h>

#include <cmath>
#include <list>

#include "Constants.h"
#include "Game.h"
#include "Movements.h"
#include "Unit.h"
#include "Utils.h"

namespace {

struct Point {
    float x, y;
};

Point step(Movement& m, Point p) {
    m.updatePos(p.x, p.y);
    return p;
}

TEST(LineMov, StepsAlongTheGameAngle) {
    struct Case {
        float angle, speed, wantX, wantY;
    } cases[] = {
        {0.0f, 2.0f, 12.0f, 10.0f},        // right
        {HALF_PI_F, 2.0f, 10.0f, 8.0f},    // up the screen
        {PI_F, 2.0f, 8.0f, 10.0f},         // left
        {-HALF_PI_F, 2.0f, 10.0f, 12.0f},  // down the screen
    };
    for (const Case& c : cases) {
        LineMov m(c.angle, c.speed);
        const Point p = step(m, {10, 10});
        EXPECT_NEAR(p.x, c.wantX, 1e-5) << "angle " << c.angle;
        EXPECT_NEAR(p.y, c.wantY, 1e-5) << "angle " << c.angle;
        EXPECT_EQ(m.getFacingAngle(), c.angle);
    }
    LineMov m(0, 2);
    m.modifySpeed(1.5f);
    EXPECT_EQ(m.getSpeed(), 3.5f);
}

TEST(EllipseMov, SetsThePointFromTheAngleBeforeItAdvances) {
    EllipseMov m(100, 100, 0, 80, 0.01f);
    // The first call puts the point at (centre x + radius x, centre y), wherever it was.
    Point p = step(m, {555, -7});
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 100.0f);
    float previousY = p.y;
    for (int k = 1; k <= 5; ++k) {
        p = step(m, p);
        EXPECT_NEAR(p.x, 100.0f, 1e-5);
        EXPECT_NEAR(p.y, 100.0f - 80.0f * std::sin(0.01f * k), 1e-3) << "call " << k + 1;
        EXPECT_LT(p.y, previousY) << "a positive speed moves up the screen first";
        previousY = p.y;
    }
    EXPECT_EQ(m.getSpeed(), 0.01f);
}

TEST(EllipseMov, AngleReachingTwoPiWrapsToZero) {
    EllipseMov m(0, 0, 10, 10, TWO_PI_F);
    Point p = step(m, {0, 0});
    // theta went 0 -> 2pi -> wrapped to 0: the facing is the tangent at angle 0.
    EXPECT_EQ(m.getFacingAngle(), HALF_PI_F);
    p = step(m, p);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(m.getFacingAngle(), HALF_PI_F);
}

TEST(EllipseMov, NegativeSpeedRunsClockwiseAndWrapsUpward) {
    EllipseMov m(50, 50, 20, 20, -0.5f);
    Point p = step(m, {0, 0});
    const float theta = -0.5f + TWO_PI_F;
    EXPECT_EQ(m.getFacingAngle(), HALF_PI_F - theta);
    p = step(m, p);
    EXPECT_FLOAT_EQ(p.x, 50.0f + std::cos(theta) * 20.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f - std::sin(theta) * 20.0f);
    EXPECT_GT(p.y, 50.0f) << "clockwise on screen: down from the rightmost point";
}

TEST(EllipseMov, TinyNegativeAngleStaysBelowTwoPi) {
    // -1e-8 + 2pi rounds to 2pi in float; the angle must still land in [0, 2pi).
    EllipseMov m(0, 0, 10, 10, -1e-8f);
    step(m, {0, 0});
    const float theta = HALF_PI_F - m.getFacingAngle();
    EXPECT_GE(theta, 0.0f);
    EXPECT_LT(theta, TWO_PI_F);
}

TEST(SinMov, FirstStepsMatchTheWorkedValues) {
    SinMov m(0, 3, 0.02f, 2, 0);
    Point p = step(m, {0, 0});
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, -2.0f);  // the sway pushes up the screen at phase 0
    EXPECT_FLOAT_EQ(m.getFacingAngle(), 0.02f);
    p = step(m, p);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    EXPECT_NEAR(p.y, -2.0f - 2.0f * std::cos(0.02f), 1e-5);
    EXPECT_FLOAT_EQ(m.getFacingAngle(), 0.04f);
}

TEST(SinMov, SwayIsPerpendicularToTheHeadingWithTheRightSign) {
    // The push is -amplitude * cos(phase) along (sin heading, cos heading) on screen.
    struct Case {
        float heading, phase, wantX, wantY;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, -2.0f},        // heading right: pushed up
        {0.0f, PI_F, 0.0f, 2.0f},         // half a turn later: pushed down
        {HALF_PI_F, 0.0f, -2.0f, 0.0f},   // heading up: pushed left
        {PI_F, 0.0f, 0.0f, 2.0f},         // heading left: pushed down
        {0.0f, HALF_PI_F, 0.0f, 0.0f},    // a quarter turn: no push
    };
    for (const Case& c : cases) {
        SinMov m(c.heading, 0, 0.1f, 2, c.phase);
        const Point p = step(m, {0, 0});
        EXPECT_NEAR(p.x, c.wantX, 1e-5) << "heading " << c.heading << " phase " << c.phase;
        EXPECT_NEAR(p.y, c.wantY, 1e-5) << "heading " << c.heading << " phase " << c.phase;
    }
}

TEST(SinMov, AdvancesAlongTheHeading) {
    SinMov m(HALF_PI_F, 3, 0, 0, 0);
    const Point p = step(m, {10, 10});
    EXPECT_NEAR(p.x, 10.0f, 1e-5);
    EXPECT_NEAR(p.y, 7.0f, 1e-5);
}

class Chase : public ::testing::Test {
protected:
    void SetUp() override { game = Game::createIstance(Game::Assets::None); }
    void TearDown() override { clearUnitList(targets); }
    Game* game = nullptr;
    std::list<Unit*> targets;
};

TEST_F(Chase, FollowPlayerHeadsForTheShipEveryTick) {
    game->player.setX(400);
    game->player.setY(300);
    FollowPlayerMov m(2);
    EXPECT_EQ(m.getFacingAngle(), 0.0f) << "defined before the first update";
    Point p = step(m, {400, 310});
    EXPECT_NEAR(m.getFacingAngle(), HALF_PI_F, 1e-6);
    EXPECT_NEAR(p.x, 400.0f, 1e-4);
    EXPECT_NEAR(p.y, 308.0f, 1e-4);
    // The ship moves: the heading follows at once.
    game->player.setX(500);
    game->player.setY(308);
    p = step(m, p);
    EXPECT_NEAR(m.getFacingAngle(), 0.0f, 1e-6);
    EXPECT_NEAR(p.x, 402.0f, 1e-4);
}

class Target : public Unit {
public:
    Target(float x_, float y_, bool targettable_ = true) : Unit(x_, y_), targettable(targettable_) {
        hp = maxHp = 1;
    }
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return targettable; }
    CollisionBox getCollisionBox() const override { return CollisionBox(x, y, x, y); }
    ol::Rgba getColor() const override { return ol::Rgba::RED; }

private:
    bool targettable;
};

TEST_F(Chase, NearestKeepsItsHeadingWithoutTargets) {
    FollowNearestMov none(2, HALF_PI_F, &targets);
    Point p = step(none, {0, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-5);
    EXPECT_NEAR(p.y, -2.0f, 1e-5);
    EXPECT_EQ(none.getFacingAngle(), HALF_PI_F);

    // Null entries and units that may not be aimed at count as no target.
    targets.push_back(nullptr);
    targets.push_back(new Target(100, 0, false));
    targets.push_back(nullptr);
    p = step(none, p);
    EXPECT_NEAR(p.y, -4.0f, 1e-5);
    EXPECT_EQ(none.getFacingAngle(), HALF_PI_F);

    FollowNearestMov noList(2, 0, nullptr);
    p = step(noList, {0, 0});
    EXPECT_NEAR(p.x, 2.0f, 1e-5);
}

TEST_F(Chase, NearestPrefersTheEarlierOfTwoAtEqualDistance) {
    targets.push_back(new Target(0, 500));    // far
    targets.push_back(new Target(0, -100));   // up, first of the tie
    targets.push_back(new Target(100, 0, false));  // nearer but not targettable
    targets.push_back(new Target(-100, 0));   // left, second of the tie
    FollowNearestMov m(1, 0, &targets);
    step(m, {0, 0});
    EXPECT_NEAR(m.getFacingAngle(), HALF_PI_F, 1e-6);
}

TEST_F(Chase, TargetOnTheOwnersPositionGivesAngleZero) {
    targets.push_back(new Target(50, 50));
    FollowNearestMov m(1, HALF_PI_F, &targets);
    const Point p = step(m, {50, 50});
    EXPECT_EQ(m.getFacingAngle(), 0.0f);
    EXPECT_NEAR(p.x, 51.0f, 1e-5);
}

TEST_F(Chase, NearestSearchesAfreshSoADeletedTargetIsNeverReached) {
    Unit* nearest = new Target(10, 0);
    targets.push_back(new Target(0, -200));
    targets.push_back(nearest);
    FollowNearestMov m(1, PI_F, &targets);
    Point p = step(m, {0, 0});
    EXPECT_NEAR(m.getFacingAngle(), 0.0f, 1e-6);
    // The target dies and leaves the list; the next update aims at what is left.
    targets.remove(nearest);
    delete nearest;
    ASSERT_NEAR(p.x, 1.0f, 1e-6);
    ASSERT_NEAR(p.y, 0.0f, 1e-6);
    step(m, p);
    EXPECT_FLOAT_EQ(m.getFacingAngle(), getLineAngle(p.x, p.y, 0, -200));
}

}  // namespace
