#pragma once
// Shelters: the roofed places where it never rains, whatever the weather (the rented studio
// while the player is in it, the roofed landmarks). Each owner registers its outlines in the
// ground plane with the height span they cover; the rain asks every frame whether the camera
// stands under one. Class-level, main thread only.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

class Shelters {
public:
    struct Record {
        std::vector<engine::geom::Ring> polygons;  // (x, z) world metres
        engine::geom::Rect2 rect;                  // bounds of every point; at the origin without one
        double bottom = 0.0;                       // lowest covered height, world metres
        double top = 0.0;                          // highest covered height
    };

    // Stores the outlines under `id`, replacing what the id held.
    static void register_area(std::string_view id, std::span<const engine::geom::Ring> polygons, double bottom,
                              double top);
    // Forgets `id`; an id without a record is ignored.
    static void unregister(std::string_view id);
    static void clear();
    // True when `p` lies within a record's height span (both bounds included) and inside one of
    // its outlines.
    [[nodiscard]] static bool covers(glm::dvec3 p);
    // The record of `id`, or nullptr.
    [[nodiscard]] static const Record* find(std::string_view id);
    [[nodiscard]] static size_t size() { return records().size(); }

private:
    static std::map<std::string, Record, std::less<>>& records();
};

}  // namespace game
