#pragma once
// MissionService: what other areas ask of the mission service, the first node of the group
// "missions": the running mission, its targets not yet reached, the places its references name,
// and the player's interact key on foot. Callers take a missing node as no running mission
// (NoMissions below answers the same).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

// A target of the running mission, in the world.
struct MissionTargetPlace {
    std::string nom;  // "" when the step names none
    glm::dvec2 xz{0.0};  // m
};

struct RunningMission {
    std::string id;
    std::string titre;
};

// A mission place reference resolved.
struct MissionPlace {
    std::string nom;
    glm::dvec3 position{0.0};  // m, world
};

class MissionService {
public:
    static constexpr const char* GROUP = "missions";

    virtual ~MissionService() = default;

    // The running mission's current targets not yet done; empty without a running mission.
    [[nodiscard]] virtual std::vector<MissionTargetPlace> known_places() const = 0;
    // The running mission, or nullopt.
    [[nodiscard]] virtual std::optional<RunningMission> running() const = 0;
    // The place a mission place reference names, or nullopt.
    [[nodiscard]] virtual std::optional<MissionPlace> place(std::string_view ref) const = 0;
    // The interact key on foot at a ground position (x, z in m): true when a mission took it
    // (a line, a choice, a giver), and nothing else may then act on the press.
    virtual bool try_talk(glm::dvec2 at) = 0;
};

// The service while no mission exists: nothing runs, no reference resolves.
class NoMissions final : public MissionService {
public:
    [[nodiscard]] std::vector<MissionTargetPlace> known_places() const override { return {}; }
    [[nodiscard]] std::optional<RunningMission> running() const override { return std::nullopt; }
    [[nodiscard]] std::optional<MissionPlace> place(std::string_view /*ref*/) const override { return std::nullopt; }
    bool try_talk(glm::dvec2 /*at*/) override { return false; }
};

}  // namespace game
