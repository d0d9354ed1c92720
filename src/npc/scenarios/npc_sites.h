#pragma once
// The places where the pedestrian scenarios watch the crowd: a shopping street, a square and a
// tram stop of the centre. "yaw" is the camera's heading in degrees clockwise from north.

#include <array>
#include <string_view>

namespace game {

struct NpcSite {
    std::string_view id;
    std::string_view nom;
    double lon;
    double lat;
    double yaw;
};

inline constexpr std::array<NpcSite, 3> SITES = {{
    {"rue", "rue commerçante (Commerce)", -1.5574, 47.2126, 320.0},
    {"place", "place (Bouffay)", -1.5526, 47.2144, 300.0},
    {"arret", "arrêt de tram (Commerce)", -1.55697, 47.21322, 46.0},
}};

}  // namespace game
