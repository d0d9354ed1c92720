// The building rules and builders over a whole dense old-town tile on one thread, the budget
// being the building layer of such a tile in 20 ms on one worker: each footprint decided
// (typology, style, roof, colours, height, façade values), its walls with their shop fronts and
// passages, the passages' sides and ceilings, a mansard on old pitched buildings, a lidar roof
// where one is measured or else a flat roof, and the records turned into surfaces.
//   BM_SyntheticOldTown: terraced blocks of 18 buildings each filling a 415 m tile (972
//   footprints), with shops and passages, no data files.
//   BM_DemoDenseTile/0: the demo city's densest tile (place du Commerce) with its BD TOPO,
//   façade tags, lidar roofs, passages and shops looked up beforehand: the rules and builders
//   alone. /1: with those lookups inside the timing, as a building layer would make them.
//   BM_DemoDenseTileLayer: the game's building layer itself on that tile (lookups, rules,
//   builders, shop fronts), one thread; "mesh_boxes_us" and "mesh_layer_us" the whole tile's
//   meshing with the map's plain boxes and with the layer, "extra_us" their difference.
// "mansards" and "mansards_refused" count the old pitched buildings that got a mansard and those
// whose outline refused the inset (a flat roof at the eaves instead).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_reader.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/bdtopo_index.h"
#include "src/systems/building_passages.h"
#include "src/systems/building_tags.h"
#include "src/systems/lidar_roofs.h"
#include "src/systems/nantes_building_walls.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_building_layer.h"
#include "src/systems/tile_ground_shaper.h"

