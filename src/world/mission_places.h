#pragma once
// MissionPlaces: named sets of points laid out in metres around an origin, for places whose
// points no public data gives (where the player's car waits, the halls of a shopping centre).
// Every JSON file directly in "data/missions" that holds an object with "id" and "points" is
// a place; the files are read once and kept until reload().
//
// Static service, main thread only. Look-ups are silent: an unknown place or point is nullopt
// or empty; a file that is not JSON is skipped with one warning.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

// One point of a place, in the world.
struct MissionPoint {
    std::string id;
    std::string nom;            // display name, "" when none
    std::string type;
    glm::dvec3 position{0.0};   // m, world
    double cap = 0.0;           // heading, degrees
    double yaw = 0.0;           // rad, minus the heading
};

class MissionPlaces {
public:
    static constexpr const char* DIR = "missions";  // in the data folder

    // The point `point_id` of the place `place_id`, or nullopt.
    [[nodiscard]] static std::optional<MissionPoint> point(std::string_view place_id, std::string_view point_id);
    // Place id -> file contents, of every place file.
    [[nodiscard]] static const std::map<std::string, engine::io::Json, std::less<>>& places();
    // The ids of the place's points whose "type" is `kind` (every point for ""), in file order.
    [[nodiscard]] static std::vector<std::string> point_ids(std::string_view place_id, std::string_view kind = "");
    // The file contents of a place, or an empty object.
    [[nodiscard]] static const engine::io::Json& place(std::string_view place_id);

    // The next access reads the files of `dir` (the data folder's when empty).
    static void reload(const std::filesystem::path& dir = {});
    static void clear() { reload(); }
};

}  // namespace game
