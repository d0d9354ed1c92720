#pragma once
// The minimap's registry of map markers: points of the world with a kind that picks the drawing
// style and free data ({"label"}, and {"fait"} for mission targets), by id. The entries are
// found by id and also walked in the order of their first insertion; replacing an entry keeps
// its place.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

struct MinimapMarker {
    glm::dvec2 world_xz{0.0};  // m
    std::string kind;          // "landmark", "ride_pickup", ...
    engine::io::Json data;     // {"label": text} for the labelled kinds
};

class MinimapRegistry {
public:
    using Map = std::map<std::string, MinimapMarker, std::less<>>;
    using Entry = Map::value_type;

    // Adds the entry, or replaces the one with that id. Moving a marker that keeps its kind and
    // data allocates nothing.
    void set(const std::string& id, glm::dvec2 world_xz, std::string_view kind, const engine::io::Json& data);
    // False when there was no such entry.
    bool erase(std::string_view id);
    // Every entry of `kind`, or every entry when it is empty.
    void clear(std::string_view kind = {});

    [[nodiscard]] const Map& map() const { return map_; }
    [[nodiscard]] std::span<const Entry* const> ordered() const { return order_; }

private:
    Map map_;
    std::vector<const Entry*> order_;  // into map_, whose nodes do not move
};

}  // namespace game
