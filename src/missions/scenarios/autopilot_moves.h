#pragma once
// The small rules the mission autopilot's plays share: distances, wordings and the test that a
// play's step still runs.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions::autopilot {

constexpr double PASS_SNAP_SHARE = 0.7;  // of the radius, farthest road snap of a point
constexpr double AWAY_SHARE = 0.8;       // of the distance, nearest kerb spot kept
constexpr double EAST_OF_CAR = 2.5;      // m
constexpr double EAST_OF_PERSON = 1.6;   // m
constexpr double HELI_HEIGHT = 6.0;      // m above the landing place

inline std::string format(const char* pattern, std::string_view a) {
    std::array<char, 256> out{};
    std::snprintf(out.data(), out.size(), pattern, std::string(a).c_str());
    return out.data();
}

inline std::string place_name(const Json& place, std::string_view fallback) {
    const std::string name = text_of(place, "nom");
    return name.empty() ? std::string(fallback) : name;
}

inline glm::dvec2 east_of(glm::dvec2 xz, double metres) { return xz + glm::dvec2(metres, 0.0); }

// The engine moves on while a play waits: the run, and the step the play began on, are read
// again after every wait before the objective is touched.
inline bool same_step(const MissionEngine& service, const MissionRun& run, int index) {
    return service.current() == &run && run.is_active() && run.step_index == index;
}

// A place to park before: the kerb point it carries, or a road snap's edge as its kerb point.
inline Json kerb_place(const Json& spot) {
    if (find_key(spot, "point") != nullptr || !spot.contains("edge")) return spot;
    Json place = spot;
    place["point"] = Json{{"edge", spot["edge"]}, {"s", real_of(spot, "s")}};
    return place;
}

// The planned place of a role (where its actor is to appear), false when none is known.
inline bool planned_xz(const MissionRun& run, std::string_view role, glm::dvec2& out) {
    for (const auto& entry : run.actor_places) {
        if (entry.first == role && step_rules::place_xz(entry.second, out)) return true;
    }
    return false;
}

}  // namespace game::missions::autopilot
