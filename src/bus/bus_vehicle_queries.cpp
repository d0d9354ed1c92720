// What riders, probes and road traffic ask of a bus: its sections, footprints, seat, doors and
// boarding points, and how far ahead along its path a point lies.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/bus/bus_vehicle.h"
#include "src/player/contracts/player_character.h"
#include "src/tram/vehicle_interior.h"

namespace game {
namespace {

constexpr float HALF_WIDTH = BusVehicle::WIDTH / 2.0f;
constexpr float EXIT_OUT = 1.0f;     // m outside the body side where a rider steps off
constexpr float DOOR_OUTSIDE = 0.6f; // m outside the front door
constexpr float FRONT_DOOR = 1.4f;   // m behind the front end

// Drops the height: the y of the result is world z, which the cross product and the corner code
// below rely on.
glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

}  // namespace

engine::Transform3D BusVehicle::part_transform(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)]->global_transform() : engine::Transform3D{};
}

// Read from the kind, not from the built parts, so it also answers before build_parts() has run.
float BusVehicle::part_length(int i) const {
    return i >= 0 && i < static_cast<int>(kind_->sections.size()) ? kind_->sections[static_cast<size_t>(i)].length : 0.0f;
}

engine::Node3D* BusVehicle::part_node(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)] : nullptr;
}

engine::physics::BodyHandle BusVehicle::part_body(int i) const {
    return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)]->body() : engine::physics::BodyHandle{};
}

const VehicleInterior* BusVehicle::interior(int i) const {
    const int n = static_cast<int>(kind_->sections.size());
    if (i < 0 || i >= n) return nullptr;
    // Rooms are looked up one by one on first request. rooms_known_ marks a finished lookup, since
    // a null room alone could mean either not asked yet or nothing found.
    if (rooms_.empty()) {
        rooms_.assign(static_cast<size_t>(n), nullptr);
        rooms_known_.assign(static_cast<size_t>(n), 0);
    }
    const auto k = static_cast<size_t>(i);
    if (!rooms_known_[k]) {
        rooms_[k] = VehicleInterior::for_section(kind_->sections[k].name);
        rooms_known_[k] = 1;
    }
    return rooms_[k];
}

std::vector<std::array<glm::vec2, 4>> BusVehicle::body_rects(float shrink) const {
    std::vector<std::array<glm::vec2, 4>> out;
    for (int i = 0; i < part_count(); ++i) {
        const engine::Transform3D t = part_transform(i);
        const float w = HALF_WIDTH - shrink, l = part_length(i) / 2.0f - shrink;
        std::array<glm::vec2, 4> r{};
        // Corners go round the outline from the front left, the front being -z, so neighbours in
        // the array share an edge.
        const glm::vec2 corners[4] = {{-w, -l}, {w, -l}, {w, l}, {-w, l}};
        for (int c = 0; c < 4; ++c) r[static_cast<size_t>(c)] = flat(t.xform({corners[c].x, 0.0f, corners[c].y}));
        out.push_back(r);
    }
    return out;
}

Footprint BusVehicle::body_rect(int i, float shrink) const {
    const engine::Transform3D t = part_transform(i);
    Footprint f;
    f.centre = flat(t.origin);
    const glm::vec2 ahead = flat(t.basis * glm::vec3(0.0f, 0.0f, -1.0f));
    // A section pointing straight up or down has no ground direction, and normalising a zero
    // vector would give NaN; -z stands in.
    f.forward = glm::length(ahead) > 1e-6f ? glm::normalize(ahead) : glm::vec2(0.0f, -1.0f);
    f.half_length = std::max(part_length(i) / 2.0f - shrink, 0.0f);
    f.half_width = std::max(HALF_WIDTH - shrink, 0.0f);
    return f;
}

float BusVehicle::distance_to_body(glm::vec3 pos) const {
    // Stays infinite for a bus without parts.
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < part_count(); ++i) {
        const Footprint f = body_rect(i, 0.0f);
        const glm::vec2 d = flat(pos) - f.centre;
        const float along = std::abs(glm::dot(d, f.forward));
        const float across = std::abs(f.forward.x * d.y - f.forward.y * d.x);
        // Overshoot beyond each side, 0 within it: a point 3 m past the side and 4 m past the end
        // is 5 m away, and a point inside gives 0.
        const float dx = std::max(0.0f, across - f.half_width), dz = std::max(0.0f, along - f.half_length);
        best = std::min(best, std::sqrt(dx * dx + dz * dz));
    }
    return best;
}

std::optional<float> BusVehicle::board_distance(glm::vec3 point) const {
    float best = distance_to_body(point);
    // While the bus dwells, waiting near the stop's pole is as good as standing by the body: a
    // point within STOP_REACH of the pole gives 0.
    if (line_ && motion.state == TramMotionState::DWELLING) {
        for (const BusStopPoint& s : line_->stop_points) {
            if (std::abs(s.distance - motion.distance) > STOP_NEAR_HEAD) continue;
            const float to_pole = glm::length(flat(point) - glm::vec2(s.platform));
            best = std::min(best, std::max(to_pole - STOP_REACH, 0.0f));
        }
    }
    return best;
}

double BusVehicle::free_distance_to(glm::dvec3 pos, double clearance) const {
    if (!line_) return INF;
    const glm::dvec3 h = line_->position_at(motion.distance);
    const glm::dvec3 d = line_->direction_at(motion.distance);
    const glm::dvec3 rel = pos - h;
    const double ahead = glm::dot(rel, d);
    // Slightly behind the head still counts: -0.3 m goes on and can end as 0, while -0.5 m or less
    // is INF.
    if (ahead <= -0.5 || ahead > LOOKAHEAD) return INF;
    const glm::dvec3 side = rel - d * ahead;
    if (glm::length(glm::dvec2(side.x, side.z)) >= clearance) return INF;
    // The test above used the straight line from the head. On a bend the path leaves that line, so
    // the point must also lie near the path itself at the same distance, with 0.6 m more
    // tolerance.
    const glm::dvec3 on_path = line_->position_at(motion.distance + std::max(ahead, 0.0));
    if (glm::length(glm::dvec2(pos.x - on_path.x, pos.z - on_path.z)) > clearance + 0.6) return INF;
    return std::max(ahead, 0.0);
}

engine::Transform3D BusVehicle::seat_transform() const {
    engine::Transform3D t = part_transform(0);
    // Moves just the origin, so the seat keeps the section's orientation.
    t.origin = t.xform({0.0f, FLOOR_HEIGHT, -part_length(0) / 2.0f + SEAT_BEHIND_FRONT});
    return t;
}

glm::vec3 BusVehicle::exit_position() const {
    // The door side is +x, the right when facing -z. On a 12 m section z is -6 + 1.4 = -4.6.
    return part_transform(0).xform({HALF_WIDTH + EXIT_OUT, 0.0f, -part_length(0) / 2.0f + FRONT_DOOR});
}

glm::vec3 BusVehicle::front_door_position() const {
    // Without parts, part_transform(0) is the identity, which would put the door near the world's
    // origin.
    if (parts_.empty()) return global_position();
    return part_transform(0).xform({HALF_WIDTH + DOOR_OUTSIDE, 0.0f, -part_length(0) / 2.0f + FRONT_DOOR});
}

bool BusVehicle::is_ridden() const {
    const engine::SceneTree* t = tree();
    if (!t) return false;
    const PlayerCharacter* player = t->first_in_group<PlayerCharacter>("player");
    return player && player->riding_tram() == this;
}

}  // namespace game
