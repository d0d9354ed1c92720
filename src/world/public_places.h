#pragma once
// PublicPlaces: the registry of the city's public places (emergency departments, police
// stations, schools, ...), read once from "data/lieux_publics.json" with their type names and
// the free-standing facade letterings. It answers which places exist, of which type, how a type
// is named, which place of a type is nearest to a point and where to stand in front of it,
// facing which way. World positions are computed at each query from the current world
// reference, so they follow a change of it.
//
// Static service, main thread only. Tests point it at their own file with reload() and clear().

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace engine {
class SceneTree;
}

namespace game {

// A place resolved against the world: its record's fields plus where to stand.
struct PublicPlace {
    std::string id;
    std::string nom;
    std::string type;
    glm::dvec2 xz{0.0};         // m, world x/z of the facade point ("lon", "lat")
    glm::dvec2 access_xz{0.0};  // m, world x/z of the entrance on the sidewalk ("acces")
    glm::dvec3 position{0.0};   // m, the entrance at the walkable height (0 without height)
    double yaw = 0.0;           // rad, turns an actor's forward (-z) out along the facade normal
    double nx = 0.0;            // facade normal, east component
    double ny = 1.0;            // facade normal, north component
    double lon_acces = 0.0;     // degrees, the entrance
    double lat_acces = 0.0;
    double face_lon = 0.0;      // degrees, a point 10 m out from the entrance along the normal
    double face_lat = 0.0;
    double height = 0.0;        // m above the walkable surface to land at (respawn points: 1.0)
};

class PublicPlaces {
public:
    static constexpr const char* FILE = "lieux_publics.json";  // in the data folder
    static constexpr const char* RESPAWN_TYPE = "urgences";
    static constexpr std::string_view NEAR_SUFFIX = ":proche";
    static constexpr double EARTH_RADIUS = 6378137.0;  // m
    static constexpr double FACE_DISTANCE = 10.0;      // m, entrance to the facing point
    static constexpr double RESPAWN_HEIGHT = 1.0;      // m
    static constexpr double FROM_PLAYER = std::numeric_limits<double>::infinity();

    // The nearest place of `type` ("" for any) to `position` by its facade point, skipping
    // places whose access is to be checked again; the first in the file wins a tie.
    [[nodiscard]] static std::optional<PublicPlace> nearest(std::string_view type, glm::dvec3 position);
    // The nearest emergency entrance, with its landing height.
    [[nodiscard]] static std::optional<PublicPlace> respawn_point(glm::dvec3 position);
    // A raw record resolved against the world; nullopt for a record that is not an object.
    [[nodiscard]] static std::optional<PublicPlace> resolve(const engine::io::Json& record, bool with_height = true);
    // A place id gives that place; "<type>:proche" the nearest place of a type of the "types"
    // table to `from`, or to the player (the first node of the group "player" in `tree`, else the
    // world origin) when `from` is not finite. Anything else gives nullopt.
    [[nodiscard]] static std::optional<PublicPlace> lookup(std::string_view value,
                                                           glm::dvec3 from = glm::dvec3(FROM_PLAYER),
                                                           const engine::SceneTree* tree = nullptr);
    // (lon, lat) moved `east` and `north` metres on the sphere.
    [[nodiscard]] static glm::dvec2 offset_lonlat(double lon, double lat, double east, double north);

    // The raw place records in file order (entries of the wrong form left out).
    [[nodiscard]] static const engine::io::Json& places();
    // The raw lettering records in file order; empty when the file has none.
    [[nodiscard]] static const engine::io::Json& letterings();
    // The raw record of that id (a later duplicate wins), an empty object when unknown.
    [[nodiscard]] static const engine::io::Json& get_place(std::string_view id);
    // The raw records of that type, in file order.
    [[nodiscard]] static std::vector<const engine::io::Json*> of_type(std::string_view type);
    // The display name of the type, the id itself when "types" does not name it.
    [[nodiscard]] static std::string type_name(std::string_view type);
    // The type ids of "types", in file order.
    [[nodiscard]] static const std::vector<std::string>& types();

    // Forgets the loaded file and loads `path` (the data folder's file when empty).
    static void reload(const std::filesystem::path& path = {});
    // Back to nothing loaded (tests).
    static void clear();

private:
    static void ensure_loaded();
};

}  // namespace game
