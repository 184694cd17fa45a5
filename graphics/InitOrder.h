#pragma once
// Static objects whose construction and destruction order matters across files.
// GCC builds lower priorities first and destroys them last; objects with no priority
// come after every prioritised one. The order is:
//   the end by a stop signal and then the game log, both in game/Main.cpp (first built, last
//   destroyed: the end runs once the log has closed),
//   the graphics layer's statics,
//   everything else (game statics, such as the game's exit-time cleaner).
#define OL_INIT_GAME_LOG __attribute__((init_priority(101)))
#define OL_INIT_LAYER __attribute__((init_priority(110)))
