/*
 * Pure geometry for the minimap: conversions between world, map and screen, the sizes of the view
 * and the disk, and the clipping of lines to it. World points are x/z pairs with north towards
 * negative z, and screen y grows downwards, so a view heading of zero shows north at the top. No
 * state is kept, so calls may come in any order.
 */
#include "src/ui/minimap_math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

MapTexel MinimapMath::decode_texel(int v) { return engine::map::decode_map_texel(static_cast<uint8_t>(v & 0xff)); }

glm::dvec2 MinimapMath::map_origin_world(glm::ivec2 tile_min, glm::dvec2 reference, double tile_size) {
    return (glm::dvec2(tile_min) - reference) * tile_size;
}

glm::dvec2 MinimapMath::world_to_map(glm::dvec2 world_xz, glm::dvec2 origin_world, double px_per_m) {
    return (world_xz - origin_world) * px_per_m;
}

glm::dvec2 MinimapMath::map_to_world(glm::dvec2 map_px, glm::dvec2 origin_world, double px_per_m) {
    return map_px / px_per_m + origin_world;
}

// Facing negative z gives 0 and facing positive x gives a quarter turn, so headings grow clockwise
// from north.
double MinimapMath::heading_of(glm::dvec3 forward) { return std::atan2(forward.x, -forward.z); }

// What lies ahead ends up at the top: with a heading of a quarter turn, the offset (1, 0) becomes
// (0, -1) before scaling.
glm::dvec2 MinimapMath::world_offset_to_screen(glm::dvec2 offset_xz, double heading, double px_per_m) {
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    // Turning by −heading: (x c + z s, −x s + z c).
    return glm::dvec2(offset_xz.x * c + offset_xz.y * s, -offset_xz.x * s + offset_xz.y * c) * px_per_m;
}

// Undoes world_offset_to_screen for the same heading and scale, which must not be zero.
glm::dvec2 MinimapMath::screen_to_world_offset(glm::dvec2 screen, double heading, double px_per_m) {
    const glm::dvec2 p = screen / px_per_m;
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

glm::dvec2 MinimapMath::north_on_screen(double heading) { return world_offset_to_screen({0.0, -1.0}, heading, 1.0); }

double MinimapMath::arrow_rotation(double subject_heading, double view_heading) {
    const double two_pi = 2.0 * M_PI;
    double d = std::fmod(subject_heading - view_heading + M_PI, two_pi);
    // The remainder takes the sign of the dividend, so negative values need one more turn. The
    // result lies from -pi up to but not including pi: a difference of 340 degrees becomes -20,
    // the short way round.
    if (d < 0.0) d += two_pi;
    return d - M_PI;
}

double MinimapMath::view_radius_m(bool in_vehicle, double speed_mps) {
    if (!in_vehicle) return FOOT_RADIUS_M;
    // The speed's sign is dropped, so reversing widens the view as driving forwards does.
    const double k = std::clamp(std::abs(speed_mps) / VEHICLE_FAST_MPS, 0.0, 1.0);
    return VEHICLE_RADIUS_M + (VEHICLE_FAST_RADIUS_M - VEHICLE_RADIUS_M) * k;
}

double MinimapMath::diameter_px(glm::dvec2 screen, double scale) {
    return std::max(std::min(screen.x, screen.y) * DIAMETER_SHARE * scale, MIN_DIAMETER_PX);
}

double MinimapMath::margin_px(glm::dvec2 screen) { return std::min(screen.x, screen.y) * MARGIN_SHARE; }

engine::ui::Rect MinimapMath::disk_rect(glm::dvec2 screen, double scale) {
    const double d = diameter_px(screen, scale);
    const double margin = margin_px(screen);
    return {static_cast<float>(margin), static_cast<float>(screen.y - margin - d), static_cast<float>(d),
            static_cast<float>(d)};
}

double MinimapMath::night_factor(double sun_elevation_deg) {
    const double t = std::clamp((sun_elevation_deg - NIGHT_SUN_ELEVATION) / (DAY_SUN_ELEVATION - NIGHT_SUN_ELEVATION),
                                0.0, 1.0);
    // A smooth step turned over: 1 at or below the night elevation, 0 at or above the day one, 0.5
    // halfway, with no sudden change of slope at either end.
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

// Solves |a + t d| = r for t and keeps the part between 0 and 1. From (0,0) to (200,0) with r =
// 100 the roots are -0.5 and 0.5, so the result runs from (0,0) to (100,0).
std::optional<std::array<glm::dvec2, 2>> MinimapMath::clip_segment_to_disk(glm::dvec2 a, glm::dvec2 b, double r) {
    const glm::dvec2 d = b - a;
    const double dd = glm::dot(d, d);
    // A segment this short would make the divisions by dd meaningless, so its first point alone
    // decides.
    if (dd < 1e-12) {
        if (glm::dot(a, a) < r * r) return std::array<glm::dvec2, 2>{a, b};
        return std::nullopt;
    }
    const double h = glm::dot(a, d);
    const double disc = h * h - dd * (glm::dot(a, a) - r * r);
    // A line that only touches the circle counts as outside.
    if (disc <= 0.0) return std::nullopt;
    const double root = std::sqrt(disc);
    const double t0 = std::max((-h - root) / dd, 0.0);
    const double t1 = std::min((-h + root) / dd, 1.0);
    if (t1 <= t0) return std::nullopt;
    // Uncut endpoints are returned exactly, not recomputed, because route_pieces compares them for
    // equality.
    return std::array<glm::dvec2, 2>{t0 == 0.0 ? a : a + d * t0, t1 == 1.0 ? b : a + d * t1};
}

}  // namespace game
