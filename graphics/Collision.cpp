/*
 * Builds collision results, working out the meeting point from the two edges.
 */
#include "Collision.h"

namespace ol {

Collision::Collision(bool isCollision) : isCollision(isCollision) {}

Collision::Collision(const Line& a, const Line& b)
    : isCollision(true), point(a.GetIntersectionPoint(b)), segments{a, b} {}

}  // namespace ol
