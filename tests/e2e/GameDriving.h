#pragma once
// Driving the running game from its title to a run, the quit dialog and back. Every key is held
// until what it must do shows in the log or on the screen, so a slow frame never loses a press.
#include <chrono>
#include <cstddef>
#include <string>

#include "Screen.h"
#include "TestSupport.h"

namespace e2e {

// How long any wait for the game may take: on a loaded machine a sanitized game may draw only a
// few frames a second. A wait ends as soon as what it waits for shows.
inline constexpr std::chrono::seconds kPatience{120};

inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline bool LogHas(const std::string& what, std::size_t times = 1) {
    return Count(olt::ReadFile("log.txt"), what) >= times;
}

// The score line at the top left of a run's frames is printed in white; the quit dialog shows
// the frozen frame at 30 % over black, so there the line is grey.
inline const olt::Box kScoreLine{10, 5, 540, 32};

// A fresh run's score line, "ScorE 0 PHASE 0 WEAP LV 1", lights about 3,600 white pixels on the
// rows of its letters, 12 to 29, from column 11 to 543, and none on the rows just above and
// below. The gaps between its words are under 20 columns wide, so each of the 13 stretches of
// 40 columns from column 10 on lights 160 or more.
inline const olt::Box kScoreText{10, 12, 520, 18};
inline const olt::Box kAboveScoreText{10, 0, 540, 10};
inline const olt::Box kBelowScoreText{10, 32, 540, 10};

// White alone is not the line: with no line drawn, a power-up that bobbed out over the
// battlefield's top edge once left its rain of white sparkles there, 100 columns by 50 rows, as
// many white pixels as a count took for the line. Such a rain, a burst, a floating score, a
// steel box or a letter of the title lights a patch under 200 columns wide that reaches above
// or below the letters' rows; only a line of text lights them from end to end and nothing
// beside. The rows beside may hold a few stars, which never move while the camera stands.
inline bool ScoreLineWhite() {
    const olt::ScreenArea s = olt::ScreenArea::Grab(olt::Box{0, 0, 560, 45});
    if (s.Empty()) return false;
    for (int x = kScoreText.x; x < kScoreText.x + kScoreText.w; x += 40) {
        if (s.CountWhite(olt::Box{x, kScoreText.y, 40, kScoreText.h}, 200) < 100) return false;
    }
    return s.CountWhite(kAboveScoreText, 200) + s.CountWhite(kBelowScoreText, 200) <= 80;
}

inline bool ScoreLineGrey() {
    const olt::ScreenArea area = olt::ScreenArea::Grab(kScoreLine);
    return !area.Empty() && !area.AnyWhite(kScoreLine, 120);
}

// From the title: starts a run and waits until its frames are drawn (the title's last frame
// stays on the screen until then).
inline bool StartARun() {
    return olt::GameProcess::HoldKeyUntil("Return", [] { return LogHas("] Entering game...\n"); }) &&
           olt::WaitFor(ScoreLineWhite, kPatience);
}

// The ship of a process's first run starts at (400, 300) with the camera at (0, 0); steering it
// left or right keeps it on the screen's row 300.
inline const olt::Box kShipRow{0, 200, 1024, 200};

// The engine trail's sparkles are (0.8, 0.3, 0.2), added over the dark background: green about
// 0.4 of red and blue about 0.25. The sprites of the mother ships (yellow with an orange core),
// the snakes and the homing missiles (red) and the health bar's red stretch all fall outside.
inline bool TrailOrange(const olt::Pixel& p) {
    return p.r >= 100 && p.g * 10 >= p.r * 3 && p.g * 10 <= p.r * 5 && p.b * 100 >= p.r * 15 &&
           p.b * 100 <= p.r * 35;
}

// The ship trails sparkles once it moves at one unit per tick or more, so a steering key held
// until the trail shows has acted in several ticks. The trail lights a few thousand such
// pixels, the ship's own sprite a handful.
inline bool EngineTrailShows() {
    return olt::ScreenArea::Grab(kShipRow).Count(kShipRow, TrailOrange) >= 500;
}

// The name-entry form's heading, "ENTER YOUR NAME" in white, lights about 5,700 white pixels of
// its box; the frozen game frame under the quit dialog may hold a few white stars there, which
// are not yet the form.
inline const olt::Box kFormHeading{300, 165, 430, 45};

inline bool FormHeadingShows(const olt::ScreenArea& s) {
    return !s.Empty() && s.CountWhite(kFormHeading, 200) >= 2500;
}

// The form's frames are drawn.
inline bool FormShows() { return FormHeadingShows(olt::ScreenArea::Grab(kFormHeading)); }

// In a run that StartARun began: Esc until the quit dialog shows.
inline bool OpenQuitDialog() { return olt::GameProcess::HoldKeyUntil("Escape", ScoreLineGrey); }

// The run is over: the name-entry form opened or the title came back.
inline bool RunEnded() { return LogHas("] Entering HSForm\n") || LogHas("] entering splash\n", 2); }

// After a run: the title has opened again.
inline bool BackAtTheTitle() {
    return olt::WaitFor([] { return LogHas("] entering splash\n", 2); }, kPatience);
}

// In the quit dialog: Y until the run is over. Esc was let go before, so the title the run
// returns to does not see it.
inline bool AnswerYes() { return olt::GameProcess::HoldKeyUntil("y", RunEnded); }

// At the title: Esc until the program has ended.
inline bool QuitFromTheTitle(olt::GameProcess& game) {
    return olt::GameProcess::HoldKeyUntil("Escape", [&] { return !game.Running(); });
}


// The crosshair, drawn over a run's frames and the name-entry form centred where the game last
// saw the pointer: a mint ring of radius 10 and four ticks 13 to 17 pixels out along the axes.
inline bool CrosshairMint(const olt::Pixel& p) { return p.g >= 140 && p.g >= p.r + 60 && p.g >= p.b + 40; }

inline bool CrosshairAt(int x, int y) {
    const olt::ScreenArea s = olt::ScreenArea::Grab(olt::Box{x - 20, y - 20, 41, 41});
    if (s.Empty()) return false;
    constexpr int kMarks[][2] = {{0, -15}, {0, 15}, {-15, 0}, {15, 0}, {-7, -7}, {7, -7}, {-7, 7}, {7, 7}};
    for (const auto& m : kMarks) {
        if (s.Count(olt::Box{x + m[0] - 2, y + m[1] - 2, 5, 5}, CrosshairMint) == 0) return false;
    }
    return true;
}

// Moves the pointer to (x, y) until the game's crosshair shows there. One move is not always
// seen: in 3 of 75 loaded runs the first move of a run went unseen, the crosshair stayed for good
// at the window's centre, where Allegro puts the pointer as it sets up, and the weapon fired at
// it. A player's hand sends motion all the time; here a second move, 40 pixels off and back, does.
inline bool PointAt(int x, int y) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    olt::GameProcess::MoveMouse(x, y);
    while (!olt::WaitFor([&] { return CrosshairAt(x, y); }, std::chrono::seconds(1))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        olt::GameProcess::MoveMouse(x < 512 ? x + 40 : x - 40, y);
        olt::GameProcess::MoveMouse(x, y);
    }
    return true;
}

}  // namespace e2e
