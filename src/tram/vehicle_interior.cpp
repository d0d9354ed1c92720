/*
 * Keeps a walking body inside a vehicle section and finds the doors and seats near it. resolve()
 * does the main work: it alternates push_out() for each box with clamp_walls(), then may ask
 * overlaps() whether the result can stand. Points are (x, z) pairs, so a glm y here is z along the
 * section. The queries read the room without changing it, and doors and seats are named by their
 * index in the room's lists.
 */
#include "src/tram/vehicle_interior.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

namespace {

// Zero for a point inside the box or on its edge.
float box_distance(glm::vec2 p, const InteriorBox& b) {
    const glm::vec2 q = glm::clamp(p, b.min, b.max);
    return glm::length(p - q);
}

}  // namespace

glm::vec2 VehicleInterior::clamp_walls(glm::vec2 p, float radius) const {
    // std::clamp needs ordered bounds, so radius must not exceed half_width.
    p.x = std::clamp(p.x, -half_width + radius, half_width - radius);
    if (!open_z_min) p.y = std::max(p.y, z_min + radius);
    if (!open_z_max) p.y = std::min(p.y, z_max - radius);
    return p;
}

glm::vec2 VehicleInterior::push_out(glm::vec2 p, float radius, const InteriorBox& box, float limit) {
    const glm::vec2 q = glm::clamp(p, box.min, box.max);
    const glm::vec2 d = p - q;
    const float len = glm::length(d);
    if (len >= radius) return p;
    if (len > 0.00001f) {
        // Example: a box ending at x = 0.5 and a body of radius 0.22 at x = 0.6 beside it give x =
        // 0.72.
        const glm::vec2 c = q + d / len * radius;
        if (std::abs(c.x) <= limit) return c;
    }
    // Inside the box, or its nearest way out crosses a wall: leave by the nearest side that fits.
    const glm::vec2 sides[4] = {{box.min.x - radius, p.y}, {box.max.x + radius, p.y}, {p.x, box.min.y - radius},
                                {p.x, box.max.y + radius}};
    int best = -1;
    float best_d = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // The small tolerance keeps a side that lies on the limit from being lost to rounding.
        if (std::abs(sides[i].x) > limit + 0.0001f) continue;
        const float dist = glm::length(sides[i] - p);
        if (best < 0 || dist < best_d) {
            best = i;
            best_d = dist;
        }
    }
    return best < 0 ? p : sides[best];
}

glm::vec2 VehicleInterior::resolve(glm::vec2 point, float radius, std::optional<glm::vec2> previous) const {
    const float limit = half_width - radius;
    glm::vec2 p = clamp_walls(point, radius);
    // Leaving one box can push the body into another or through a wall, so the steps repeat, with
    // a fixed bound for rooms where nothing fits.
    for (int pass = 0; pass < 4; ++pass) {
        for (const InteriorBox& b : boxes) p = push_out(p, radius, b, limit);
        p = clamp_walls(p, radius);
    }
    if (previous && overlaps(p, radius)) return *previous;
    return p;
}

bool VehicleInterior::overlaps(glm::vec2 p, float radius) const {
    // The 0.001 slack here and below lets a body that just touches a wall or box, as resolve()
    // leaves it, count as free.
    if (std::abs(p.x) > half_width - radius + 0.001f) return true;
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const InteriorBox& b) { return box_distance(p, b) < radius - 0.001f; });
}

int VehicleInterior::door_at(float z, float radius) const {
    for (size_t i = 0; i < doors.size(); ++i) {
        // With a 1.3 m door and a radius of 0.22, z may be up to 0.43 m from the centre.
        if (std::abs(z - doors[i].z) <= doors[i].width * 0.5f - radius) return static_cast<int>(i);
    }
    return -1;
}

int VehicleInterior::nearest_door(float z) const {
    int best = -1;
    for (size_t i = 0; i < doors.size(); ++i) {
        if (best < 0 || std::abs(z - doors[i].z) < std::abs(z - doors[static_cast<size_t>(best)].z)) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

int VehicleInterior::nearest_seat(glm::vec2 point, float reach, std::span<const int> taken) const {
    int best = -1;
    // Starting from reach makes the strict comparison below refuse seats at that distance or
    // beyond.
    float best_d = reach;
    for (size_t i = 0; i < seats.size(); ++i) {
        if (std::find(taken.begin(), taken.end(), static_cast<int>(i)) != taken.end()) continue;
        const float d = glm::length(glm::vec2(seats[i].x, seats[i].z) - point);
        if (d < best_d) {
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

glm::vec2 VehicleInterior::seat_access(int i) const {
    // An index without a seat falls back to the free point nearest the section's origin.
    if (i < 0 || i >= static_cast<int>(seats.size())) return resolve({0.0f, 0.0f});
    return resolve({0.0f, seats[static_cast<size_t>(i)].z});
}

}  // namespace game
