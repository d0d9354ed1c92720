#include "src/npc/npc_trace.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/sidewalk_network.h"

namespace game {

namespace {

std::string point(glm::vec3 p) { return engine::format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z); }

const char* yes_no(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string NpcTrace::line(const NPCBase& npc) {
    const glm::vec3 at = npc.global_position();
    const NPCBase* partner = npc.partner.get();
    // An infinite centre means no group; leaving the wait state resets it to that.
    const bool grouped = std::isfinite(npc.group_center.x);
    const NpcRoute& r = npc.route;
    const bool routed = !r.pts.empty();
    const SidewalkSpot spot = SidewalkNetwork::nearest(at, SIDEWALK_REACH);
    const std::optional<glm::vec3> walk = spot.empty() ? std::nullopt : std::optional<glm::vec3>(spot.point);
    // Distance on the ground only, with height given apart as dy; -1 says no sidewalk lies within
    // reach.
    const double walk_d = walk ? std::hypot(walk->x - at.x, walk->z - at.z) : -1.0;
    const double walk_dy = walk ? at.y - walk->y : 0.0;
    // Without an avoidance agent there is no offset, pace or radius.
    const NpcAvoidanceAgent* agent = npc.avoidance;
    const double offset = NpcAvoidance::offset(npc);
    const double pace = agent ? agent->pace : -1.0;
    const double radius = agent ? agent->r : -1.0;
    const double width = SidewalkNetwork::width_of(r.pts);
    const std::string_view state = npc.state_machine() ? npc.current_state() : std::string_view("?");
    // The temporary strings behind these c_str() calls live until the whole expression ends, so
    // the pointers hold while the line is formatted. The scene is cut to its file name: "a/b.glb"
    // prints as "b.glb", and a path without a slash stays whole, since npos + 1 wraps to 0.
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
