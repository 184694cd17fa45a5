#pragma once
// Small units for the game's tests: each has a name, a square box and scripted rules, and
// writes what happens to it into a shared journal.
#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Game.h"
#include "Particle.h"
#include "Unit.h"

namespace gt {

// Never destroyed: units deleted with the game at process exit still write to it.
inline std::vector<std::string>& journal() {
    static auto* const entries = new std::vector<std::string>;
    return *entries;
}

inline std::string nameOf(const Unit& unit);

class TestUnit : public Unit {
public:
    TestUnit(std::string name_, float x_, float y_, float half_ = 10.0f, float hp_ = 10.0f)
        : Unit(x_, y_), name(std::move(name_)), half(half_) {
        hp = hp_;
        maxHp = hp_ > 0.0f ? hp_ : 1.0f;
    }
    ~TestUnit() override {
        journal().push_back("delete " + name);
        // A list that still held this unit while it is deleted would be a walk's fault.
        if (Game* const game = Game::getIstance()) {
            for (const std::list<Unit*>* list :
                 {&game->ships, &game->playerBullets, &game->enemyBullets, &game->powerups}) {
                if (std::find(list->begin(), list->end(), this) != list->end()) {
                    journal().push_back("FAULT " + name + " deleted while listed");
                }
            }
        }
        if (onDelete) onDelete(*this);
    }

    void update() override {
        journal().push_back("update " + name);
        x += vx;
        y += vy;
        if (onUpdate) onUpdate(*this);
    }
    void draw() const override {}
    void onCollide(Unit& other) override {
        journal().push_back(name + " hits " + nameOf(other));
        if (onHit) onHit(*this, other);
        if (damage != 0.0f) other.modifyHp(-damage);
        if (diesOnHit) hp = 0.0f;
    }
    float getScore() const override { return score; }
    bool isTargettable() const override { return true; }
    CollisionBox getCollisionBox() const override {
        return CollisionBox(x - half, y - half, x + half, y + half);
    }
    ol::Rgba getColor() const override { return color; }

    void kill() { hp = 0.0f; }
    void moveTo(float x_, float y_) {
        x = x_;
        y = y_;
    }

    std::string name;
    float half;
    float vx = 0.0f;
    float vy = 0.0f;
    float damage = 0.0f;    // hit points taken from the unit it touches
    bool diesOnHit = false; // used up by its first contact
    float score = 0.0f;
    ol::Rgba color = ol::Rgba::RED;
    std::function<void(TestUnit&)> onUpdate;
    std::function<void(TestUnit&, Unit&)> onHit;
    std::function<void(TestUnit&)> onDelete;
};

inline std::string nameOf(const Unit& unit) {
    if (const auto* test = dynamic_cast<const TestUnit*>(&unit)) return test->name;
    return "player";
}

// Appends a new unit to a list and returns it.
inline TestUnit* add(std::list<Unit*>& list, std::string name, float x, float y,
                     float half = 10.0f, float hp = 10.0f) {
    auto* unit = new TestUnit(std::move(name), x, y, half, hp);
    list.push_back(unit);
    return unit;
}

// The texts of the text particles of a box, in order.
inline std::vector<std::string> texts(const ParticleBox& box) {
    std::vector<std::string> out;
    for (const auto& p : box.getParticles()) {
        if (const auto* f = dynamic_cast<const FloatTextParticle*>(p.get())) out.push_back(f->getText());
        if (const auto* s = dynamic_cast<const StaticTextParticle*>(p.get())) out.push_back(s->getText());
    }
    return out;
}

// The game world built without files and reset for a new run, with no particles and an
// empty journal.
inline Game* freshWorld() {
    Game* game = Game::createIstance(Game::Assets::None);
    game->initGame();
    game->particles.clearAll();
    journal().clear();
    return game;
}

inline int countNamed(const std::string& prefix) {
    return static_cast<int>(std::count_if(journal().begin(), journal().end(), [&](const std::string& e) {
        return e.rfind(prefix, 0) == 0;
    }));
}

inline bool hasFault() {
    return std::any_of(journal().begin(), journal().end(),
                       [](const std::string& e) { return e.rfind("FAULT", 0) == 0; });
}

inline std::string faults() {
    std::string out;
    for (const std::string& e : journal()) {
        if (e.rfind("FAULT", 0) == 0) out += e + "\n";
    }
    return out;
}

}  // namespace gt
