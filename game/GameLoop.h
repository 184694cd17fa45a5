/*
 * Forwards the loop's calls unchanged to one Game, so the run's state stays there and none is kept
 * here.
 */
#pragma once
// The running game as the fixed-step loop drives it.
#include "Game.h"
#include "Main.h"

class GameLoop final : public LoopGame {
public:
    explicit GameLoop(Game& game_) : game(game_) {}

    void initGame() override { game.initGame(); }
    bool isEnded() const override { return game.isEnded(); }
    void updateLogic() override { game.updateLogic(); }
    void getInput() override { game.getInput(); }
    void render() override { game.render(); }
    float getScore() const override { return game.getScore(); }

private:
    // Borrowed, not owned: the Game must outlive this object.
    Game& game;
};
