/*
 * Places a marker at each buoy, ticks the buoys off in order as the player swims through them, and
 * finishes when the player is out of the water at the place. `next` indexes both `buoys` and
 * `buoy_markers`, and decides whether the zone and guide show a buoy or the final place.
 */
#include "src/missions/moteur/objectives/obj_swim.h"

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjSwim::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", 20.0);
    buoy_radius = real_of(params(), "rayon_bouee", 8.0);
    const MissionWorld* world = step_rules::world_of(*this);
    for (const Json& ref : list_of(params(), "bouees")) {
        if (!ref.is_string()) {
            step_rules::warn_unknown_place(*this, ref.dump());
            continue;
        }
        Json buoy = step_rules::resolve(*this, ref.get_ref<const std::string&>(), false);
        glm::dvec2 xz;
        // A buoy without a position is dropped before either list grows, which keeps their indexes
        // matched.
        if (!step_rules::place_xz(buoy, xz)) continue;
        const double surface = world ? world->water_level(xz) : 0.0;
        // `xz.y` holds the world z, and the height is the water's surface, or 0 without a world.
        buoy_markers.push_back(place_prop("bouee", Json{{"position", point_json({xz.x, surface, xz.y})},
                                                        {"yaw", 0.0}, {"rayon", buoy_radius}}));
        buoys.push_back(std::move(buoy));
    }
}

MissionObjective::Status ObjSwim::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    MissionWorld* world = step_rules::world_of(*this);
    if (!world) return Status::RUNNING;
    const glm::dvec2 at = world->player_xz();
    if (world->in_water()) {
        swum = true;
        // Only the current buoy is tested, and only in the water, so one step passes at most one.
        if (next < buoys.size() && step_rules::within(buoys[next], at, buoy_radius)) {
            if (service() && buoy_markers[next] != 0) service()->mark_done(buoy_markers[next]);
            ++next;
        }
        return Status::RUNNING;
    }
    // Reached only out of the water. Without `swum`, a step with no buoys would end for a player
    // who had merely walked to the place.
    return swum && next >= buoys.size() && step_rules::within(place, at, radius) ? Status::DONE : Status::RUNNING;
}

Json ObjSwim::zone() const {
    return next < buoys.size() ? step_rules::place_zone(buoys[next], buoy_radius) : step_rules::place_zone(place, radius);
}

Json ObjSwim::guide() const { return step_rules::place_guide(next < buoys.size() ? buoys[next] : place, "pied"); }

std::string ObjSwim::progress() const {
    std::string text = step_rules::goal_or(*this, words("nager"));
    if (!buoys.empty()) {
        text += words("nager.bouees", {std::to_string(next), std::to_string(buoys.size())});
    }
    return text;
}

}  // namespace game::missions
