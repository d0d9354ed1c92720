/*
 * Draws soft dark patches on the ground under cars, trees, lamps, furniture and pedestrians, as
 * one multimesh of flat squares around the camera. _process decides whether they show, rebuilds
 * the standing shapes when something has changed or the camera has moved far enough, then gathers
 * the pedestrians anew. shapes_ therefore has two parts: the first static_count_ entries come from
 * rebuild and the pedestrians follow them. Renderer slots match shapes_ by index, so both parts
 * must be uploaded at the same positions they hold there. The setters only store values and raise
 * rebuild_wanted_, leaving the work to the next shown frame.
 */
#include "src/decor/contact_shadows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/tile_mesher.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/contact_shadow_shader.h"
#include "src/decor/leaf_litter.h"
#include "src/decor/tree_feet.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/furniture_data.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/surface_height.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/temps/day_night_cycle.h"

namespace game {
namespace {

// Looked up at each use and null without a renderer; the shapes are still worked out then, but
// nothing is uploaded.
engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// How far a tile's furniture group may lie from its items.
constexpr float TILE_REACH = static_cast<float>(engine::map::TILE_SIZE * 1.42);
constexpr glm::vec3 START_HALF{100000.0F, 1000.0F, 100000.0F};  // m, the bounds before the first rebuild

// Height is ignored, so a camera high above the street still finds what lies under it.
float flat_distance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The model of a furniture group: its name before "_lod".
std::string model_of(std::string_view group) {
    // Cuts at the last "_lod" and keeps a name without one whole, so all levels of a model share
    // one entry in furniture_radii_.
    const size_t at = group.rfind("_lod");
    return std::string(at == std::string_view::npos ? group : group.substr(0, at));
}

}  // namespace

// The square has sides of 1 and is centred on the origin, so the x and z columns of a shape's
// transform are directly its width and length in metres.
engine::render::SurfaceArrays ContactShadows::flat_square() {
    engine::render::SurfaceArrays quad;
    for (int row = 0; row < 2; ++row) {
        for (int side = 0; side < 2; ++side) {
            quad.positions.emplace_back(static_cast<float>(side) - 0.5F, 0.0F, static_cast<float>(row) - 0.5F);
            quad.normals.emplace_back(0.0F, 1.0F, 0.0F);
            quad.uvs.emplace_back(static_cast<float>(side), static_cast<float>(row));
        }
    }
    // Corners 0 and 1 lie at z -0.5, 2 and 3 at z +0.5; both triangles are wound to face up, like
    // the normals.
    quad.indices = {0, 2, 1, 1, 2, 3};
    return quad;
}

float ContactShadows::range_for(std::string_view preset) {
    if (preset == "tres_bas") return 40.0F;
    if (preset == "mobile") return 45.0F;
    if (preset == "bas") return 50.0F;
    if (preset == "eleve") return 70.0F;
    if (preset == "ultra") return 80.0F;
    // Any other preset, "moyen" among them, gets the middle range.
    return 60.0F;
}

// With ambient occlusion on, the patches show only when more than half the light is diffuse; at
// exactly 0.5 they stay hidden. Without it they show in any light.
bool ContactShadows::wanted(bool on, bool ssao, double diffuse) { return on && (!ssao || diffuse > 0.5); }

// Rises in a straight line from 1 at no diffuse light to OVERCAST_BOOST at full; a value outside 0
// to 1 is clamped first.
double ContactShadows::boost_for(double diffuse) {
    return 1.0 + (OVERCAST_BOOST - 1.0) * std::clamp(diffuse, 0.0, 1.0);
}

// The box is centred on pos across the ground, but its height comes from the shapes, since the
// camera may be far above them. With no shapes it falls back to the height of pos.
engine::render::Aabb ContactShadows::cover(glm::vec3 pos, std::span<const ContactShape> shapes, float reach) {
    float lo = pos.y;
    float hi = pos.y;
    if (!shapes.empty()) {
        lo = std::numeric_limits<float>::max();
        hi = std::numeric_limits<float>::lowest();
        for (const ContactShape& s : shapes) {
            lo = std::min(lo, s.xform[3].y);
            hi = std::max(hi, s.xform[3].y);
        }
    }
    return {{pos.x - reach, lo - COVER_MARGIN, pos.z - reach}, {pos.x + reach, hi + COVER_MARGIN, pos.z + reach}};
}

// Adds the road's lift and the kerb's height to LIFT, so that a patch set from the bare terrain
// height is not buried under a raised road or pavement. Worked out once, at the first call.
float ContactShadows::above_ground() {
    static const float above =
        LIFT + engine::map::TileMesherSettings{}.road_lift + static_cast<float>(TileGroundShaper::KERB_HEIGHT);
    return above;
}

float ContactShadows::ground_y(glm::vec3 p) {
    const glm::dvec2 xz(p.x, p.z);
    // Until the terrain there is loaded, the point's own height stands in for the ground.
    const float ground = SurfaceHeight::is_loaded(xz) ? static_cast<float>(SurfaceHeight::at(xz)) : p.y;
    return ground + above_ground();
}

// The three axes of xform must not have zero length, or normalising them gives NaN.
ContactShape ContactShadows::car_shape(const glm::mat4& xform, glm::vec3 size) {
    // The car's own orientation without any scale its record carries.
    const glm::vec3 across = glm::normalize(glm::vec3(xform[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(xform[1]));
    const glm::vec3 along = glm::normalize(glm::vec3(xform[2]));
    const float width = size.x + 2.0F * CAR_MARGIN_ACROSS;
    const float length = size.z + 2.0F * CAR_MARGIN_ALONG;
    ContactShape s;
    // The lift follows the car's own up axis rather than the world's, so on a slope the patch
    // stays parallel to the car and under it.
    s.xform = glm::mat4(glm::vec4(across * width, 0.0F), glm::vec4(up, 0.0F), glm::vec4(along * length, 0.0F),
                        glm::vec4(glm::vec3(xform[3]) + up * above_ground(), 1.0F));
    s.custom = {CAR_SHAPE, CAR_DARK, 0.0F, 0.0F};
    return s;
}

// The caller passes a height that already includes above_ground(); nothing is added here.
ContactShape ContactShadows::disc(glm::vec3 at, float radius, float shape, float dark) {
    ContactShape s;
    s.xform = glm::mat4(glm::vec4(2.0F * radius, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 2.0F * radius, 0),
                        glm::vec4(at, 1.0F));
    s.custom = {shape, dark, 0.0F, 0.0F};
    return s;
}

// Half the longer ground side plus a margin, up to FURNITURE_MAX. Without a usable box the side
// counts as 0.5 m, which gives 0.25 m plus the margin.
float ContactShadows::furniture_radius(const std::optional<engine::render::Aabb>& mesh_box) {
    float side = 0.5F;
    if (mesh_box && !mesh_box->is_empty()) {
        const glm::vec3 size = mesh_box->max - mesh_box->min;
        side = std::max(size.x, size.z);
    }
    return std::min(0.5F * side + FURNITURE_MARGIN, FURNITURE_MAX);
}

// Takes the margin back off the radius to find the share the object itself covers, which stays
// evenly dark while the margin fades. A radius no larger than the margin gives 0, a plain disc,
// and the first test avoids dividing by zero.
float ContactShadows::core_share(float radius) {
    if (radius <= 0.0F) return 0.0F;
    return std::clamp((radius - FURNITURE_MARGIN) / radius, 0.0F, FURNITURE_CORE_MAX);
}

ContactShadows::ContactShadows() : engine::Node3D(NODE_NAME) {
    // Shapes are written in world coordinates, so a parent's transform must not move them.
    set_as_top_level(true);
    // Hidden until started, so that showing it reaches the renderer.
    set_visible(false);
    shapes_.reserve(NPC_SLOTS + SPARE_SLOTS);
    engine::render::RenderServer* server = rs();
    if (server == nullptr) return;
    mesh_ = server->mesh_create();
    server->mesh_add_surface(mesh_, flat_square());
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_);
    // Nothing is drawn until the first rebuild fills the slots.
    server->multimesh_set_visible_instances(multimesh_, 0);
    shader_ = server->shader_create(ContactShadowShader::code());
    material_ = server->material_create_custom(shader_);
    server->material_set_param(material_, "boost", 1.0F);
    // Under every other blended surface (water, glass, glows): they are drawn over it.
    server->material_set_render_priority(material_, RENDER_PRIORITY);
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    server->instance_set_material_override(instance_, material_);
    server->instance_set_cast_shadows(instance_, engine::render::ShadowCasting::off);
    // Wide bounds keep the instance from being culled before rebuild sets the real ones.
    server->instance_set_custom_aabb(instance_, engine::render::Aabb{-START_HALF, START_HALF});
    server->instance_set_visible(instance_, false);
}

ContactShadows::~ContactShadows() {
    engine::render::RenderServer* server = rs();
    if (server == nullptr) return;
    // Freed in the reverse order of use: the instance before its material and multimesh, the
    // material before its shader, and the multimesh before its mesh.
    server->free(instance_);
    server->free(material_);
    server->free(shader_);
    server->free(multimesh_);
    server->free(mesh_);
}

void ContactShadows::_ready() {
    const SettingsManager* settings = SettingsManager::instance();
    const std::string preset = settings != nullptr ? settings->graphics_quality : std::string("moyen");
    range_m_ = range_for(preset);
    ssao_ = GraphicsQuality::ssao(preset);
    enabled_ = !engine::os::UserArgs::current().has_flag(OFF_FLAG);
    shown_ = wanted(enabled_, ssao_, DayNightCycle::diffuse_light());
    set_visible(shown_);
    set_process(true);
}

// Passes the node's visibility on to the renderer's instance, which was made by hand and is hidden
// at first.
void ContactShadows::_visibility_changed() {
    if (rs() != nullptr && instance_.is_valid()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

void ContactShadows::set_cars(std::span<const ContactCar> cars, std::span<const glm::vec3> sizes) {
    // Both lists are copied, so the caller's arrays need not outlive the call. A car's model is an
    // index into sizes, so the two have to be given together.
    cars_.assign(cars.begin(), cars.end());
    sizes_.assign(sizes.begin(), sizes.end());
    rebuild_wanted_ = true;
}

void ContactShadows::set_ssao(bool on) {
    ssao_ = on;
    rebuild_wanted_ = true;
}

void ContactShadows::set_enabled(bool on) {
    if (enabled_ != on) rebuild_wanted_ = true;
    enabled_ = on;
}

void ContactShadows::_process(double delta) {
    clock_ += delta;
    const engine::Camera3D* camera = engine::Camera3D::current();
    // Without a camera there is no centre to gather around, so the frame is skipped and any wanted
    // rebuild stays pending.
    if (camera == nullptr || tree() == nullptr) return;
    const glm::vec3 eye = camera->global_position();
    // The fallen leaves follow the camera whether the shapes show or not.
    LeafLitter::update_around({eye.x, eye.z}, *tree());
    const double diffuse = DayNightCycle::diffuse_light();
    const bool show = wanted(enabled_, ssao_, diffuse);
    if (show != shown_) {
        shown_ = show;
        set_visible(show);
        // Nothing is gathered while hidden, so the shapes may be out of date when they show again.
        rebuild_wanted_ = true;
    }
    const double boost = boost_for(diffuse);
    // An exact comparison is enough: the same diffuse light gives the same number, and the
    // parameter is sent only when it changes.
    if (boost != boost_) {
        boost_ = boost;
        if (rs() != nullptr) rs()->material_set_param(material_, "boost", static_cast<float>(boost));
    }
    if (!show) return;
    if (TreeFeet::revision() != feet_revision_) rebuild_wanted_ = true;
    const bool moved = !built_at_ || flat_distance(eye, *built_at_) >= MOVE_STEP;
    // No furniture at all may only mean that the tiles around are not built yet, so a camera
    // standing still looks again after EMPTY_RETRY.
    const bool retry = counts_.furniture == 0 && clock_ - built_time_ > EMPTY_RETRY;
    if (rebuild_wanted_ || moved || retry) rebuild(eye);
    update_pedestrians(eye);
}

void ContactShadows::rebuild(glm::vec3 pos) {
    ++rebuilds_;
    // Cleared before the gathering, because add_furniture raises it again when it has to leave
    // groups for a later frame; clearing it at the end would lose that request.
    rebuild_wanted_ = false;
    built_at_ = pos;
    built_time_ = clock_;
    feet_revision_ = TreeFeet::revision();
    counts_ = {};
    shapes_.clear();

    for (const ContactCar& car : cars_) {
        if (flat_distance(glm::vec3(car.xform[3]), pos) > range_m_) continue;
        // A model number outside the sizes, negative ones included, gets the default car size.
        const bool known = car.model >= 0 && static_cast<size_t>(car.model) < sizes_.size();
        ContactShape s = car_shape(car.xform, known ? sizes_[static_cast<size_t>(car.model)] : DEFAULT_CAR);
        s.custom.y *= strength_;
        shapes_.push_back(s);
        ++counts_.cars;
    }

    // Trees and lamps in the square around pos.
    const FootRect rect{{pos.x - range_m_, pos.z - range_m_}, {2.0 * range_m_, 2.0 * range_m_}};
    // Trees and lamps are taken by square with no distance test after it: at a range of 60 m a
    // corner lies about 85 m away. The bounds from cover() are square too and still hold them.
    for (const TreeFeet::Foot& foot : TreeFeet::in_rect(rect)) {
        shapes_.push_back(disc({foot.x, foot.y + above_ground(), foot.z}, TREE_RADIUS, 0.0F, TREE_DARK * strength_));
        ++counts_.trees;
    }
    if (const FurnitureData::SetRef lamps = FurnitureData::get_set(FurnitureData::LAMPS)) {
        const FurnitureData::Rect area{rect.position.x, rect.position.y, rect.size.x, rect.size.y};
        for (const uint32_t i : FurnitureData::in_rect(lamps.get(), area)) {
            const glm::dvec2 xz = lamps->positions[i];
            // A NaN position has no place on the ground and would spoil the transform.
            if (std::isnan(xz.x) || std::isnan(xz.y)) continue;
            const float y = lamp_ground(i, xz) + above_ground();
            shapes_.push_back(disc({static_cast<float>(xz.x), y, static_cast<float>(xz.y)}, LAMP_RADIUS, 0.0F,
                                   LAMP_DARK * strength_));
            ++counts_.lamps;
        }
    }
    add_furniture(pos);

    // Marks where the pedestrians begin; update_pedestrians cuts the list back to this length.
    static_count_ = shapes_.size();
    drawn_ = static_count_;
    if (engine::render::RenderServer* server = rs()) {
        const size_t wanted_slots = static_count_ + NPC_SLOTS;
        // Room for every pedestrian slot is counted in, so update_pedestrians never has to
        // allocate. The spare slots save reallocations: after one at 300 standing shapes, the next
        // comes only above 300 + SPARE_SLOTS.
        if (capacity_ < wanted_slots) {
            capacity_ = static_cast<uint32_t>(wanted_slots + SPARE_SLOTS);
            server->multimesh_allocate(multimesh_, capacity_);
        }
        upload(0, static_count_);
        server->multimesh_set_visible_instances(multimesh_, static_cast<int>(drawn_));
        // These bounds stay until the next rebuild, while pedestrians are gathered around a camera
        // that may since have moved by up to MOVE_STEP. COVER_WIDEN has to allow for that and for
        // a pedestrian's radius.
        server->instance_set_custom_aabb(instance_, cover(pos, shapes_, range_m_ + COVER_WIDEN));
    }
    if (engine::os::UserArgs::current().has_flag(DEBUG_FLAG)) {
        const std::string counts = engine::format("{voitures %d, arbres %d, lampadaires %d, mobilier %d, pietons %d}",
                                                  counts_.cars, counts_.trees, counts_.lamps, counts_.furniture,
                                                  counts_.npcs);
        const std::string at = engine::format("(%.1f, %.1f, %.1f)", pos.x, pos.y, pos.z);
        engine::log::info(engine::format("ContactShadows : %s autour de %s", counts.c_str(), at.c_str()));
    }
}

float ContactShadows::lamp_ground(uint32_t record, glm::dvec2 xz) {
    // Heights are kept by record number, so a number must go on meaning the same lamp.
    if (const auto it = lamp_heights_.find(record); it != lamp_heights_.end()) return it->second;
    const auto ground = static_cast<float>(SurfaceHeight::at(xz));
    // The answer before the place's ground is loaded is asked again at the next rebuild.
    if (SurfaceHeight::is_loaded(xz)) lamp_heights_.emplace(record, ground);
    return ground;
}

// Walks the map's tiles for furniture groups, reads the world positions of a group's items once
// and keeps them in furniture_, then adds a disc for each item in range.
void ContactShadows::add_furniture(glm::vec3 pos) {
    engine::SceneTree* t = tree();
    if (t == nullptr) return;
    engine::Node* map = map_.get();
    if (map == nullptr) {
        map = t->registered(MapNode::NAME);
        map_ = engine::ObjectRef<engine::Node>(map);
        if (map == nullptr) return;
    }
    // Entries whose group has been destroyed, as when its tile is unloaded, go before the lookups
    // below.
    std::erase_if(furniture_, [](const auto& entry) { return !entry.second.node.alive(); });
    int reads = 0;
    for (const std::unique_ptr<engine::Node>& tile : map->get_children()) {
        const engine::Node* street = tile->find_child(engine::map::FURNITURE_NODE);
        if (street == nullptr) continue;
        for (const std::unique_ptr<engine::Node>& child : street->get_children()) {
            if (!std::string_view(child->name()).ends_with(FURNITURE_SUFFIX)) continue;
            auto* group = dynamic_cast<const QuayLadderGroup*>(child.get());
            // A group's own position can be well away from its items, so the group is tested with
            // TILE_REACH added and each item again below with the plain range.
            if (group == nullptr || flat_distance(group->global_position(), pos) > range_m_ + TILE_REACH) continue;
            auto found = furniture_.find(group->instance_id());
            if (found == furniture_.end()) {
                // Limits how many new groups one rebuild reads, to spread the cost when many tiles
                // appear together. Groups already read still add their discs in this pass.
                if (reads >= ORIGINS_PER_FRAME) {
                    rebuild_wanted_ = true;  // the rest come in the next frames
                    continue;
                }
                ++reads;
                if (group->instances().empty()) continue;  // still being built: asked again later
                FurnitureGroup entry;
                entry.node = engine::ObjectRef<engine::Node3D>(group);
                const std::string model = model_of(group->name());
                auto radius = furniture_radii_.find(model);
                if (radius == furniture_radii_.end()) {
                    std::optional<engine::render::Aabb> box;
                    if (group->settings().mesh && rs() != nullptr) box = rs()->mesh_get_aabb(group->settings().mesh->id());
                    radius = furniture_radii_.emplace(model, furniture_radius(box)).first;
                }
                entry.radius = radius->second;
                entry.core = core_share(entry.radius);
                // World positions are fixed at this point, so a group that moved afterwards would
                // leave its patches behind.
                const glm::mat4 to_world = group->global_transform().to_mat4();
                entry.origins.reserve(group->instances().size());
                for (const LadderInstance& instance : group->instances())
                    entry.origins.emplace_back(to_world * instance.transform[3]);
                found = furniture_.emplace(group->instance_id(), std::move(entry)).first;
            }
            const FurnitureGroup& g = found->second;
            for (const glm::vec3& origin : g.origins) {
                if (flat_distance(origin, pos) > range_m_) continue;
                shapes_.push_back(disc({origin.x, ground_y(origin), origin.z}, g.radius, g.core, FURNITURE_DARK * strength_));
                ++counts_.furniture;
            }
        }
    }
}

void ContactShadows::update_pedestrians(glm::vec3 pos) {
    engine::SceneTree* t = tree();
    if (t == nullptr) return;
    // Drops the last frame's pedestrians and keeps the standing shapes.
    shapes_.resize(static_count_);
    const size_t room = NPC_SLOTS;
    t->for_each_in_group<engine::Node3D>(PEDESTRIAN_GROUP, [&](engine::Node3D& npc) {
        // Once the slots are full the remaining pedestrians get no patch; the group's order
        // decides who does, not the distance.
        if (shapes_.size() - static_count_ >= room) return;
        if (npc.is_queued_for_deletion() || !npc.is_inside_tree() || !npc.is_visible_in_tree()) return;
        const glm::vec3 at = npc.global_position();
        if (flat_distance(at, pos) > range_m_) return;
        shapes_.push_back(disc({at.x, ground_y(at), at.z}, NPC_RADIUS, 0.0F, NPC_DARK * strength_));
    });
    counts_.npcs = static_cast<int>(shapes_.size() - static_count_);
    drawn_ = shapes_.size();
    if (engine::render::RenderServer* server = rs()) {
        // Only the pedestrians' slots are rewritten; the standing ones keep what rebuild uploaded.
        // The visible count follows the upload, so that no slot shows before it is filled.
        upload(static_count_, drawn_);
        server->multimesh_set_visible_instances(multimesh_, static_cast<int>(drawn_));
    }
}

void ContactShadows::upload(size_t from, size_t to) {
    engine::render::RenderServer* server = rs();
    // Stops at the allocated slots even if the list is longer. The caller must have checked that
    // there is a renderer.
    for (size_t i = from; i < to && i < capacity_; ++i) {
        server->multimesh_instance_set_transform(multimesh_, static_cast<uint32_t>(i), shapes_[i].xform);
        server->multimesh_instance_set_custom_data(multimesh_, static_cast<uint32_t>(i), shapes_[i].custom);
    }
}

}  // namespace game
