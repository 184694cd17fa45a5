#pragma once
// Game-wide constants.

// Logic ticks per second: all speeds are per tick, all cooldowns and durations count ticks.
constexpr int TICKS_PER_SEC = 100;
// Threshold below which isAlmostZero treats a value as zero.
constexpr float ALMOST_ZERO = 0.001f;
// Hit points an enemy ship takes from what it touches (the player's ship per tick of contact,
// or a player projectile that hits it).
constexpr int ENEMY_SHIPS_VS_PLAYER_DMG = 3;
// The battlefield is the square 0..BATTLEFIELD_SIZE on both axes, in world units.
constexpr float BATTLEFIELD_SIZE = 2000.0f;

// The game's angle constants are single-precision values.
constexpr float PI_F = 3.14159265358979323846f;
constexpr float HALF_PI_F = 1.57079632679489661923f;
constexpr float TWO_PI_F = 6.28318530717958647692f;
