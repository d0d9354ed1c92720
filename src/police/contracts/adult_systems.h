#pragma once
// What the missions ask of the fight and crime systems, members of the group "adult_systems"
// (present for the "tout_public" and "adulte" audiences; the player's health and the hostiles
// only for "adulte"). Each member offers the interfaces it has.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/io/json_file.h"

namespace game {

inline constexpr const char* ADULT_SYSTEMS_GROUP = "adult_systems";

// Who sees a crime: visible pedestrians of the group "npc", police and hostiles left out.
class CrimeWatch {
public:
    virtual ~CrimeWatch() = default;
    [[nodiscard]] virtual int witnesses(glm::dvec3 at, double radius) const = 0;
};

class PlayerHealth {
public:
    virtual ~PlayerHealth() = default;
    [[nodiscard]] virtual double ratio() const = 0;     // 0 to 1
    [[nodiscard]] virtual int crash_count() const = 0;  // hard decelerations of the driven car
};

// Pedestrians who fight the player.
class Hostiles {
public:
    virtual ~Hostiles() = default;
    // False for a child or a node that cannot be hit; true when already hostile. Missing options
    // take the service's defaults ("provoque", "resistance" ...).
    virtual bool add(engine::Node& person, const engine::io::Json& opts) = 0;
    // "calme", "alerte" or "hors_combat"; "" when not hostile.
    [[nodiscard]] virtual std::string state(const engine::Node& person) const = 0;
    // The player's melee hits landed since it turned hostile.
    [[nodiscard]] virtual int hits(const engine::Node& person) const = 0;
    // No longer hostile, its marks cleared.
    virtual void remove(engine::Node& person) = 0;
};

}  // namespace game
