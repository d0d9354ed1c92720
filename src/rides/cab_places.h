#pragma once
// CabPlaces: what the phone's cab screen shows on the city map: the public places a cab can
// drive up to (points of interest) and the destination list beside the map: the home door,
// the last destinations, the nearest place of each main type, then the nearest of the rest.
// Class-level operations over `PublicPlaces`, with one cache. Main thread only.

#include <array>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/rides/contracts/cab_service.h"

namespace game {

class CabPlaces {
public:
    static constexpr int LIST_MAX = 40;
    static constexpr double MERGE_M = 60.0;  // a destination this near a listed one is left out
    // One nearest place of each heads the list, in this order.
    static constexpr std::array<std::string_view, 15> LIST_TYPES = {
        "gare", "mairie", "urgences", "hopital", "centre_commercial", "musee", "theatre", "bibliotheque",
        "piscine", "stade", "marche", "gare_routiere", "prefecture", "tribunal", "poste"};
    static constexpr const char* HOME_LABEL = "Chez moi";

    // The public places with a car access ("voiture": [lon, lat]) and a name, not marked for
    // review, in file order: {"id": "public:<id>", "label", "xz": [x, z] of the car access,
    // "type"}. Made again when the world reference moves.
    [[nodiscard]] static const std::vector<engine::io::Json>& public_points();
    // The public point nearest `xz` strictly within `radius`, else an empty object.
    [[nodiscard]] static engine::io::Json place_near(glm::dvec2 xz, double radius);
    // The list for the map, made for `from`: {"id", "label", "xz", "kind" ("domicile",
    // "recent", "public"), "m" (straight distance from `from`)}, at most `limit` entries.
    [[nodiscard]] static std::vector<engine::io::Json> destinations(
        glm::dvec2 from, std::span<const CabTrip> recent = {}, int limit = LIST_MAX,
        glm::dvec2 home = glm::dvec2(std::numeric_limits<double>::infinity()));
    // Forgets the cached points (tests that load places of their own).
    static void forget();
};

}  // namespace game
