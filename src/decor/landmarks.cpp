/*
 * Places the landmark table in the world, then keeps the placed lights up to date. A coroutine
 * started from _ready waits for the map and for the world to stand, then takes the rows in table
 * order, giving frames back between them. Model files may be requested ahead into loads_, keyed by
 * path; placement takes a finished scene from there or loads it on the spot. A placed row leaves
 * its body in placed_landmarks_ and may add floodlight materials, signs and an entry in the
 * far-version queue for the per-frame step. Placement sets flood_level_ to -1 to make that step
 * relight.
 */
#include "src/decor/landmarks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/model_loader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/landmark_parts.h"
#include "src/decor/miroir_eau.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_chunks.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/shelters.h"

namespace game {
namespace {

using engine::io::Json;
constexpr const char* CLASS = "Landmarks";

// Empty when the data folder refuses the path; place_landmark then treats the row like one whose
// plan has no origin and skips it.
std::optional<Json> read_plan(const std::string& relative) {
    const auto path = engine::os::Folders::data_path(relative);
    if (!path) return std::nullopt;
    return engine::io::read_json(*path, CLASS);
}

std::shared_ptr<engine::Material> plain_material(glm::vec4 colour, float metallic, float roughness) {
    engine::render::StandardMaterial m;
    m.albedo_color = colour;
    m.metallic = metallic;
    m.roughness = roughness;
    return std::make_shared<engine::Material>(m);
}

}  // namespace

Landmarks::Landmarks(LandmarksSettings settings) : Landmarks(std::move(settings), LandmarkRegistry::places()) {}

// The floodlight switch is read once here, so placement sees the same answer for every row.
Landmarks::Landmarks(LandmarksSettings settings, std::vector<LandmarkRow> rows)
    : Node3D(NODE_NAME), settings_(std::move(settings)), landmarks_data_(std::move(rows)) {
    register_as(NODE_NAME);
    floodlights_ = !engine::os::UserArgs::current().has_flag(LandmarkFloodlight::NO_FLOODLIGHTS);
}

void Landmarks::_ready() {
    set_process(true);
    start(start_sequence());
}

void Landmarks::_process(double /*delta*/) {
    update_lights();
    advance_far_versions();
}

// Works only when the level has moved since it was last applied. Newly placed materials and signs
// would miss an unchanged level, which is why placement resets flood_level_ to -1 after adding
// them.
void Landmarks::update_lights() {
    if (flood_materials_.empty() && signs_.empty()) return;
    const double level = DayNightCycle::street_light_level();
    if (!LandmarkFloodlight::level_moved(flood_level_, level)) return;
    flood_level_ = level;
    LandmarkFloodlight::apply(flood_materials_, level);
    for (IlluminatedSign* sign : signs_) sign->set_level(level);
}

glm::dvec2 Landmarks::gps_to_world(double lon, double lat) { return TerrainManager::gps_to_world(lon, lat); }

// The map's transparent comparator lets a string_view be looked up without building a string. A
// row without an id is stored under "", and of two rows sharing an id the later one is returned.
engine::StaticBody3D* Landmarks::get_landmark(std::string_view id) const {
    const auto it = placed_landmarks_.find(id);
    return it == placed_landmarks_.end() ? nullptr : it->second;
}

// Starts one load per distinct model path; rows whose file does not exist are left for
// place_landmark to warn about.
void Landmarks::request_loads() {
    for (const LandmarkRow& row : landmarks_data_) {
        const std::string model = LandmarkRegistry::text(row, "model");
        if (loads_.count(model) || !LandmarkParts::data_file_exists(model)) continue;
        auto load = std::make_shared<Load>();
        // The entry is in the map before the load starts, and the callback holds its own share of
        // it, so a late result still has somewhere to go after placement has erased the entry.
        loads_.emplace(model, load);
        (void)engine::assets::ModelLoader::load(model, [load](std::shared_ptr<engine::assets::ModelScene> scene, const std::string&) {
            load->scene = std::move(scene);
            load->pending = false;
        });
    }
}

// A model that was not requested counts as not pending, so the placement loop does not wait for a
// load that nobody started.
bool Landmarks::load_pending(const std::string& model) const {
    const auto it = loads_.find(model);
    return it != loads_.end() && it->second->pending;
}

// A request that ended without a scene also falls through to the blocking load, so a failed early
// load gets a second try here before the row is given up.
std::shared_ptr<engine::assets::ModelScene> Landmarks::take_scene(const std::string& model) {
    const auto it = loads_.find(model);
    if (it != loads_.end() && !it->second->pending && it->second->scene) return it->second->scene;
    return engine::assets::ModelLoader::load_now(model);
}

// The loop holds a reference into landmarks_data_ across its suspensions, so the vector must not
// grow or shrink until the sequence ends.
engine::Task<void> Landmarks::start_sequence() {
    co_await engine::frames(2);
    const engine::Node* map = parent() ? parent()->find_child(MapNode::NAME) : nullptr;
    const auto* streamer = dynamic_cast<const engine::map::MapStreamer*>(map);
    // Without a map streamer beside this node nothing is placed, yet finish() still runs so that
    // whoever waits on all_placed() is released; handled() then stays at 0.
    if (!streamer) {
        finish();
        co_return;
    }
    const glm::dvec2 ref = streamer->reference_position();
    engine::log::info(engine::format("Landmarks: position de référence = (%.3f, %.3f)", ref.x, ref.y));
    // Requested before the wait for the world, so the files can load during it. Without
    // asynchronous meshes loads_ stays empty and each row loads its model when its turn comes.
    if (TileChunks::async_meshes()) request_loads();
    while (StartupProfile::mark_ms(WORLD_STANDS) < 0) co_await engine::next_frame();

    int64_t frame_start = engine::os::Clock::usec_since_launch();
    for (LandmarkRow& row : landmarks_data_) {
        const std::string model = LandmarkRegistry::text(row, "model");
        while (load_pending(model)) {
            co_await engine::next_frame();
            // The slice is measured from the frame in which work resumes; keeping the old start
            // would count the waiting time as placement time and end the slice too early.
            frame_start = engine::os::Clock::usec_since_launch();
        }
        const int64_t t0 = StartupProfile::begin();
        place_landmark(row);
        StartupProfile::end(PROFILE_LABEL, t0);
        ++handled_;
        // Without a yield rule the sequence gives up the frame after each row. With one, rows go
        // on in the same frame until the rule says the slice is over.
        if (!settings_.yield_after || settings_.yield_after(frame_start)) {
            co_await engine::next_frame();
            frame_start = engine::os::Clock::usec_since_launch();
        }
    }
    finish();
}

void Landmarks::finish() {
    all_placed_ = true;
    StartupProfile::mark(MILESTONE);
}

// Sets all_placed_ directly instead of calling finish(), so the profile milestone is not recorded
// on this path.
void Landmarks::place_all_landmarks() {
    for (LandmarkRow& row : landmarks_data_) {
        place_landmark(row);
        ++handled_;
    }
    all_placed_ = true;
}

// The early returns come before the body is created, so a skipped row adds nothing to the tree.
// Callers still count it as handled, which lets progress reach the row count.
void Landmarks::place_landmark(LandmarkRow& row) {
    const std::string model_path = LandmarkRegistry::text(row, "model");
    const std::string id = LandmarkRegistry::text(row, "id");
    if (!LandmarkParts::data_file_exists(model_path)) {
        engine::log::warning_line("Landmark model not found: " + model_path);
        return;
    }
    // This local share keeps the scene alive once its loads_ entry is erased; `data` and the mesh
    // pointers in `parts` refer into it until the end of the function.
    const std::shared_ptr<engine::assets::ModelScene> scene = take_scene(model_path);
    loads_.erase(model_path);  // each model stands once: its file's data goes with this placement
    if (!scene) {
        engine::log::warning_line("Invalid model format for: " + (id.empty() ? std::string("unknown") : id));
        return;
    }

    // Where it stands: the plan's origin, else the row's own point.
    std::optional<Json> plan;
    const std::string plan_path = LandmarkRegistry::text(row, "plan");
    if (!plan_path.empty()) {
        plan = read_plan(plan_path);
        const Json* origin = plan && plan->is_object() && plan->contains("origin") ? &(*plan)["origin"] : nullptr;
        const std::optional<double> lon = origin ? LandmarkRegistry::number(*origin, "lon") : std::nullopt;
        const std::optional<double> lat = origin ? LandmarkRegistry::number(*origin, "lat") : std::nullopt;
        if (!lon || !lat) {
            engine::log::warning(CLASS, engine::format("plan sans origine %s", plan_path.c_str()));
            return;
        }
        // Written back into the row because the position below is read from there, and readers of
        // landmarks_data() then see the point actually used.
        row["lon"] = *lon;
        row["lat"] = *lat;
    }
    const glm::dvec2 world = gps_to_world(LandmarkRegistry::number(row, "lon").value_or(0.0), LandmarkRegistry::number(row, "lat").value_or(0.0));
    // A "ground_m" in the row replaces the terrain height. The two-dimensional world point holds x
    // and z, so its y goes into the third coordinate.
    const double ground =
        LandmarkRegistry::number(row, "ground_m").value_or(TerrainManager::get_height_at({world.x, 0.0, world.y}));
    const glm::vec3 position(static_cast<float>(world.x), static_cast<float>(ground), static_cast<float>(world.y));

    if (plan && row.contains("shelter")) {
        std::vector<engine::geom::Ring> areas;
        engine::geom::Ring outline = LandmarkExclusions::outline_to_world(*plan);
        // Fewer than three points enclose no area, so such an outline is left out while the
        // annexes are still registered.
        if (outline.size() >= 3) areas.push_back(std::move(outline));
        for (engine::geom::Ring& annex : LandmarkExclusions::annexes_to_world(*plan)) areas.push_back(std::move(annex));
        const double top = row["shelter"].is_object() ? LandmarkRegistry::number(row["shelter"], "top").value_or(0.0) : 0.0;
        // The sheltered height runs from 2 m under the ground to "top" above it: ground 5 and top
        // 12 give 3 to 17.
        Shelters::register_area(id, areas, ground - 2.0, ground + top);
    }

    const engine::assets::ModelData& data = scene->data();
    // The far versions flatten the meshes' arrays.
    scene->set_keep_arrays(true);
    std::unique_ptr<engine::Node3D> instance = scene->instantiate();
    // The reference stays valid when `instance` is moved into the body below, because only
    // ownership changes hands, not the node's address.
    engine::Node3D& model = *instance;
    const engine::render::Aabb box = model_aabb(data);
    const glm::vec3 box_size = box.is_empty() ? glm::vec3(0.0F) : box.max - box.min;

    double scale = LandmarkRegistry::number(row, "scale").value_or(1.0);
    // "height_m" wins over "scale": a model 20 m tall with a height of 50 gets 2.5. An empty box
    // has height 0 and keeps a scale of 1.
    if (const std::optional<double> h = LandmarkRegistry::number(row, "height_m")) scale = scale_for_height(box_size.y, *h);
    const auto fscale = static_cast<float>(scale);

    auto body = std::make_unique<engine::StaticBody3D>(id.empty() ? std::string("landmark") : id);
    body->add_to_group(GROUP);
    const float rx = glm::radians(static_cast<float>(LandmarkRegistry::number(row, "rotation_x").value_or(0.0)));
    const float ry = glm::radians(static_cast<float>(LandmarkRegistry::number(row, "rotation_y").value_or(0.0)));
    engine::Transform3D t;
    // Read from right to left: the model is tilted about x first, then turned about the vertical,
    // so the heading does not change the tilt. The scale is uniform, so its place in the product
    // does not matter.
    t.basis = glm::mat3(glm::rotate(glm::mat4(1.0F), ry, {0, 1, 0}) * glm::rotate(glm::mat4(1.0F), rx, {1, 0, 0})) * fscale;
    t.origin = position;
    body->set_transform(t);

    // Reach and level-of-detail switches.
    double reach = visibility_range(box_size * fscale);
    if (const std::optional<double> least = LandmarkRegistry::number(row, "visible_m")) {
        // "visible_m" can only lengthen the reach, and it is not held to the upper bound of the
        // computed one. It takes the same content factor, so lower profiles shorten it too.
        reach = std::max(reach, *least * FurnitureQuality::range_scale());
    }
    const double lod = LandmarkRegistry::number(row, "lod_distance").value_or(LOD_DISTANCE);
    std::vector<LandmarkPart> parts = LandmarkParts::of(model, data);
    for (const LandmarkPart& p : parts) p.node->set_visibility_range(LandmarkParts::visibility(p.node->name(), lod, reach));

    std::shared_ptr<engine::Material> override;
    if (const std::string material = LandmarkRegistry::text(row, "material_override"); !material.empty()) {
        // A named material that is missing keeps the model's own.
        override = material_resource(material);
        if (!override) engine::log::warning(CLASS, engine::format("matériau introuvable %s", material.c_str()));
    }
    // Done before the collision shapes and shadow copies are made, since both are taken from the
    // parts' meshes.
    if (const std::optional<double> below = LandmarkRegistry::number(row, "drape_below")) {
        LandmarkParts::drape_to_terrain(parts, glm::dvec3(position), *below);
    }

    if (floodlights_) {
        std::vector<FloodPair> pairs = LandmarkFloodlight::pairs(model, row, position.y, box_size.y * scale);
        if (!pairs.empty()) {
            for (FloodPair& p : pairs) flood_materials_.push_back(std::move(p));
            flood_level_ = -1.0;
        }
    }

    auto* placed = static_cast<engine::StaticBody3D*>(add_child(std::move(body)));
    placed->add_child(std::move(instance));

    // Collision, in the body's frame at the landmark's size.
    const Json collision = row.value("collision", Json(true));
    // A missing key counts as true. False and null give no shape, while true and any value other
    // than "base" or "mesh" give the box of the model's direct children.
    if (collision == "base") {
        const LandmarkBox b = base_collision(box);
        LandmarkParts::add_box(*placed, b, fscale);
    } else if (collision == "mesh") {
        LandmarkParts::add_mesh_collisions(*placed, parts, fscale);
    } else if (collision.is_boolean() ? collision.get<bool>() : !collision.is_null()) {
        LandmarkParts::add_box(*placed, LandmarkParts::children_box(model, data), fscale);
    }
    // The body was made from its shapes when it joined the tree, before these existed.
    placed->rebuild();

    // Shadows from separate shadow-only copies that end within the shadow range.
    const double shadow_end = SHADOW_RANGE * FurnitureQuality::range_scale();
    for (const LandmarkPart& p : parts) {
        // Collision meshes already taken out are tested first, before their node is touched. Parts
        // that cast no shadow get no copy.
        if (p.removed || !p.node->mesh() || p.node->cast_shadows() == engine::render::ShadowCasting::off) continue;
        engine::render::VisibilityRange range = p.node->visibility_range();
        // An end of 0 means no limit and becomes the shadow range. With a content factor of 1, an
        // end of 300 becomes 220 and an end of 100 stays.
        range.end = static_cast<float>(range.end > 0.0F ? std::min<double>(range.end, shadow_end) : shadow_end);
        auto* shadow = p.node->emplace_child<engine::MeshInstance3D>(p.node->name() + std::string(SHADOW_SUFFIX), p.node->mesh());
        shadow->set_cast_shadows(engine::render::ShadowCasting::shadows_only);
        shadow->set_visibility_range(range);
        // The copy casts from now on; leaving this on would draw the part into the shadows twice.
        // The loop runs over `parts`, so the new copies are not copied in turn.
        p.node->set_cast_shadows(engine::render::ShadowCasting::off);
    }

    // The mere presence of "script" keeps a model out of the queue, even when its value is empty.
    if (!row.contains("script")) far_queue_.push_back(FarQueued{engine::ObjectRef<engine::Node3D>(&model), model_path});

    if (const auto signs = row.find("signs"); signs != row.end() && signs->is_array()) {
        for (const Json& entry : *signs) {
            signs_.push_back(placed->add(IlluminatedSign::from_entry(entry)));
            flood_level_ = -1.0;
        }
    }

    placed_landmarks_[id] = placed;

    // A readable "color" wins over "stone" and makes a material for this landmark alone, while the
    // stone one is made at first use and shared. A colour that cannot be read falls through to the
    // stone test.
    if (const std::optional<glm::vec4> colour = row.contains("color") ? LandmarkRegistry::color_of(row["color"]) : std::nullopt) {
        const std::shared_ptr<engine::Material> m = plain_material(*colour, 0.3F, 0.7F);
        LandmarkParts::each_mesh(*placed, [&](engine::MeshInstance3D& mi) { mi.set_material_override(m); });
    } else if (LandmarkRegistry::text(row, "material") == "stone") {
        if (!stone_) stone_ = plain_material({0.88F, 0.82F, 0.72F, 1.0F}, 0.0F, 0.9F);
        LandmarkParts::each_mesh(*placed, [&](engine::MeshInstance3D& mi) { mi.set_material_override(stone_); });
    }

    // Comes after the colour and stone so that it replaces them, and before the tweaks, which copy
    // whatever material a surface draws with at that moment.
    if (override) LandmarkParts::each_mesh(*placed, [&](engine::MeshInstance3D& mi) { mi.set_material_override(override); });
    if (const auto tweaks = row.find("material_tweaks"); tweaks != row.end()) (void)tweak_materials(*placed, *tweaks);

    // A landmark with a life of its own gets its behaviour as a child of its body.
    const std::string script = LandmarkRegistry::text(row, "script");
    // Behaviours are added after the material passes, so those passes do not repaint their meshes.
    // Names other than this one go to the settings' factory, and a null answer adds nothing.
    if (script == MiroirEau::NODE_NAME) {
        placed->add(std::make_unique<MiroirEau>());
    } else if (!script.empty() && settings_.behaviour) {
        if (std::unique_ptr<engine::Node3D> behaviour = settings_.behaviour(script)) placed->add(std::move(behaviour));
    }

    const glm::vec3 at = placed->position();
    engine::log::info(engine::format("Landmark placé: %s à (%.1f, %.1f, %.1f)", LandmarkRegistry::text(row, "name").c_str(), at.x, at.y, at.z));
}

}  // namespace game
