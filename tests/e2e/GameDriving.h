#pragma once
// Driving the running game from its title to a run, the quit dialog and back. Every key is held
// until what it must do shows in the log or on the screen, so a slow frame never loses a press.
#include <cstddef>
#include <string>

#include "Screen.h"
#include "TestSupport.h"

namespace e2e {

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

// The score line of a fresh run lights about 3,600 white pixels of the box; a star, a spark or
// one of the title's letters passing through lights a few hundred at most, so any white pixel
// is not yet the run's frame.
inline bool ScoreLineWhite() {
    return olt::ScreenArea::Grab(kScoreLine).CountWhite(kScoreLine, 200) >= 1500;
}

inline bool ScoreLineGrey() {
    const olt::ScreenArea area = olt::ScreenArea::Grab(kScoreLine);
    return !area.Empty() && !area.AnyWhite(kScoreLine, 120);
}

// From the title: starts a run and waits until its frames are drawn (the title's last frame
// stays on the screen until then).
inline bool StartARun() {
    return olt::GameProcess::HoldKeyUntil("Return", [] { return LogHas("] Entering game...\n"); }) &&
           olt::WaitFor(ScoreLineWhite, std::chrono::seconds(120));
}

// In a run that StartARun began: Esc until the quit dialog shows.
inline bool OpenQuitDialog() { return olt::GameProcess::HoldKeyUntil("Escape", ScoreLineGrey); }

// The run is over: the name-entry form opened or the title came back.
inline bool RunEnded() { return LogHas("] Entering HSForm\n") || LogHas("] entering splash\n", 2); }

// In the quit dialog: Y until the run is over. Esc was let go before, so the title the run
// returns to does not see it.
inline bool AnswerYes() { return olt::GameProcess::HoldKeyUntil("y", RunEnded); }

// At the title: Esc until the program has ended.
inline bool QuitFromTheTitle(olt::GameProcess& game) {
    return olt::GameProcess::HoldKeyUntil("Escape", [&] { return !game.Running(); });
}

}  // namespace e2e
