#include "src/decor/grass_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/tree_models.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

engine::render::RenderServer* rs() { return engine::World3D::current().render; }

struct Registry {
    std::map<engine::ObjectId, engine::ObjectRef<GrassLayer>> layers;
    int64_t revision = 0;
    engine::ObjectRef<GrassField> field;  // alive from its making, also while it waits to be added
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// --- the tile's grass layer

GrassLayer::GrassLayer(std::shared_ptr<const GrassResult> result) : engine::Node3D(NODE_NAME), result_(std::move(result)) {}

void GrassLayer::_enter_tree() { GrassField::register_layer(*this); }

void GrassLayer::_exit_tree() { GrassField::unregister_layer(*this); }

std::vector<float> GrassLayer::strips_of(const std::vector<std::vector<glm::dvec2>>& outers,
                                         const std::vector<std::vector<glm::dvec2>>& holes, double size) {
    std::vector<float> out;
    std::vector<double> crossings;
    const int rows = static_cast<int>(std::ceil(size));
    for (int row = 0; row < rows; ++row) {
        const double z = row + 0.5;
        // Each ring's crossings of the row's middle line; inside is where the count of rings
        // around a point (outers add, holes take away) is above 0.
        std::vector<std::pair<double, int>> events;
        for (int hole = 0; hole < 2; ++hole) {
            for (const std::vector<glm::dvec2>& ring : hole == 0 ? outers : holes) {
                crossings.clear();
                for (size_t i = 0; i < ring.size(); ++i) {
                    const glm::dvec2 a = ring[i];
                    const glm::dvec2 b = ring[(i + 1) % ring.size()];
                    if ((a.y <= z) == (b.y <= z)) continue;
                    crossings.push_back(a.x + (z - a.y) / (b.y - a.y) * (b.x - a.x));
                }
                std::sort(crossings.begin(), crossings.end());
                for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                    events.emplace_back(crossings[i], hole == 0 ? 1 : -1);
                    events.emplace_back(crossings[i + 1], hole == 0 ? -1 : 1);
                }
            }
        }
        std::sort(events.begin(), events.end());
        int depth = 0;
        double start = 0.0;
        for (const auto& [x, step] : events) {
            const int before = depth;
            depth += step;
            if (before <= 0 && depth > 0) start = x;
            if (before > 0 && depth <= 0) {
                const double x0 = std::clamp(start, 0.0, size), x1 = std::clamp(x, 0.0, size);
                if (x1 - x0 > 0.05) out.insert(out.end(), {static_cast<float>(row), static_cast<float>(x0), static_cast<float>(x1)});
            }
        }
    }
    return out;
}

// --- the registry

void GrassField::register_layer(const GrassLayer& layer) {
    Registry& r = registry();
    r.layers[layer.instance_id()] = engine::ObjectRef<GrassLayer>(&layer);
    ++r.revision;
    if (radius() <= 0.0 || !layer.is_inside_tree()) return;
    if (r.field.alive()) return;
    auto node = std::make_unique<GrassField>();
    r.field = engine::ObjectRef<GrassField>(node.get());
    engine::SceneTree* tree = layer.tree();
    // The deferred call must be copyable: the node waits in a shared holder.
    auto holder = std::make_shared<std::unique_ptr<GrassField>>(std::move(node));
    tree->call_deferred([tree, holder] {
        if (!*holder) return;
        engine::Node* parent = tree->current_scene() != nullptr ? tree->current_scene() : tree->root();
        if (parent != nullptr) parent->add_child(std::move(*holder));
    });
}

void GrassField::unregister_layer(const GrassLayer& layer) {
    Registry& r = registry();
    if (r.layers.erase(layer.instance_id()) > 0) ++r.revision;
}

GrassField* GrassField::instance() { return registry().field.get(); }

double GrassField::radius() { return FurnitureQuality::profile().grass_radius.value_or(0.0); }

