#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include "Main.h"
#include "Signals.h"
#include "StopMidLoop.h"

namespace {

// Records what the loop does, and scripts the timer and the pause dialog.
struct Script : LoopGame, FramePresenter {
    std::vector<std::string> calls;
    std::atomic<int>* counter = nullptr;
    int ticks = 0;
    int frames = 0;
    int pauseAtTick = -1;   // the dialog opens during this tick's input and closes with N
    int quitAtTick = -1;    // the dialog opens during this tick's input and closes with Y
    int stopAtTick = -1;    // a stop is requested during this tick's input
    int counterAfterPause = 99;
    std::vector<int> timerBurstAfterFrame;  // ticks the timer adds after each frame
    bool ended = false;

    void initGame() override { calls.push_back("init"); }
    bool isEnded() const override { return ended; }
    void updateLogic() override { calls.push_back("logic"); }
    void getInput() override {
        calls.push_back("input");
        if (ticks == pauseAtTick || ticks == quitAtTick) {
            *counter = 0;  // the dialog discards the time spent in it
            if (ticks == quitAtTick) ended = true;
        }
        if (ticks == stopAtTick) requestStop(SIGTERM);
        ++ticks;
    }
    void render() override { calls.push_back("render"); }
    float getScore() const override { return 0; }
    void clear() override { calls.push_back("clear"); }
    void present() override {
        calls.push_back("present");
        if (ticks - 1 == pauseAtTick && counterAfterPause == 99) counterAfterPause = counter->load();
        if (frames < static_cast<int>(timerBurstAfterFrame.size())) *counter += timerBurstAfterFrame[frames];
        else ended = true;
        ++frames;
    }
};

}  // namespace

TEST(GameLoop, RunsPendingTicksThenOneFrame) {
    std::atomic<int> counter{2};
    Script s;
    s.counter = &counter;
    s.timerBurstAfterFrame = {0, 3};
    runGame(s, s, counter);
    const std::vector<std::string> want = {
        "init",
        "logic", "input", "logic", "input", "clear", "render", "present",
        "clear", "render", "present",  // no tick pending: same logic state drawn again
        "logic", "input", "logic", "input", "logic", "input", "clear", "render", "present"};
    EXPECT_EQ(s.calls, want);
    EXPECT_EQ(counter.load(), 0);
}

TEST(GameLoop, CounterStandsAtMinusOneAfterPause) {
    std::atomic<int> counter{3};
    Script s;
    s.counter = &counter;
    s.pauseAtTick = 0;
    s.timerBurstAfterFrame = {};
    runGame(s, s, counter);
    // The dialog zeroed the counter inside the first tick; the loop then took its one.
    EXPECT_EQ(s.counterAfterPause, -1);
    EXPECT_EQ(s.ticks, 1);
}


TEST(GameLoop, StopRequestedBeforeTheRunRunsNothing) {
    olt::StopCleared cleared;
    requestStop(SIGHUP);
    std::atomic<int> counter{5};
    Script s;
    s.counter = &counter;
    s.timerBurstAfterFrame = {10, 10};
    runGame(s, s, counter);
    EXPECT_EQ(s.calls, std::vector<std::string>{"init"});
    EXPECT_EQ(counter.load(), 5);
}

// A quit answered in the dialog and a stop request, each in the second tick: that tick runs to
// its end, no further tick runs and one more frame is drawn.
TEST(GameLoop, AQuitOrAStopEndsTheRunAfterItsTickAndOneMoreFrame) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop request" : "quit");
        olt::StopCleared cleared;
        std::atomic<int> counter{5};
        Script s;
        s.counter = &counter;
        (stop ? s.stopAtTick : s.quitAtTick) = 1;
        s.timerBurstAfterFrame = {10, 10};
        runGame(s, s, counter);
        const std::vector<std::string> want = {"init", "logic", "input", "logic", "input",
                                               "clear", "render", "present"};
        EXPECT_EQ(s.calls, want);
        EXPECT_EQ(s.ended, !stop);
    }
}

namespace {

struct Table : ScoreTable {
    float top = 1000;
    std::vector<std::pair<std::string, long>> pushed;
    std::vector<float> asked;
    // The score each push was to beat the table with.
    std::vector<float> pushedToBeat;
    bool isTopScore(float score) override {
        asked.push_back(score);
        return score > top;
    }
    void pushTopScore(std::string name, float score, long stored) override {
        pushed.emplace_back(name, stored);
        pushedToBeat.push_back(score);
    }
};

struct Form : NameEntry {
    int* built;
    explicit Form(int* b) : built(b) { ++*built; }
    std::string getName() override { return "ACE"; }
};

}  // namespace

TEST(GameLoop, RegisterScoreTable) {
    struct Case {
        float score;
        bool form;
        long stored;
    } cases[] = {
        {1000.0f, false, 0},
        {1000.5f, true, 1000},  // the float is compared, the truncated value stored
        {2500.9f, true, 2500},
        {-3.0f, false, 0},
    };
    for (const auto& c : cases) {
        Table table;
        int built = 0;
        registerScore(c.score, table, [&] { return std::make_unique<Form>(&built); });
        ASSERT_EQ(table.asked.size(), 1u);
        EXPECT_EQ(table.asked[0], c.score);
        EXPECT_EQ(built, c.form ? 1 : 0) << c.score;
        if (c.form) {
            ASSERT_EQ(table.pushed.size(), 1u);
            EXPECT_EQ(table.pushed[0].first, "ACE");
            EXPECT_EQ(table.pushed[0].second, c.stored);
            EXPECT_EQ(table.pushedToBeat[0], c.score);
        } else {
            EXPECT_TRUE(table.pushed.empty());
        }
    }
}

namespace {

// A form left for a stop request, as the name-entry form is when a signal comes while it is open.
struct StoppedForm : NameEntry {
    int* built;
    explicit StoppedForm(int* b) : built(b) { ++*built; }
    std::string getName() override {
        requestStop(SIGTERM);
        return "AC";
    }
};

}  // namespace

TEST(GameLoop, StopRequestStoresNoScore) {
    olt::StopCleared cleared;
    // In the form: it was offered, but nothing is stored.
    Table table;
    int built = 0;
    registerScore(2500.0f, table, [&] { return std::make_unique<StoppedForm>(&built); });
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(table.pushed.empty());
    // Before the end-of-game step: no form is offered at all.
    Table later;
    built = 0;
    registerScore(2500.0f, later, [&] { return std::make_unique<Form>(&built); });
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(later.pushed.empty());
}
