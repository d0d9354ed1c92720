#pragma once
// MooredBoatsData: the barges and houseboats moored along the quays, read from
// data/hydro/bateaux_amarres.json and their models from data/hydro/bateaux_modeles.json, and
// every geometric answer about them: transforms, footprints, collision boxes, doors, the deck
// slabs players walk on and the areas kept free of generated dressing.
//
// Static class. The first load happens under a class-wide lock and is published only when
// complete; afterwards callers only read. The world answers (deck slabs, exclusion polygons)
// follow the terrain's reference tile and are recomputed when it moves.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/surface_height.h"

namespace game {

struct BoatBox {
    glm::vec3 centre{0.0F};  // m, in the boat's frame, unscaled and unturned
    glm::vec3 size{0.0F};
};

struct BoatDoor {
    glm::vec3 position{0.0F};  // the standing point on deck in front of the door, world
    glm::vec3 wall{0.0F};      // the door on the cabin wall, world
    float yaw = 0.0F;          // rad, atan2 of the way from the wall to the standing point
};

class MooredBoatsData {
public:
    static constexpr std::string_view BOATS_FILE = "hydro/bateaux_amarres.json";
    static constexpr std::string_view MODELS_FILE = "hydro/bateaux_modeles.json";
    static constexpr float HEIGHT_SCALE_MIN = 0.85F;
    static constexpr float HEIGHT_SCALE_MAX = 1.0F;
    static constexpr double DECK_EPS = 0.02;        // m a standing point lies above the deck
    static constexpr double SLAB_TOLERANCE = 0.06;  // m between a box's top and the deck for a slab

    // The boat records in file order; `boat` is null for an unknown id.
    [[nodiscard]] static const std::vector<engine::io::Json>& boats();
    [[nodiscard]] static const engine::io::Json* boat(std::string_view id);
    // The model record of the pair with the variant's keys the model lacks; empty when unlisted.
    [[nodiscard]] static engine::io::Json model(std::string_view name, std::string_view variant);
    [[nodiscard]] static std::string models_file();
    [[nodiscard]] static int group_count();
    // "<model>_<variant>_lod<level>".
    [[nodiscard]] static std::string mesh_name(const engine::io::Json& boat, int lod);

    // (sx, clamp(min(sx, sz), 0.85, 1), sz) of "echelle".
    [[nodiscard]] static glm::vec3 scale_of(const engine::io::Json& boat);
    // −"cap" about the vertical axis times the scale, at the boat's origin on "niveau".
    [[nodiscard]] static engine::Transform3D transform_of(const engine::io::Json& boat);
    // The model's rectangle through the transform: (+x, +z), (+x, −z), (−x, −z), (−x, +z).
    [[nodiscard]] static engine::geom::Ring footprint(const engine::io::Json& boat);
    [[nodiscard]] static std::vector<BoatBox> boxes(const engine::io::Json& boat);
    [[nodiscard]] static std::optional<BoatDoor> door(std::string_view id);
    // The scaled collision boxes whose top lies at the deck, as flat walkable surfaces.
    [[nodiscard]] static std::vector<GlobalSlab> deck_slabs();
    // The "emprises" areas in world x/z.
    [[nodiscard]] static std::vector<engine::geom::Ring> exclusion_polygons();

    // With both "--sans-bateaux-amarres" and "--no-tile-cache" there are no boats.
    [[nodiscard]] static bool disabled();
    // Reads both files again.
    static void reload();
    // Installs data directly (tests).
    static void load_data(const engine::io::Json& boats, const engine::io::Json& models);
    // Forgets everything; the next use reads the files (tests).
    static void clear();
};

}  // namespace game