double GrassField::spacing() { return FurnitureQuality::profile().grass_spacing.value_or(0.25); }

bool& GrassField::enabled() {
    static bool on = !engine::os::UserArgs::current().has_flag(OFF_FLAG) && !TreeModels::before();
    return on;
}

int64_t GrassField::revision() { return registry().revision; }

// --- the build

float GrassField::cell_hash(int64_t ix, int64_t iz, int64_t k) {
    // Wrapping 64-bit arithmetic, done unsigned; the right shifts keep the sign.
    const auto wrap = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    };
    int64_t h = wrap(ix, 73856093) ^ wrap(iz, 19349663) ^ wrap(k, 83492791);
    h = wrap(h ^ (h >> 13), 1274126177);
    h = h ^ (h >> 16);
    return static_cast<float>(h & 65535) / 65536.0F;
}

std::vector<float> GrassField::build_buffer(const std::vector<std::shared_ptr<const GrassResult>>& results, glm::dvec2 center,
                                            double reach, double spacing) {
    std::vector<float> out;
    if (spacing <= 0.0 || reach <= 0.0) return out;
    const double s = spacing;
    const double room = std::floor(std::numbers::pi * reach * reach / (s * s)) + 16.0;
    size_t capacity = static_cast<size_t>(std::min<double>(MAX_INSTANCES, room));
    out.reserve(capacity * STRIDE);
    size_t count = 0;
    const double cx = center.x, cz = center.y;
    for (const std::shared_ptr<const GrassResult>& result : results) {
        if (!result) continue;
        const glm::dvec2 o = result->origin;
        for (size_t i = 0; i + 2 < result->spans.size(); i += 3) {
            const double z0 = o.y + result->spans[i];
            if (z0 > cz + reach || z0 + 1.0 < cz - reach) continue;
            const auto iz0 = static_cast<int64_t>(std::ceil(std::max(z0, cz - reach) / s));
            const auto iz1 = static_cast<int64_t>(std::floor(std::min(z0 + 1.0, cz + reach) / s - 0.0001));
            for (int64_t iz = iz0; iz <= iz1; ++iz) {
                const double z = static_cast<double>(iz) * s;
                const double dz = z - cz;
                if (reach * reach - dz * dz <= 0.0) continue;
                const double rx = std::sqrt(reach * reach - dz * dz);
                const auto ix0 = static_cast<int64_t>(std::ceil(std::max(o.x + result->spans[i + 1], cx - rx) / s));
                const auto ix1 = static_cast<int64_t>(std::floor(std::min(o.x + result->spans[i + 2], cx + rx) / s));
                for (int64_t ix = ix0; ix <= ix1; ++ix) {
                    if (count >= static_cast<size_t>(MAX_INSTANCES)) {
                        out.resize(count * STRIDE);
                        return out;
                    }
                    if (count == capacity) {
                        capacity = std::min<size_t>(MAX_INSTANCES, capacity * 2);
                        out.reserve(capacity * STRIDE);
                    }
                    float h[6];
                    for (int k = 0; k < 6; ++k) h[k] = cell_hash(ix, iz, k);
                    const double x = static_cast<double>(ix) * s + (h[0] - 0.5) * 0.9 * s;
                    const double zj = z + (h[1] - 0.5) * 0.9 * s;
                    const double y = result->height ? result->height(x, zj) : 0.0;
                    const double a = h[2] * 2.0 * std::numbers::pi;
                    const double sc = 0.8 + 0.45 * h[3];
                    const auto ca = static_cast<float>(std::cos(a) * sc), sa = static_cast<float>(std::sin(a) * sc);
                    const float record[STRIDE] = {ca,   0.0F, sa, static_cast<float>(x),
                                                  0.0F, static_cast<float>(sc), 0.0F, static_cast<float>(y),
                                                  -sa,  0.0F, ca, static_cast<float>(zj),
                                                  0.86F + 0.28F * h[0], h[4], h[1], 0.7F + 0.6F * h[5]};
                    out.insert(out.end(), std::begin(record), std::end(record));
                    ++count;
                }
            }
        }
    }
    out.resize(count * STRIDE);
    return out;
}

