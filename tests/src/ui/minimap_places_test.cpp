/*
 * Tests the two minimap layers that keep lists between frames: places and ferry lines. Places
 * travel from JSON files in a data folder, through PublicPlaces, MissionPlaces and GpsPlaces, into
 * MinimapPlaces::items, while ferry lines are collected from a FerryNetwork once it is ready. The
 * lists are shared static state, so the fixtures clear them before and after each test. Most
 * drawing checks look for a colour among the built canvas's vertices, and one reads real pixels
 * from an off-screen OpenGL server.
 */
#include "src/ui/minimap_places.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/render_server.h"
#include "engine/scene2d/canvas_item.h"
#include "src/navibus/ferry_network.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/gps_places.h"
#include "src/ui/minimap_ferries.h"
#include "src/world/mission_places.h"
#include "src/world/public_places.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// Packed colours of one built frame, one entry per vertex; an empty result means that nothing at
// all was drawn.
std::vector<uint32_t> colours_drawn(engine::ui::Canvas& canvas) {
    engine::render::CanvasDrawList list;
    canvas.build(list);
    std::vector<uint32_t> out;
    for (const auto& v : list.vertices) out.push_back(v.rgba);
    return out;
}

bool drawn_in(const std::vector<uint32_t>& colours, engine::ui::Color c) {
    return std::find(colours.begin(), colours.end(), c.rgba()) != colours.end();
}

const engine::ui::Color ECOLE = MinimapPlaces::icon_of("ecole")->colour;
const engine::ui::Color GARE = MinimapPlaces::icon_of("gare")->colour;

// The view is centred on the mission place's origin; a school stands 50 m east, a station at
// 0.96 of the view radius west, and the player's own place 40 m north.
class MinimapPlacesTest : public DataFolderTest {
protected:
    static constexpr double RADIUS = 300.0;

    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        // Each conversion below depends on this reference tile, so it comes before the centre and
        // the places' coordinates are worked out.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        MinimapPlaces::clear();
        centre = TerrainManager::gps_to_world(-1.55, 47.21);
        const glm::dvec2 ecole = TerrainManager::world_to_gps(centre + glm::dvec2(50.0, 0.0));
        // 0.96 of 300 m is 288 m: inside the view's radius, yet too near the rim for a disc.
        const glm::dvec2 gare = TerrainManager::world_to_gps(centre - glm::dvec2(0.96 * RADIUS, 0.0));
        // The place of type culte shares the school's spot, so a missing type filter would show as
        // one item too many. Nine decimals of a degree are about a tenth of a millimetre, well
        // under the tolerance used on the school's position.
        write(PublicPlaces::FILE, engine::format(R"({"lieux": [
            {"id": "e", "type": "ecole", "nom": "École Lamoricière", "lon": %.9f, "lat": %.9f},
            {"id": "g", "type": "gare", "nom": "Gare", "lon": %.9f, "lat": %.9f},
            {"id": "c", "type": "culte", "nom": "Église", "lon": %.9f, "lat": %.9f}]})",
                                                  ecole.x, ecole.y, gare.x, gare.y, ecole.x, ecole.y));
        PublicPlaces::reload();
        // The point's y counts towards north, so 40 here becomes -40 on the world's z axis.
        write("missions/rue.json", R"({"id": "rue", "origin": {"lon": -1.55, "lat": 47.21},
            "points": [{"id": "nord", "x": 0, "y": 40, "z": 0}]})");
        // The player's places refer to this point as mp:rue/nord, so it has to be loaded before
        // the list is first asked for.
        MissionPlaces::reload(data / MissionPlaces::DIR);
        // Both entries name a valid spot; the second lacks a carte and for that reason stays off
        // the map.
        write(GpsPlaces::DATA_PATH, R"({"lieux": [
            {"id": "mien", "nom": "Chez Paul", "lieu": "mp:rue/nord", "carte": {"lettre": "P"}},
            {"id": "sans_carte", "nom": "Sans carte", "lieu": "mp:rue/nord"}]})");
    }
    void TearDown() override {
        // The base class's own TearDown comes last, after the caches filled from its folder are
        // emptied.
        MinimapPlaces::clear();
        PublicPlaces::clear();
        MissionPlaces::clear();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
    // The view faces north and its centre is moved by the offset, which changes the distance to
    // each place without touching the cached list.
    [[nodiscard]] MinimapView view_at(glm::dvec2 offset) const { return {centre + offset, 0.0, RADIUS}; }

    glm::dvec2 centre{0.0};
};

