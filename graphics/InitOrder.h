#pragma once
// Static objects whose construction and destruction order matters across files.
// GCC builds lower priorities first and destroys them last; objects with no priority
// come after every prioritised one. The order is:
//   the game log (first built, last destroyed),
//   the graphics layer's statics,
//   everything else (game statics, such as the game's exit-time cleaner).
#define OL_INIT_GAME_LOG __attribute__((init_priority(101)))
#define OL_INIT_LAYER __attribute__((init_priority(110)))
