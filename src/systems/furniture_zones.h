#pragma once
// The city's local exceptions to the furniture models: within `radius` metres of a place, one
// kind of street furniture takes another model (the fluted bollards of a square, the curved
// granite benches of another). `models` lists the models a zone replaces; none listed means
// every model of the kind.

#include <array>
#include <string_view>

#include "engine/map/tile_data.h"

namespace game {

struct FurnitureZone {
    std::string_view id;
    double lon = 0.0;
    double lat = 0.0;
    double radius = 0.0;  // m
    engine::map::FurnitureKind kind = engine::map::FurnitureKind::bench;
    std::array<std::string_view, 2> models{};  // "" past the last
    std::string_view model;

    [[nodiscard]] constexpr bool replaces(std::string_view id_of_model) const {
        if (models[0].empty()) return true;
        for (const std::string_view m : models) {
            if (!m.empty() && m == id_of_model) return true;
        }
        return false;
    }
};

namespace furniture_zones {
using K = engine::map::FurnitureKind;
}  // namespace furniture_zones

inline constexpr std::array<FurnitureZone, 8> ZONES = {{
    {"ricordeau_traversee", -1.55379, 47.21195, 12.0, furniture_zones::K::bollard, {"bollard_thin"}, "bollard_fluted"},
    {"ricordeau_bancs", -1.55325, 47.21215, 40.0, furniture_zones::K::bench, {"bench_granite_block", "bench_concrete_block"}, "bench_granite_curved"},
    {"ricordeau_arceaux", -1.5534, 47.2119, 75.0, furniture_zones::K::bicycle_parking, {}, "bike_triangle"},
    {"hoteldieu_corbeilles", -1.553, 47.21255, 45.0, furniture_zones::K::litter_bin, {}, "basket_bag"},
    {"hoteldieu_potelets", -1.5533, 47.2117, 160.0, furniture_zones::K::bollard, {"bollard_thin"}, "bollard_bevel"},
    {"turenne_potelets", -1.5564, 47.2106, 120.0, furniture_zones::K::bollard, {"bollard_thin"}, "bollard_bevel"},
    {"ile_republique_potelets", -1.5542, 47.2059, 320.0, furniture_zones::K::bollard, {"bollard_thin"}, "bollard_brown"},
    {"feydeau_commerce", -1.5556, 47.2132, 170.0, furniture_zones::K::bench, {"bench_concrete_block"}, "bench_granite_block"},
}};

}  // namespace game
