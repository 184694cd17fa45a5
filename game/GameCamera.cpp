// The camera: a dead zone around the player's ship, and shakes of random kicks.
#include "Game.h"
#include "Utils.h"

void Game::setCameraShake(int amplitude, int count) {
    // Replaces a running shake; the countdown and direction stay where they stand.
    shakeAmplitude = amplitude;
    shakesLeft = count;
}

void Game::shakeCamera() {
    // Never reset: they carry over from shake to shake and from game to game, so only the first
    // shake after program start kicks in its first tick.
    static int counter = 0;
    static int sign = 1;

    if (shakesLeft <= 0) return;
    if (counter != 0) {
        --counter;
        return;
    }
    const float amplitude = static_cast<float>(shakeAmplitude);
    cameraX += static_cast<float>(sign) * getRandom(0.0f, amplitude);
    cameraY += static_cast<float>(sign) * getRandom(0.0f, amplitude);
    counter = 15;
    --shakesLeft;
    sign = -sign;
}

void Game::centerCameraOnPlayer() {
    const float px = player.getX();
    const float py = player.getY();
    // Both taken before any test moves the camera.
    const float sx = translateX(px);
    const float sy = translateY(py);
    const float w = static_cast<float>(getScreenW());
    const float h = static_cast<float>(getScreenH());
    if (sx < 400.0f) cameraX = px - 400.0f;
    if (sx > w - 400.0f) cameraX = px - w + 400.0f;
    if (sy < 300.0f) cameraY = py - 300.0f;
    if (sy > h - 300.0f) cameraY = py - h + 300.0f;
}
