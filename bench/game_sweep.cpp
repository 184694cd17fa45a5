// The heaviest frame the game draws: the phase-change sweep crossing the middle of the screen,
// with player shots spraying photons. The world is built by the game's own emitters, ticked as
// the game ticks it, and drawn by the game's own particle code (ParticleBox::render: each
// on-screen sparkle an ol::Line of width 4, smoothed, additive; each photon a filled
// ol::Circle). Beside it, a bare program holds the same particles in a plain array and draws
// them with bare immediate-mode calls: the same camera, the same on-screen test, the same lines
// and circle fans. The figure is the paired ratio of main-thread CPU per frame (see
// PairedFrames.h for what that counts); the pictures are compared once.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ./bench_game_sweep [--rounds=N]
#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "Blenders.h"
#include "Constants.h"
#include "Game.h"
#include "Geometry.h"
#include "PairedFrames.h"
#include "Particle.h"
#include "ParticleBox.h"
#include "Rgba.h"
#include "Settings.h"

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
// The screen's top-left corner in the world: the screen shows the battlefield's middle, where
// the two sweep columns meet.
constexpr float kCameraX = 1000.0f - kScreenW / 2, kCameraY = 1000.0f - kScreenH / 2;
// The sweep as the frame runs it: 400 sparkles down each column, columns 15 units further on
// per frame, flying right and left within a quarter turn.
constexpr int kSweepSparkles = 400;
constexpr int kSweepStep = 15;
const ol::Rgba kSweepColour(0.8f, 0.3f, 0.7f, 1.0f);
// Sweep frames until the columns meet in the middle; one logic tick per frame.
constexpr int kSweepFrames = 1000 / kSweepStep + 1;
// Player shots on screen: each emits five photons of size 5 per tick, as the base shot does.
constexpr int kShots = 40;
constexpr int kPhotonsPerShot = 5;
constexpr float kPhotonSize = 5.0f;
constexpr float kShotSpeed = 8.0f;
constexpr int kDefaultRounds = 201;

ParticleBox* box = nullptr;

// --- The world ---------------------------------------------------------------------------

struct Shot {
    float x, y, vx, vy;
};

void BuildWorld() {
    std::srand(20261212);
    Game* const game = Game::createIstance(Game::Assets::None);
    game->setCameraXY(kCameraX, kCameraY);
    box = &game->particles;
    std::vector<Shot> shots;
    for (int i = 0; i < kShots; ++i) {
        const float angle = static_cast<float>(i) * TWO_PI_F / kShots;
        shots.push_back({kCameraX + 50.0f + static_cast<float>((i * 337) % (kScreenW - 100)),
                         kCameraY + 50.0f + static_cast<float>((i * 211) % (kScreenH - 100)),
                         std::cos(angle) * kShotSpeed, -std::sin(angle) * kShotSpeed});
    }
    for (int frame = 1; frame <= kSweepFrames; ++frame) {
        // The tick: shots move and spray photons, then every particle moves and ages.
        for (Shot& s : shots) {
            s.x += s.vx;
            s.y += s.vy;
            if (s.x < kCameraX || s.x > kCameraX + kScreenW) s.vx = -s.vx;
            if (s.y < kCameraY || s.y > kCameraY + kScreenH) s.vy = -s.vy;
            for (int k = 0; k < kPhotonsPerShot; ++k) box->addPhoton(s.x, s.y, kPhotonSize);
        }
        box->update();
        // The frame's sweep.
        const float sweep = static_cast<float>(frame * kSweepStep);
        for (int i = 0; i < kSweepSparkles; ++i) {
            box->addSparkleTrail(sweep, static_cast<float>(i * 5), -PI_F / 4.0f, PI_F / 4.0f, 1.0f,
                                 kSweepColour);
        }
        for (int i = 0; i < kSweepSparkles; ++i) {
            box->addSparkleTrail(BATTLEFIELD_SIZE - sweep, static_cast<float>(i * 5),
                                 3.0f * PI_F / 4.0f, 5.0f * PI_F / 4.0f, 1.0f, kSweepColour);
        }
    }
}

// --- The bare program's copy: a plain array of the same particles ---------------------------

enum class Kind : uint8_t { Line, Disc };
struct Plain {
    Kind kind;
    float x, y;
    float dx, dy;  // a line's far end relative to its start, in world units
    float radius;  // a disc's
    float r, g, b, life;
};
std::vector<Plain> plain;

