/*
 * Checks the Unit base class through tiny subclasses whose overrides do next to nothing, so the
 * results come from the base: hit points, the live count, ownership of the movement and the two
 * position tests. The position tests run tables of cases placed on and just beside each boundary.
 * The screen tests also need a game, because the answer depends on its camera, so a fixture
 * prepares one before each of them. The screen size they see is either a scoped override or 0 by
 * 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "Game.h"
#include "Movements.h"
#include "Unit.h"
#include "Utils.h"

namespace {

// A unit with a square box of half-size h around its centre; hit points as given.
class BoxUnit : public Unit {
public:
    BoxUnit(float x_, float y_, float h_ = 10, float hp_ = 25, float maxHp_ = 25)
        : Unit(x_, y_), h(h_) {
        // Written straight to the fields, past the clamp in modifyHp, so a case starts from
        // exactly the pair it names.
        hp = hp_;
        maxHp = maxHp_;
    }
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override { return CollisionBox(x - h, y - h, x + h, y + h); }
    ol::Rgba getColor() const override { return ol::Rgba::RED; }
    // Takes ownership: m must come from new and belong to nobody else. The movement held before is
    // deleted here.
    void setMovement(Movement* m) { movement.reset(m); }

private:
    float h;
};

// A kind that sets nothing beyond its position.
class BareUnit : public Unit {
public:
    BareUnit() : Unit(1, 2) {}
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return false; }
    CollisionBox getCollisionBox() const override { return CollisionBox(0, 0, 0, 0); }
    ol::Rgba getColor() const override { return ol::Rgba::RED; }
    bool hasMovement() const { return movement != nullptr; }
};

// A movement that adds one to the test's counter when it is destroyed. The counter is borrowed and
// must outlive it.
class CountingMov : public Movement {
public:
    explicit CountingMov(int* deleted_) : deleted(deleted_) {}
    ~CountingMov() override { ++*deleted; }
    void updatePos(float&, float&) override {}
    float getFacingAngle() const override { return 0; }
    void modifySpeed(float) override {}
    float getSpeed() const override { return 0; }

private:
    int* deleted;
};

static_assert(!std::is_copy_constructible_v<Unit>, "a unit owns its movement");
static_assert(!std::is_copy_assignable_v<Unit>, "a unit owns its movement");
static_assert(std::has_virtual_destructor_v<Unit>, "lists delete units through the base");

TEST(Unit, UnsetFieldsStartDefined) {
    // Build over garbage so the test does not pass by a lucky zeroed allocation.
    alignas(BareUnit) unsigned char storage[sizeof(BareUnit)];
    // A float left unset would then read as about 1.5e16 and an unset pointer as non-null, so
    // neither could pass for 0.
    std::memset(storage, 0x5A, sizeof storage);
    BareUnit* u = new (storage) BareUnit();
    EXPECT_EQ(u->getX(), 1.0f);
    EXPECT_EQ(u->getY(), 2.0f);
    EXPECT_EQ(u->getHp(), 0.0f);
    EXPECT_EQ(u->getMaxHp(), 0.0f);
    EXPECT_FALSE(u->hasMovement());
    EXPECT_TRUE(u->isDead());
    // The unit lives in a local array, so its destructor is called by hand; delete would pass
    // stack memory to the heap. The checks above are EXPECT, not ASSERT, so this line is reached
    // even when one of them fails.
    u->~BareUnit();
}

TEST(Unit, BaseDefaults) {
    BoxUnit u(0, 0);
    EXPECT_TRUE(u.canBeHealed());
    EXPECT_EQ(u.getScore(), 0.0f);
}

TEST(Unit, CountsLiveInstancesAndDeletesItsMovement) {
    // The count is shared by the whole process, so the test compares with this starting value and
    // not with 0.
    const int start = Unit::getNumIstances();
    int movesDeleted = 0;
    {
        BoxUnit onStack(0, 0);
        EXPECT_EQ(Unit::getNumIstances(), start + 1);
        // Held as a Unit pointer so that the delete below goes through the virtual destructor,
        // which must also release the movement.
        Unit* onHeap = new BoxUnit(1, 1);
        static_cast<BoxUnit*>(onHeap)->setMovement(new CountingMov(&movesDeleted));
        EXPECT_EQ(Unit::getNumIstances(), start + 2);
        // Replacing a movement deletes the old one.
        static_cast<BoxUnit*>(onHeap)->setMovement(new CountingMov(&movesDeleted));
        EXPECT_EQ(movesDeleted, 1);
        delete onHeap;
        EXPECT_EQ(movesDeleted, 2);
    }
    EXPECT_EQ(Unit::getNumIstances(), start);
}

TEST(Unit, ModifyHpAddsAndClamps) {
    struct Case {
        float hp, maxHp, delta, want;
    } cases[] = {
        {25, 25, 1000, 25},   // full health stays at the maximum
        {25, 25, -5000, 0},   // never below 0
        {10, 25, 5, 15},
        {10, 25, -4, 6},
        {0, 25, 0, 0},
    };
    for (const Case& c : cases) {
        BoxUnit u(0, 0, 10, c.hp, c.maxHp);
        u.modifyHp(c.delta);
        EXPECT_EQ(u.getHp(), c.want) << c.hp << " + " << c.delta;
        // Exactly 0 already counts as dead, so -5000 on 25 must leave the unit at 0 and dead.
        EXPECT_EQ(u.isDead(), c.want <= 0);
    }
}

TEST(Unit, BattlefieldHoldsOnlyBoxesStrictlyInside) {
    struct Case {
        const char* what;
        float x, y;
        bool inside;
    } cases[] = {
        {"middle", 1000, 1000, true},
        {"left edge touches 0", 10, 1000, false},
        {"just right of the left edge", 10.01f, 1000, true},
        {"top edge touches 0", 1000, 10, false},
        {"just below the top edge", 1000, 10.01f, true},
        {"right edge touches 2000", 1990, 1000, false},
        {"just left of the right edge", 1989.99f, 1000, true},
        {"bottom edge touches 2000", 1000, 1990, false},
        {"just above the bottom edge", 1000, 1989.99f, true},
        {"beyond 2000", 2050, 1000, false},
        {"beyond 0", 1000, -30, false},
    };
    // With half-size 10, a centre at x = 10 puts the left edge on 0 and one at 1990 puts the right
    // edge on 2000; both count as outside. The other coordinate stays at 1000, so a single edge
    // decides each boundary case.
    for (const Case& c : cases) {
        BoxUnit u(c.x, c.y, 10);
        EXPECT_EQ(u.isInsideBattlefield(), c.inside) << c.what;
    }
}

class UnitScreen : public ::testing::Test {
protected:
    void SetUp() override {
        game = Game::createIstance(Game::Assets::None);
        // Set again before each test, so no test depends on where an earlier one left the camera.
        game->setCameraXY(100, 50);
    }
    Game* game = nullptr;
};

TEST_F(UnitScreen, BoxMustOverlapTheScreenStrictly) {
    // Named so that the size lasts until the test ends; an unnamed temporary would be gone after
    // this statement.
    const ScopedScreenSize screen(1024, 768);
    // Boxes of half-size 10 seen through a camera at (100, 50) on a 1024 x 768 screen.
    struct Case {
        const char* what;
        float x, y;
        bool inside;
    } cases[] = {
        {"centre of the screen", 612, 434, true},
        {"right edge on the screen's left edge", 90, 434, false},
        {"right edge just past it", 90.5f, 434, true},
        {"left edge on the screen's right edge", 1134, 434, false},
        {"left edge just before it", 1133.5f, 434, true},
        {"bottom edge on the screen's top edge", 612, 40, false},
        {"bottom edge just past it", 612, 40.5f, true},
        {"top edge on the screen's bottom edge", 612, 828, false},
        {"top edge just before it", 612, 827.5f, true},
    };
    // The visible area runs from x = 100 to 1124 and from y = 50 to 818. A unit at x = 90 has its
    // right edge at 100 and only touches it, while 90.5 reaches 100.5 and overlaps.
    for (const Case& c : cases) {
        BoxUnit u(c.x, c.y, 10);
        EXPECT_EQ(u.isInsideScreen(), c.inside) << c.what;
    }
}

TEST_F(UnitScreen, NothingIsOnScreenWithoutAGraphicsDriver) {
    EXPECT_EQ(getScreenW(), 0);
    EXPECT_EQ(getScreenH(), 0);
    // The same spot is the centre of the 1024 x 768 screen above. With size 0 the visible area
    // shrinks to the point (100, 50), which a box from x = 602 to 622 does not reach.
    BoxUnit u(612, 434, 10);
    EXPECT_FALSE(u.isInsideScreen());
}

}  // namespace
