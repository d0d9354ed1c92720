#include "src/npc/npc_trace.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "src/npc/npc_base.h"
#include "src/npc/sidewalk_network.h"

namespace game {

namespace {

std::string point(glm::vec3 p) { return engine::format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z); }

const char* yes_no(bool b) { return b ? "true" : "false"; }

// The nearest point of a registered sidewalk line within `reach` m on the ground.
std::optional<glm::vec3> nearest_sidewalk(glm::vec3 at, float reach) {
    std::optional<glm::vec3> best;
    float best_d = reach;
    for (const SidewalkLine* line : SidewalkNetwork::lines_near(at, reach)) {
        for (size_t i = 0; i + 1 < line->pts.size(); ++i) {
            const glm::vec3 a = line->pts[i];
            const glm::vec3 ab = line->pts[i + 1] - a;
            const glm::vec2 g(ab.x, ab.z);
            const float len2 = glm::dot(g, g);
            const float t = len2 > 0.0f ? std::clamp(glm::dot(glm::vec2(at.x - a.x, at.z - a.z), g) / len2, 0.0f, 1.0f) : 0.0f;
            const glm::vec3 p = a + ab * t;
            const float d = std::hypot(p.x - at.x, p.z - at.z);
            if (d <= best_d) {
                best_d = d;
                best = p;
            }
        }
    }
    return best;
}

}  // namespace

std::string NpcTrace::line(const NPCBase& npc) {
    const glm::vec3 at = npc.global_position();
    const NPCBase* partner = npc.partner.get();
    const bool grouped = std::isfinite(npc.group_center.x);
    const NpcRoute& r = npc.route;
    const bool routed = !r.pts.empty();
    const std::optional<glm::vec3> walk = nearest_sidewalk(at, SIDEWALK_REACH);
    const double walk_d = walk ? std::hypot(walk->x - at.x, walk->z - at.z) : -1.0;
    const double walk_dy = walk ? at.y - walk->y : 0.0;
    // Without an avoidance agent there is no offset, pace or radius; no sidewalk width is known.
    const double offset = 0.0;
    const double pace = -1.0;
    const double radius = -1.0;
    const double width = -1.0;
    const std::string_view state = npc.state_machine() ? npc.current_state() : std::string_view("?");
    return engine::format(
        "%s %s (%s) pos %s échelle %.2f état %s attente '%s' couloir %.2f décalage %.2f allure %.2f vitesse %.2f rayon %.2f ; "
        "partenaire %s ; groupe %s ; route i %s dir %s traversée %s ; trottoir %s à %.2f m (dy %.2f) largeur %.1f ; vélo %s",
        npc.name().c_str(), npc.scene_file().substr(npc.scene_file().find_last_of('/') + 1).c_str(), npc.behaviour.c_str(),
        point(at).c_str(), npc.body_scale, std::string(state).c_str(), std::string(npc.wait_reason()).c_str(), npc.lane, offset,
        pace, npc.stroll_speed, radius, partner ? partner->name().c_str() : "-", grouped ? point(npc.group_center).c_str() : "-",
        routed ? std::to_string(r.i).c_str() : "", routed ? std::to_string(r.dir).c_str() : "", yes_no(r.cross_to.has_value()),
        walk ? point(*walk).c_str() : "", walk_d, walk_dy, routed ? width : -1.0, yes_no(npc.prop("velo") != nullptr));
}

}  // namespace game