namespace {

using game::NantesBuildings;
using game::NantesBuildingRoofs;
using game::NantesBuildingWalls;
using Ring = engine::geom::Ring;

const engine::io::Json& no_tags() {
    static const engine::io::Json empty = engine::io::Json::object();
    return empty;
}

// What the layer knows of a footprint before deciding it.
struct Footprint {
    Ring local;                 // tile frame
    int kind = 0;
    int levels = 4;
    double base = 0.0;          // m
    glm::dvec2 gps{0.0};
    double distance = 0.0;      // m from the historic centre
    double variation = 0.0;
    const engine::io::Json* tags = &no_tags();
    game::BdTopoAttributes bd;
    std::vector<game::WallOpening> openings;
    const game::LidarRoof* lidar = nullptr;
};

struct TileOut {
    game::BuildingArrays walls, roofs, sides, ceilings;
    std::size_t mansards = 0, mansards_refused = 0;  // refused: a flat roof instead
};

void build_footprint(TileOut& out, const Footprint& f, const game::EdgeShops* shops, glm::dvec2 origin) {
    using T = NantesBuildings::Typology;
    const double area = std::abs(engine::geom::signed_area(f.local));
    const T t = NantesBuildings::typology_bdtopo(f.bd, f.kind, f.levels, area, f.distance);
    const auto ti = static_cast<std::size_t>(t);
    const bool island = NantesBuildings::on_island(f.gps);
    const bool heritage = NantesBuildings::in_heritage_centre(f.gps);
    const auto style = NantesBuildings::facade_style(*f.tags, f.bd, t, f.levels, island, f.variation, heritage);
    const auto roof = NantesBuildings::roof_for(*f.tags, f.bd, t, style);
    const glm::vec4 wall = NantesBuildings::wall_colour(*f.tags, style, f.variation);
    const glm::vec4 roof_colour = NantesBuildings::roof_colour(*f.tags, roof);
    const double height = NantesBuildings::wall_height(t, f.levels);

    game::WallOptions options;
    options.custom = NantesBuildings::facade_custom(style, NantesBuildings::GROUND_FLOOR[ti], NantesBuildings::UPPER_FLOOR[ti]);
    options.shops = shops;
    options.openings = f.openings;
    NantesBuildingWalls::add_walls(out.walls, f.local, f.base, height, wall, options);
    if (!f.openings.empty()) {
        game::OpeningSideLook look;
        look.color = wall;
        look.custom = options.custom;
        NantesBuildingWalls::add_opening_sides(out.sides, out.ceilings, f.local, f.base, f.openings, look);
    }
    const double eaves = f.base + height;
    if (f.lidar != nullptr && !f.lidar->tris.empty()) {
        std::vector<glm::dvec3> tris = f.lidar->tris;
        for (glm::dvec3& v : tris) v -= glm::dvec3(origin.x, 0.0, origin.y);
        game::LidarRoofs::add_roof_mesh(out.roofs, tris, roof_colour);
    } else if (t == T::ANCIEN && roof != NantesBuildings::Roof::FLAT) {
        game::MansardSettings mansard;
        mansard.pans = roof_colour;
        ++(NantesBuildingRoofs::add_mansard(out.roofs, out.roofs, f.local, eaves, mansard) ? out.mansards : out.mansards_refused);
    } else {
        NantesBuildingRoofs::add_flat_roof(out.roofs, f.local, eaves, roof_colour);
    }
}

struct TileFigures {
    std::size_t vertices = 0, mansards = 0, mansards_refused = 0;
};

// The tile's buildings, then its records made ready for the renderer.
TileFigures build_tile(const std::vector<Footprint>& footprints, const game::ShopAssignment& shops, glm::dvec2 origin) {
    TileOut out;
    for (std::size_t i = 0; i < footprints.size(); ++i) {
        const auto s = shops.find(static_cast<int>(i));
        build_footprint(out, footprints[i], s != shops.end() ? &s->second : nullptr, origin);
    }
    game::NantesBuildingArrays::append_roof_mesh(out.roofs, out.ceilings);
    TileFigures figures{0, out.mansards, out.mansards_refused};
    for (const game::BuildingArrays* a : {&out.walls, &out.sides, &out.roofs}) {
        const engine::render::SurfaceArrays s = game::NantesBuildingArrays::to_surface(*a);
        figures.vertices += s.positions.size();
        benchmark::DoNotOptimize(s.custom.data());
    }
    return figures;
}

void report(benchmark::State& state, const TileFigures& figures, std::size_t footprints, std::size_t shops) {
    state.counters["footprints"] = static_cast<double>(footprints);
    state.counters["shops"] = static_cast<double>(shops);
    state.counters["vertices"] = static_cast<double>(figures.vertices);
    state.counters["mansards"] = static_cast<double>(figures.mansards);
    state.counters["mansards_refused"] = static_cast<double>(figures.mansards_refused);
}

std::vector<Ring> locals_of(const std::vector<Footprint>& footprints) {
    std::vector<Ring> out;
    out.reserve(footprints.size());
    for (const Footprint& f : footprints) out.push_back(f.local);
    return out;
}

// Terraced blocks 56 m by 36 m between 10 m streets: seven fronts along each long side and two
// along each short one, 11 m deep, the back wall broken at a middle point. A shop before six
// fronts in ten, a 3 m passage into one building in fifteen.
void synthetic_old_town(std::vector<Footprint>& footprints, std::vector<game::BuildingTags::Shop>& shops) {
    engine::Rng rng(0x0b0ffa1);
    const auto add = [&](Ring ring, glm::dvec2 front, glm::dvec2 out_dir) {
        Footprint f;
        f.local = std::move(ring);
        f.levels = static_cast<int>(rng.range_int(3, 6));
        f.gps = NantesBuildings::HISTORIC_CENTER;
        f.variation = rng.next_double();
        static const engine::io::Json mansard = {{"rs", "mansard"}};
        if (rng.chance(0.3)) f.tags = &mansard;
        if (rng.chance(0.6)) shops.push_back({rng.chance(0.2) ? game::BuildingTags::SHOP_FOOD : game::BuildingTags::SHOP_RETAIL,
                                              front + out_dir * 0.6});
        if (rng.chance(1.0 / 15.0)) {
            const glm::dvec2 side(-out_dir.y, out_dir.x);
            const Ring passage = {front - side * 1.5 + out_dir * 0.5, front + side * 1.5 + out_dir * 0.5,
                                  front + side * 1.5 - out_dir * 6.0, front - side * 1.5 - out_dir * 6.0};
            f.openings.push_back({passage, 3.5});
        }
        footprints.push_back(std::move(f));
    };
    constexpr double W = 56.0, H = 36.0, STREET = 10.0, DEPTH = 11.0;
    for (int bx = 0; bx < 6; ++bx) {
        for (int bz = 0; bz < 9; ++bz) {
            const double x0 = bx * (W + STREET), z0 = bz * (H + STREET);
            const double w = W / 7.0;
            for (int k = 0; k < 7; ++k) {
                const double a = x0 + k * w, b = a + w, j = rng.range(-0.6, 0.6);
                // North row (front at z0) and south row (front at z0 + H).
                add({{a, z0}, {a, z0 + DEPTH}, {0.5 * (a + b), z0 + DEPTH + j}, {b, z0 + DEPTH}, {b, z0}},
                    {0.5 * (a + b), z0}, {0.0, -1.0});
                add({{a, z0 + H}, {b, z0 + H}, {b, z0 + H - DEPTH}, {0.5 * (a + b), z0 + H - DEPTH + j}, {a, z0 + H - DEPTH}},
                    {0.5 * (a + b), z0 + H}, {0.0, 1.0});
            }
            const double h = (H - 2.0 * DEPTH) / 2.0;
            for (int k = 0; k < 2; ++k) {
                const double a = z0 + DEPTH + k * h, b = a + h;
                add({{x0, a}, {x0 + DEPTH, a}, {x0 + DEPTH, b}, {x0, b}}, {x0, 0.5 * (a + b)}, {-1.0, 0.0});
                add({{x0 + W, a}, {x0 + W, b}, {x0 + W - DEPTH, b}, {x0 + W - DEPTH, a}}, {x0 + W, 0.5 * (a + b)}, {1.0, 0.0});
            }
        }
    }
}

void BM_SyntheticOldTown(benchmark::State& state) {
    std::vector<Footprint> footprints;
    std::vector<game::BuildingTags::Shop> shops;
    synthetic_old_town(footprints, shops);
    const std::vector<Ring> locals = locals_of(footprints);
    TileFigures figures;
    for (auto _ : state) {
        const game::ShopAssignment assigned = NantesBuildingWalls::assign_shops(locals, shops);
        figures = build_tile(footprints, assigned, {0.0, 0.0});
        benchmark::DoNotOptimize(figures);
    }
    report(state, figures, footprints.size(), shops.size());
}
BENCHMARK(BM_SyntheticOldTown)->Unit(benchmark::kMillisecond);

// The demo city's densest tile, as the building data bench measures it.
constexpr int DENSE_X = 32484, DENSE_Y = 22993;

// The densest tile read and the world set up about it, or nothing (the run skipped) when the
// demo city is not generated.
std::optional<engine::map::TileData> dense_tile(benchmark::State& state) {
    const std::filesystem::path data = BRUMALINE_DATA_DIR;
    auto tile = engine::map::read_tile_file(engine::map::MapStreamer::tile_file(data / "tiles3d/twm", DENSE_X, DENSE_Y));
    if (!tile || !std::filesystem::exists(data / game::BdTopoIndex::FILE)) {
        state.SkipWithError("ville de démonstration non générée");
        return std::nullopt;
    }
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data.string()}));
    engine::os::Folders::reset();
    game::TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.5536, 47.2184));
    game::TerrainManager::start();
    return tile;
}

