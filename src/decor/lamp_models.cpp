/*
 * Supplies the lamps' meshes, their shared shader material and the per-instance values that the
 * shader decodes. The meshes come from one model scene, read on the first request from the main
 * thread and filed by node name in a static catalogue. A mutex guards that catalogue, but it is
 * released while the scene is read. The remaining functions are plain table lookups that clamp or
 * check their index first.
 */
#include "src/decor/lamp_models.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "engine/assets/model_loader.h"
#include "engine/assets/model_scene.h"
#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/srgb.h"

namespace game {

namespace {

// The lamp meshes' vertex colours: white takes the pole colour, alpha 0 marks the glowing
// glass. The instance's alpha holds the kind of light, plus 4 for a beacon.
// A lamp baked with others into one mesh carries the same data per vertex instead: CUSTOM0, its
// alpha raised by BAKED_MARK; with its foot (x, z in the mesh) in UV2 and its reach in UV.x,
// beyond which its vertices fold into one point.
constexpr const char* DECLARATIONS = R"(
uniform float night;
uniform float emission_energy;
)";
// Unbaked alphas end at 2 + 4 = 6 and baked ones start at 8, so 7.5 separates them. Folded
// vertices form triangles without area, which draw nothing.
constexpr const char* VERTEX = R"(
if (CUSTOM0.a > 7.5) {
    vec3 foot = (MODEL_MATRIX * vec4(UV2.x, 0.0, UV2.y, 1.0)).xyz;
    if (distance(foot.xz, u_camera_time.xz) > UV.x) VERTEX = vec3(0.0);
}
)";
// A baked alpha of 13 loses 8, then 4 for the beacon, and leaves kind 1, the middle colour. The
// half steps in the tests absorb interpolation error. The light colours are written out here, so a
// change to LIGHT_COLORS does not reach the shader.
constexpr const char* FRAGMENT = R"(
vec4 lamp = CUSTOM0.a > 7.5 ? vec4(CUSTOM0.rgb, CUSTOM0.a - 8.0) : INSTANCE_CUSTOM;
float kind = lamp.a >= 3.5 ? lamp.a - 4.0 : lamp.a;
vec3 light = kind < 0.5 ? vec3(1.0, 0.9, 0.78) : (kind < 1.5 ? vec3(1.0, 0.58, 0.22) : vec3(1.0, 0.72, 0.42));
bool glass = COLOR.a < 0.5;
bool pole = COLOR.r > 0.97 && COLOR.g > 0.97 && COLOR.b > 0.97;
ALBEDO = glass ? vec3(0.85) : (pole ? lamp.rgb : COLOR.rgb);
ROUGHNESS = glass ? 0.2 : 0.55;
EMISSION = glass ? light * emission_energy * clamp(night, 0.0, 1.0) : vec3(0.0);
)";
// Before the street lights first set them, the heads glow as at night.
constexpr float DEFAULT_NIGHT = 1.0F;
constexpr float DEFAULT_ENERGY = 2.0F;

struct Catalogue {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> meshes;
    std::shared_ptr<engine::Material> material;
    // Means that loading was tried, not that it succeeded.
    bool loaded = false;
};

Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// Guards the tables indexed by model.
bool valid(int model) { return model >= 0 && model < LampModels::MODEL_COUNT; }

// Under the catalogue's lock.
std::shared_ptr<engine::Material> material_locked(Catalogue& c) {
    if (c.material) return c.material;
    engine::render::RenderServer* server = engine::World3D::current().render;
    // Nothing is cached in this case, so a later call tries again once a server exists.
    if (server == nullptr) return nullptr;
    engine::render::ShaderCode code;
    code.declarations = DECLARATIONS;
    code.vertex = VERTEX;
    code.fragment = FRAGMENT;
    c.material = std::make_shared<engine::Material>(server->shader_create(code));
    c.material->set_param("night", DEFAULT_NIGHT);
    c.material->set_param("emission_energy", DEFAULT_ENERGY);
    return c.material;
}

// Walks the tree and rebuilds each mesh with the shared material on the source's own kept arrays.
// A mesh with a surface lacking them is left out whole, and the first of two equal names wins.
// Call it with the catalogue locked.
void collect(Catalogue& c, const engine::Node& node, engine::render::MaterialId material) {
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&node); m && m->mesh()) {
        const engine::Mesh& source = *m->mesh();
        auto mesh = std::make_shared<engine::Mesh>();
        bool whole = true;
        for (int i = 0; i < source.surface_count() && whole; ++i) {
            const auto& arrays = source.kept_arrays(i);
            whole = arrays != nullptr;
            if (whole) mesh->add_kept_surface(arrays, material, source.digests()[static_cast<size_t>(i)]);
        }
        if (whole) c.meshes.emplace(node.name(), std::move(mesh));
    }
    for (const auto& child : node.get_children()) collect(c, *child, material);
}

}  // namespace

