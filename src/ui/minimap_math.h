#pragma once
// MinimapMath: the pure maths every map and HUD element shares: the map index texture's texel
// encoding and placement, world ↔ texel ↔ heading-up screen offsets, the heading and north
// conventions, the view radius by mode and speed, the bottom-left disk and the HUD margin, the
// night factor from the sun, and the clipping of a segment to the disk.
//
// World ground points are (x, z) in metres, x east and z south (north is −z). A heading is 0 facing
// north and grows clockwise seen from above (east +π/2). Screen offsets are pixels about a centre,
// x right and y down; the minimap is heading-up.

#include <array>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/map/map_index.h"
#include "engine/ui/canvas_types.h"

namespace game {

// A texel of the map index: its two ground classes and the first one's share.
using MapTexel = engine::map::MapTexel;

class MinimapMath {
public:
    static constexpr const char* MAP_ENCODING = engine::map::MAP_INDEX_ENCODING;
    static constexpr double FOOT_RADIUS_M = 120.0;          // m
    static constexpr double VEHICLE_RADIUS_M = 230.0;       // m, in a vehicle at rest
    static constexpr double VEHICLE_FAST_RADIUS_M = 380.0;  // m, at VEHICLE_FAST_MPS and above
    static constexpr double VEHICLE_FAST_MPS = 22.0;        // m/s
    static constexpr double DIAMETER_SHARE = 0.24;          // of the screen's smaller side
    static constexpr double MIN_DIAMETER_PX = 96.0;         // px
    static constexpr double MARGIN_SHARE = 0.03;            // of the screen's smaller side
    static constexpr double DAY_SUN_ELEVATION = 4.0;        // degrees
    static constexpr double NIGHT_SUN_ELEVATION = -6.0;     // degrees

    // --- the map index texture
    [[nodiscard]] static MapTexel decode_texel(int v);
    // World point (m) of texel (0, 0): (tile_min − reference) × tile_size.
    [[nodiscard]] static glm::dvec2 map_origin_world(glm::ivec2 tile_min, glm::dvec2 reference, double tile_size);
    [[nodiscard]] static glm::dvec2 world_to_map(glm::dvec2 world_xz, glm::dvec2 origin_world, double px_per_m);
    [[nodiscard]] static glm::dvec2 map_to_world(glm::dvec2 map_px, glm::dvec2 origin_world, double px_per_m);

    // --- headings and heading-up offsets
    // Heading of a horizontal direction: atan2(x, −z).
    [[nodiscard]] static double heading_of(glm::dvec3 forward);
    // A world offset (m) turned by −heading and scaled: px about the centre, heading up.
    [[nodiscard]] static glm::dvec2 world_offset_to_screen(glm::dvec2 offset_xz, double heading, double px_per_m);
    [[nodiscard]] static glm::dvec2 screen_to_world_offset(glm::dvec2 screen, double heading, double px_per_m);
    // Unit screen direction of north.
    [[nodiscard]] static glm::dvec2 north_on_screen(double heading);
    // Rotation of the subject's arrow on a heading-up map, wrapped into [−π, π).
    [[nodiscard]] static double arrow_rotation(double subject_heading, double view_heading);
    // m.
    [[nodiscard]] static double view_radius_m(bool in_vehicle, double speed_mps);

    // --- placement on the screen (px); scale is the minimap size setting
    [[nodiscard]] static double diameter_px(glm::dvec2 screen, double scale);
    [[nodiscard]] static double margin_px(glm::dvec2 screen);
    [[nodiscard]] static engine::ui::Rect disk_rect(glm::dvec2 screen, double scale);

    // 0 by day (sun at 4° and above) to 1 by night (−6° and below).
    [[nodiscard]] static double night_factor(double sun_elevation_deg);
    // The part of segment a-b inside the disk of radius r about the origin; an end inside the disk
    // comes back as the very input point.
    [[nodiscard]] static std::optional<std::array<glm::dvec2, 2>> clip_segment_to_disk(glm::dvec2 a, glm::dvec2 b,
                                                                                        double r);
};

}  // namespace game
