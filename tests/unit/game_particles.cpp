/*
 * Tests what each ParticleBox emitter creates and how the particles then move, age and leave.
 * ScriptedRandom replaces the random source with listed draws, so start positions, speeds and
 * colours can be worked out by hand and mostly compared for exact equality. A typical test scripts
 * the draws, calls one emitter, reads the particle back through nth or nthAs, and may run box
 * updates until it bounces or is gone. The script must be in place before the emitter runs, and
 * its order must match the order in which the emitter draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Constants.h"
#include "Game.h"
#include "Particle.h"
#include "ParticleBox.h"
#include "Random.h"
#include "Utils.h"

namespace {

// Blue differs from red and green, so a check of blue alone still notices swapped channels.
const ol::Rgba kColor(0.2f, 0.4f, 0.6f, 1.0f);

// Dereferences twice: once for the iterator, once for the pointer the box holds. The index must be
// below getCount(), and the reference is good only while the particle stays in the box.
const Particle& nth(const ParticleBox& box, int i) {
    return **std::next(box.getParticles().begin(), i);
}

// Checks the particle's real type as well as its index, so a test that reads Kind's getters also
// proves which kind the emitter built.
template <typename Kind>
const Kind& nthAs(const ParticleBox& box, int i) {
    const Kind* k = dynamic_cast<const Kind*>(&nth(box, i));
    EXPECT_NE(k, nullptr) << "particle " << i << " is of another kind";
    return *k;
}

// The velocity the particles compute: in double precision, stored as float.
float velX(float angle, float speed) { return static_cast<float>(std::cos(double(angle)) * speed); }
// The minus sign is there because y grows downward on the screen: a positive angle points up and
// gives a negative vy. The product stays in double and is rounded to float once, which the exact
// comparisons depend on.
float velY(float angle, float speed) { return static_cast<float>(std::sin(double(angle)) * -speed); }

// Updates a particle's life takes until it is no longer visible, with the particle's own float
// steps.
int updatesToLive(float life, float fade) {
    int n = 0;
    // The life is lowered before it is tested, so the answer is at least 1. For life 0.5 and fade
    // 0.07 the values run 0.43, 0.36, 0.29, 0.22, 0.15, 0.08, which makes 6. The fade must be
    // positive, or a life above 0.1 would never run out.
    do {
        life -= fade;
        ++n;
    } while (life > 0.1);
    return n;
}

// Runs box updates until the box is empty; returns how many it took (or -1 past the limit).
int updatesUntilEmpty(ParticleBox& box, int limit = 100000) {
    // Counts from 1 because the box is checked after each update: a particle that goes in the
    // first update gives 1.
    for (int n = 1; n <= limit; ++n) {
        box.update();
        if (box.getCount() == 0) return n;
    }
    // No lifetime from updatesToLive can equal -1, so a box that never empties fails the
    // comparison instead of hanging the test.
    return -1;
}

// Maps a draw from 0 to 32767 onto the range a to b, with both ends reachable: draw 0 gives a,
// 32767 gives b, and 16384 in the range 1 to 3 gives just over 2. The arithmetic stays in float
// because results are compared exactly.
float drawn(float a, float b, int r) { return a + (b - a) * (static_cast<float>(r) / 32767.0f); }

class Particles : public ::testing::Test {
protected:
    // With the camera at (0, 0) world and screen coordinates agree, so only a test that moves the
    // camera has to convert between them.
    void SetUp() override { Game::createIstance(Game::Assets::None)->setCameraXY(0, 0); }
    // The test framework builds a new fixture for each test, so this box starts empty every time.
    ParticleBox box;
};

// The draw counts show how the emitters work: an explosion takes 200 draws for 100 sparkles
// because each round of four draws makes two, while 200 stars take four draws each, 800 in all.
TEST_F(Particles, EmittersAddTheirCountAndTakeTheirDraws) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*emit)(ParticleBox&);
        int particles;
        size_t draws;
    } cases[] = {
        {"photon", [](ParticleBox& b) { b.addPhoton(10, 10, 3); }, 1, 6},
        {"explosion", [](ParticleBox& b) { b.addExplosion(10, 10, kColor); }, 100, 200},
        {"implosion sparkle", [](ParticleBox& b) { b.addImplosionSparkle(10, 10, kColor); }, 1, 3},
        {"sparkle rain", [](ParticleBox& b) { b.addSparkleRain(10, 10, kColor); }, 1, 4},
        {"symmetric explosion", [](ParticleBox& b) { b.addSimmetricExplosion(10, 10, kColor); }, 70, 1},
        {"sparkle trail", [](ParticleBox& b) { b.addSparkleTrail(10, 10, 0, 1, 2, kColor); }, 1, 1},
        {"stars", [](ParticleBox& b) { b.createStars(); }, 200, 800},
        {"floating text", [](ParticleBox& b) { b.addFloatingText("100", 10, 10, kColor, 1, 0.01f); }, 1, 0},
        {"static text", [](ParticleBox& b) { b.addStaticText("PHASE 1", 450, 200, kColor, 700); }, 1, 0},
    };
    for (const Case& c : cases) {
        ParticleBox b;
        // Made anew for each case so that consumed() starts at zero. The four values are used over
        // and over, which is how they can serve the 800 draws of the stars.
        ScriptedRandom rnd({123, 32000, 7, 16000}, true);
        c.emit(b);
        EXPECT_EQ(b.getCount(), c.particles) << c.what;
        // Has to be read before the second emit, which takes further draws from the same script.
        EXPECT_EQ(rnd.consumed(), c.draws) << c.what;
        // Emitters append: a second call doubles the count.
        c.emit(b);
        EXPECT_EQ(b.getCount(), 2 * c.particles) << c.what;
    }
    // The cases filled their own boxes, so the fixture's box must still be empty.
    EXPECT_EQ(box.getCount(), 0);
}

TEST_F(Particles, PhotonDrawsRadiusThenYThenXThenItsColour) {
    // R = rnd(3, 6) -> 6; y offset rnd(-3, 3) -> -3; x offset -> +3; colour red, green, blue.
    ScriptedRandom rnd({32767, 0, 32767, 0, 32767, 16384});
    box.addPhoton(100, 200, 3);
    const Photon& p = nthAs<Photon>(box, 0);
    EXPECT_EQ(p.getRadius(), 6.0f);
    // The two offset draws are opposite extremes, so a swapped order would show: y drawn first
    // gives (103, 197), x drawn first would give (97, 203).
    EXPECT_EQ(p.getX(), 103.0f);
    EXPECT_EQ(p.getY(), 197.0f);
    EXPECT_EQ(p.getColor().r, 0.0f);
    EXPECT_EQ(p.getColor().g, 1.0f);
    EXPECT_EQ(p.getColor().b, drawn(0, 1, 16384) + 0.0f);
    EXPECT_EQ(p.getColor().a, 1.0f);
    EXPECT_EQ(p.getLife(), 0.5f);
    EXPECT_EQ(p.getFade(), 0.07f);
    EXPECT_FALSE(p.getBounce());
}

TEST_F(Particles, ExplosionRoundDrawsAngleSpeedThenTheOffsetYFirst) {
    const int a = 8192, s = 16384, dy = 0, dx = 32767;
    std::vector<int> draws{a, s, dy, dx};
    // The remaining 49 rounds need draws too. Their value does not matter here, because only the
    // first round's two sparkles are examined.
    draws.resize(200, 100);
    ScriptedRandom r(draws);
    box.addExplosion(500, 600, kColor);
    // These draws give an angle of about a quarter turn and a speed of about 2.
    const float angle = drawn(0, TWO_PI_F, a), speed = drawn(1, 3, s);
    const Sparkle& first = nthAs<Sparkle>(box, 0);
    const Sparkle& second = nthAs<Sparkle>(box, 1);
    // The first sparkle of a round sits exactly at the centre and only the second is shifted: draw
    // 0 makes y 3 smaller and draw 32767 makes x 3 larger.
    EXPECT_EQ(first.getX(), 500.0f);
    EXPECT_EQ(first.getY(), 600.0f);
    EXPECT_EQ(second.getX(), 503.0f);
    EXPECT_EQ(second.getY(), 597.0f);
    // Both sparkles of a round share one angle and one speed, so they fly in parallel.
    for (const Sparkle* sp : {&first, &second}) {
        EXPECT_EQ(sp->getVx(), velX(angle, speed));
        EXPECT_EQ(sp->getVy(), velY(angle, speed));
        EXPECT_EQ(sp->getFade(), 0.02f);
        EXPECT_EQ(sp->getLength(), 2.0f);
        EXPECT_TRUE(sp->getBounce());
        EXPECT_EQ(sp->getLife(), 1.0f);
        EXPECT_EQ(sp->getColor().b, kColor.b);
    }
}

TEST_F(Particles, ImplosionSparkleStartsOutsideAndFliesIn) {
    // a = 0, s = 3, d = 100: it starts 100 units to the left and flies right.
    ScriptedRandom rnd({0, 0, 0});
    box.addImplosionSparkle(400, 300, kColor);
    const Sparkle& sp = nthAs<Sparkle>(box, 0);
    EXPECT_EQ(sp.getX(), 300.0f);
    EXPECT_EQ(sp.getY(), 300.0f);
    EXPECT_EQ(sp.getVx(), 3.0f);
    // The fade is the speed divided by 75, so a full life corresponds to 75 units of flight
    // whatever the speed.
    EXPECT_EQ(sp.getFade(), 3.0f / 75.0f);
    EXPECT_EQ(sp.getLength(), 2.5f);
    EXPECT_TRUE(sp.getBounce());
    // Life falls to 0.1 after nine tenths of 75 units, 22.5 updates.
    EXPECT_EQ(updatesUntilEmpty(box), updatesToLive(1.0f, 3.0f / 75.0f));
}

TEST_F(Particles, SparkleRainDrawsYXSpeedFadeAndFalls) {
    ScriptedRandom rnd({0, 32767, 0, 32767});
    box.addSparkleRain(400, 300, kColor);
    const Sparkle& sp = nthAs<Sparkle>(box, 0);
    // The first draw, 0, puts y 25 above the given point, and the second, 32767, puts x 50 to its
    // right.
    EXPECT_EQ(sp.getY(), 275.0f);
    EXPECT_EQ(sp.getX(), 450.0f);
    EXPECT_EQ(sp.getVy(), velY(-HALF_PI_F, 2.0f));
    EXPECT_GT(sp.getVy(), 1.99f) << "falls down the screen";
    EXPECT_EQ(sp.getFade(), drawn(0.01f, 0.05f, 32767));
    EXPECT_FALSE(sp.getBounce());
}

// The expected angle is built by repeated float addition, like the emitter's. Computing i * step
// instead would round differently and break the exact comparisons.
TEST_F(Particles, SymmetricExplosionAccumulatesItsAngleInFloat) {
    ScriptedRandom rnd({32767});
    box.addSimmetricExplosion(50, 60, kColor);
    const float step = TWO_PI_F / 70.0f;
    float angle = 0.0f;
    for (int i = 0; i < 70; ++i) {
        const Sparkle& sp = nthAs<Sparkle>(box, i);
        // Stops at the first mismatch, because a wrong step would make the later sparkles fail as
        // well.
        ASSERT_EQ(sp.getVx(), velX(angle, 4.0f)) << "sparkle " << i;
        ASSERT_EQ(sp.getVy(), velY(angle, 4.0f)) << "sparkle " << i;
        EXPECT_EQ(sp.getFade(), 0.01f);
        EXPECT_EQ(sp.getLength(), 6.0f);
        angle += step;
    }
}

// The highest draw must give the upper bound, here angle 2.
TEST_F(Particles, SparkleTrailDrawsItsAngleBetweenTheBounds) {
    ScriptedRandom rnd({32767});
    box.addSparkleTrail(5, 6, 1.0f, 2.0f, 3.0f, kColor);
    const Sparkle& sp = nthAs<Sparkle>(box, 0);
    EXPECT_EQ(sp.getVx(), velX(2.0f, 3.0f));
    EXPECT_EQ(sp.getVy(), velY(2.0f, 3.0f));
    EXPECT_EQ(sp.getFade(), 0.03f);
    EXPECT_EQ(sp.getLength(), 5.0f);
}

TEST_F(Particles, StarsDrawXThenYThenGreyThenDepthAndNeverAge) {
    std::vector<int> draws{32767, 0, 16384, 32767};
    // Fills the script for the other 199 stars, at four draws each.
    draws.resize(800, 0);
    ScriptedRandom rnd(draws);
    box.createStars();
    const StarParticle& star = nthAs<StarParticle>(box, 0);
    EXPECT_EQ(star.getX(), 4000.0f);
    EXPECT_EQ(star.getY(), 0.0f);
    const float g = drawn(0, 1, 16384);
    // One draw sets red, green and blue together, which is what makes the star grey.
    EXPECT_EQ(star.getColor().r, g);
    EXPECT_EQ(star.getColor().g, g);
    EXPECT_EQ(star.getColor().b, g);
    EXPECT_EQ(star.getColor().a, 1.0f);
    EXPECT_EQ(star.getDepth(), 2.0f);
    // With a fade of 0 an update takes nothing from the life.
    EXPECT_EQ(star.getFade(), 0.0f);
}

// Each sparkle starts 1 unit from an edge and moves 2 towards it, so the first update carries it 1
// unit past. It must end exactly on the edge with that one velocity component reversed: from x = 1
// it would reach -1 and is put at 0.
TEST_F(Particles, BouncingSparkleReflectsAtEachEdge) {
    struct Case {
        const char* what;
        float x, y, angle;
        float wantX, wantY;
        bool xFlips;
    } cases[] = {
        {"left", 1, 1000, PI_F, 0, 1000, true},
        {"right", 1999, 1000, 0, 2000, 1000, true},
        {"top", 1000, 1, HALF_PI_F, 1000, 0, false},
        {"bottom", 1000, 1999, -HALF_PI_F, 1000, 2000, false},
    };
    for (const Case& c : cases) {
        ParticleBox b;
        ScriptedRandom rnd({0});
        // Equal bounds fix the angle whatever is drawn.
        b.addSparkleTrail(c.x, c.y, c.angle, c.angle, 2.0f, kColor);
        const Sparkle& sp = nthAs<Sparkle>(b, 0);
        // Copied before the update, because sp refers to the live particle and would show the new
        // velocity afterwards.
        const float vx = sp.getVx(), vy = sp.getVy();
        b.update();
        ASSERT_EQ(b.getCount(), 1) << c.what << ": a bouncing sparkle stays in the box";
        const Sparkle& after = nthAs<Sparkle>(b, 0);
        if (c.xFlips) {
            EXPECT_EQ(after.getX(), c.wantX) << c.what;
            EXPECT_EQ(after.getVx(), -vx) << c.what;
            EXPECT_EQ(after.getVy(), vy) << c.what;
        } else {
            EXPECT_EQ(after.getY(), c.wantY) << c.what;
            EXPECT_EQ(after.getVy(), -vy) << c.what;
            EXPECT_EQ(after.getVx(), vx) << c.what;
        }
        // A position exactly on the edge still counts as inside the battlefield.
        EXPECT_FALSE(after.isOutsideBF()) << c.what;
    }
}

TEST_F(Particles, FallingRainLeavesAtTheBottomInThatUpdate) {
    // Rain at y 1999 falling at speed 2 with the slowest fade: gone in the first update.
    ScriptedRandom rnd({16384, 16384, 0, 0});
    box.addSparkleRain(1000, 1999, kColor);
    // The middle draw leaves y almost unshifted at 1999. One step of 2 then passes the edge at
    // 2000, and since rain does not bounce it is removed there.
    ASSERT_GT(nth(box, 0).getY(), 1998.9f);
    box.update();
    EXPECT_EQ(box.getCount(), 0);
}

// The starting points lie far enough from the edges that ageing alone ends each particle; the
// symmetric explosion, for instance, flies at 4 for about 90 updates, some 360 units from the
// centre.
TEST_F(Particles, LifetimesFollowTheFloatSteps) {
    struct Case {
        const char* what;
        void (*emit)(ParticleBox&);
        float life, fade;
    } cases[] = {
        {"photon", [](ParticleBox& b) { b.addPhoton(1000, 1000, 3); }, 0.5f, 0.07f},
        {"symmetric explosion", [](ParticleBox& b) { b.addSimmetricExplosion(1000, 1000, kColor); }, 1.0f, 0.01f},
        {"trail", [](ParticleBox& b) { b.addSparkleTrail(1000, 1000, 0, 0, 0.5f, kColor); }, 1.0f, 0.03f},
        {"floating text", [](ParticleBox& b) { b.addFloatingText("200", 1000, 1000, kColor, 1.0f, 0.01f); }, 1.0f, 0.01f},
        {"static text 700", [](ParticleBox& b) { b.addStaticText("BOSS INCOMING!", 370, 250, kColor, 700); }, 1.0f, 1.0f / 700.0f},
    };
    for (const Case& c : cases) {
        ParticleBox b;
        ScriptedRandom rnd({0}, true);
        c.emit(b);
        EXPECT_EQ(updatesUntilEmpty(b), updatesToLive(c.life, c.fade)) << c.what;
    }
    EXPECT_EQ(updatesToLive(0.5f, 0.07f), 6);  // photons: six updates
    // Nine tenths of 700 is 630; the margin of one allows for rounding gathered over so many float
    // steps.
    EXPECT_GE(updatesToLive(1.0f, 1.0f / 700.0f), 629);
    EXPECT_LE(updatesToLive(1.0f, 1.0f / 700.0f), 631);
}

TEST_F(Particles, StaticTextWithoutAPositiveDurationShowsNothing) {
    box.addStaticText("zero", 100, 100, kColor, 0.0f);
    box.addStaticText("negative", 100, 100, kColor, -5.0f);
    // NaN needs its own case, since it compares false with zero in either direction.
    box.addStaticText("nan", 100, 100, kColor, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(box.getCount(), 0);
    box.addStaticText("tiny", 100, 100, kColor, 0.5f);
    EXPECT_EQ(box.getCount(), 1);
    // A duration of 0.5 gives a fade of 2, which uses up the whole life in one update.
    EXPECT_EQ(updatesUntilEmpty(box), 1);
}

TEST_F(Particles, StaticTextAtANegativeScreenPositionGoesAtTheFirstUpdate) {
    box.addStaticText("off", -5, 100, kColor, 700);
    // Adding does not look at the position; the update is what removes the text.
    EXPECT_EQ(box.getCount(), 1);
    box.update();
    EXPECT_EQ(box.getCount(), 0);
}

TEST_F(Particles, FloatingTextRises) {
    box.addFloatingText("100", 500, 500, kColor, 1.0f, 0.01f);
    box.update();
    EXPECT_NEAR(nth(box, 0).getY(), 499.0f, 1e-5);
    EXPECT_EQ(nthAs<FloatTextParticle>(box, 0).getText(), "100");
}

TEST_F(Particles, StarsNeverFadeAndTwoCallsHold400) {
    // Every star at about (977, 977), inside the battlefield, so only ageing could remove it.
    ScriptedRandom rnd({8000}, true);
    box.createStars();
    box.createStars();
    EXPECT_EQ(box.getCount(), 400);
    for (int i = 0; i < 50; ++i) box.update();
    EXPECT_EQ(box.getCount(), 400);
}

// The texts are long on purpose: a string that fits its internal buffer owns no heap memory, so a
// skipped destructor would leave nothing to detect.
TEST_F(Particles, ClearAllLeavesNothing) {
    ScriptedRandom rnd({16384}, true);
    box.addExplosion(10, 10, kColor);
    box.addFloatingText("a long text that lives on the heap, not in the small buffer", 1, 1, kColor, 1, 0.01f);
    box.addStaticText("another long text that lives on the heap, not in the buffer", 1, 1, kColor, 10);
    box.createStars();
    box.clearAll();
    EXPECT_EQ(box.getCount(), 0);
    EXPECT_TRUE(box.getParticles().empty());
    // A box destroyed while it holds texts frees them too (LeakSanitizer checks both).
    ParticleBox other;
    other.addStaticText("yet another long text that lives on the heap, not in the buffer", 1, 1, kColor, 10);
}

// The edges themselves count as outside. With the camera at 100, world x 100 is screen x 0 and
// fails, 100.5 passes, and 1124 is screen x 1024 and fails.
TEST_F(Particles, ScreenTestsUseTheCameraAndTheStarDepth) {
    const ScopedScreenSize screen(1024, 768);
    Game::getIstance()->setCameraXY(100, 0);
    struct Case {
        const char* what;
        float x, y;
        bool inside;
    } cases[] = {
        {"middle", 612, 384, true},
        {"on the left edge", 100, 384, false},
        {"just inside the left edge", 100.5f, 384, true},
        {"on the right edge", 1124, 384, false},
        {"on the top edge", 612, 0, false},
        {"on the bottom edge", 612, 768, false},
        {"just inside the bottom edge", 612, 767.5f, true},
    };
    for (const Case& c : cases) {
        ParticleBox b;
        b.addFloatingText("t", c.x, c.y, kColor, 0, 0.01f);
        EXPECT_EQ(nth(b, 0).isInsideScreen(), c.inside) << c.what;
    }
    // A star's position is scaled by its depth after the camera: at depth 2, world x 400 is
    // screen x 600 and world x 700 is 1200, off the screen; at depth 0 everything is at 0.
    ScriptedRandom rnd({0, 32767, 0, 32767, 0, 32767, 0, 0});
    // Each star takes two draws, the second being its depth, so the order of declaration decides
    // which star gets which depth: the first three get 2 and the last gets 0.
    const StarParticle near(400, 300), far(700, 300), mid(612, 384), flat(612, 384);
    EXPECT_EQ(near.getDepth(), 2.0f);
    EXPECT_TRUE(near.isInsideScreen());
    EXPECT_FALSE(far.isInsideScreen());
    EXPECT_FALSE(mid.isInsideScreen()) << "1024 is the screen's right edge";
    EXPECT_EQ(flat.getDepth(), 0.0f);
    EXPECT_FALSE(flat.isInsideScreen());
}

TEST_F(Particles, WithoutADriverOnlyStaticTextsAreOnScreen) {
    // With a width of 0 no x can lie strictly between the edges, so the floating text and the
    // sparkle are off screen, while a static text reports itself visible regardless.
    ASSERT_EQ(getScreenW(), 0);
    ScriptedRandom rnd({16384}, true);
    box.addFloatingText("f", 10, 10, kColor, 0, 0.01f);
    box.addSparkleTrail(10, 10, 0, 0, 0, kColor);
    box.addStaticText("s", 10, 10, kColor, 10);
    int onScreen = 0;
    for (const auto& p : box.getParticles()) onScreen += p->isInsideScreen() ? 1 : 0;
    EXPECT_EQ(onScreen, 1);
    EXPECT_TRUE(nth(box, 2).isInsideScreen());
}

}  // namespace
