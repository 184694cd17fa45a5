/*
 * Checks the shared helpers: random draws, angles, distances, box overlap, clamping, and the
 * deletion of units held in lists. The random tests either feed fixed draws through a
 * ScriptedRandom, which replaces the source while it is in scope, or seed rand() and compare with
 * its own output. The list tests use units whose destructors append to or walk the very list being
 * emptied, which is where the order of unlinking and deleting matters. Those units report through
 * a file-wide map and a static counter, which a test must clear before relying on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <vector>

#include "Constants.h"
#include "Random.h"
#include "Unit.h"
#include "Utils.h"

namespace {

// ---- random draws ----

struct RandomCase {
    // The ends in the order they are passed; a may be greater than b.
    float a, b;
    // The scripted draw, from 0 to 32767.
    int r;
    float want;
};

class GetRandomTest : public ::testing::TestWithParam<RandomCase> {};

// The expected values follow a + (b - a) * r / 32767. Dividing by 32767 and not 32768 is what lets
// the highest draw reach b exactly; a draw of 16384 on 0 to 100 gives about 50.0015.
TEST_P(GetRandomTest, MapsOneDrawOntoTheRange) {
    const RandomCase c = GetParam();
    ScriptedRandom rnd({c.r});
    EXPECT_FLOAT_EQ(getRandom(c.a, c.b), c.want);
    // Exactly one draw per call, even for an empty range; an extra one would shift all later
    // values of a script.
    EXPECT_EQ(rnd.consumed(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, GetRandomTest,
    ::testing::Values(RandomCase{-3.0f, 5.0f, 0, -3.0f},       // r = 0 gives a
                      RandomCase{-3.0f, 5.0f, 32767, 5.0f},    // r = 32767 gives b
                      RandomCase{0.0f, 100.0f, 16384, 100.0f * (16384.0f / 32767.0f)},
                      RandomCase{10.0f, -10.0f, 0, 10.0f},     // b < a: the range is reversed
                      RandomCase{10.0f, -10.0f, 32767, -10.0f},
                      RandomCase{10.0f, -10.0f, 16384, 10.0f - 20.0f * (16384.0f / 32767.0f)},
                      RandomCase{7.0f, 7.0f, 20000, 7.0f}));   // a == b still takes a draw

TEST(Random, ProductionDrawIsTheLow15BitsOfRand) {
    // glibc's rand() has 31 bits; a draw must be reduced, not passed through.
    for (unsigned seed : {1u, 7u, 12345u}) {
        std::srand(seed);
        std::vector<int> want;
        // The mask keeps values from 0 to 32767; 40000, for example, becomes 7232.
        for (int i = 0; i < 200; ++i) want.push_back(std::rand() & 0x7FFF);
        // Seeding again replays the same sequence, so draw i must match the i-th value stored. A
        // draw that called rand() twice would drift out of step.
        std::srand(seed);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(drawRandom15(), want[static_cast<size_t>(i)]);
    }
}

TEST(Random, ProductionGetRandomStaysInRange) {
    std::srand(99);
    for (int i = 0; i < 5000; ++i) {
        const float v = getRandom(-1.0f, 1.0f);
        // Both ends are allowed, since draws of 0 and 32767 land on them exactly.
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, ScriptedSourceRestoresThePreviousOne) {
    {
        ScriptedRandom outer({1, 2});
        {
            ScriptedRandom inner({30000});
            EXPECT_EQ(drawRandom15(), 30000);
        }
        // The outer script kept its place while the inner one was active, so its first value is
        // still the next one.
        EXPECT_EQ(drawRandom15(), 1);
        EXPECT_EQ(outer.consumed(), 1u);
        EXPECT_EQ(outer.remaining(), 1u);
    }
    // With both scripts gone, draws must come from rand() again. The expected value is taken
    // first, then the seed is repeated so that the draw sees the same number.
    std::srand(5);
    const int want = std::rand() & 0x7FFF;
    std::srand(5);
    EXPECT_EQ(drawRandom15(), want);
}

TEST(Random, ScriptRunningOutIsAFaultOfTheTest) {
    // The block runs in a child process, so the abort on the second draw does not end the test
    // run. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            ScriptedRandom rnd({3});
            drawRandom15();
            drawRandom15();
        },
        "only 1 scripted");
}

struct ProbabilityCase {
    float percent;
    int r;
    float want;
};

class ProbabilityTest : public ::testing::TestWithParam<ProbabilityCase> {};

// The draw is scaled to a percentage and compared strictly. For 50 percent, 16383 scales to about
// 49.998 and gives 1, while 16384 scales to about 50.002 and gives 0. By the same rule 100 percent
// still fails on the highest draw.
TEST_P(ProbabilityTest, IsOneWhenTheDrawLiesStrictlyBelow) {
    const ProbabilityCase c = GetParam();
    ScriptedRandom rnd({c.r});
    EXPECT_EQ(probability(c.percent), c.want);
    EXPECT_EQ(rnd.consumed(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Draws, ProbabilityTest,
                         ::testing::Values(ProbabilityCase{100.0f, 32767, 0.0f},  // draw exactly 1
                                           ProbabilityCase{100.0f, 32766, 1.0f},
                                           ProbabilityCase{0.0f, 0, 0.0f},  // 0 is never true
                                           ProbabilityCase{50.0f, 16383, 1.0f},
                                           ProbabilityCase{50.0f, 16384, 0.0f},
                                           ProbabilityCase{4.0f, 0, 1.0f}));

// ---- geometry helpers ----

TEST(LineAngle, FourDirectionsAndEqualPoints) {
    const float pi = 3.14159265358979f;
    struct Case {
        float x1, y1, x2, y2, want;
    } cases[] = {
        {0, 0, 1, 0, 0.0f},           // right
        {0, 0, 0, -1, pi / 2},        // up the screen
        {0, 0, -1, 0, pi},            // left
        {0, 0, 0, 1, -pi / 2},        // down the screen
        {5, 5, 6, 4, pi / 4},         // up and right
        {3, -2, 3, -2, 0.0f},         // equal points
    };
    // Screen y grows downwards, so the y difference is negated to make up positive: (5, 5) to (6,
    // 4) is one right and one up, or pi / 4. If atan2 is used, the left case also depends on the
    // sign of zero: a y difference of +0 gives pi, but -0 gives -pi.
    for (const Case& c : cases) {
        EXPECT_NEAR(getLineAngle(c.x1, c.y1, c.x2, c.y2), c.want, 1e-6)
            << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
    }
    // Equal points must give exactly 0, not merely a value within the tolerance above.
    EXPECT_EQ(getLineAngle(3, -2, 3, -2), 0.0f);
}

TEST(PointsDistance, IsEuclidean) {
    // The differences are 3 and 4, so the distance is 5.
    EXPECT_FLOAT_EQ(getPointsDistance(1, 2, 4, 6), 5.0f);
    EXPECT_FLOAT_EQ(getPointsDistance(4, 6, 1, 2), 5.0f);
    EXPECT_EQ(getPointsDistance(7, 7, 7, 7), 0.0f);
}

struct BoxCase {
    const char* what;
    // Left, top, right, bottom, with y growing downwards.
    CollisionBox b;
    bool collide;
};

TEST(CheckCollision, StrictOverlapOnBothAxesInEitherOrder) {
    const CollisionBox a(0, 0, 10, 10);
    const BoxCase cases[] = {
        {"edge touch right", CollisionBox(10, 0, 20, 10), false},
        {"edge touch below", CollisionBox(0, 10, 10, 20), false},
        {"edge touch left", CollisionBox(-10, 2, 0, 8), false},
        {"corner touch", CollisionBox(10, 10, 20, 20), false},
        {"corner touch above left", CollisionBox(-5, -5, 0, 0), false},
        {"overlap by a little", CollisionBox(9.5f, 9.5f, 20, 20), true},
        {"overlap on x only", CollisionBox(5, 11, 15, 20), false},
        {"overlap on y only", CollisionBox(11, 5, 20, 15), false},
        {"containment", CollisionBox(2, 3, 4, 5), true},
        {"identical", CollisionBox(0, 0, 10, 10), true},
        {"far apart", CollisionBox(100, 100, 110, 110), false},
    };
    for (const BoxCase& c : cases) {
        EXPECT_EQ(checkCollision(a, c.b), c.collide) << c.what;
        // Swapping the boxes must not change the answer, so callers need not care which unit comes
        // first.
        EXPECT_EQ(checkCollision(c.b, a), c.collide) << c.what << " (swapped)";
    }
}

TEST(LimitBetween, ClampsUpThenDown) {
    struct Case {
        float value, low, high, want;
    } cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10},
        {5, 10, 0, 0},   // low > high: high wins
        {-5, 10, 0, 0},
        {50, 10, 0, 0},
    };
    // The order shows when low is above high: 5 with low 10 and high 0 is raised to 10, then
    // lowered to 0. Clamping down first would end at 10. std::clamp is no substitute here, as its
    // behaviour is undefined for such bounds.
    for (const Case& c : cases) {
        float v = c.value;
        limitBetween(v, c.low, c.high);
        EXPECT_EQ(v, c.want) << c.value << " in [" << c.low << ", " << c.high << "]";
    }
}

TEST(SmallHelpers, BetweenIsInclusiveAndAlmostZeroIsStrict) {
    EXPECT_TRUE(isBetween(0, 0, 1));
    EXPECT_TRUE(isBetween(1, 0, 1));
    EXPECT_FALSE(isBetween(1.0001f, 0, 1));
    EXPECT_TRUE(isAlmostZero(0.000999f));
    EXPECT_TRUE(isAlmostZero(-0.000999f));
    // The threshold itself is already not almost zero.
    EXPECT_FALSE(isAlmostZero(ALMOST_ZERO));
    EXPECT_FALSE(isAlmostZero(-0.0011f));
}

// ---- unit lists ----

std::map<int, int> deletions;

// A unit that records its deletion and may, like a splitting asteroid, append children to a list
// as it dies, or walk that list.
class ListUnit : public Unit {
public:
    // A unit with children or with walk set needs a list, and that list must outlive it, because
    // the destructor uses the pointer without a check.
    ListUnit(int id_, std::list<Unit*>* list_ = nullptr, int children_ = 0, bool walk_ = false)
        : Unit(0, 0), id(id_), list(list_), children(children_), walk(walk_) {
        hp = maxHp = 1;
    }
    ~ListUnit() override {
        ++deletions[id];
        // The dying unit must already be unlinked, or it would count itself and raise the total.
        if (walk) {
            // Every unit still in the list must be alive: touch each through its virtual table.
            for (Unit* u : *list) {
                if (u != nullptr) seen += u->isTargettable() ? 1 : 0;
            }
        }
        // Child ids extend the parent's: unit 2 appends 21 and 22, and 21 appends 211. Each child
        // gets one child fewer than its parent, so the splitting ends at 0. Appending to a
        // std::list leaves existing iterators valid, so a walk in progress can go on.
        for (int i = 0; i < children; ++i) {
            // Each child splits once more while the depth lasts.
            list->push_back(new ListUnit(id * 10 + i + 1, list, children - 1, walk));
        }
    }
    void update() override {}
    void draw() const override {}
    void onCollide(Unit&) override {}
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override { return CollisionBox(x, y, x, y); }
    ol::Rgba getColor() const override { return ol::Rgba::WHITE; }

    static int seen;

private:
    int id;
    std::list<Unit*>* list;
    int children;
    bool walk;
};
int ListUnit::seen = 0;

TEST(ClearUnitList, EmptyListStaysEmpty) {
    std::list<Unit*> list;
    clearUnitList(list);
    EXPECT_TRUE(list.empty());
}

TEST(ClearUnitList, DeletesEveryUnitOnceAndSkipsNulls) {
    deletions.clear();
    const int start = Unit::getNumIstances();
    std::list<Unit*> list{new ListUnit(1), nullptr, new ListUnit(2), nullptr, new ListUnit(3)};
    clearUnitList(list);
    EXPECT_TRUE(list.empty());
    // Comparing whole maps shows that these three units were deleted once each and that no other
    // id was recorded.
    EXPECT_EQ(deletions, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(Unit::getNumIstances(), start);
}

TEST(ClearUnitList, UnitsAppendedByDestructorsAreClearedToo) {
    deletions.clear();
    const int start = Unit::getNumIstances();
    std::list<Unit*> list;
    // Two roots that split into 2, each of which splits into 1: 2 + 4 + 4 units in all.
    list.push_back(new ListUnit(1, &list, 2));
    list.push_back(new ListUnit(2, &list, 2));
    // The clearing has to go on until the list is empty; a pass over the units present at the
    // start would miss the appended ones.
    clearUnitList(list);
    EXPECT_TRUE(list.empty());
    // The ids are 1 and 2, then 11, 12, 21 and 22, then 111, 121, 211 and 221.
    EXPECT_EQ(deletions.size(), 10u);
    for (const auto& [id, times] : deletions) EXPECT_EQ(times, 1) << "unit " << id;
    EXPECT_EQ(Unit::getNumIstances(), start);
}

TEST(ClearUnitList, DestructorsWalkingTheListMeetOnlyLiveUnits) {
    deletions.clear();
    ListUnit::seen = 0;
    const int start = Unit::getNumIstances();
    std::list<Unit*> list;
    // Only unit 2 splits, but all of them walk the list as they die.
    for (int i = 1; i <= 4; ++i) list.push_back(new ListUnit(i, &list, i == 2 ? 2 : 0, true));
    clearUnitList(list);
    EXPECT_TRUE(list.empty());
    // Each dying unit sees the units still waiting: 1 sees 2, 3, 4; 2 sees 3, 4 (then appends
    // 21 and 22); 3 sees 4, 21, 22; 4 sees 21, 22; 21 sees 22 (then appends 211); 22 sees 211
    // (then appends 221); 211 sees 221; 221 sees none.
    EXPECT_EQ(ListUnit::seen, 13);
    // The four roots plus 21, 22, 211 and 221.
    EXPECT_EQ(deletions.size(), 8u);
    EXPECT_EQ(Unit::getNumIstances(), start);
    for (const auto& [id, times] : deletions) EXPECT_EQ(times, 1) << "unit " << id;
}

TEST(DeleteUnitAt, UnlinksThenDeletesAndReturnsTheNext) {
    deletions.clear();
    const int start = Unit::getNumIstances();
    std::list<Unit*> list;
    list.push_back(new ListUnit(1));
    list.push_back(new ListUnit(2, &list, 1, true));
    list.push_back(new ListUnit(3));
    auto it = std::next(list.begin());
    // The old iterator is dead once its unit is unlinked, so the walk must continue from the
    // returned one. Unit 2 walks 1 and 3 as it dies, then appends 21, leaving 1, 3, 21.
    it = deleteUnitAt(list, it);
    ASSERT_NE(it, list.end());
    EXPECT_EQ(deletions[2], 1);
    // The child the destructor appended sits at the back; the walk goes on at unit 3.
    EXPECT_EQ(list.size(), 3u);
    clearUnitList(list);
    EXPECT_EQ(Unit::getNumIstances(), start);
}

TEST(DeleteUnitAt, AWalkReachesWhatTheLastUnitAppended) {
    deletions.clear();
    const int start = Unit::getNumIstances();
    std::list<Unit*> list;
    list.push_back(new ListUnit(1));
    list.push_back(new ListUnit(2, &list, 1, true));
    // Unit 2 is last, so a next position fixed before its destructor ran would be the end, and the
    // walk would stop without visiting child 21. The next position has to be found after the
    // delete.
    auto it = deleteUnitAt(list, std::next(list.begin()));
    ASSERT_NE(it, list.end()) << "the child appended by the last unit's destructor must be next";
    EXPECT_EQ(*it, list.back());
    clearUnitList(list);
    EXPECT_EQ(Unit::getNumIstances(), start);
}

}  // namespace