engine::render::SurfaceArrays GrassField::tuft_mesh() {
    engine::render::SurfaceArrays a;
    const auto frac = [](double v) { return v - std::floor(v); };
    for (int k = 0; k < BLADES; ++k) {
        const double a_k = 2.0 * std::numbers::pi * (k + 0.37 * std::sin(2.1 * k)) / 4.0;
        const double r = 0.03 + 0.05 * frac(0.618 * k);
        const double h = 0.08 + 0.04 * frac(0.381 * k + 0.2);
        const glm::vec3 base(static_cast<float>(std::cos(a_k) * r), 0.0F, static_cast<float>(std::sin(a_k) * r));
        const glm::vec3 side(static_cast<float>(-std::sin(a_k + 1.2) * 0.012), 0.0F, static_cast<float>(std::cos(a_k + 1.2) * 0.012));
        const glm::vec3 tip = base + glm::vec3(static_cast<float>(std::cos(a_k) * 0.35 * h), static_cast<float>(h),
                                               static_cast<float>(std::sin(a_k) * 0.35 * h));
        a.positions.insert(a.positions.end(), {base - side, base + side, tip});
        a.uvs.insert(a.uvs.end(), {glm::vec2(0.0F, 0.0F), glm::vec2(1.0F, 0.0F), glm::vec2(0.5F, 1.0F)});
        a.normals.insert(a.normals.end(), 3, glm::vec3(0.0F, 1.0F, 0.0F));
    }
    return a;
}

engine::render::ShaderCode GrassField::shader() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float fade_start;
uniform float fade_end;
uniform vec4 grass_color;
)";
    // The custom values: brightness, hue shift, the tip's lean and the height factor.
    code.fragment = R"(
float dist = length(u_camera_time.xz - WORLD_POSITION.xz);
float keep = 1.0 - smoothstep(fade_start, max(fade_end, fade_start + 0.01), dist);
vec3 root = vec3(0.05, 0.11, 0.03);
vec3 tip = mix(vec3(0.16, 0.30, 0.07), vec3(0.22, 0.30, 0.06), INSTANCE_CUSTOM.y);
vec3 tint = grass_color.a > 0.0 ? grass_color.rgb : vec3(1.0);
ALBEDO = mix(root, tip, UV.y) * INSTANCE_CUSTOM.x * tint;
ROUGHNESS = 0.85;
// Both faces of a blade take the lawn's light.
NORMAL = vec3(0.0, 1.0, 0.0);
ALPHA = keep;
)";
    code.transparency = engine::render::Transparency::alpha_scissor;
    code.alpha_scissor_threshold = 0.5F;
    code.cull = engine::render::CullMode::disabled;
    return code;
}

// --- the field node

GrassField::GrassField() : engine::Node3D(NODE_NAME) {
    set_as_top_level(true);
    engine::render::RenderServer* server = rs();
    if (server == nullptr) return;
    mesh_ = server->mesh_create();
    server->mesh_add_surface(mesh_, tuft_mesh());
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_);
    server->multimesh_set_visible_instances(multimesh_, 0);
    shader_ = server->shader_create(shader());
    material_ = server->material_create_custom(shader_);
    server->material_set_param(material_, "fade_start", static_cast<float>(radius() * FADE_START));
    server->material_set_param(material_, "fade_end", static_cast<float>(radius()));
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    server->instance_set_material_override(instance_, material_);
    server->instance_set_cast_shadows(instance_, engine::render::ShadowCasting::off);
}

GrassField::~GrassField() {
    if (task_.valid()) task_.wait();
    engine::render::RenderServer* server = rs();
    if (server == nullptr || !instance_.is_valid()) return;
    server->free(instance_);
    server->free(material_);
    server->free(shader_);
    server->free(multimesh_);
    server->free(mesh_);
}

