#pragma once
// The moored boats of the demo city: barges and houseboats along the Erdre's quays and the
// Loire's Quai de la Fosse, "hydro/bateaux_amarres.json", their models' measures,
// "hydro/bateaux_modeles.json", and the models scene they name.
// - A boat lies parallel to its bank, its side 1 m off it, wholly on water, its origin at the
//   water line of its body, its bow (the model's -z) downstream along the bank.
// - Along the Erdre every other boat has, where the quay is near, a gangway to the quay, a letterbox beside the gangway's
//   foot and two mooring lines to quay bollards; the Erdre is dock group 0, the Loire group 1.
//   The quay ground at each gangway's foot is an exclusion area, kept free of street dressing.
// - No boat lies within BOAT_LADDER_CLEAR of quay each side of a named quay ladder
//   ("hydro/quay_ladders.json" of the game's data): a swimmer reaches the rungs and the wall
//   beside them.
// - The scene holds "<modele>_<variante>_lod0" and "_lod1" for every model and variant, and the
//   dock pieces "passerelle" (one metre of gangway along +z), "boite_lettres", "bollard" and
//   "amarre" (one metre of rope along +z). Vertex colours: alpha 1 takes the boat's hull
//   colour, alpha 0.5 its cabin colour, alpha 0 keeps the colour painted.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/citygen/city_model.h"

namespace citygen {

inline constexpr const char* MOORED_BOATS_FILE = "hydro/bateaux_amarres.json";
inline constexpr const char* BOAT_MODELS_FILE = "hydro/bateaux_modeles.json";
inline constexpr const char* BOAT_SCENE = "assets/models/bateaux/bateaux_amarres.glb";

inline constexpr double BOAT_BANK_GAP = 1.0;       // m from the bank to a boat's side
inline constexpr double BOAT_LADDER_CLEAR = 16.0;  // m of bare quay each side of a named ladder
inline constexpr double BOAT_LADDER_REACH = 40.0;  // m from the boat's axis within which a ladder is on its bank
inline constexpr const char* QUAY_LADDERS_FILE = "hydro/quay_ladders.json";

struct BoatModelDef {
    std::string name;                  // "peniche"
    std::vector<std::string> variants;  // "bois", "acier"
    double width = 0.0, length = 0.0;  // m, x across and z along
    double deck = 0.0;                 // m above the origin
    double entry_z = 0.0, door_z = 0.0;  // m along the axis, on the centre line
    std::vector<std::array<double, 6>> boxes;  // x0, x1, y0, y1, z0, z1
};

[[nodiscard]] const std::vector<BoatModelDef>& boat_models();

struct MooringLine {
    Vec2 quay, boat;
};

struct MooredBoat {
    std::string id;
    std::size_t model = 0;  // into boat_models()
    std::size_t variant = 0;
    Vec2 pos;            // map metres
    double cap = 0.0;    // degrees clockwise from north of the bow
    double level = 0.0;  // m, the water line
    double sx = 1.0, sz = 1.0;
    int group = 0;
    bool gangway = false;
    Vec2 deck_edge, quay, letterbox;  // with a gangway
    std::vector<MooringLine> lines;
    Ring quay_area;                   // the exclusion area at the gangway's foot
};

// The named quay ladders of the game's data, in map metres; none when the file is missing.
[[nodiscard]] std::vector<Vec2> named_quay_ladders();
// Whether a boat lying at `centre` along the unit `dir`, `half_length` each way, leaves every
// ladder BOAT_LADDER_CLEAR of quay on both sides.
[[nodiscard]] bool clear_of_ladders(Vec2 centre, Vec2 dir, double half_length, const std::vector<Vec2>& ladders);
// Boats lie where the water mask drawn from the bodies has water, clear of `ladders`.
[[nodiscard]] std::vector<MooredBoat> lay_moored_boats(const CityModel& city, const WaterRaster& raster,
                                                       const std::vector<Vec2>& ladders);
[[nodiscard]] bool write_moored_boats(const CityModel& city, const WaterRaster& raster, const std::filesystem::path& dir);

}  // namespace citygen
