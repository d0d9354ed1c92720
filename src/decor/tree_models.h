#pragma once
// TreeModels: the catalogue of the city's trees. Ten species, each with a near, a far and an
// impostor level read from one model file, their shared materials, and the season of their
// leaves (autumn colour, bare branches, fresh spring green, blossom) that the calendar pushes
// into those few dozen materials, never per tree.
//
// Tile workers ask the species, an instance's basis and trunk radius, the meshes and the
// level distances; the season runs on the main thread. The meshes and materials are made once,
// on the first mesh request, under a class-wide lock (a worker may ask first).

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "engine/render/shader_value.h"
#include "engine/scene3d/mesh.h"

namespace game {

class WorldClock;

// The season of the common tree: autumn colour (0 green, 1 turned) and bareness (0 in leaf, 1 bare).
struct TreeSeason {
    double turn = 0.0;
    double bare = 0.0;
    bool operator==(const TreeSeason&) const = default;
};

// One species: its key (the tiles' tree codes, 9 and 10 the game's own), the name of its
// meshes in the model file, the crown radius as a share of the height, the trunk radius as a
// share of REF_HEIGHT, and its colours (8-bit channels).
struct TreeSpecies {
    int key = 7;
    std::string_view name;
    double rh = 0.3;
    double trunk_r = 0.017;
    glm::dvec3 leaf{0.0};
    glm::dvec3 autumn{0.0};
    glm::dvec3 bark_a{0.0};
    glm::dvec3 bark_b{0.0};
    glm::dvec3 bark_c{0.0};
    double mottle = 0.0;
};

// The season values a species' materials get, empty while the season is unknown.
struct TreeSeasonValues {
    double turn = 0.0;
    double bare = 0.0;
    double fresh = 0.0;
    double blossom = 0.0;
};

class TreeModels {
public:
    static constexpr double REF_HEIGHT = 10.0;  // m, the height of the species models
    static constexpr double LOD_BAND = 8.0;     // m, the cross-fade between two levels
    static constexpr std::string_view MODELS_PATH = "assets/models/furniture/trees.glb";
    static constexpr std::string_view ATLAS_PATH = "assets/models/furniture/leaf_atlas.png";
    static constexpr int ATLAS_GRID = 4;  // cells a side of the leaf atlas, as the generator lays them
    static constexpr int LIQUIDAMBAR = 9;
    static constexpr int GINKGO = 10;
    static constexpr int MODEL_MASK = 0xFF;  // the model bits of a tile's tree variant
    static constexpr double IMPOSTOR_END = 100000.0;  // m
    // The species in impostor slot order.
    static const std::array<TreeSpecies, 10> SPECIES;

    // Worker threads.
    // The species key of a tile's tree variant: its model bits when they are a species, else broadleaf.
    [[nodiscard]] static int species_of(int variant);
    // The position of a species in SPECIES, that of broadleaf for an unknown key.
    [[nodiscard]] static int index_of(int species);
    [[nodiscard]] static const TreeSpecies& species(int key);
    // The basis of one instance: turned by `angle` (radians) about the vertical, scaled by the
    // height (clamped 0.25 to 3.5 of the model's) and widened toward the crown diameter (m, 0
    // when unknown) by at most 40 %.
    [[nodiscard]] static glm::dmat3 instance_basis(int species, double height, double crown, double angle);
    // m.
    [[nodiscard]] static double trunk_radius(int species, double height);
    // The meshes of the three levels, null where the model file lacks one.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> near_mesh(int species);
    [[nodiscard]] static std::shared_ptr<engine::Mesh> far_mesh(int species);
    [[nodiscard]] static std::shared_ptr<engine::Mesh> impostor_mesh(int species);
    // The mesh of a "<name>_lod<level>" name, null when absent.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh_named(std::string_view name);
    // m: the ends of the near and far levels now, the world-content profile's "tree_near" and
    // "tree_mid" (FurnitureQuality), read when the materials are made.
    [[nodiscard]] static double lod_near();
    [[nodiscard]] static double lod_mid();
    // Distances and shader in place of the profile's, and back to the profile (tests).
    static void set_lod_distances(double near, double mid, bool covering = false);
    static void clear_lod_distances();
    [[nodiscard]] static std::string_view leaf_shader_path();
    // Whether the leaf shader in force is the covering one: the profile's preset is "eleve" or "ultra".
    [[nodiscard]] static bool covering();

    // Main thread.
    // The season of a fractional day of the year, from the season curves.
    [[nodiscard]] static TreeSeason season_for_day(double day);
    // Takes a new season and its day (-1: no day); nothing when both equal the current ones.
    // Sets the global "fallen_leaves" and writes the season into every loaded material and the
    // impostors.
    static void apply_season(TreeSeason season, double day = -1.0);
    // The season last applied, {-1, -1} before the first; its day, -1 when none.
    [[nodiscard]] static TreeSeason last_season();
    [[nodiscard]] static double last_day();
    // The season values of a species; empty while the season is unknown.
    [[nodiscard]] static std::optional<TreeSeasonValues> season_values(int species);
    // 0 for an evergreen; `common` without a day; else the species' own calendar.
    [[nodiscard]] static double species_bare(int species, double day, double common);
    [[nodiscard]] static bool seasonal(int species);
    // On the near leaf materials only.
    static void set_clump_fall(bool on);
    static void set_leaf_thinning(float share);
    // From now on each new season of Season reaches the trees (once for the run).
    static void follow_season();
    // The day of the year of a day and night node's date; without one, that of "--date=",
    // else of today's system date.
    [[nodiscard]] static int game_day_of_year(const WorldClock* cycle = nullptr);
    // The day of the year of a "YYYY-MM-DD" text; 315 when it is not one.
    [[nodiscard]] static int day_of_year(std::string_view date);
    // The spring green of a species (0 to 1).
    [[nodiscard]] static glm::dvec3 fresh_color(int species);
    // "--vegetation-avant" (read once).
    [[nodiscard]] static bool before();

    // The shader parameter a loaded mesh's surface material holds, none when unset (tests).
    [[nodiscard]] static const engine::render::ShaderValue* surface_param(std::string_view mesh, int surface,
                                                                         std::string_view name);
    // Forgets the season (tests).
    static void clear();
    // Forgets the meshes and materials too (tests, and before the renderer goes).
    static void clear_meshes();
};

}  // namespace game
