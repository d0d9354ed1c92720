/*
 * Dresses a map tile with furniture, lamps, trees and lawns. The furniture and lamp steps fill
 * named groups of instance transforms in the tile's dressing, while the last step works on the
 * tile node itself and attaches child content. Furniture goes through a model choice, a sort by
 * priority and a clash test in which the lamps are fixed obstacles, so both steps read the same
 * lamp data. Positions are local to the tile, and the origin converts them to world coordinates
 * for terrain heights, zones and lamp records.
 */
#include "src/decor/tile_dressing_layers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <glm/ext/matrix_transform.hpp>

#include "engine/map/map_coords.h"
#include "engine/map/map_surfaces.h"
#include "engine/map/tile_node.h"
#include "src/decor/furniture_models.h"
#include "src/decor/grass_field.h"
#include "src/decor/furniture_nodes.h"
#include "src/decor/lamp_models.h"
#include "src/decor/pitch_nodes.h"
#include "src/decor/shop_glow.h"
#include "src/decor/tree_layer.h"
#include "src/decor/tree_nodes.h"
#include "src/systems/furniture_data.h"
#include "src/systems/ground_surfaces.h"
#include "src/systems/furniture_placement.h"
#include "src/systems/furniture_zones.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using engine::map::FurnitureKind;

// What an item needs besides its position. An item's tag is its index in the candidate list, so
// the items can be sorted and filtered freely while the candidates must keep their order.
struct Candidate {
    std::string_view model;
    int priority = 0;
    double heading = 0.0;
};

