// The runner's operations on pedestrians: one placed for a scenario, and whether a walker has
// left its walk.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/npc/sidewalk_network.h"

namespace game {

namespace {

// The point of segment ab nearest p on the ground, with its height along ab.
glm::vec3 nearest_on(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const glm::vec2 ab(b.x - a.x, b.z - a.z);
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-9f ? std::clamp(glm::dot(glm::vec2(p.x - a.x, p.z - a.z), ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + (b - a) * t;
}

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

NPCBase* ScenarioLauncher::_spawn_npc_facing(std::string_view scene, glm::vec3 p, glm::vec3 look_at) {
    const glm::vec3 at(p.x, static_cast<float>(_drawn_ground(p) + 0.05), p.z);
    return PedestrianScenes::spawn_facing(*tree(), at, look_at, scene);
}

bool ScenarioLauncher::npc_off_walk(const NPCBase& npc) {
    if (npc.route.empty()) return false;
    const glm::vec3 p = npc.global_position();
    if (npc.route.cross_from && npc.route.cross_to) {
        const glm::vec3 a = *npc.route.cross_from;
        const glm::vec3 b = *npc.route.cross_to;
        return ground_distance(nearest_on(a, b, p), p) > OFF_WALK_REACH || p.y > std::max(a.y, b.y) + OFF_WALK_RISE;
    }
    // A group member waiting with the others is judged where the group stands.
    const bool grouped = npc.wait_reason() == "group" && std::isfinite(npc.group_center.x);
    const glm::vec3 at = grouped ? npc.group_center : p;
    float best = std::numeric_limits<float>::infinity();
    glm::vec3 nearest{0.0f};
    for (const SidewalkLine* line : SidewalkNetwork::lines_near(at, OFF_WALK_REACH)) {
        for (size_t i = 0; i + 1 < line->pts.size(); ++i) {
            const glm::vec3 q = nearest_on(line->pts[i], line->pts[i + 1], at);
            if (const float d = ground_distance(q, at); d < best) {
                best = d;
                nearest = q;
            }
        }
    }
    return !(best <= OFF_WALK_REACH) || std::abs(nearest.y - at.y) > OFF_WALK_RISE;
}

void ScenarioLauncher::_clear_pedestrians() {
    if (auto* population = dynamic_cast<PedestrianPopulation*>(tree()->registered(PedestrianPopulation::NODE_NAME))) {
        population->set_auto_spawn(false);
        population->despawn_all();
    }
}

}  // namespace game
