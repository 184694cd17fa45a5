#pragma once
// A stop request arriving in the middle of one of the game's own loops (the title screen, the
// quit dialog, the name-entry form), without a real signal: every pass of those loops reads the
// input, so an input notes the request at one of its reads as a signal handler would.
#include <csignal>
#include <stdexcept>

#include "Input.h"
#include "Signals.h"

namespace olt {

// Clears the stop request when it goes, so that no test leaves one behind for the next.
struct StopCleared {
    StopCleared() = default;
    StopCleared(const StopCleared&) = delete;
    StopCleared& operator=(const StopCleared&) = delete;
    ~StopCleared() { clearStopRequest(); }
};

// Thrown by a StopMidLoop read long after the request: the loop did not leave for it.
struct StopIgnored : std::runtime_error {
    StopIgnored() : std::runtime_error("the loop went on long after the stop request") {}
};

// While it lives it is the game's input, with nothing held and the pointer at (0, 0). Its read
// number `at` notes a TERM; read number at + margin throws StopIgnored, so that a loop that
// ignores the request fails its test instead of running for ever. Its destructor reinstalls
// the previous input and clears the request.
class StopMidLoop final : public Input {
public:
    explicit StopMidLoop(int at, int margin = 1000) : at_(at), margin_(margin), previous_(setInput(this)) {}
    ~StopMidLoop() override { setInput(previous_); }
    StopMidLoop(const StopMidLoop&) = delete;
    StopMidLoop& operator=(const StopMidLoop&) = delete;

    bool isKeyDown(int) const override { return read(false); }
    int getMouseX() const override { return read(0); }
    int getMouseY() const override { return read(0); }
    int getMouseButtons() const override { return read(0); }

    int reads() const { return reads_; }

private:
    template <typename T>
    T read(T value) const {
        ++reads_;
        if (reads_ == at_) requestStop(SIGTERM);
        if (reads_ >= at_ + margin_) throw StopIgnored();
        return value;
    }

    int at_;
    int margin_;
    mutable int reads_ = 0;
    const Input* previous_;
    StopCleared cleared_;
};

}  // namespace olt
