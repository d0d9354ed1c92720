#pragma once
// BridgeGeometry: the meshes of a generic bridge body. The deck (its running surface draped on
// the deck's profile, its underside one thickness lower, side walls and approach slabs at its
// ends), the parapets along the edges that follow the axis, and the piers standing in the water
// under long decks. Points are relative to a centre in x and z, heights are world heights;
// arrays follow the ground builders' winding. Pure functions over read-only tables, safe on
// any thread.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>

#include "src/systems/bridge_decks.h"
#include "src/systems/ribbon_mesher.h"

namespace game {

class WaterMap;

class BridgeGeometry {
public:
    static constexpr double PARAPET_HEIGHT = 1.1;      // m above the running surface
    static constexpr double PARAPET_ALIGN = 0.85;      // least |cos| between an edge and the axis for a parapet
    static constexpr double PARAPET_MIN_EDGE = 2.0;    // m, shortest edge given a parapet
    static constexpr double PIER_THICKNESS = 2.4;      // m along the axis
    static constexpr double PIER_ACROSS = 400.0;       // m, width of the band a pier is cut from
    static constexpr double PIER_END_CLEARANCE = 12.0; // m, no pier this close to either axis end
    static constexpr double PIER_BED_DROP = 0.5;       // m, piers reach this far below the water bed
    static constexpr double PIER_V_SCALE = 0.45;       // m of height per unit of the piers' v
    static constexpr double CELL = 5.0;                // m, draping grid, wall pieces, thickness samples
    static constexpr double END_ALIGN = 0.5;           // an edge whose |cos| to the axis is below this ends the deck
    static constexpr double END_MIN_EDGE = 0.5;        // m, shortest edge given an approach slab
    static constexpr double APPROACH_LENGTH = 4.0;     // m, length of an approach slab
    static constexpr double APPROACH_DROP = 0.5;       // m, its fall over that length
    static constexpr double WATER_CLEARANCE = 0.15;    // m, least room between the underside and the water
    static constexpr double MIN_THICKNESS = 0.3;       // m

    // m, nominal thickness of a deck kind.
    [[nodiscard]] static double thickness(std::string_view kind);
    // m, pier spacing of a deck kind.
    [[nodiscard]] static double span(std::string_view kind);

    // m, the deck's thickness: nominal, thinned where it passes low over water.
    [[nodiscard]] static double deck_thickness(const DeckRecord& deck, const WaterMap* water);
    [[nodiscard]] static MeshArrays build_deck(const DeckRecord& deck, glm::dvec2 centre, const WaterMap* water);
    [[nodiscard]] static MeshArrays build_parapets(const DeckRecord& deck, glm::dvec2 centre);
    // Second uvs: (the water level, the height of its tidal band).
    [[nodiscard]] static MeshArrays build_piers(const DeckRecord& deck, glm::dvec2 centre, const WaterMap* water);

    // A vertical wall along the local edge a → b from `bottom` to `up` m relative to the deck's
    // surface; returns the vertices added.
    static int add_wall(MeshArrays& out, const DeckRecord& deck, glm::dvec2 centre, glm::dvec2 a, glm::dvec2 b,
                        double bottom, double up);
    // "Pont_" and the deck id with every "/" made "_".
    [[nodiscard]] static std::string body_name(std::string_view deck_id);
    // What a bridge body's metadata "deck" holds of its record.
    [[nodiscard]] static nlohmann::ordered_json deck_meta(const DeckRecord& deck);
    // The deck's outline relative to `centre`, without a last point that repeats the first.
    [[nodiscard]] static engine::geom::Ring local_outline(const DeckRecord& deck, glm::dvec2 centre);
};

}  // namespace game
