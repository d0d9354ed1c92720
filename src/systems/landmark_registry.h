#pragma once
// LandmarkRegistry: the city's monuments as the world's other systems know them: a plan file of
// data/landmarks, and for some a walkable slab (a raised floor over the plan's outline).

#include <array>
#include <optional>
#include <string_view>

namespace game {

struct LandmarkSlab {
    double grow = 0.0;  // m the outline is grown outward by
    double z = 0.0;     // m added to the height
};

struct LandmarkRow {
    std::string_view id;
    std::string_view plan;                 // plan file, inside the data folder
    std::optional<LandmarkSlab> slab;
    std::optional<double> ground_m;        // m, the landmark's ground when given
};

class LandmarkRegistry {
public:
    static constexpr std::array PLACES = {
        LandmarkRow{"chateau_ducs", "landmarks/chateau_ducs.json", LandmarkSlab{0.0, 0.6}, std::nullopt},
        LandmarkRow{"passage_pommeraye", "landmarks/passage_pommeraye.json", std::nullopt, std::nullopt},
        LandmarkRow{"miroir_eau", "landmarks/miroir_eau.json", std::nullopt, std::nullopt},
        LandmarkRow{"parvis_cathedrale", "landmarks/parvis_cathedrale.json", LandmarkSlab{1.5, 0.2}, 18.0},
    };
};

}  // namespace game
