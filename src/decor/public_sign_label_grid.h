#pragma once
// PlaceLabelGrid: the public places the proximity label may name, filed once into 50 m cells of
// the world ground plane so that a lookup reads only the 3 × 3 cells around a point and
// allocates nothing. Places of a type the label skips ("culte") and places without a usable
// position are left out.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

struct PlaceLabelEntry {
    glm::dvec2 xz{0.0};  // world ground plane
    std::string name;    // "nom"
    std::string id;
};

class PlaceLabelGrid {
public:
    static constexpr double CELL = 50.0;    // m
    static constexpr double RADIUS = 12.0;  // m, a place at this distance or more is not near
    static constexpr const char* SKIPPED_TYPE = "culte";

    // Files the place records (objects with "lon", "lat", "nom", "id", "type"), in file order.
    void build(const engine::io::Json& places);
    [[nodiscard]] bool empty() const { return cells_.empty(); }
    // The entry nearest to `position` within RADIUS in the ground plane, searched in the 3 × 3
    // cells around it (a strictly nearer entry wins). Null when none.
    [[nodiscard]] const PlaceLabelEntry* nearest(glm::vec3 position) const;

private:
    [[nodiscard]] static int64_t key(int cx, int cz);

    std::unordered_map<int64_t, std::vector<PlaceLabelEntry>> cells_;
};

}  // namespace game