bool LampModels::supports_twin(int model) { return model == MAST_TOP || model == MAST_ARM || model == PIXEL; }

bool LampModels::faces_road(int model) { return std::find(FACES_ROAD.begin(), FACES_ROAD.end(), model) != FACES_ROAD.end(); }

// Sodium wins when both flags are set.
int LampModels::light_from_flags(int flags) {
    if ((flags & FLAG_SODIUM) != 0) return LIGHT_SODIUM;
    if ((flags & FLAG_WARM) != 0) return LIGHT_WARM;
    return LIGHT_LED;
}

// An integer "light" wins over the boolean "sodium" and is returned as it stands, without a range
// check; values of another type are passed over.
int LampModels::light_of(const engine::io::Json& record) {
    if (!record.is_object()) return LIGHT_LED;
    if (const auto it = record.find("light"); it != record.end() && it->is_number_integer()) return it->get<int>();
    if (const auto it = record.find("sodium"); it != record.end() && it->is_boolean() && it->get<bool>()) return LIGHT_SODIUM;
    return LIGHT_LED;
}

glm::vec3 LampModels::light_color(int kind) { return LIGHT_COLORS[static_cast<size_t>(std::clamp(kind, LED, WARM))]; }

// A negative light means unset and falls back to the sodium flag. Kind 2 on a beacon is stored as
// 6; kinds must stay within 0 .. 2 for the shader to read them back.
glm::vec4 LampModels::instance_custom(int colour, bool sodium, int light, bool beacon) {
    const glm::ivec3 c = COLOURS[static_cast<size_t>(std::clamp(colour, 0, static_cast<int>(COLOURS.size()) - 1))];
    const int kind = light < 0 ? (sodium ? LIGHT_SODIUM : LIGHT_LED) : light;
    return {srgb8_to_linear(c.r), srgb8_to_linear(c.g), srgb8_to_linear(c.b), static_cast<float>(kind + (beacon ? 4 : 0))};
}

double LampModels::instance_scale(int model, double height) {
    // Written as a negation so that NaN, like zero and negative heights, gives the neutral scale.
    if (!(height > 0.0) || model == INGROUND || !valid(model)) return 1.0;
    const double low = model == FACADE ? HUNG_MIN_SCALE : MIN_SCALE;
    return std::clamp(height / REF_HEIGHT[static_cast<size_t>(model)], low, MAX_SCALE);
}

std::vector<glm::dvec3> LampModels::light_offsets(int model, int heads) {
    if (!valid(model)) return {};
    const glm::dvec3 head = HEAD[static_cast<size_t>(model)];
    // The second head mirrors the first across z. Models without a twin form return one head
    // whatever the count, and no scale is applied here.
    if (heads >= 2 && supports_twin(model)) return {head, glm::dvec3(head.x, head.y, -head.z)};
    return {head};
}

std::shared_ptr<engine::Material> LampModels::material() {
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    return material_locked(c);
}

void LampModels::load() {
    // Off the main thread this does nothing, so a mesh requested there is null until the main
    // thread has loaded.
    if (!engine::jobs::is_main_thread()) return;
    Catalogue& c = catalogue();
    std::shared_ptr<engine::Material> shared;
    {
        std::lock_guard guard(c.lock);
        if (c.loaded) return;
        // Set before reading, so a failed file is not read again until clear.
        c.loaded = true;
        shared = material_locked(c);
    }
    std::string error;
    const auto scene = engine::assets::ModelLoader::load_now(MODELS_PATH, &error);
    if (!scene) {
        engine::log::warning("LampModels", std::string(MODELS_PATH) + " illisible (" + error + ")");
        return;
    }
    // Has to come before instantiate, since collect can only use meshes whose arrays were kept.
    scene->set_keep_arrays(true);
    const std::unique_ptr<engine::Node3D> model = scene->instantiate();
    std::lock_guard guard(c.lock);
    if (model) collect(c, *model, shared ? shared->id() : engine::render::MaterialId{});
}

std::shared_ptr<engine::Mesh> LampModels::mesh(int model, bool twin) {
    if (!valid(model)) return nullptr;
    // Called before taking the lock: load takes the same mutex, which is not recursive.
    load();
    std::string name(MODEL_NAMES[static_cast<size_t>(model)]);
    // A twin asked of a model without one yields the single mesh.
    if (twin && supports_twin(model)) name += TWIN_SUFFIX;
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    const auto it = c.meshes.find(name);
    return it == c.meshes.end() ? nullptr : it->second;
}

// Meshes and material already handed out live on through their shared pointers; the next request
// for a mesh loads anew.
void LampModels::clear() {
    Catalogue& c = catalogue();
    std::lock_guard guard(c.lock);
    c.meshes.clear();
    c.material.reset();
    c.loaded = false;
}

}  // namespace game
