#include "Movements.h"

#include <cmath>

#include "Constants.h"
#include "Game.h"
#include "Unit.h"
#include "Utils.h"

namespace {

// One step of length speed along angle.
inline void stepAlong(float angle, float speed, float& x, float& y) {
    x += std::cos(angle) * speed;
    y -= std::sin(angle) * speed;
}

}  // namespace

LineMov::LineMov(float angle_, float speed_) : angle(angle_), speed(speed_) {}

void LineMov::updatePos(float& x, float& y) { stepAlong(angle, speed, x, y); }

EllipseMov::EllipseMov(float centerX_, float centerY_, float radiusX_, float radiusY_,
                       float angularSpeed_)
    : centerX(centerX_), centerY(centerY_), radiusX(radiusX_), radiusY(radiusY_),
      angularSpeed(angularSpeed_) {}

void EllipseMov::updatePos(float& x, float& y) {
    x = centerX + std::cos(theta) * radiusX;
    y = centerY - std::sin(theta) * radiusY;
    theta += angularSpeed;
    if (theta >= TWO_PI_F) theta -= TWO_PI_F;
    if (theta < 0.0f) {
        theta += TWO_PI_F;
        // A tiny negative angle plus 2pi rounds to 2pi itself, which lies outside [0, 2pi).
        if (theta >= TWO_PI_F) theta = 0.0f;
    }
}

float EllipseMov::getFacingAngle() const { return HALF_PI_F - theta; }

SinMov::SinMov(float angle_, float speed_, float phaseStep_, float amplitude_, float phase_)
    : angle(-angle_), speed(speed_), phaseStep(phaseStep_), amplitude(amplitude_), phase(phase_) {}

void SinMov::updatePos(float& x, float& y) {
    // angle holds the heading negated: cos(angle) = cos(heading), sin(angle) = -sin(heading).
    x += speed * std::cos(angle) + amplitude * std::sin(angle) * std::cos(phase);
    // y -= speed * sin(heading) + amplitude * cos(heading) * cos(phase), written with the
    // negated heading and cos(phase) = -sin(phase - pi/2).
    y += speed * std::sin(angle) + amplitude * std::cos(angle) * std::sin(phase - HALF_PI_F);
    phase += phaseStep;
}

FollowPlayerMov::FollowPlayerMov(float speed_) : speed(speed_) {}

void FollowPlayerMov::updatePos(float& x, float& y) {
    const Game* const game = Game::getIstance();
    angle = getLineAngle(x, y, game->player.getX(), game->player.getY());
    stepAlong(angle, speed, x, y);
}

FollowNearestMov::FollowNearestMov(float speed_, float angle_, std::list<Unit*>* targets_)
    : speed(speed_), angle(angle_), targets(targets_) {}

void FollowNearestMov::updatePos(float& x, float& y) {
    if (targets != nullptr) {
        const Unit* nearest = nullptr;
        float best = 1e10f;
        for (const Unit* unit : *targets) {
            if (unit == nullptr || !unit->isTargettable()) continue;
            const float d = getPointsDistance(x, y, unit->getX(), unit->getY());
            // Strict: of two units at the same distance the one nearer the front wins.
            if (d < best) {
                best = d;
                nearest = unit;
            }
        }
        if (nearest != nullptr) angle = getLineAngle(x, y, nearest->getX(), nearest->getY());
    }
    stepAlong(angle, speed, x, y);
}
