#pragma once
// The ships' boxes as one player projectile's walk of the ship list found them. The projectile
// pass tests every player projectile against every ship; while nothing can have changed a ship
// since that walk, the next projectiles test their boxes against these instead of asking every
// ship again.
#include <cstddef>
#include <list>
#include <vector>

#include "Unit.h"

// checkCollision's rule (strict overlap on both axes) without branches, for the projectile
// pass: the four comparisons have no side effects, so evaluating all of them gives the same
// answer, and the unpredictable branches go.
inline bool boxesOverlap(const CollisionBox& a, const CollisionBox& b) {
    return (a.x2 > b.x1) & (b.x2 > a.x1) & (a.y2 > b.y1) & (b.y2 > a.y1);
}

class ShipBoxes {
public:
    using ShipAt = std::list<Unit*>::iterator;

    // The recorded boxes are every ship's box, in list order, as the ships stand now.
    bool areKnown() const { return known; }
    // Something may have changed a ship: the boxes are not used until a walk records them anew.
    void forget() { known = false; }
    // A walk of the ships begins; it records each ship it passes by unchanged.
    void startRecording() {
        entries.clear();
        known = false;
    }
    void record(ShipAt ship, const CollisionBox& box) { entries.push_back({ship, box}); }
    // The walk that recorded went from the first ship to the last and changed none.
    void confirm() { known = true; }

    // The first ship whose known box overlaps the given one, or none when no box does.
    ShipAt firstOverlap(const CollisionBox& box, ShipAt none) const {
        for (const Entry& entry : entries) {
            if (boxesOverlap(box, entry.box)) return entry.ship;
        }
        return none;
    }

private:
    struct Entry {
        ShipAt ship;
        CollisionBox box;
    };

    std::vector<Entry> entries;
    bool known = false;
};