// One group per name, in the order the names first come.
class Groups {
public:
    explicit Groups(engine::map::TileDressing& out) : out_(out) {}
    // The reference points into out.groups, which the next new name may reallocate, so use it
    // before calling again. Only names added through this object are found: a group already in the
    // dressing is not reused.
    engine::map::DressingGroup& at(std::string name) {
        const auto it = index_.find(name);
        if (it != index_.end()) return out_.groups[it->second];
        // The size is taken before the group is appended, which makes it the index of the new
        // group.
        index_.emplace(name, out_.groups.size());
        engine::map::DressingGroup& g = out_.groups.emplace_back();
        g.parent = engine::map::FURNITURE_NODE;
        g.name = std::move(name);
        return g;
    }

private:
    engine::map::TileDressing& out_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

int field_or(const DataSet& set, std::string_view name, int fallback) { return set.field(name) >= 0 ? set.field(name) : fallback; }

// An absent field (negative index) and a non-finite value both give the fallback.
double value_or(const DataSet& set, std::size_t i, int f, double fallback) {
    if (f < 0) return fallback;
    const double v = set.value(i, static_cast<std::size_t>(f));
    return std::isfinite(v) ? v : fallback;
}

// A whole-number field, clamped to [lo, hi] before it is cast.
int int_or(const DataSet& set, std::size_t i, int f, int fallback, int lo, int hi) {
    // Casting a double outside int's range is undefined, hence the clamp first. With bounds 1 and
    // 2, a stored 2.7 floors to 2, a 5 becomes 2 and a 0 becomes 1.
    const double v = value_or(set, i, f, fallback);
    return static_cast<int>(std::clamp(std::floor(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// The tile's lamps, world records inside its square.
std::vector<std::uint32_t> tile_lamps(const DataSet* set, const engine::map::TileData& data, glm::dvec3 origin) {
    return FurnitureData::in_rect(set, {origin.x, origin.z, data.tile_size, data.tile_size});
}

}  // namespace

std::string_view TileDressingLayers::default_model(FurnitureKind kind) {
    switch (kind) {
        case FurnitureKind::bench: return FurnitureModels::BENCH_STEEL_BARS;
        case FurnitureKind::litter_bin: return FurnitureModels::BASKET_CYLINDER;
        case FurnitureKind::bicycle_parking: return FurnitureModels::BIKE_HALF_MOON;
        case FurnitureKind::bollard: return FurnitureModels::BOLLARD_THIN;
        case FurnitureKind::fire_hydrant: return FurnitureModels::FIRE_HYDRANT;
        case FurnitureKind::street_cabinet: return FurnitureModels::CABINET_GREY;
        case FurnitureKind::advertising_column: return FurnitureModels::MORRIS_COLUMN;
        case FurnitureKind::poster_panel: return FurnitureModels::POSTER_PANEL;
        case FurnitureKind::clock: return FurnitureModels::CLOCK_POLE;
        case FurnitureKind::shelter: return FurnitureModels::BUS_SHELTER;
        case FurnitureKind::bus_stop: return FurnitureModels::BUS_STOP_POLE;
    }
    // Reached only by a value outside the cases above.
    return FurnitureModels::BOLLARD_THIN;
}

std::string_view TileDressingLayers::model_at(FurnitureKind kind, glm::dvec2 world) {
    const std::string_view model = default_model(kind);
    for (const FurnitureZone& zone : ZONES) {
        // A zone acts only on its own kind and only if it replaces that kind's default model. The
        // first match in the order of ZONES wins where zones overlap.
        if (zone.kind != kind || !zone.replaces(model)) continue;
        const glm::dvec2 centre = TerrainManager::gps_to_world(zone.lon, zone.lat);
        const glm::dvec2 d = world - centre;
        // Squared lengths avoid the root, and the edge counts as inside: with a radius of 100, an
        // offset of (60, 80) gives 10000 and matches.
        if (d.x * d.x + d.y * d.y <= zone.radius * zone.radius) return zone.model;
    }
    return model;
}

// The transform is relative to the tile's origin, height included. A heading of 90 turns the
// model's -z toward +x, which is east.
glm::mat4 TileDressingLayers::placement(glm::dvec2 local, glm::dvec3 origin, double heading, double scale) {
    const double ground = TerrainManager::get_height_at({origin.x + local.x, 0.0, origin.z + local.y});
    // Ground at 42 m under an origin at 40 m gives y = 2. Without a finite height the item stands
    // at the origin's level, since a NaN would spoil the whole matrix.
    const double y = std::isfinite(ground) ? ground - origin.y : 0.0;
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), glm::dvec3(local.x, y, local.y));
    // Clockwise from north (-z) seen from above is a negative turn about +y.
    m = glm::rotate(m, -glm::radians(std::isfinite(heading) ? heading : 0.0), glm::dvec3(0.0, 1.0, 0.0));
    // Being multiplied last, the scale acts first on the model's points, so it enlarges the model
    // about its foot without moving it.
    m = glm::scale(m, glm::dvec3(scale));
    return glm::mat4(m);
}

void TileDressingLayers::furniture(engine::map::TileDressing& out, const engine::map::TileData& data,
                                   glm::dvec3 origin) const {
    if (data.furniture.empty()) return;
    std::vector<Candidate> candidates;
    std::vector<FurniturePlacement::Item> items;
    candidates.reserve(data.furniture.size());
    items.reserve(data.furniture.size());
    for (const engine::map::TileFurniture& f : data.furniture) {
        const glm::dvec2 local(f.pos.x, f.pos.z);
        const std::string_view model = model_at(f.kind, local + glm::dvec2(origin.x, origin.z));
        // The tag is read before the candidate is pushed, so it equals that candidate's index.
        items.push_back({local, static_cast<std::uint32_t>(candidates.size())});
        // A model without a priority gets 9 and is sorted after those with lower values.
        candidates.push_back({model, FurnitureModels::priority(model).value_or(9), f.heading});
    }
    // The lower priority first, then the tile's order: the earlier of two clashing items stays.
    std::stable_sort(items.begin(), items.end(), [&candidates](const auto& a, const auto& b) {
        return candidates[a.tag].priority < candidates[b.tag].priority;
    });
    std::vector<FurniturePlacement::Obstacle> obstacles;
    const FurnitureData::SetRef lamps = FurnitureData::get_set(FurnitureData::LAMPS);
    for (const std::uint32_t i : tile_lamps(lamps.get(), data, origin)) {
        // Lamp records are in world coordinates while the items are local, so the origin is
        // subtracted before the two are compared.
        obstacles.push_back({lamps->positions[i] - glm::dvec2(origin.x, origin.z), LAMP_FOOT});
    }
    const FurniturePlacement index = FurniturePlacement::from_data(data);
    const auto radius_of = [&candidates](const FurniturePlacement::Item& item) {
        // The radius is the smaller half-extent, raised to MIN_RADIUS when below it, so the ends
        // of a long item are not covered. A model with no known footprint gets 0.
        const auto half = FurnitureModels::extent(FurnitureModels::FOOTPRINT, candidates[item.tag].model);
        return half ? std::max(std::min(half->x, half->y), MIN_RADIUS) : 0.0;
    };
    const FurniturePlacement::Result placed = index.place(items, radius_of, obstacles);
    // Groups in the tile's order of items, whatever order placement ran in.
    std::vector<FurniturePlacement::Item> kept = placed.kept;
    // Tags are unique, so an unstable sort still gives one definite order.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    Groups groups(out);
    for (const FurniturePlacement::Item& item : kept) {
        const Candidate& c = candidates[item.tag];
        const glm::mat4 m = placement(item.pos, origin, c.heading);
        // Each item goes into both the near and the far group with the same matrix, so the two
        // forms of a model coincide.
        groups.at(std::string(c.model) + engine::map::NEAR_SUFFIX).transforms.push_back(m);
        groups.at(std::string(c.model) + engine::map::FAR_SUFFIX).transforms.push_back(m);
    }
}

void TileDressingLayers::lamps(engine::map::TileDressing& out, const engine::map::TileData& data,
                               glm::dvec3 origin) const {
    const FurnitureData::SetRef set = FurnitureData::get_set(FurnitureData::LAMPS);
    if (!set) return;
    // Field indices are looked up once before the loop; -1 marks an absent field, which the
    // readers below turn into their fallback.
    const int f_model = field_or(*set, "model", -1);
    const int f_height = field_or(*set, "height", -1);
    const int f_colour = field_or(*set, "colour", -1);
    const int f_light = field_or(*set, "light", -1);
    const int f_heading = field_or(*set, "heading", -1);
    const int f_heads = field_or(*set, "heads", -1);
    Groups groups(out);
    for (const std::uint32_t i : tile_lamps(set.get(), data, origin)) {
        // A lamp without a model becomes POST_TOP, and a number beyond the table is clamped, which
        // keeps the MODEL_NAMES lookup below in range.
        const int model = int_or(*set, i, f_model, LampModels::POST_TOP, 0, LampModels::MODEL_COUNT - 1);
        const int heads = int_or(*set, i, f_heads, 1, 1, 2);
        // This clamp relies on LIGHT_LED being the lowest light kind and LIGHT_WARM the highest.
        const int light = int_or(*set, i, f_light, LampModels::LIGHT_LED, LampModels::LIGHT_LED, LampModels::LIGHT_WARM);
        const int colour = int_or(*set, i, f_colour, 0, 0, static_cast<int>(LampModels::COLOURS.size()) - 1);
        const double scale = LampModels::instance_scale(model, value_or(*set, i, f_height, 0.0));
        // Models that do not face the road ignore the recorded heading and stand at 0.
        const double heading = LampModels::faces_road(model) ? value_or(*set, i, f_heading, 0.0) : 0.0;
        std::string name(LampModels::MODEL_NAMES[static_cast<std::size_t>(model)]);
        // Two recorded heads change the group only for models with a twin form; the others keep
        // the single-head name.
        if (heads >= 2 && LampModels::supports_twin(model)) name += LampModels::TWIN_SUFFIX;
        engine::map::DressingGroup& g = groups.at(std::move(name));
        g.transforms.push_back(placement(set->positions[i] - glm::dvec2(origin.x, origin.z), origin, heading, scale));
        // Pushed together with the transform: the same index in both lists must describe the same
        // lamp.
        g.custom.push_back(LampModels::instance_custom(colour, false, light));
    }
}

void TileDressingLayers::trees(engine::map::TileDressing& out, const engine::map::TileData& data, glm::dvec3 origin) const {
    TreeLayer().trees(out, data, origin);
}

void TileDressingLayers::grass(engine::map::TileNode& tile) const {
    // These four steps do not depend on grass, so they must stay ahead of the early returns below;
    // otherwise a profile without grass would lose its trees, furniture, shop glow and pitches.
    TreeNodes::build(tile, TreeDistances::of_profile());
    FurnitureNodes::build(tile, FurnitureQuality::profile());
    ShopGlow::register_fronts(&tile, tile.fronts());
    PitchNodes::build(tile);
    // The lawns' strips, when the profile grows grass at all.
    if (GrassField::radius() <= 0.0) return;
    std::vector<std::vector<glm::dvec2>> outers;
    std::vector<std::vector<glm::dvec2>> holes;
    for (const engine::map::TileArea& area : tile.data().areas) {
        // Forests are left out even when their ground layer is the lawn's.
        if (GroundSurfaces::area_layer(area.kind) != "pelouse" || area.kind == engine::map::AreaKind::forest) continue;
        for (size_t r = 0; r < area.rings.size(); ++r) {
            // The first ring of an area is its outline and the later ones are holes. The rings of
            // all areas are pooled into two lists, so a hole is no longer tied to its own outline.
            std::vector<glm::dvec2>& ring = (r == 0 ? outers : holes).emplace_back();
            for (const engine::map::TilePoint& p : area.rings[r]) ring.emplace_back(p.x, p.z);
        }
    }
    if (outers.empty()) return;
    // A tile without a positive size falls back to the map's standard one.
    const double size = tile.data().tile_size > 0.0F ? tile.data().tile_size : engine::map::TILE_SIZE;
    auto result = std::make_shared<GrassResult>();
    const glm::vec3 corner = tile.position();
    result->origin = glm::dvec2(corner.x, corner.z);
    result->spans = GrassLayer::strips_of(outers, holes, size);
    // With no strip to grow, no layer is added to the tile.
    if (result->empty()) return;
    // The lawn is draped over the terrain a little above it.
    result->height = [](double x, double z) {
        return TerrainManager::get_height_at(glm::dvec3(x, 0.0, z)) + engine::map::AREA_LIFT;
    };
    tile.add_child(std::make_unique<GrassLayer>(std::move(result)));
}

}  // namespace game
