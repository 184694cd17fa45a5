#pragma once
// The program's outermost control: platform set-up, the fixed-step game loop and the
// end-of-game score step.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "HSParser.h"
#include "Logger.h"

// Logic ticks due and not yet run; the timer thread adds one 100 times a second.
extern std::atomic<int> speedCounter;
// The game's log, built before and destroyed after every other static object.
extern Logger myLog;

// Allegro timer units per call for 100 calls a second.
constexpr int SPEED_COUNTER_PERIOD = 11931;

void incrementSpeedCounter();

// One-time platform set-up. False when no OpenGL screen could be opened: the failure is on
// the console and in "log.txt", and the caller must not draw.
bool setup();

// What the fixed-step loop drives: the running game and the frame around it.
class LoopGame {
public:
    virtual ~LoopGame() = default;
    virtual void initGame() = 0;
    virtual bool isEnded() const = 0;
    virtual void updateLogic() = 0;
    virtual void getInput() = 0;
    virtual void render() = 0;
    virtual float getScore() const = 0;
};

class FramePresenter {
public:
    virtual ~FramePresenter() = default;
    virtual void clear() = 0;    // fill the screen with black
    virtual void present() = 0;  // show the frame
};

// Runs one game: initGame, then per frame every pending tick (logic, then input) and one frame;
// after a stop request it runs no further tick and draws at most one more frame.
void runGame(LoopGame& game, FramePresenter& frame, std::atomic<int>& counter);

// The high-score table and the name-entry form as the end-of-game step sees them.
class ScoreTable {
public:
    virtual ~ScoreTable() = default;
    virtual bool isTopScore(float score) = 0;
    // Stores the entry only if score still beats the fifth entry when it is saved, seconds after
    // isTopScore; stored: score as the table keeps it.
    virtual void pushTopScore(std::string name, float score, long stored) = 0;
};

// The game's own table: "score.dat" through a HighScoreParser made for the step.
class HighScoreTable final : public ScoreTable {
public:
    bool isTopScore(float score) override;
    void pushTopScore(std::string name, float score, long stored) override;

private:
    HighScoreParser parser;
};

class NameEntry {
public:
    virtual ~NameEntry() = default;
    virtual std::string getName() = 0;
};

// The score as the table stores it: truncated toward zero, held within the range of long.
long truncatedScore(float score);

// Offers the name-entry form (made only for a top score) and stores the entry; nothing after a
// stop request.
void registerScore(float score, ScoreTable& table,
                   const std::function<std::unique_ptr<NameEntry>()>& makeForm);

// Runs one game of the game object to its end.
void play();

// The frame around the game on the real screen: black fill and the buffer flip.
class ScreenFrame : public FramePresenter {
public:
    void clear() override;
    void present() override;
};

// The program's main function; returns the process's exit status. After a stop request the
// process then ends by the signal instead, once its shut-down is complete.
int gameMain();
