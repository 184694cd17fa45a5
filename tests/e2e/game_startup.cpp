#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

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

// The main weapon's bullets are drawn only as photons: discs of a random colour each, added over
// the frame, of radius 5 to 10 and centred up to 5 pixels off their bullet. The two bullets of a
// volley start from the ship's muzzle, 10 pixels either side of the line from the ship to the
// pointer, and fly along that line on past the pointer.
//
// Where the ship stands when the button goes down is not the test's to choose: the steering key
// is held until the trail shows, which on a loaded machine takes anything from a few ticks to
// a few hundred, and the ship, at up to 8 units a tick, then slides on for up to 260 more. The
// camera keeps it on the screen's row 300 between columns 400 and 624, but after about two
// seconds of holding, the battlefield's right wall stands on the screen's right part, and bullets
// fired that way are deleted at it: the ship has to die and come back in the far corner before
// any photon shows there. So the weapon fires back left, over ground the ship has just crossed,
// which lies inside the battlefield and on the screen however long the key was held: from the
// pointer at (30, 300) to the ship's muzzle, 32 pixels left of the ship. Between the two, the
// lanes of rows 290 and 310 keep the photons within rows 275 to 325; the crosshair reaches column
// 50, and the ship, its muzzle and the bright part of its trail stay right of column 340.
constexpr int kAimX = 30;
constexpr int kAimY = 300;
const Box kLanesAndBeside{60, 242, 276, 117};
constexpr int kLanesTop = 272;
constexpr int kLanesBottom = 329;  // the first row below them

// The hue family of a pixel: the set of its channels above the middle of its brightest and
// darkest one, 0 for a dark or grey pixel.
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 4;
constexpr int kFamilies[] = {kRed, kRed | kGreen, kGreen, kGreen | kBlue};  // not blue nor magenta
constexpr int kFamilyCount = 4;

int HueFamily(const olt::Pixel& p) {
    const int hi = std::max({p.r, p.g, p.b});
    const int lo = std::min({p.r, p.g, p.b});
    if (hi < 60 || hi - lo < 40) return 0;
    return (p.r * 2 > hi + lo ? kRed : 0) | (p.g * 2 > hi + lo ? kGreen : 0) |
           (p.b * 2 > hi + lo ? kBlue : 0);
}

// Which of kFamilies a pixel is in, or -1.
int FamilyIndex(const olt::Pixel& p) {
    const int family = HueFamily(p);
    for (int i = 0; i < kFamilyCount; ++i) {
        if (kFamilies[i] == family) return i;
    }
    return -1;
}

// Where photons fly every hue shows: each of red, yellow, green and cyan lights tens of pixels on
// the lanes along any stretch of a volley's photons, and nothing on the rows beside. The grid, the
// nova and the asteroids are blue, the phase sweep magenta, the stars grey. What else shows those
// four families together, mother ships with their children closing in on the ship along its row
// or their bursts when a phase ends, is taller than the lanes: with the main weapon silent, both
// once lit all four on the lanes, and the rows beside too. Things that may stand beside the lanes
// elsewhere, a power-up bobbing there or an asteroid drifting by, must not hide the photons: the
// lanes are looked at a stretch of columns at a time, and one stretch of them that shows the four
// families, with the rows beside it dark, is the bullets.
constexpr int kStretch = 96;
constexpr int kStretchStep = 16;
constexpr int kLeastOfEachFamily = 20;
constexpr int kMostBeside = 10;

bool BaseBulletsFly() {
    const Box& box = kLanesAndBeside;
    const ScreenArea s = ScreenArea::Grab(box);
    if (s.Empty()) return false;
    // Per column: the pixels of each family on the lanes, and of any of them beside.
    std::vector<std::array<int, kFamilyCount>> onLanes(static_cast<std::size_t>(box.w));
    std::vector<int> beside(static_cast<std::size_t>(box.w));
    for (int x = box.x; x < box.x + box.w; ++x) {
        const auto column = static_cast<std::size_t>(x - box.x);
        onLanes[column].fill(0);
        for (int y = box.y; y < box.y + box.h; ++y) {
            const int family = FamilyIndex(s.At(x, y));
            if (family < 0) continue;
            if (y >= kLanesTop && y < kLanesBottom) {
                ++onLanes[column][static_cast<std::size_t>(family)];
            } else {
                ++beside[column];
            }
        }
    }
    for (int from = 0; from + kStretch <= box.w; from += kStretchStep) {
        std::array<int, kFamilyCount> lit{};
        int litBeside = 0;
        for (int c = from; c < from + kStretch; ++c) {
            const auto column = static_cast<std::size_t>(c);
            for (std::size_t f = 0; f < lit.size(); ++f) lit[f] += onLanes[column][f];
            litBeside += beside[column];
        }
        if (*std::min_element(lit.begin(), lit.end()) >= kLeastOfEachFamily && litBeside <= kMostBeside) {
            return true;
        }
    }
    return false;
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
    // Aim, steer and fire, each until the ticks that ran with the input show it. The main weapon's
    // button goes down first, so the tick that charges the special weapon also fires the main one;
    // it is let go once the main weapon's bullets fly too.
    ASSERT_TRUE(e2e::PointAt(kAimX, kAimY));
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
