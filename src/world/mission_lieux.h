#pragma once
// MissionLieux: the place references by which data names a place of the city. A reference is
// an alias ("@name", looked up in a mission's "lieux" table) or a prefix, a colon and a value:
//   "tp:"     a teleport destination       "mp:"     a mission place point ("place/point")
//   "vp:"     a viewpoint                  "lm:"     a landmark (its plan's origin)
//   "gps:"    "lon,lat" in degrees          "public:" a public place, or "<type>:proche"
//   "arret:"  a stop name or "line/stop"    "voi:", "tirage:"  accepted, never resolved
// A resolved place is the record {"ref", "nom", "lon", "lat", "yaw" (rad), "position" [x, y, z],
// "xz" [x, z]}.
//
// Static service, main thread only. Nothing is cached but the stop table (built once per run):
// every resolution asks its source again. Every failure is silent: {} or the infinite point.

#include <array>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"

namespace engine {
class SceneTree;
}

namespace game {

class MissionLieux {
public:
    // A chain of this many aliases still resolves; one more fails, and so does a loop.
    static constexpr int MAX_ALIAS_DEPTH = 4;
    static constexpr std::array<std::string_view, 9> PREFIXES = {"tp", "mp", "vp", "lm", "gps",
                                                                "public", "arret", "voi", "tirage"};
    static constexpr std::string_view ALIAS = "@";

    // {"prefix", "value"} ("@" as the prefix of an alias), {} for no reference.
    [[nodiscard]] static engine::io::Json parse(std::string_view ref);
    // The resolved place, {} when the reference does not resolve. `tree` gives the player for
    // "public:<type>:proche" (the world origin without it).
    [[nodiscard]] static engine::io::Json resolve(std::string_view ref,
                                                  const engine::io::Json& aliases = engine::io::Json::object(),
                                                  const engine::SceneTree* tree = nullptr);
    // (longitude, latitude) in degrees, the infinite point when the reference does not resolve;
    // it places nothing in the world, so it may be asked before the terrain is set.
    [[nodiscard]] static glm::dvec2 lonlat(std::string_view ref,
                                           const engine::io::Json& aliases = engine::io::Json::object(),
                                           const engine::SceneTree* tree = nullptr);
    // Lower-case key -> {"nom", "lon", "lat"}, keyed by the stop name and by "line/stop"; built
    // on the first call from the tram, bus and train files; a single entry under "" when none.
    [[nodiscard]] static const engine::io::Json& stops();
    // Forgets the stop table (tests).
    static void clear();
};

}  // namespace game
