#pragma once
// The single source of the game's random draws. Every random decision of the game takes one
// 15-bit draw from here, so the order of the draws fixes the whole course of a game, and a test
// can script that course.
#include <cstddef>
#include <cstdint>
#include <vector>

// Largest value of one draw: draws are uniform over 0..RANDOM_DRAW_MAX.
constexpr int RANDOM_DRAW_MAX = 32767;

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // One draw in 0..RANDOM_DRAW_MAX.
    virtual int draw() = 0;
};

// The C library's generator (seeded once by the program's set-up). glibc's rand() gives 31 bits;
// the game's rules are written for 15, so the draw keeps the low 15.
class CRandSource final : public RandomSource {
public:
    int draw() override;
};

// One draw from the installed source.
int drawRandom15();

// Installs source as the game's random source and returns the previous one; null reinstalls the
// C library's generator.
RandomSource* setRandomSource(RandomSource* source);

// A scripted sequence of draws for tests. While it lives it is the game's random source; its
// destructor reinstalls the previous one. Running past the end of a non-cycling script is a fault
// of the test: it is reported on stderr and the process aborts, so no draw is silently invented.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int> draws, bool cycle = false);
    ~ScriptedRandom() override;
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    int draw() override;
    // How many draws were taken so far.
    std::size_t consumed() const { return consumed_; }
    // How many scripted draws are still unused (0 for a cycling script once it wrapped).
    std::size_t remaining() const;

private:
    std::vector<int> draws_;
    bool cycle_;
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    RandomSource* previous_;
};
