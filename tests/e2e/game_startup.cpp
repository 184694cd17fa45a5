#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GameDriving.h"
#include "Screen.h"
#include "TestSupport.h"

using e2e::Count;
using olt::Box;
using olt::GameProcess;
using olt::ScreenArea;

namespace {

// The special-weapon ring in the HUD's bottom left corner, (0.3, 0.3, 0.5): a three-quarter
// ring while the weapon is ready, empty once it is charged, refilled over the 1000 ticks of its
// cooldown from its bottom end, so its top left quarter stays empty for the first 500.
const Box kRingTopLeft{18, 698, 29, 30};

// How many of the ring's pixels show; -1 when the screen cannot be read.
int RingPixels() {
    const ScreenArea s = ScreenArea::Grab(kRingTopLeft);
    if (s.Empty()) return -1;
    return s.Count(kRingTopLeft, [](const olt::Pixel& p) {
        return p.r >= 30 && p.b >= p.r + 20 && std::abs(p.r - p.g) <= 20;  // not the grid, not a star
    });
}

// The main weapon's bullets are drawn only as photons: discs of a random colour each, added
// over the frame. The ship is on the screen's row 300 and at most at column 624 (the camera
// follows it beyond), and aims at the pointer at (700, 300): the two bullets of each volley fly
// along rows 290 and 310 and on past the pointer, where the ship, its trail and the crosshair
// are not. A photon's disc, of radius 5 to 10 and centred up to 5 rows off its bullet, stays
// within rows 275 to 325.
const Box kBulletLanes{730, 272, 294, 57};
const Box kAboveTheLanes{730, 242, 294, 30};
const Box kBelowTheLanes{730, 329, 294, 30};

// The hue family of a pixel: the set of its channels above the middle of its brightest and
// darkest one, 0 for a dark or grey pixel.
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 4;
constexpr int kFamilies[] = {kRed, kRed | kGreen, kGreen, kGreen | kBlue};  // not blue nor magenta

int HueFamily(const olt::Pixel& p) {
    const int hi = std::max({p.r, p.g, p.b});
    const int lo = std::min({p.r, p.g, p.b});
    if (hi < 60 || hi - lo < 40) return 0;
    return (p.r * 2 > hi + lo ? kRed : 0) | (p.g * 2 > hi + lo ? kGreen : 0) |
           (p.b * 2 > hi + lo ? kBlue : 0);
}

// Where photons fly every hue shows: some hundreds of pixels of each of red, yellow, green and
// cyan lie on the lanes past the pointer in almost every frame of a volley, and none on the rows
// beside. The grid, the nova and the asteroids are blue, the phase sweep magenta, the stars grey.
// What else shows those four families together, mother ships with their children closing in on
// the ship along its row or their bursts when a phase ends, is taller than the lanes: with the
// main weapon silent, both once lit all four on the lanes, and the rows beside too.
bool BaseBulletsFly() {
    const ScreenArea s = ScreenArea::Grab(Box{730, 242, 294, 117});
    if (s.Empty()) return false;
    int beside = 0;
    for (const int family : kFamilies) {
        const auto inFamily = [family](const olt::Pixel& p) { return HueFamily(p) == family; };
        if (s.Count(kBulletLanes, inFamily) < 30) return false;
        beside += s.Count(kAboveTheLanes, inFamily) + s.Count(kBelowTheLanes, inFamily);
    }
    return beside <= 20;
}

bool SpecialReady() { return RingPixels() >= 150; }
bool SpecialCharged() {
    const int n = RingPixels();
    return n >= 0 && n <= 30;
}

// The quit dialog's prompt pulses by one step a frame: its alpha climbs from 0.4 to 0.9 and then
// swings between 0.3 and 0.9. Its brightness (the dimmed frozen frame adds next to nothing
// there) rising by half and then falling by a third takes 60 frames at the very least, all
// drawn while the dialog waited for its answer.
bool PromptPulses() {
    const Box prompt{355, 390, 340, 55};  // "QUIT? Y / N", its baseline at y = 434
    long low = 0;
    long high = 0;
    bool rose = false;
    return olt::WaitFor([&] {
        const ScreenArea s = ScreenArea::Grab(prompt);
        const long now = s.Empty() ? 0 : s.RedGreen(prompt);
        if (now == 0) return false;
        if (!rose) {
            if (low == 0 || now < low) low = now;
            rose = now * 2 >= low * 3;
            high = now;
            return false;
        }
        high = std::max(high, now);
        return now * 3 <= high * 2;
    }, e2e::kPatience);
}

}  // namespace

