#pragma once
// MinimapMarkers: what other areas ask of the HUD's small map (group "minimap"): to show a point
// of the world with a kind that picks the drawing style and free data ({"label"}), to drop it,
// and to draw or drop the one route line.

#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

class MinimapMarkers {
public:
    static constexpr const char* GROUP = "minimap";

    virtual ~MinimapMarkers() = default;

    // Adds the marker `id` at a world point (x, z in m), or replaces the one with that id.
    virtual void add_marker(const std::string& id, glm::dvec2 world_xz, std::string_view kind,
                            const engine::io::Json& data) = 0;
    // Removes the marker, when there is one.
    virtual void remove_marker(std::string_view id) = 0;
    // Every marker of `kind`, or every marker when it is empty.
    virtual void clear_markers(std::string_view kind) = 0;
    // The route polyline (world x, z in m), replacing the one drawn.
    virtual void set_route(std::span<const glm::dvec2> points) = 0;
    virtual void clear_route() = 0;
};

}  // namespace game