void GrassField::_ready() { set_process(true); }

void GrassField::_exit_tree() {
    // The task reads only its job, which it shares; still, nothing is left running behind us.
    if (task_.valid()) task_.wait();
}

void GrassField::_visibility_changed() {
    if (rs() != nullptr && instance_.is_valid()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

void GrassField::clear_tufts() {
    if (drawn_ != 0 && rs() != nullptr && multimesh_.is_valid()) rs()->multimesh_set_visible_instances(multimesh_, 0);
    drawn_ = 0;
    last_center_ = glm::dvec2(std::numeric_limits<double>::infinity());
}

void GrassField::upload(engine::render::RenderServer& server, engine::render::MultimeshId multimesh,
                        const std::vector<float>& buffer) {
    const size_t count = buffer.size() / STRIDE;
    for (size_t i = 0; i < count; ++i) {
        const float* r = &buffer[i * STRIDE];
        // Rows of the affine transform to the renderer's column-major matrix.
        glm::mat4 m(1.0F);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) m[col][row] = r[row * 4 + col];
        }
        const auto index = static_cast<uint32_t>(i);
        server.multimesh_instance_set_transform(multimesh, index, m);
        server.multimesh_instance_set_custom_data(multimesh, index, glm::vec4(r[12], r[13], r[14], r[15]));
    }
}

void GrassField::load(const std::vector<float>& buffer) {
    engine::render::RenderServer* server = rs();
    const auto count = static_cast<uint32_t>(buffer.size() / STRIDE);
    drawn_ = 0;
    if (server == nullptr || !multimesh_.is_valid()) return;
    server->multimesh_set_visible_instances(multimesh_, 0);
    if (count == 0) return;
    if (count > capacity_) {
        capacity_ = std::min<uint32_t>(MAX_INSTANCES, std::max(count, capacity_ * 2));
        server->multimesh_allocate(multimesh_, capacity_);
    }
    upload(*server, multimesh_, buffer);
    server->multimesh_set_visible_instances(multimesh_, static_cast<int>(count));
    drawn_ = static_cast<int>(count);
}

void GrassField::_process(double /*delta*/) {
    if (task_.valid()) {
        if (!task_.is_done()) return;
        task_ = {};
        if (job_) load(job_->buffer);
        job_.reset();
    }
    const double r = radius();
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (camera == nullptr || r <= 0.0 || !enabled()) {
        clear_tufts();
        return;
    }
    const glm::vec3 eye = camera->global_transform().origin;
    const glm::dvec2 c(eye.x, eye.z);
    const double ground = TerrainManager::is_loaded() ? TerrainManager::get_height_at(glm::dvec3(c.x, 0.0, c.y)) : 0.0;
    if (eye.y - ground > r) {
        clear_tufts();
        return;
    }
    Registry& reg = registry();
    if (glm::length(c - last_center_) < MARGIN / 2.0 && reg.revision == last_revision_) return;
    last_center_ = c;
    last_revision_ = reg.revision;
    const double reach = r + MARGIN;
    auto job = std::make_shared<Job>();
    job->center = c;
    job->reach = reach;
    job->spacing = spacing();
    for (const auto& [id, ref] : reg.layers) {
        const GrassLayer* layer = ref.get();
        if (layer == nullptr || !layer->is_visible_in_tree() || !layer->result() || layer->result()->empty()) continue;
        const GrassResult& g = *layer->result();
        const double side = engine::map::TILE_SIZE;
        if (c.x < g.origin.x - reach || c.x > g.origin.x + side + reach || c.y < g.origin.y - reach ||
            c.y > g.origin.y + side + reach)
            continue;
        job->results.push_back(layer->result());
    }
    job_ = job;
    task_ = engine::jobs::WorkerPool::shared().submit(TASK_NAME, [job] {
        job->buffer = build_buffer(job->results, job->center, job->reach, job->spacing);
    });
}

}  // namespace game