void CopyWorld() {
    for (const auto& p : box->getParticles()) {
        const Particle& q = *p;
        const ol::Rgba& c = q.getColor();
        if (const auto* s = dynamic_cast<const Sparkle*>(&q)) {
            plain.push_back({Kind::Line, q.getX(), q.getY(), q.getVx() * s->getLength(),
                             q.getVy() * s->getLength(), 0.0f, c.r, c.g, c.b, q.getLife()});
        } else if (const auto* ph = dynamic_cast<const Photon*>(&q)) {
            plain.push_back({Kind::Disc, q.getX(), q.getY(), 0.0f, 0.0f, ph->getRadius(), c.r,
                             c.g, c.b, q.getLife()});
        }
    }
}

// The step of a circle's rim: min(2 asin(1 / r) / accuracy, 0.35 pi).
float RimStep(float radius, float accuracy) {
    const double v = 2.0 * std::asin(1.0 / std::fabs(static_cast<double>(radius))) / accuracy;
    return static_cast<float>(v > ol::MAX_CIRCLE_ANGLE_INCREMENT ? ol::MAX_CIRCLE_ANGLE_INCREMENT
                                                                 : v);
}

void BareFrame() {
    const float accuracy = ol::Settings::GetCircleAccuracy();
    const float camX = kCameraX, camY = kCameraY;
    glDisable(GL_TEXTURE_2D);
    glLineWidth(4.0f);
    for (const Plain& p : plain) {
        const float sx = p.x - camX, sy = p.y - camY;
        if (!(sx > 0.0f && sx < kScreenW && sy > 0.0f && sy < kScreenH)) continue;
        glColor4f(p.r, p.g, p.b, p.life);
        if (p.kind == Kind::Line) {
            glBegin(GL_LINES);
            glVertex2f(sx, sy);
            glVertex2f((p.x + p.dx) - camX, (p.y + p.dy) - camY);
            glEnd();
        } else {
            const float step = RimStep(p.radius, accuracy);
            const int n = static_cast<int>(std::ceil(6.283185307179586 / step));
            glBegin(GL_TRIANGLE_FAN);
            glVertex2f(sx, sy);
            for (int k = 0; k < n; ++k) {
                const double a = static_cast<double>(step) * k;
                glVertex2f(sx + static_cast<float>(std::cos(a) * p.radius),
                           sy + static_cast<float>(std::sin(a) * p.radius));
            }
            glVertex2f(sx + p.radius, sy);
            glEnd();
        }
    }
}

// --- The game's own drawing ----------------------------------------------------------------

void GameFrame() { box->render(); }

void AdditiveBlending() { ol::Blenders::Set(ol::BLEND_ADDITIVE); }

struct Census {
    int lines = 0, discs = 0;
};
Census OnScreen() {
    Census c;
    for (const Plain& p : plain) {
        const float sx = p.x - kCameraX, sy = p.y - kCameraY;
        if (!(sx > 0.0f && sx < kScreenW && sy > 0.0f && sy < kScreenH)) continue;
        (p.kind == Kind::Line ? c.lines : c.discs)++;
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = bench::RoundsFromArgs(argc, argv, kDefaultRounds);
    if (!bench::OpenScreen("bench_game_sweep", kScreenW, kScreenH)) return 1;
    BuildWorld();
    CopyWorld();
    const Census drawn = OnScreen();
    std::printf("Sweep frame: %d particles in the world, on screen %d sparkle lines (width 4, "
                "smooth, additive) and %d photons;\n"
                "the game's ParticleBox::render against a bare program drawing the same "
                "particles from a plain array\n",
                box->getCount(), drawn.lines, drawn.discs);
    bench::PrintTimingNote(rounds);
    bench::WarmUp(GameFrame, BareFrame, AdditiveBlending);
    const bench::Paired p =
        bench::MeasureWorkload("Sweep", GameFrame, BareFrame, rounds, AdditiveBlending);
    bench::printBenchSummary(
        "sweep frame, " + std::to_string(drawn.lines) + " sparkle lines + " +
            std::to_string(drawn.discs) +
            " photons, game particle code / bare GL, main-thread CPU, paired frames",
        bench::RatioText(p));
    return 0;
}
