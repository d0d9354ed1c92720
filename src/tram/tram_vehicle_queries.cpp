// What riders and obstacle probes ask of a tram: its footprint, seat and platform side, and
// how far along its track a point lies ahead.

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/geom/polygon2d.h"
#include "src/player/contracts/player_character.h"
#include "src/tram/tram_vehicle.h"

namespace game {

float TramVehicle::distance_to_body(glm::vec3 position) const {
    return RidableVehicle::footprint_distance(*this, position);
}

// A null node fails the cast and gives false. The null test on vehicle keeps a player whose
// riding_tram() is null from matching a null vehicle.
bool TramVehicle::is_rider_of(const engine::Node* node, const engine::Node* vehicle) {
    const auto* player = dynamic_cast<const PlayerCharacter*>(node);
    return player && vehicle && player->is_aboard() && player->riding_tram() == vehicle;
}

engine::Transform3D TramVehicle::seat_transform() const {
    engine::Transform3D t = part_transform(body_.seat_part);
    // The offset turns with the part, while the floor height is added along the world's vertical
    // whatever the part's tilt.
    t.origin += t.basis * body_.seat_offset + glm::vec3(0.0f, body_.floor_height, 0.0f);
    return t;
}

// Builds the two door exits of part i, at +x and -x, and keeps the one nearest to a platform ring.
// Without a line or a usable ring the +x exit stands.
std::pair<glm::vec3, int> TramVehicle::platform_point(int i) const {
    const engine::Transform3D t = part_transform(i);
    const float reach = body_.width / 2 + DOOR_EXIT;
    const std::array<std::pair<glm::vec3, int>, 2> candidates = {{{t.xform({reach, 0.0f, 0.0f}), 1},
                                                                  {t.xform({-reach, 0.0f, 0.0f}), -1}}};
    std::pair<glm::vec3, int> best = candidates[0];
    double best_d = std::numeric_limits<double>::infinity();
    if (!line_) return best;
    for (const auto& candidate : candidates) {
        const glm::dvec2 p(candidate.first.x, candidate.first.z);
        for (const engine::geom::Ring& ring : line_->platforms) {
            // Fewer than three points enclose no area.
            if (ring.size() < 3) continue;
            // The strict comparison lets the +x exit, tried first, win a tie.
            if (const double d = engine::geom::ring_distance(ring, p); d < best_d) {
                best_d = d;
                best = candidate;
            }
        }
    }
    return best;
}

int TramVehicle::platform_side(int i) const { return platform_point(i).second; }

glm::vec3 TramVehicle::exit_position() const { return platform_point(body_.seat_part).first; }

double TramVehicle::lookahead() const {
    if (!line_ || !line_->speed_profile_enabled) return LOOKAHEAD;
    // The first term is the braking distance v²/(2a), so doubling the speed quadruples it.
    // LOOKAHEAD is the floor at low speed.
    return std::max(LOOKAHEAD, motion.speed * motion.speed / (2.0 * EMERGENCY_DECEL) + LOOKAHEAD_MARGIN);
}

double TramVehicle::along_track(glm::dvec3 position, double look) const {
    if (!line_) return INF;
    const double head = motion.distance;
    const glm::dvec2 xz(position.x, position.z);
    // The search covers only the track from the head to head + look.
    const auto [at, aside] = line_->closest_between(xz, head, head + look);
    if (aside >= CLEARANCE) return INF;
    // Height is compared with the track at the closest point, so something on a bridge or in an
    // underpass does not count as ahead.
    if (std::abs(line_->position_at(at).y - position.y) > OBSTACLE_LEVEL) return INF;
    return std::max(0.0, at - head);
}

double TramVehicle::free_distance_to(glm::dvec3 position) const {
    if (!line_) return INF;
    const double look = lookahead();
    const glm::dvec3 head = line_->position_at(motion.distance);
    const glm::dvec2 offset(position.x - head.x, position.z - head.z);
    // A cheap refusal before the track search: the straight line is never longer than the track,
    // so a point past this radius cannot be within both look and CLEARANCE.
    if (glm::length(offset) > look + CLEARANCE) return INF;
    const glm::dvec3 dir = line_->direction_at(motion.distance);
    // Zero or less means level with the head or behind it.
    if (glm::dot(offset, glm::dvec2(dir.x, dir.z)) <= 0.0) return INF;
    return along_track(position, look);
}

}  // namespace game
