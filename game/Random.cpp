#include "Random.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "InitOrder.h"

namespace {

// Unit destructors draw (bursts, explosions) while the game is deleted at exit, after the
// ordinary statics are gone: the source must outlive them.
CRandSource cRandSource OL_INIT_GAME_LOG;
// Constant-initialised, so a draw made by another file's static initialiser finds it set.
RandomSource* currentSource = &cRandSource;

}  // namespace

int CRandSource::draw() { return std::rand() & RANDOM_DRAW_MAX; }

int drawRandom15() { return currentSource->draw(); }

RandomSource* setRandomSource(RandomSource* source) {
    RandomSource* previous = currentSource;
    currentSource = source != nullptr ? source : &cRandSource;
    return previous;
}

ScriptedRandom::ScriptedRandom(std::vector<int> draws, bool cycle)
    : draws_(std::move(draws)), cycle_(cycle) {
    for (const int d : draws_) {
        if (d < 0 || d > RANDOM_DRAW_MAX) {
            std::fprintf(stderr, "ScriptedRandom: draw %d lies outside 0..%d\n", d, RANDOM_DRAW_MAX);
            std::abort();
        }
    }
    if (cycle_ && draws_.empty()) {
        std::fprintf(stderr, "ScriptedRandom: a cycling script needs at least one draw\n");
        std::abort();
    }
    previous_ = setRandomSource(this);
}

ScriptedRandom::~ScriptedRandom() { setRandomSource(previous_); }

int ScriptedRandom::draw() {
    if (next_ == draws_.size()) {
        if (!cycle_) {
            std::fprintf(stderr, "ScriptedRandom: draw number %zu asked for, only %zu scripted\n",
                         consumed_ + 1, draws_.size());
            std::abort();
        }
        next_ = 0;
    }
    ++consumed_;
    return draws_[next_++];
}

std::size_t ScriptedRandom::remaining() const { return draws_.size() - next_; }
