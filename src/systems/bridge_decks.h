#pragma once
// BridgeDecks: every bridge deck of the city and the approach ramps that lead up to them, read
// from "hydro/bridges.json". It tells which deck covers a point of the ground plane, how high its
// running surface stands there, and how high a ramp lifts the ground. World metres, x east,
// z south; heights in the terrain's frame.
//
// Static service. The tables are built on the first query and again whenever the terrain's
// reference tile moves; the build is guarded by a lock, queries afterwards read without one,
// from any thread. Records stay valid for the whole run (until `clear()`): a rebuild makes new
// ones beside the old.

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

struct DeckRecord {
    std::string id;                    // map element, "way/499631842"
    std::string name;                  // the bridge's name
    std::string wikidata;              // "Q…", or ""
    std::string kind;                  // "road", "rail" or "foot"
    int layer = 0;                     // stacking level where decks overlap
    engine::geom::Ring outline;        // footprint, world x/z
    engine::geom::Rect2 rect;          // bounds of the outline
    glm::dvec2 a{0.0};                 // axis start, world x/z
    glm::dvec2 b{0.0};                 // axis end
    double length = 0.0;               // m, a to b
    std::vector<glm::dvec2> profile;   // (t m along the axis from a, h m of the running surface)
};

struct RampRecord {
    glm::dvec2 a{0.0};                 // world x/z of the ramp's start
    glm::dvec2 b{0.0};                 // of its end
    double length = 0.0;               // m
    double half_width = 0.0;           // m
    double z = 0.0;                    // m, height at the start
    double z_end = 0.0;                // m, height at the end
    const DeckRecord* deck = nullptr;  // the deck the ramp leads to
    engine::geom::Rect2 rect;          // back point to b, grown by half_width
};

class BridgeDecks {
public:
    static constexpr std::string_view FILE = "hydro/bridges.json";
    static constexpr double CELL = 100.0;          // m, grid cell
    static constexpr double ALONG_ALIGN = 0.7;     // least |cos| between travel and the deck axis
    static constexpr double ALONG_MAX_RISE = 6.0;  // m, highest deck above the ground a traveller is put on
    static constexpr double RAMP_BACK = 15.0;      // m held at the deck's height behind a ramp's start

    // Every deck, in file order.
    [[nodiscard]] static std::span<const DeckRecord> decks();
    [[nodiscard]] static std::span<const RampRecord> ramps();
    // The first deck of that Wikidata id and kind, in file order; nullptr when none.
    [[nodiscard]] static const DeckRecord* by_wikidata(std::string_view qid, std::string_view kind = "road");
    // The deck covering p: the higher layer, then the higher surface, then the earlier one.
    [[nodiscard]] static const DeckRecord* deck_at(glm::dvec2 p);
    // Indices into decks() of the decks whose bounds may hold p (its grid cell), in file order;
    // with `covers`, the non-allocating form of decks_at.
    [[nodiscard]] static std::span<const uint32_t> candidates_at(glm::dvec2 p);
    [[nodiscard]] static bool covers(const DeckRecord& deck, glm::dvec2 p);
    // Every deck whose outline holds p, in file order. Allocates: not for per-sample use.
    [[nodiscard]] static std::vector<const DeckRecord*> decks_at(glm::dvec2 p);
    // m, the deck's running surface at p (ends of the axis held beyond them).
    [[nodiscard]] static double height_on(const DeckRecord& deck, glm::dvec2 p);
    // m, the profile at t m along the axis.
    [[nodiscard]] static double profile_at(std::span<const glm::dvec2> profile, double t);
    // m, where a traveller at p going along `along` (zero: any way) stands: the deck, or `fallback`
    // when none covers p, when the travel crosses the axis, or when the deck is more than
    // `max_rise` above the fallback.
    [[nodiscard]] static double deck_height_at(glm::dvec2 p, double fallback, glm::dvec2 along = {0.0, 0.0},
                                               double max_rise = ALONG_MAX_RISE);
    // m, the highest ramp height at p; NaN where no ramp applies.
    [[nodiscard]] static double ramp_height_at(glm::dvec2 p);

    // Forgets every table (tests); the next query reads the file again.
    static void clear();
};

}  // namespace game