void BM_DemoDenseTile(benchmark::State& state) {
    const auto tile = dense_tile(state);
    if (!tile) return;
    const glm::dvec2 ref = game::TerrainManager::reference_position();
    const glm::dvec2 origin((DENSE_X - ref.x) * engine::map::TILE_SIZE, (DENSE_Y - ref.y) * engine::map::TILE_SIZE);

    std::vector<Footprint> footprints;
    std::vector<Ring> worlds;
    for (const engine::map::TileBuilding& b : tile->buildings) {
        if (b.rings.empty() || b.rings[0].size() < 3) continue;
        Footprint f;
        Ring world;
        glm::dvec2 centre(0.0);
        for (const engine::map::TilePoint& p : b.rings[0]) {
            f.local.emplace_back(p.x, p.z);
            world.push_back(f.local.back() + origin);
            centre += world.back();
        }
        centre /= static_cast<double>(world.size());
        f.kind = static_cast<int>(b.kind);
        f.levels = b.levels > 0 ? b.levels : std::max(1, static_cast<int>(std::lround(b.height / 3.0)));
        f.base = game::TerrainManager::get_height_at({centre.x, 0.0, centre.y});
        f.gps = game::TerrainManager::world_to_gps(centre);
        f.distance = NantesBuildings::distance_to_center(f.gps);
        f.variation = static_cast<double>(engine::mix_seed(b.id, 0x76617269) >> 11) * 0x1.0p-53;
        footprints.push_back(std::move(f));
        worlds.push_back(std::move(world));
    }
    const bool lookups_timed = state.range(0) == 1;
    const engine::geom::Rect2 area{origin, origin + glm::dvec2(engine::map::TILE_SIZE)};
    // The lookups a building layer makes for each footprint, and the tile's shops in its frame.
    const auto look_up = [&](std::vector<game::BuildingTags::Shop>& shops) {
        for (std::size_t i = 0; i < footprints.size(); ++i) {
            Footprint& f = footprints[i];
            glm::dvec2 centre(0.0);
            for (const glm::dvec2 p : worlds[i]) centre += p;
            centre /= static_cast<double>(worlds[i].size());
            f.bd = game::BdTopoIndex::lookup_footprint(worlds[i], centre);
            f.tags = &game::BuildingTags::lookup(centre);
            f.lidar = game::LidarRoofs::lookup(centre);
            f.openings.clear();
            for (const game::BuildingPassages::Opening& o : game::BuildingPassages::openings_for(f.local, origin)) {
                const double ceil = o.mh ? *o.mh : (o.ml ? *o.ml * 3.0 : NantesBuildings::GROUND_FLOOR[0]);
                f.openings.push_back({o.poly, f.base + ceil});
            }
        }
        shops = game::BuildingTags::shops_in(area);
        for (game::BuildingTags::Shop& s : shops) s.pos -= origin;
    };
    std::vector<game::BuildingTags::Shop> shops;
    look_up(shops);  // the tables load here, outside the timing
    const std::vector<Ring> locals = locals_of(footprints);
    TileFigures figures;
    for (auto _ : state) {
        if (lookups_timed) look_up(shops);
        const game::ShopAssignment assigned = NantesBuildingWalls::assign_shops(locals, shops);
        figures = build_tile(footprints, assigned, origin);
        benchmark::DoNotOptimize(figures);
    }
    std::size_t lidar = 0, openings = 0;
    for (const Footprint& f : footprints) {
        lidar += f.lidar != nullptr ? 1 : 0;
        openings += f.openings.size();
    }
    report(state, figures, footprints.size(), shops.size());
    state.counters["lidar_roofs"] = static_cast<double>(lidar);
    state.counters["openings"] = static_cast<double>(openings);
}
BENCHMARK(BM_DemoDenseTile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DemoDenseTileLayer(benchmark::State& state) {
    const auto tile = dense_tile(state);
    if (!tile) return;
    const glm::dvec2 ref = game::TerrainManager::reference_position();
    const glm::dvec3 origin((DENSE_X - ref.x) * engine::map::TILE_SIZE, 0.0, (DENSE_Y - ref.y) * engine::map::TILE_SIZE);
    const engine::map::HeightFunction height = [](double x, double z) {
        return game::TerrainManager::get_height_at({x, 0.0, z});
    };
    // The footprints as the map hands them over (ground under the outline, levels from height).
    std::vector<engine::geom::Ring> outlines;
    for (const engine::map::TileBuilding& b : tile->buildings) {
        if (b.rings.empty() || b.rings[0].size() < 3) continue;
        engine::geom::Ring& ring = outlines.emplace_back();
        for (const engine::map::TilePoint& p : b.rings[0]) ring.emplace_back(p.x, p.z);
    }
    std::vector<engine::map::BuildingFootprint> footprints;
    std::size_t ring = 0;
    for (const engine::map::TileBuilding& b : tile->buildings) {
        if (b.rings.empty() || b.rings[0].size() < 3) continue;
        engine::map::BuildingFootprint fp;
        fp.source = &b;
        fp.outline = outlines[ring++];
        float ground = 1e9F;
        for (const glm::dvec2 p : fp.outline) ground = std::min(ground, static_cast<float>(height(p.x + origin.x, p.y + origin.z)));
        const float h = b.height > 0 ? b.height : 9.0F;
        fp.kind = static_cast<int>(b.kind);
        fp.levels = b.levels > 0 ? b.levels : std::max(1, static_cast<int>(std::lround(h / 3.0F)));
        fp.variation = engine::map::building_variation(b.id);
        fp.ground = ground;
        fp.base = ground + b.min_height;
        fp.top = ground + h;
        footprints.push_back(fp);
    }
    const game::TileBuildingLayer layer;
    engine::map::BuildingLayerResult warm;
    layer.build(warm, footprints, origin);  // the tables load here, outside the timing
    std::size_t vertices = 0;
    std::size_t fronts = 0;
    for (auto _ : state) {
        engine::map::BuildingLayerResult out;
        layer.build(out, footprints, origin);
        vertices = out.walls.vertices.size() + out.roofs.vertices.size();
        fronts = out.fronts.size() / game::TileBuildingLayer::FRONT_STRIDE;
        benchmark::DoNotOptimize(out.walls.vertices.data());
    }
    // The whole tile's meshing, with the map's boxes and with the layer.
    const auto shared = std::make_shared<const engine::map::TileData>(*tile);
    engine::map::TileMesherSettings boxes;
    boxes.shaper = std::make_shared<game::TileGroundShaper>();
    engine::map::TileMesherSettings layered = boxes;
    layered.buildings = std::make_shared<game::TileBuildingLayer>();
    const auto mesh_us = [&](const engine::map::TileMesherSettings& with) {
        constexpr int RUNS = 5;
        benchmark::DoNotOptimize(engine::map::mesh_tile(shared, origin, height, with));
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < RUNS; ++r) benchmark::DoNotOptimize(engine::map::mesh_tile(shared, origin, height, with));
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / RUNS;
    };
    const double boxes_us = mesh_us(boxes);
    const double layer_us = mesh_us(layered);
    state.counters["footprints"] = static_cast<double>(footprints.size());
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["fronts"] = static_cast<double>(fronts);
    state.counters["mesh_boxes_us"] = boxes_us;
    state.counters["mesh_layer_us"] = layer_us;
    state.counters["extra_us"] = layer_us - boxes_us;
}
BENCHMARK(BM_DemoDenseTileLayer)->Unit(benchmark::kMillisecond);

}  // namespace
