#pragma once
// TeleportLocationsData: the fixed table of the 19 named places of the city the player can
// jump to from the pause menu. The same rows name places elsewhere: the place of a save made
// near one, "tp:" place references of missions, the GPS and ride offers. Built into the game.
//
// Records are dictionaries {"id", "name", "description", "lon", "lat", "height", and the
// optional "face_lon"/"face_lat", "car_lon"/"car_lat", "tram_stop"}, because the pause menu's
// teleport also takes records of that form made by the home and the respawn service.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace game {

// One row of the table; degrees are WGS 84.
struct TeleportLocation {
    std::string_view id;           // unique key, the value of a "tp:" place reference
    std::string_view name;         // title of the destination's card; place name of a save nearby
    std::string_view description;  // line under the title on the card
    double lon = 0.0;              // where the player lands on foot, degrees
    double lat = 0.0;              // degrees
    double height = 2.0;           // above the walkable surface until the ground is loaded, m
    std::optional<glm::dvec2> face;  // (lon, lat) the player is turned to face on arrival
    std::optional<glm::dvec2> car;   // (lon, lat) where a driven car lands, else (lon, lat)
    std::string_view tram_stop;      // name of the tram stop there, "" for none
};

class TeleportLocationsData {
public:
    // Height of a record that lacks one, m.
    static constexpr double DEFAULT_HEIGHT = 2.0;
    // A save made closer than this to a row takes its name as the place, m.
    static constexpr double PLACE_RADIUS = 600.0;

    // The rows in table order (the order of the cards after the home's card).
    static const std::array<TeleportLocation, 19> LOCATIONS;
    // The record of the first row with that id, or {}.
    [[nodiscard]] static engine::io::Json get_location(std::string_view id);
    // The "name" of every row, in table order.
    [[nodiscard]] static std::vector<std::string> get_location_names();
    // A row as its record.
    [[nodiscard]] static engine::io::Json to_record(const TeleportLocation& row);
    // The name of the row nearest to the world x/z (m) in the ground plane, among those closer
    // than PLACE_RADIUS; the earlier row wins a tie; "" when none is that near.
    [[nodiscard]] static std::string nearest_place(glm::dvec2 xz);
};

}  // namespace game
