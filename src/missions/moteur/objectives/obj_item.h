#pragma once
// ObjItem ("ramasser", "livrer"): take an item lying at a place or held by an actor, or hand
// one over to an actor or at a place, with the interact key.

#include <string>

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_objective.h"

namespace game::missions {

class ObjItem : public MissionObjective {
public:
    static constexpr double REACH = 3.0;        // m
    static constexpr double ZONE_RADIUS = 6.0;  // m

    Status step(double dt) override;
    [[nodiscard]] Json zone() const override;
    [[nodiscard]] Json guide() const override;
    [[nodiscard]] std::string progress() const override;
    void cleanup() override;
    [[nodiscard]] std::string action_hint(glm::dvec2 at) const override;
    bool on_action(glm::dvec2 at) override;

    // Where the item is: the actor while present, else the role's place in the run; without a
    // role, the place. False when there is neither.
    [[nodiscard]] bool spot(glm::dvec2& out) const;
    [[nodiscard]] std::string item_name() const;

    bool deliver = false;
    std::string item = "objet";
    std::string role;
    Json place = Json::object();
    bool done = false;

protected:
    void _begin() override;

private:
    [[nodiscard]] bool reach(glm::dvec2 at) const;
    int box_ = 0;  // the marker of an item lying at its place
};

}  // namespace game::missions
