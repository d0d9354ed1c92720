#pragma once
// NpcPopulation: what the street population asks before it places somebody: the district of a
// point, how busy the place is, how many pedestrians the place, the hour and the weather call
// for, whether a shop is near, and which kind of pedestrian to make (scene, behaviour, props,
// umbrella, speed). Class-level, read lazily from data/npc/population.json, commerces.json and
// affluence.json. District rectangles and shops are kept in world metres and rebuilt when the
// terrain's reference position moves. Main thread only.
//
// Every draw goes through the caller's generator in a fixed order, so a seeded caller gets the
// same pedestrians again.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/rng.h"
#include "engine/io/json_file.h"
#include "src/npc/npc_records.h"

namespace game {

// A district of population.json, its rectangle in world metres (x, z) once placed.
struct PopulationDistrict {
    std::string id;
    std::array<double, 4> rect_gps{};   // lon 1, lat 1, lon 2, lat 2
    glm::dvec2 min{0.0};                // world x, z of the lower corner
    glm::dvec2 size{0.0};
};

// A profile record of population.json, read once.
struct PopulationProfile {
    std::string id;
    std::string scene;
    std::vector<std::string> scenes;                         // when not empty, replaces `scene`
    std::vector<std::pair<std::string, double>> weights;     // "poids": district id to weight
    double from = 0.0, to = 24.0;                            // "heures"
    bool near_shop = false;                                  // "pres_commerce"
    double rain = 1.0;                                       // "pluie"
    std::vector<std::pair<std::string, double>> behaviours;  // "comportements", in file order
    std::vector<std::pair<std::string, double>> accessories; // "accessoires", in file order
    double speed = 1.0;                                      // "vitesse"
};

class NpcPopulation {
public:
    static constexpr const char* CLASS = "NpcPopulation";
    static constexpr std::string_view FILE = "npc/population.json";
    static constexpr std::string_view SHOPS_FILE = "npc/commerces.json";
    static constexpr std::string_view AFFLUENCE_FILE = "npc/affluence.json";
    static constexpr double DENSITY_FLOOR = 0.15;
    static constexpr double DENSITY_EXPONENT = 1.3;
    static constexpr double SAMPLE_LON = 0.0013;   // degrees between affluence samples
    static constexpr double SAMPLE_LAT = 0.0009;
    static constexpr double RETRY_S = 10.0;        // s between two reads of a missing file
    // Bounds of the files' numbers, a value outside them skipped with a warning: an hour
    // factor and the rain density (the demo's most is 1.5), an affluence cell's side in degrees
    // (the demo's is 0.0013 by 0.0009) and the count of affluence cells (555 in the demo).
    static constexpr double MAX_FACTOR = 10.0;
    static constexpr double MIN_CELL_DEG = 1e-5;
    static constexpr double MAX_CELL_DEG = 180.0;
    static constexpr size_t MAX_CELLS = 1'000'000;
    static constexpr std::array<std::string_view, 4> RIGHT_HAND_BUSY = {"telephone", "poussette", "caddie", "velo"};
    static constexpr std::string_view DEFAULT_DISTRICT = "residentiel";

    // The contents of population.json; an empty object while unreadable.
    [[nodiscard]] static const engine::io::Json& data();
    // The profiles as read (none while the file is unreadable).
    [[nodiscard]] static const std::vector<PopulationProfile>& profiles();

    // The district of a world point (x and z count): the first in the file whose rectangle holds
    // it (lower edges in, upper edges out), else "quartier_defaut", else "residentiel".
    [[nodiscard]] static const PopulationDistrict& quartier_at(glm::vec3 world);
    // The hour curve at an hour of the day (taken modulo 24).
    [[nodiscard]] static double hour_factor(double hour);
    // Off: the hour factor is capped at 1 (performance checks switch it).
    static inline bool evening_boost = true;
    // Busyness 0 to 1 of the grid cell holding the point.
    [[nodiscard]] static double affluence_gps(double lon, double lat);
    // Mean busyness of the 9 samples around a world point.
    [[nodiscard]] static double affluence_at(glm::vec3 world);
    [[nodiscard]] static double density(double affluence, double hour, bool raining);
    // Pedestrians wanted: max_npcs × density, rounded, clamped to [1, max_npcs].
    [[nodiscard]] static int target_count(double affluence, double hour, bool raining, int max_npcs);
    // The world (x, z) of the nearest shop strictly within `radius` m, or none.
    [[nodiscard]] static std::optional<glm::dvec2> nearest_shop(glm::vec3 world, double radius);
    // m, "commerce_rayon": how far beyond its placement radius the spawner still finds a shop.
    [[nodiscard]] static double shop_radius();
    [[nodiscard]] static double profile_weight(const PopulationProfile& profile, std::string_view quartier_id, double hour,
                                               bool raining, bool near_shop);
    // A pedestrian profile drawn by weight; empty when no profile can appear.
    [[nodiscard]] static PedestrianProfile pick(engine::Rng& rng, std::string_view quartier_id, double hour, bool raining,
                                                bool near_shop);
    // The same into `out`, whose storage is reused: a caller that keeps one profile for its
    // draws allocates nothing once warm. False (and `out` empty) when no profile can appear.
    static bool pick_into(engine::Rng& rng, std::string_view quartier_id, double hour, bool raining, bool near_shop,
                          PedestrianProfile& out);
    // The pedestrian profile made from one profile record.
    [[nodiscard]] static PedestrianProfile make(engine::Rng& rng, const PopulationProfile& profile, bool raining);
    static void make_into(engine::Rng& rng, const PopulationProfile& profile, bool raining, PedestrianProfile& out);
    // A colour of the prop's list in "teintes" (white when it has none).
    [[nodiscard]] static glm::vec4 tint(engine::Rng& rng, std::string_view prop);
    // Every scene the profiles name, each once, in order of first appearance.
    [[nodiscard]] static std::vector<std::string> scene_paths();

    // "#rrggbb" to an opaque colour; none for any other text.
    [[nodiscard]] static std::optional<glm::vec4> parse_colour(std::string_view text);
    // Forgets the files read and the places built (tests).
    static void clear();
};

}  // namespace game
