// The ground surface rules, and the layers the road builder writes into the vertices it lays.

#include "src/systems/ground_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "src/systems/terrain_manager.h"
#include "src/systems/tile_ground_shaper.h"

namespace game {
namespace {

using Tags = std::map<std::string, std::string, std::less<>>;

// The layer depends on the surface and on where it lies: the same asphalt is one layer on the
// carriageway and a finer one around it, while sett gives the same layer in both places.
TEST(GroundSurfaces, LayersBySurfaceAndUsage) {
    struct Case {
        std::string_view surface;
        std::string_view usage;
        std::string_view layer;
    };
    // Wood has no layer of its own and takes that of asphalt for each usage. Paving does the same
    // on a carriageway.
    for (const Case& c : std::vector<Case>{{"sett", GroundSurfaces::CARRIAGEWAY, "paves_granit"},
                                           {"paving", GroundSurfaces::CARRIAGEWAY, "enrobe"},
                                           {"wood", GroundSurfaces::CARRIAGEWAY, "enrobe"},
                                           {"wood", GroundSurfaces::SURROUNDS, "enrobe_fin"},
                                           {"asphalt", GroundSurfaces::SURROUNDS, "enrobe_fin"},
                                           {"sett", GroundSurfaces::SURROUNDS, "paves_granit"},
                                           {"concrete", "", "beton_desactive"},
                                           {"gravel", GroundSurfaces::SURROUNDS, "stabilise"},
                                           {"grass", GroundSurfaces::SURROUNDS, "pelouse"}}) {
        EXPECT_EQ(GroundSurfaces::layer_for(c.surface, c.usage), c.layer) << c.surface << " / " << c.usage;
    }
    // Leaving the usage out gives wood the layer it has in the surroundings, not the carriageway
    // one.
    EXPECT_EQ(GroundSurfaces::layer_for("wood"), "enrobe_fin");
}

// A surface class is a small code shifted into a flag word, by 4 bits unless a shift is given.
// Gravel is code 5: 5 × 16 = 80, and 5 × 32 = 160 with a shift of 5.
TEST(GroundSurfaces, FlagWordsCarryTheCodeAtTheirShift) {
    EXPECT_EQ(GroundSurfaces::path_flags("gravel"), 80);
    EXPECT_EQ(GroundSurfaces::path_flags("gravel", 5), 160);
    // Wood has no code, so it sets no bits.
    EXPECT_EQ(GroundSurfaces::path_flags("wood"), 0);
    // Codes that belong to no class fall back to asphalt instead of failing.
    EXPECT_EQ(GroundSurfaces::path_from_flags(112), "asphalt");  // code 7
    EXPECT_EQ(GroundSurfaces::path_from_flags(96), "asphalt");   // code 6
    for (std::string_view surface : GroundSurfaces::PATH_CODES) {
        EXPECT_EQ(GroundSurfaces::path_from_flags(GroundSurfaces::path_flags(surface)), surface);
        // Bit 0 stands in for another flag in the same word; reading the surface must mask it out.
        EXPECT_EQ(GroundSurfaces::path_from_flags(GroundSurfaces::path_flags(surface, 5) | 1, 5), surface);
    }
    // The two placements overlap: a cycleway's code read as a path's is another class.
    EXPECT_EQ(GroundSurfaces::path_from_flags(GroundSurfaces::path_flags("sett", 5)), "grass");
}

TEST(GroundSurfaces, SurfaceOfAWayFromItsTags) {
    struct Case {
        Tags tags;
        std::string_view surface;
    };
    // A surface tag that is understood wins over the kind of way, and near synonyms are folded
    // together: cobblestone into sett, compacted into gravel. Without a usable tag the kind
    // decides: paving for pedestrian, asphalt for the others here.
    for (const Case& c : std::vector<Case>{{{{"highway", "pedestrian"}}, "paving"},
                                           {{{"highway", "pedestrian"}, {"surface", "sett"}}, "sett"},
                                           {{{"highway", "pedestrian"}, {"surface", "cobblestone"}}, "sett"},
                                           {{{"highway", "footway"}, {"surface", "wood"}}, "asphalt"},
                                           {{{"highway", "path"}, {"surface", "compacted"}}, "gravel"},
                                           {{{"highway", "residential"}}, "asphalt"},
                                           {{}, "asphalt"}}) {
        EXPECT_EQ(GroundSurfaces::tag_surface(c.tags), c.surface);
    }
    EXPECT_EQ(GroundSurfaces::path_surface("pedestrian", "gravel"), "gravel");
    // Names are matched by case: "Sett" is unknown, so the pedestrian default applies.
    EXPECT_EQ(GroundSurfaces::path_surface("pedestrian", "Sett"), "paving");
}

TEST(GroundSurfaces, LayerIndexAndRepeatByExactName) {
    EXPECT_EQ(GroundSurfaces::index_of("pelouse"), 7);
    EXPECT_DOUBLE_EQ(GroundSurfaces::tile_of("dalles"), 3.5);
    EXPECT_EQ(GroundSurfaces::index_of("enrobe"), 0);
    // A near miss gets no layer: index -1 and a repeat of 0, which callers must check before
    // dividing by it.
    for (std::string_view wrong : {"Dalles", "dalles ", "", "herbe"}) {
        EXPECT_EQ(GroundSurfaces::index_of(wrong), -1) << '"' << wrong << '"';
        EXPECT_DOUBLE_EQ(GroundSurfaces::tile_of(wrong), 0.0) << '"' << wrong << '"';
    }
    const auto names = GroundSurfaces::names();
    // The place in names() is the index itself, so reordering the list changes the codes written
    // into vertices. The last name has index 7, which makes eight layers.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(GroundSurfaces::index_of(names[i]), static_cast<int>(i));
    EXPECT_EQ(names.back(), "pelouse");
}

// What the road builder lays, vertex by vertex: the layer index and the kind of ground its
// colour's alpha carries.
std::multiset<std::pair<int, int>> laid(const engine::map::TileRoad& road) {
    engine::render::SurfaceArrays out;
    TileGroundShaper().road(out, road, glm::dvec3(0.0), 0.06F, glm::vec4(1.0F));
    EXPECT_EQ(out.colors.size(), out.positions.size());
    // A multiset keeps one entry per vertex, so a count can be compared with the total to prove
    // that no vertex has another kind.
    std::multiset<std::pair<int, int>> kinds;
    for (const glm::vec4& c : out.colors) {
        // As the renderer keeps it: 8 bits.
        const GroundSurfaces::Paving p = GroundSurfaces::paving_of(std::round(c.a * 255.0F) / 255.0F);
        kinds.insert({p.layer, static_cast<int>(p.ground)});
    }
    return kinds;
}

// Eight layers times five kinds of ground make 40 codes, which must all stay apart once alpha is
// rounded to a multiple of 1/255.
TEST(GroundSurfaces, PavingCodesRoundTripThroughEightBits) {
    using Ground = GroundSurfaces::Ground;
    for (std::string_view layer : GroundSurfaces::names()) {
        for (const Ground g : {Ground::carriageway, Ground::sidewalk, Ground::square, Ground::path, Ground::green}) {
            const float alpha = GroundSurfaces::vertex_code(layer, g);
            const GroundSurfaces::Paving p = GroundSurfaces::paving_of(std::round(alpha * 255.0F) / 255.0F);
            EXPECT_EQ(p.layer, GroundSurfaces::index_of(layer)) << layer;
            EXPECT_EQ(p.ground, g) << layer;
        }
    }
    // Ground without a layer keeps an opaque colour, and reads back as none.
    EXPECT_FLOAT_EQ(GroundSurfaces::vertex_code("herbe", Ground::square), 1.0F);
    EXPECT_EQ(GroundSurfaces::paving_of(1.0F).layer, -1);
    EXPECT_EQ(GroundSurfaces::paving_of(0.0F).layer, -1);
}

TEST(GroundSurfaces, TheRoadBuilderWritesTheLayersIntoTheVertices) {
    // Terrain is shared by the process; clearing it keeps heights loaded by an earlier test out of
    // this road.
    TerrainManager::clear();
    using Ground = GroundSurfaces::Ground;
    const auto carriageway = static_cast<int>(Ground::carriageway);
    const auto sidewalk = static_cast<int>(Ground::sidewalk);
    engine::map::TileRoad street;
    street.kind = engine::map::RoadKind::living_street;
    street.width = 6.0F;
    street.surface = "sett";
    // One sidewalk is enough to get both kinds of ground from a single road.
    street.flags = engine::map::ROAD_SIDEWALK_LEFT;
    street.points = {{0.0F, 50.0F}, {40.0F, 50.0F}};
    const auto sett = laid(street);
    const int granite = GroundSurfaces::index_of("paves_granit");
    EXPECT_GT(sett.count({granite, carriageway}), 0U);
    EXPECT_GT(sett.count({granite, sidewalk}), 0U);
    // The two counts add up to the whole, so sett covers carriageway and sidewalk and nothing else
    // is laid.
    EXPECT_EQ(sett.count({granite, carriageway}) + sett.count({granite, sidewalk}), sett.size());

    // Only the surface changes, and the two kinds of ground now part: the coarse layer on the
    // carriageway, the fine one on the sidewalk.
    street.surface = "asphalt";
    const auto asphalt = laid(street);
    EXPECT_GT(asphalt.count({GroundSurfaces::index_of("enrobe"), carriageway}), 0U);
    EXPECT_GT(asphalt.count({GroundSurfaces::index_of("enrobe_fin"), sidewalk}), 0U);

    // A pedestrian way is a path from side to side, paved by its default class.
    engine::map::TileRoad walk = street;
    // The copy still has the street's surface and sidewalk flag. Both are reset, so the class
    // comes from the kind of way and no sidewalk is laid beside it.
    walk.kind = engine::map::RoadKind::pedestrian;
    walk.surface.clear();
    walk.flags = 0;
    const auto paving = laid(walk);
    // With no vertices the next check would compare 0 with 0 and pass.
    ASSERT_FALSE(paving.empty());
    EXPECT_EQ(paving.count({GroundSurfaces::index_of("paves_beton"), static_cast<int>(Ground::path)}), paving.size());
}

}  // namespace
}  // namespace game