TEST(GameStartup, StartsAndQuitsWithEsc) {
    olt::WriteFile("layer.log", "stale line from an earlier run\n");
    GameProcess game;
    ASSERT_TRUE(GameProcess::WaitForLog("entering main")) << olt::ReadFile("log.txt");
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));
    const int status = game.Wait();
    EXPECT_EQ(status, 0);

    const auto layer = olt::ReadLines("layer.log");
    ASSERT_FALSE(layer.empty());
    EXPECT_EQ(layer.front(), "Graphics layer started up succesfully");
    EXPECT_NE(olt::ReadFile("layer.log").find("Screen set up succesfully\n\n"), std::string::npos);

    const std::string log = olt::ReadFile("log.txt");
    EXPECT_EQ(log.rfind("Log created on ", 0), 0u);
    const auto entering = log.find("] entering main\n");
    const auto exiting = log.find("] exiting main\n");
    ASSERT_NE(entering, std::string::npos);
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(entering, exiting);
    // The game log closes last of all, after every other static object.
    const auto closing = log.find("\nLog successfully closed on ");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_EQ(log.find('\n', closing + 1), log.size() - 1) << "nothing may follow the closing line";
}

TEST(GameStartup, NoDisplayFailsClearly) {
    const olt::ProcessResult r =
        olt::RunProcess({"env", "-u", "DISPLAY", olt::BinDir() + "/shooter"}, e2e::kPatience);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << "the program must not crash without a display";
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.output.find("Couldn't open the 1024 x 768 OpenGL screen"), std::string::npos) << r.output;
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_NE(log.find("Couldn't open the 1024 x 768 OpenGL screen"), std::string::npos) << log;
    EXPECT_NE(log.find("Log successfully closed on "), std::string::npos);
}

TEST(GameStartup, PlaysAGameAndReturnsToTheTitle) {
    // The nova may well hit some asteroids: a table no run of seconds can enter.
    olt::WriteFile("score.dat", "ace 900000\nbob 800000\ncid 700000\ndee 600000\neve 500000\n");
    GameProcess game;
    ASSERT_TRUE(game.WaitForWindow());
    ASSERT_TRUE(e2e::StartARun()) << olt::ReadFile("log.txt");
    // Steer and fire, each until the ticks that ran with the input show it. The main weapon's
    // button goes down first, so the tick that charges the special weapon also fires the main one;
    // it is let go once the main weapon's bullets fly too.
    GameProcess::MoveMouse(700, 300);
    ASSERT_TRUE(GameProcess::HoldKeyUntil("Right", e2e::EngineTrailShows));
    ASSERT_TRUE(olt::WaitFor(SpecialReady, e2e::kPatience));
    olt::RunProcess({"xdotool", "mousedown", "1"});
    const bool charged = GameProcess::HoldButtonUntil(3, SpecialCharged);
    const bool fired = charged && olt::WaitFor(BaseBulletsFly, e2e::kPatience);
    olt::RunProcess({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(charged);
    ASSERT_TRUE(fired);
    // Esc opens the quit dialog, which holds the run until it is answered.
    ASSERT_TRUE(e2e::OpenQuitDialog()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(PromptPulses());
    ASSERT_TRUE(game.Running());
    EXPECT_EQ(Count(olt::ReadFile("log.txt"), "] entering splash\n"), 1u) << "the run must wait for an answer";
    // Y ends the run: back at the title, not out of the program.
    ASSERT_TRUE(e2e::AnswerYes()) << olt::ReadFile("log.txt");
    ASSERT_TRUE(game.Running());
    ASSERT_TRUE(e2e::QuitFromTheTitle(game));  // leaves the title
    EXPECT_EQ(game.Wait(), 0);
    const std::string log = olt::ReadFile("log.txt");
    EXPECT_EQ(log.find("] Entering HSForm\n"), std::string::npos) << "a score this low is no top score";
    for (const char* line : {"] Entering game...\n", "] exiting main\n", "] destroying splash...\n", "] Starting smartGameCleaner\n",
                             "] Unit istances left = 0\n", "] Particles istances left = 0\n",
                             "] Closing game...\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}