TEST_F(MinimapPlacesTest, PublicPlacesOfShownTypesThenThePlayersOwnWithTheirIcons) {
    const std::vector<MinimapPlaceItem>& items = MinimapPlaces::items();
    ASSERT_EQ(items.size(), 3u);  // no place of worship, no player place without a card
    // É takes two bytes in UTF-8, so the letter has to be the name's first character and not its
    // first byte.
    EXPECT_EQ(items[0].letter, "É");
    EXPECT_EQ(items[0].colour.rgba(), ECOLE.rgba());
    EXPECT_EQ(items[0].nom, "École Lamoricière");
    EXPECT_NEAR(glm::length(items[0].xz - (centre + glm::dvec2(50.0, 0.0))), 0.0, 1e-3);
    EXPECT_EQ(items[1].letter, "G");
    EXPECT_EQ(items[2].letter, "P");
    // The card gives a letter but no colour, and the place then gets this opaque grey.
    EXPECT_EQ(items[2].colour.rgba(), 0x808080FFu);
    EXPECT_NEAR(glm::length(items[2].xz - (centre + glm::dvec2(0.0, -40.0))), 0.0, 1e-6);
}

TEST_F(MinimapPlacesTest, TheNearestDrawnPlaceWithin120MetresIsNamed) {
    const std::vector<MinimapPlaceItem>& items = MinimapPlaces::items();
    struct Case {
        const char* what;
        glm::dvec2 offset;        // of the view's centre from the origin
        std::optional<size_t> named;
    };
    // From (50, 30) the school is 30 m away and the player's place about 86 m, so both are in
    // range and the nearer wins. From (90, 130) they are about 136 m and 192 m away, inside the
    // 300 m view but beyond the 120 m for names.
    const std::vector<Case> cases = {
        {"the player's place at 40 m before the school at 50 m", {0, 0}, 2},
        {"the school alone near", {50, 30}, 0},
        {"both beyond 120 m", {90, 130}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MinimapPlaces::named(items, view_at(c.offset)), c.named) << c.what;
    // Equally near: the earlier item.
    std::vector<MinimapPlaceItem> twins = {items[0], items[0]};
    // Both twins are 10 m away, so a later item has to be strictly nearer to take the name.
    EXPECT_EQ(MinimapPlaces::named(twins, view_at({50, 10})), 0u);
}

TEST_F(MinimapPlacesTest, DrawsTheDiscsInsideTheViewOnly) {
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    MinimapPlaces::draw(view_at({0, 0}), canvas, {200, 200}, 100, engine::CanvasItem::default_font());
    const std::vector<uint32_t> colours = colours_drawn(canvas);
    EXPECT_TRUE(drawn_in(colours, ECOLE));
    EXPECT_FALSE(drawn_in(colours, GARE));  // at 0.96 of the view radius

    canvas.begin_frame();
    // Moving the centre 150 m west leaves the station 138 m away, or 46 px on this 100 px disk,
    // well inside. This shows that the first frame left it out for its distance and not for its
    // type.
    MinimapPlaces::draw(view_at({-0.5 * RADIUS, 0}), canvas, {200, 200}, 100, engine::CanvasItem::default_font());
    EXPECT_TRUE(drawn_in(colours_drawn(canvas), GARE));
}

TEST_F(MinimapPlacesTest, MovingTheReferenceTileRebuildsTheList) {
    // The position is copied by value, because the list it comes from is rebuilt once the
    // reference moves.
    const glm::dvec2 before = MinimapPlaces::items()[0].xz;
    const glm::dvec2 tile = TerrainManager::reference_position();
    TerrainManager::set_reference_position(tile + glm::dvec2(1.0, 0.0));
    const glm::dvec2 after = MinimapPlaces::items()[0].xz;
    // World coordinates are measured from the reference tile, so when that moves one tile east, a
    // fixed place ends up one tile further west.
    EXPECT_NEAR(after.x, before.x - engine::map::TILE_SIZE, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
}

// The discs as the screen shows them, on the off-screen GL renderer.
TEST_F(MinimapPlacesTest, TheSchoolShowsAsAWhiteLetterOnItsColouredDisc) {
    constexpr int SIZE = 512;
    constexpr float R = 240.0f;  // px: a disc of 13.2 px, its letter 19 px
    engine::render::RenderServerSettings settings;
    settings.backend = engine::render::BackendChoice::gl;
    settings.offscreen = true;
    settings.width = SIZE;
    settings.height = SIZE;
    settings.vsync = false;
    engine::render::RenderServer server(settings);
    // A machine without OpenGL skips this test rather than failing it; the checks on vertex
    // colours above need no renderer.
    if (!server.is_gl()) GTEST_SKIP() << "OpenGL 3.3 indisponible ici : tests d'image sautés";
    engine::ui::Canvas canvas;
    canvas.begin_frame();
    const glm::vec2 c(SIZE / 2.0f, SIZE / 2.0f);
    MinimapPlaces::draw(view_at({0, 0}), canvas, c, R, engine::CanvasItem::default_font());
    engine::render::CanvasDrawList list;
    canvas.build(list);
    server.set_canvas(&list);
    server.draw();
    const engine::render::Image image = server.viewport_get_image(server.main_viewport());
    // The server was given a pointer to a local list that is destroyed before the server, so the
    // pointer is taken back first.
    server.set_canvas(nullptr);
    ASSERT_EQ(image.width, SIZE);
    const auto pixel = [&](int x, int y) {
        // The image is stored row by row with four bytes per pixel, of which alpha is left out.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
        return glm::vec3(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]);
    };
    // The school stands 50 m east: 40 px right of the centre.
    const float rad = 0.055f * R;
    // 1.5 · 13.2 = 19.8, rounded down to a 19 px letter.
    const float letter = std::floor(1.5f * rad);
    const glm::ivec2 school(static_cast<int>(c.x + 40.0f), static_cast<int>(c.y));
    // The sample lies 10 px below the disc's centre. The letter's baseline is about 6 px below it
    // and the disc's radius is 13.2 px, so this pixel shows the plain fill.
    const glm::vec3 below = pixel(school.x, school.y + static_cast<int>(0.8f * rad));
    const glm::vec3 disc = glm::vec3(ECOLE.r, ECOLE.g, ECOLE.b) * 255.0f;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(below[k], disc[k], 8.0f) << "disc under the letter, channel " << k;
    // The letter's white strokes above its baseline, over the disc and inside its ring.
    int white = 0;
    // The rows run from one letter height above the baseline down to the baseline itself, from 12
    // px above the disc's centre to 6 px below.
    for (int y = school.y + static_cast<int>(0.36f * letter - letter); y <= school.y + static_cast<int>(0.36f * letter); ++y) {
        for (int x = school.x - static_cast<int>(letter / 2); x <= school.x + static_cast<int>(letter / 2); ++x) {
            // Beyond 0.75 of the radius, about 9.9 px, the ring's pixels could be counted as
            // strokes.
            if (glm::length(glm::vec2(x - school.x, y - school.y)) > 0.75f * rad) continue;
            const glm::vec3 p = pixel(x, y);
            white += p.r > 220 && p.g > 220 && p.b > 220;
        }
    }
    EXPECT_GT(white, 15) << white;
    // Away from every disc and name, nothing.
    EXPECT_LT(glm::length(pixel(SIZE / 2 - 120, SIZE / 2 + 120)), 10.0f);
}

// A straight route east along z = 0 from x0, with its stops.
FerryNetwork::RoutePtr route(const std::string& ref, double x0, double length, std::vector<FerryStop> stops,
                             glm::vec4 colour = {0.1647f, 0.6667f, 0.7137f, 1.0f}) {
    auto r = std::make_shared<FerryRoute>();
    r->ref = ref;
    r->line->points = {{x0, 0, 0}, {x0 + length, 0, 0}};
    // Each entry is the length run up to its point. A stop's own distance is read on the same
    // scale, so a stop at d stands at x0 + d.
    r->line->distances = {0.0f, static_cast<float>(length)};
    r->line->colour = colour;
    r->stops = std::move(stops);
    return r;
}

class MinimapFerriesTest : public ::testing::Test {
protected:
    // Clearing beforehand too means that a list left by some other test cannot pass for this
    // one's.
    void SetUp() override { MinimapFerries::clear(); }
    void TearDown() override { MinimapFerries::clear(); }
};

TEST_F(MinimapFerriesTest, EachLineIsSampledOnceWithTheStopsOfItsFirstRoute) {
    FerryNetwork network;
    // N1 comes twice, as the two directions of a line would. The second route adds neither a line
    // nor its Quai retour, even though that stop's name is new.
    network.routes = {route("N1", 0, 100, {{"Gare Maritime", 0.0}, {"Trentemoult", 100.0}}),
                      route("N1", 0, 100, {{"Trentemoult", 0.0}, {"Quai retour", 50.0}}),
                      route("N2", 0, 30, {{"Rezé", 30.0}}, {1, 0, 0, 1})};
    MinimapFerries::collect(network);
    ASSERT_EQ(MinimapFerries::lines().size(), 2u);
    const MinimapFerryLine& n1 = MinimapFerries::lines()[0];
    EXPECT_EQ(n1.ref, "N1");
    // One point every 15 m gives seven up to 90; the end at 100 is added although it is just 10 m
    // further, so the line reaches its last stop.
    ASSERT_EQ(n1.points.size(), 8u);  // 0, 15 … 90, then 100
    EXPECT_EQ(n1.points[1], glm::dvec2(15, 0));
    EXPECT_EQ(n1.points.back(), glm::dvec2(100, 0));
    // The corners of the box around the line.
    EXPECT_EQ(n1.min, glm::dvec2(0, 0));
    EXPECT_EQ(n1.max, glm::dvec2(100, 0));
    // Each channel is scaled by 255 and rounded: 0.1647 gives 42, or 0x2A.
    EXPECT_EQ(n1.colour.rgba(), 0x2AAAB6FFu);
    std::vector<std::string> stops;
    for (const MinimapFerryStop& s : MinimapFerries::stops()) stops.push_back(s.name);
    EXPECT_EQ(stops, (std::vector<std::string>{"Gare Maritime", "Trentemoult", "Rezé"}));
    EXPECT_EQ(MinimapFerries::stops()[2].xz, glm::dvec2(30, 0));
    EXPECT_EQ(MinimapFerries::stops()[2].ref, "N2");
}

TEST_F(MinimapFerriesTest, NothingIsDrawnUntilTheNetworkIsReadyThenItIsCollectedOnce) {
    engine::SceneTree tree;
    auto owned = std::make_unique<FerryNetwork>();
    owned->auto_setup = false;
    FerryNetwork* network = static_cast<FerryNetwork*>(tree.root()->add_child(std::move(owned)));
    // The route runs from x = -50 to 50 through the view's centre, and its stop, 50 m along,
    // stands at (0, 0).
    network->routes = {route("N1", -50, 100, {{"Gare Maritime", 50.0}})};
    const engine::ui::Color line{0.1647f, 0.6667f, 0.7137f, 1.0f};
    const MinimapView view{{0, 0}, 0.0, 120.0};
    MinimapLayerScratch scratch;
    engine::ui::Canvas canvas;
    const auto frame = [&] {
        canvas.begin_frame();
        MinimapFerries::draw(&tree, view, canvas, {200, 200}, 100, engine::CanvasItem::default_font(), scratch);
        return colours_drawn(canvas);
    };
    // ready_all is still down. The empty result must not be remembered as the answer, or the
    // ferries would stay missing once the network is ready.
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(MinimapFerries::lines().empty());
    // Out of the scene the minimap does not look for the network.
    network->ready_all = true;
    canvas.begin_frame();
    // The network is ready by now, so it is the null tree alone that keeps the list empty here.
    MinimapFerries::draw(nullptr, view, canvas, {200, 200}, 100, engine::CanvasItem::default_font(), scratch);
    EXPECT_TRUE(MinimapFerries::lines().empty());

    // The first frame with both a tree and a ready network collects the line and draws it at once.
    EXPECT_TRUE(drawn_in(frame(), line));
    ASSERT_EQ(MinimapFerries::lines().size(), 1u);
    // Routes added to the same node later are not sampled again.
    network->routes.push_back(route("N2", 0, 30, {}));
    (void)frame();
    EXPECT_EQ(MinimapFerries::lines().size(), 1u);
    // A line outside the view square is skipped.
    const MinimapView far{{0, 1000}, 0.0, 120.0};
    // The line is still in the list, but it lies 1000 m from this view's centre with a radius of
    // 120 m, so drawing passes over it.
    canvas.begin_frame();
    MinimapFerries::draw(&tree, far, canvas, {200, 200}, 100, engine::CanvasItem::default_font(), scratch);
    EXPECT_FALSE(drawn_in(colours_drawn(canvas), line));
}

}  // namespace
}  // namespace game
