#include "src/decor/furniture_nodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/dressing_layers.h"
#include "engine/map/map_coords.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/furniture_bake.h"
#include "src/decor/furniture_models.h"
#include "src/decor/instance_box.h"
#include "src/decor/lamp_models.h"
#include "src/decor/street_lights.h"
#include "src/systems/quay_ladder_group.h"

namespace game {
namespace {

constexpr float HALF_DIAGONAL = 0.7072F;  // of a square cell, per metre of side
constexpr float FADE = 4.0F;              // m, margin of a range's ends against flicker
constexpr int CYLINDER_SIDES = 12;

using CellKey = std::pair<int, int>;

// The side of the cells a group of that reach is cut into: the tile's width divided evenly, as
// wide as keeps a cell's half-diagonal within a quarter of the reach, never under CELL. A far
// reach gains nothing from small cells: each one is a draw call more, its box centre no nearer.
double cell_side(float reach) {
    const double widest = 0.25 * static_cast<double>(reach) / static_cast<double>(HALF_DIAGONAL);
    if (widest <= FurnitureNodes::CELL) return FurnitureNodes::CELL;
    return engine::map::TILE_SIZE / std::ceil(engine::map::TILE_SIZE / widest);
}

// The group's instances cut by cells of `side`, cells in row order; all in one when their box
// is no wider than a cell's, as a split would then only add draw calls.
std::vector<std::vector<LadderInstance>> by_cell(const engine::map::DressingGroup& g, double side) {
    std::map<CellKey, std::vector<LadderInstance>> cells;
    std::vector<LadderInstance> all;
    all.reserve(g.transforms.size());
    for (size_t i = 0; i < g.transforms.size(); ++i) {
        all.push_back({g.transforms[i], i < g.custom.size() ? g.custom[i] : glm::vec4(0.0F)});
    }
    std::vector<std::vector<LadderInstance>> out;
    if (ground_half_diagonal(all) <= static_cast<float>(side) * HALF_DIAGONAL) {
        out.push_back(std::move(all));
        return out;
    }
    for (LadderInstance& inst : all) {
        const glm::vec4& p = inst.transform[3];
        const CellKey key{static_cast<int>(std::floor(p.x / side)), static_cast<int>(std::floor(p.z / side))};
        cells[key].push_back(inst);
    }
    for (auto& [key, instances] : cells) out.push_back(std::move(instances));
    return out;
}

// The ends of a group's levels before a cell's box widens them.
struct Reach {
    float begin = 0.0F;  // 0: drawn from the camera on
    float end = 0.0F;
    float begin_margin = 0.0F;
};

// One node per cell, its range widened by the cell's own box so that each instance, measured
// to the box centre, draws to the group's reach.
void add_cells(engine::Node& parent, const engine::map::DressingGroup& g, LadderGroupSettings s, Reach r) {
    for (std::vector<LadderInstance>& instances : by_cell(g, cell_side(r.end))) {
        const float w = ground_half_diagonal(instances);
        s.range = {r.begin > 0.0F ? std::max(0.0F, r.begin - w) : 0.0F, r.end + w, r.begin_margin, FADE};
        parent.emplace_child<QuayLadderGroup>(g.name, s, std::move(instances));
    }
}

// The feet of a baked mesh's items and the widest of their distances.
struct Span {
    glm::vec2 lo{0.0F}, hi{0.0F};
    float begin = 0.0F, end = 0.0F;
    bool any = false;
    void add(const std::vector<glm::mat4>& transforms, float b, float e) {
        for (const glm::mat4& m : transforms) {
            const glm::vec2 p(m[3].x, m[3].z);
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            begin = any ? std::min(begin, b) : b;
            end = any ? std::max(end, e) : e;
            any = true;
        }
    }
};

// The node of a baked mesh, drawn while any of its items may be, measured to its box's centre
// (the shader keeps each item to its own distances). Its mesh comes once the camera is near
// enough and a worker has baked it (FurnitureBake).
engine::MeshInstance3D* add_baked(engine::Node& parent, const char* name, const Span& span,
                                  engine::render::ShadowCasting shadows) {
    if (!span.any) return nullptr;
    const float w = 0.5F * glm::length(span.hi - span.lo);
    auto* node = parent.emplace_child<engine::MeshInstance3D>(name);
    node->set_cast_shadows(shadows);
    node->set_visibility_range({span.begin > 0.0F ? std::max(0.0F, span.begin - w - FADE) : 0.0F, span.end + w + FADE, 0.0F, FADE});
    return node;
}

// The lamp heads of a group in world metres, with their kind of light.
void add_heads(const engine::map::DressingGroup& g, const FurnitureNodes::LampGroup& lamp, const glm::mat4& tile,
               std::vector<glm::vec3>& points, std::vector<uint8_t>& kinds) {
    const std::vector<glm::dvec3> offsets = LampModels::light_offsets(lamp.model, lamp.twin ? 2 : 1);
    for (size_t i = 0; i < g.transforms.size(); ++i) {
        const float alpha = i < g.custom.size() ? g.custom[i].w : 0.0F;
        const int kind = std::clamp(static_cast<int>(std::lround(alpha)) % 4, LampModels::LIGHT_LED, LampModels::LIGHT_WARM);
        const glm::mat4 m = tile * g.transforms[i];
        for (const glm::dvec3& o : offsets) {
            points.emplace_back(m * glm::vec4(glm::vec3(o), 1.0F));
            kinds.push_back(static_cast<uint8_t>(kind));
        }
    }
}

engine::physics::Shape shape_of(const FurnitureCollision& c) {
    if (c.type == FurnitureCollision::Type::box) return engine::physics::Shape::box(glm::vec3(c.size * 0.5));
    std::vector<glm::vec3> ring;
    ring.reserve(2 * CYLINDER_SIDES);
    for (int i = 0; i < CYLINDER_SIDES; ++i) {
        const double a = 2.0 * std::numbers::pi * i / CYLINDER_SIDES;
        const float x = static_cast<float>(c.radius * std::cos(a));
        const float z = static_cast<float>(c.radius * std::sin(a));
        ring.emplace_back(x, static_cast<float>(-c.height * 0.5), z);
        ring.emplace_back(x, static_cast<float>(c.height * 0.5), z);
    }
    return engine::physics::Shape::convex_hull(std::move(ring));
}

// The shapes of the near groups' items, each placed by its instance.
void add_collisions(const engine::map::TileDressing& dressing, engine::Node& parent) {
    std::unique_ptr<engine::StaticBody3D> body;
    for (const engine::map::DressingGroup& g : dressing.groups) {
        if (g.parent != engine::map::FURNITURE_NODE) continue;
        const auto group = FurnitureNodes::furniture_group(g.name);
        if (!group || group->lod != 0) continue;
        const FurnitureCollision c = FurnitureModels::collision(group->id);
        if (c.empty()) continue;
        if (!body) body = std::make_unique<engine::StaticBody3D>(FurnitureNodes::COLLISION_NODE);
        for (const glm::mat4& m : g.transforms) {
            auto* shape = body->emplace_child<engine::CollisionShape3D>(std::string(group->id), shape_of(c));
            engine::Transform3D at;
            at.basis = glm::mat3(m);
            at.origin = glm::vec3(m[3]) + at.basis * glm::vec3(c.center);
            shape->set_transform(at);
        }
    }
    if (body) parent.add_child(std::move(body));
}

}  // namespace

std::optional<FurnitureNodes::FurnitureGroup> FurnitureNodes::furniture_group(std::string_view name) {
    for (int lod = 0; lod < 2; ++lod) {
        const std::string_view suffix = lod == 0 ? engine::map::NEAR_SUFFIX : engine::map::FAR_SUFFIX;
        if (!name.ends_with(suffix)) continue;
        const std::string_view id = name.substr(0, name.size() - suffix.size());
        for (const std::string_view known : FurnitureModels::ALL)
            if (known == id) return FurnitureGroup{known, lod};
    }
    return std::nullopt;
}

std::optional<FurnitureNodes::LampGroup> FurnitureNodes::lamp_group(std::string_view name) {
    const bool twin = name.ends_with(LampModels::TWIN_SUFFIX);
    const std::string_view mesh = twin ? name.substr(0, name.size() - LampModels::TWIN_SUFFIX.size()) : name;
    for (int model = 0; model < LampModels::MODEL_COUNT; ++model) {
        if (LampModels::MODEL_NAMES[static_cast<size_t>(model)] != mesh) continue;
        if (twin && !LampModels::supports_twin(model)) return std::nullopt;
        return LampGroup{model, twin};
    }
    return std::nullopt;
}

void FurnitureNodes::build(engine::map::TileNode& tile, const ContentProfile& profile) {
    build(tile, tile.dressing(), profile);
}

void FurnitureNodes::build(engine::Node3D& tile, const engine::map::TileDressing& dressing, const ContentProfile& profile) {
    bool any = false;
    for (const engine::map::DressingGroup& g : dressing.groups)
        any = any || (g.parent == engine::map::FURNITURE_NODE && !g.transforms.empty());
    if (!any) return;
    engine::Node* found = tile.find_child(engine::map::FURNITURE_NODE);
    if (found != nullptr && found->child_count() > 0) return;
    auto* furniture = found != nullptr ? dynamic_cast<engine::Node3D*>(found)
                                       : tile.emplace_child<engine::Node3D>(engine::map::FURNITURE_NODE);
    if (furniture == nullptr) return;

    const auto scale = static_cast<float>(profile.range_scale);
    const glm::mat4 tile_to_world = tile.global_transform().to_mat4();
    std::vector<glm::vec3> heads;
    std::vector<uint8_t> kinds;
    using Bake = FurnitureBake;
    std::vector<Bake::Input> bake;
    std::array<Span, Bake::KINDS> spans;
    const auto lamp_reach = static_cast<float>(profile.lamp_range);
    for (const engine::map::DressingGroup& g : dressing.groups) {
        if (g.parent != engine::map::FURNITURE_NODE || g.transforms.empty()) continue;
        if (const auto item = furniture_group(g.name)) {
            std::shared_ptr<engine::Mesh> mesh = FurnitureModels::mesh(item->id, item->lod);
            if (!mesh) continue;
            const auto detail = static_cast<float>(FurnitureModels::distance(FurnitureModels::LOD_DISTANCE, item->id)) * scale;
            const auto reach = static_cast<float>(FurnitureModels::distance(FurnitureModels::VISIBILITY, item->id)) * scale;
            if (item->lod == 0) {
                // Drawn by model and cell; its shadows come from the tile's baked copy, of the
                // far level where the model has one (as the trees' shadow copies).
                std::shared_ptr<engine::Mesh> caster = FurnitureModels::mesh(item->id, 1);
                spans[Bake::SHADOWS].add(g.transforms, 0.0F, detail);
                bake.push_back({caster ? std::move(caster) : mesh, g.transforms, {}, 0.0F, detail, Bake::SHADOWS});
                LadderGroupSettings s;
                s.mesh = std::move(mesh);
                s.shadows = engine::render::ShadowCasting::off;
                add_cells(*furniture, g, std::move(s), {0.0F, detail, 0.0F});
            } else {
                spans[Bake::FAR].add(g.transforms, detail, reach);
                bake.push_back({std::move(mesh), g.transforms, {}, detail, reach, Bake::FAR});
            }
        } else if (const auto lamp = lamp_group(g.name)) {
            std::shared_ptr<engine::Mesh> mesh = LampModels::mesh(lamp->model, lamp->twin);
            if (!mesh) continue;
            spans[Bake::LAMPS].add(g.transforms, 0.0F, lamp_reach);
            bake.push_back({std::move(mesh), g.transforms, g.custom, 0.0F, lamp_reach, Bake::LAMPS});
            add_heads(g, *lamp, tile_to_world, heads, kinds);
        }
    }
    using engine::render::ShadowCasting;
    const Bake::Nodes baked = {
        add_baked(*furniture, BakedFurniture::FAR_NODE, spans[Bake::FAR], ShadowCasting::off),
        add_baked(*furniture, BakedFurniture::LAMPS_NODE, spans[Bake::LAMPS], ShadowCasting::off),
        add_baked(*furniture, BakedFurniture::SHADOWS_NODE, spans[Bake::SHADOWS], ShadowCasting::shadows_only)};
    if (!bake.empty()) furniture->emplace_child<Bake>(std::move(bake), baked);
    add_collisions(dressing, *furniture);
    if (!heads.empty()) {
        StreetLights::ensure(furniture);
        StreetLights::register_lamps(furniture, std::move(heads), std::move(kinds));
    }
}

}  // namespace game
