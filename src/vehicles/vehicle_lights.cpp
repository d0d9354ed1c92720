/*
 * Keeps two kinds of light in step with one set of flags (headlights, brake, reverse): the glow of
 * the lamp materials, and real light nodes that exist while the player has the car. setup() must
 * come first, since it finds the lamps and collects the materials. After that update() works out
 * the automatic state, and refresh() passes the flags on to materials and lights when they have
 * changed. The light nodes are children of the car, which owns them; this node holds bare
 * pointers, so free_lights() and _exit_tree() must clear them.
 */
#include "src/vehicles/vehicle_lights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/day_night_cycle.h"
#include "src/systems/furniture_quality.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Lamp surfaces of bodies whose paint knows nothing of lamps: the headlamps glow warm white
// on their own side, the tail lamps red, brighter when braking, with a white reversing part
// along their inner edge. The model-space x reaches the fragment through UV2.
engine::render::ShaderCode lamp_code() {
    engine::render::ShaderCode c;
    c.declarations = R"(
uniform vec4 lamps;
uniform float reverse_x;
uniform int tail;
uniform vec3 albedo;
)";
    c.vertex = "UV2 = vec2(VERTEX.x, 0.0);\n";
    // lamps is (left head, right head, brake, reverse), as write_lamps() packs it. With headlights
    // and brake on, the outer tail part glows at 0.8 + 3.5 = 4.3, while the strip closer to the
    // middle than reverse_x answers to reverse alone. The power of 2.2 takes albedo from display
    // values to linear ones.
    c.fragment = R"(
float side_x = UV2.x;
vec3 base = pow(max(albedo, vec3(0.0)), vec3(2.2));
vec3 glow = vec3(0.0);
if (tail == 0) {
    float on = side_x >= 0.0 ? lamps.x : lamps.y;
    glow = vec3(1.0, 0.95, 0.86) * 4.0 * on;
} else if (abs(side_x) < reverse_x) {
    glow = vec3(1.0, 0.97, 0.92) * 3.0 * lamps.w;
} else {
    glow = vec3(1.0, 0.05, 0.02) * (0.8 * lamps.x + 3.5 * lamps.z);
}
ALBEDO = base;
ROUGHNESS = 0.2;
METALLIC = 0.0;
EMISSION = glow;
)";
    return c;
}

engine::render::ShaderId lamp_shader() {
    static engine::render::RenderServer* made_on = nullptr;
    static engine::render::ShaderId shader;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) return {};
    // A shader id belongs to the server that made it, so a change of server makes a new one, as
    // does an earlier creation that gave no valid id.
    if (made_on != rs || !shader.is_valid()) {
        shader = rs->shader_create(lamp_code());
        made_on = rs;
    }
    return shader;
}

std::string& quality_override_text() {
    static std::string text;
    return text;
}

// The cache is keyed by bare address, which a new mesh may reuse after the old one dies. The weak
// pointer tells the two apart without keeping the mesh alive.
struct CachedGeometry {
    std::weak_ptr<engine::Mesh> mesh;
    VehicleLights::LampGeometry geometry;
};

std::map<const engine::Mesh*, CachedGeometry>& geometry_cache() {
    static std::map<const engine::Mesh*, CachedGeometry> cache;
    return cache;
}

// lo starts at the largest float and hi at the lowest, so the first point sets both. Without
// points the centre is the origin, not a mean of those extremes.
struct Box {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{std::numeric_limits<float>::lowest()};
    bool empty = true;
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        empty = false;
    }
    [[nodiscard]] glm::vec3 centre() const { return empty ? glm::vec3(0.0f) : (lo + hi) * 0.5f; }
};

// A light node's basis shining forward (+z of the car) and `pitch` degrees down.
glm::mat3 forward_down(float pitch_deg) {
    const float a = glm::radians(pitch_deg);
    const glm::vec3 shine(0.0f, -std::sin(a), std::cos(a));
    const glm::vec3 z = -shine;  // lights shine along their -Z
    // For a pitch of 3 degrees, shine is about (0, -0.052, 0.999) and x comes out as (-1, 0, 0).
    // The pitch must stay well below 90: there z would line up with the vertical and the cross
    // product would have no length to normalise.
    const glm::vec3 x = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), z));
    const glm::vec3 y = glm::cross(z, x);
    return {x, y, z};
}

bool is_lamp_surface(const std::string& name) { return name == "light" || name == "tail"; }

constexpr std::array<const char*, 2> BEAM_NAMES = {"Beam0", "Beam1"};
constexpr const char* REAR_NAME = "Rear";

}  // namespace

VehicleLights::VehicleLights() : Node(NODE_NAME) {}

VehicleLights::~VehicleLights() = default;

bool VehicleLights::auto_wanted(bool night, double rain, bool covered) { return night || rain >= HEAVY_RAIN || covered; }

std::string VehicleLights::quality() {
    if (!quality_override_text().empty()) return quality_override_text();
    // The lights are rendering: they follow the settings as the player changes them, while the
    // world content keeps the preset it read first.
    if (const SettingsManager* settings = SettingsManager::instance(); settings && !settings->graphics_quality.empty())
        return settings->graphics_quality;
    std::string preset = FurnitureQuality::preset();
    return preset.empty() ? std::string("moyen") : preset;
}

void VehicleLights::set_quality_override(std::string_view preset) { quality_override_text() = std::string(preset); }

const VehicleLights::BeamRow& VehicleLights::beam_row(std::string_view preset) {
    for (const BeamRow& row : BEAMS) {
        if (row.preset == preset) return row;
    }
    // The index relies on the order of BEAMS: a row inserted before "moyen" would change the
    // fallback.
    return BEAMS[2];  // "moyen", also for presets the table does not name
}

// Tells lamps by vertex colour. (0.95, 0.93, 0.90) is a headlamp, its red being 0.05 above its
// blue; pure white has no such gap and is no lamp; (0.6, 0.05, 0.05) is a tail lamp. An alpha
// under 0.75 rules a point out whatever its colour.
VehicleLights::LampKind VehicleLights::lamp_kind(glm::vec4 c) {
    if (c.a < 0.75f) return LampKind::none;
    const float rb = c.r - c.b;
    if (c.r > 0.8f && rb > 0.03f && rb < 0.08f) return LampKind::head;
    if (c.r > 0.4f && c.g < 0.1f && c.b < 0.1f) return LampKind::tail;
    return LampKind::none;
}

VehicleLights::LampGeometry VehicleLights::lamp_geometry_of(const engine::Mesh& mesh) {
    Box head[2], tail[2];
    float inner = std::numeric_limits<float>::max();
    for (int s = 0; s < mesh.surface_count(); ++s) {
        const auto& arrays = mesh.kept_arrays(s);
        if (!arrays) continue;
        const std::string& name = mesh.surface_name(s);
        for (size_t v = 0; v < arrays->positions.size(); ++v) {
            LampKind kind = LampKind::none;
            // The surface name decides first, for the whole surface. Colours are read just for
            // other surfaces, and the index test covers meshes with fewer colours than positions,
            // or none.
            if (name == "light") kind = LampKind::head;
            else if (name == "tail") kind = LampKind::tail;
            else if (v < arrays->colors.size()) kind = lamp_kind(arrays->colors[v]);
            if (kind == LampKind::none) continue;
            const glm::vec3 p = arrays->positions[v];
            const int side = p.x >= 0.0f ? 0 : 1;  // 0: left
            if (kind == LampKind::head) {
                head[side].add(p);
            } else {
                tail[side].add(p);
                inner = std::min(inner, std::abs(p.x));
            }
        }
    }
    LampGeometry g;
    g.head_left = head[0].centre();
    g.head_right = head[1].centre();
    g.tail_left = tail[0].centre();
    g.tail_right = tail[1].centre();
    g.tail_inner = inner == std::numeric_limits<float>::max() ? 0.0f : inner;
    g.found = !head[0].empty && !tail[0].empty;
    return g;
}

// The reference stays good as long as the mesh lives: map entries do not move when others come or
// go, and the sweep below removes those of dead meshes only.
const VehicleLights::LampGeometry& VehicleLights::lamp_geometry(const std::shared_ptr<engine::Mesh>& mesh) {
    static const LampGeometry none;
    if (!mesh) return none;
    auto& cache = geometry_cache();
    if (const auto it = cache.find(mesh.get()); it != cache.end()) {
        // An entry left by a dead mesh at the same address fails this test and is measured again
        // below.
        if (it->second.mesh.lock() == mesh) return it->second.geometry;
    }
    std::erase_if(cache, [](const auto& entry) { return entry.second.mesh.expired(); });
    auto& slot = cache[mesh.get()];
    slot.mesh = mesh;
    slot.geometry = lamp_geometry_of(*mesh);
    return slot.geometry;
}

void VehicleLights::setup(VehicleBase& car) {
    car_ = &car;
    set_name(NODE_NAME);
    // Clearing both first lets setup() run again on the same car without keeping lamps or
    // materials of an earlier body.
    geometry_ = {};
    materials_.clear();
    auto* model = dynamic_cast<engine::Node3D*>(car.find_child("Model"));
    std::vector<engine::MeshInstance3D*> meshes;
    if (model) {
        for (const auto& child : model->get_children()) {
            if (auto* m = dynamic_cast<engine::MeshInstance3D*>(child.get()); m && m->mesh()) meshes.push_back(m);
        }
    }
    for (engine::MeshInstance3D* m : meshes) {
        const LampGeometry& g = lamp_geometry(m->mesh());
        if (!g.found) continue;
        const engine::Transform3D t = CarVisual::transform_in(car, *m);
        // The first mesh with lamps wins. Its lamp centres move to the car's frame, because the
        // lights are placed as the car's children; tail_inner stays in the mesh's frame, where the
        // shader compares it with the vertex x.
        geometry_ = g;
        geometry_.head_left = t.xform(g.head_left);
        geometry_.head_right = t.xform(g.head_right);
        geometry_.tail_left = t.xform(g.tail_left);
        geometry_.tail_right = t.xform(g.tail_right);
        break;
    }
    // The car paints know nothing of lamps: each lamp surface gets a lamp material of its own.
    const engine::render::ShaderId shader = lamp_shader();
    for (engine::MeshInstance3D* m : meshes) {
        if (m->material_override()) continue;  // drawn all in one material: no lamp to light
        for (int s = 0; s < m->surface_count(); ++s) {
            const std::string& name = m->mesh()->surface_name(s);
            // A body level's one surface lights its own lamps from the same lamp parameter.
            if (name == CarLook::BODY_MATERIAL) {
                const std::shared_ptr<engine::Material> body = m->surface_override_material(s);
                // Two surfaces may share one body material; the search keeps it from being listed,
                // and written, twice.
                if (CarLook::own_body(body) && std::find(materials_.begin(), materials_.end(), body) == materials_.end()) materials_.push_back(body);
                continue;
            }
            if (!is_lamp_surface(name) || !shader.is_valid()) continue;
            const bool is_tail = name == "tail";
            auto material = std::make_shared<engine::Material>(shader);
            material->set_param("tail", is_tail ? 1 : 0);
            material->set_param("albedo", is_tail ? glm::vec3(0.45f, 0.04f, 0.03f) : glm::vec3(0.85f, 0.85f, 0.82f));
            m->set_surface_override_material(s, material);
            materials_.push_back(std::move(material));
        }
    }
    // With tail lamps starting 0.55 m from the middle, the limit is 0.66 and the white part covers
    // their inner 0.11 m.
    reverse_x_ = geometry_.found ? geometry_.tail_inner + REVERSE_WIDTH : REVERSE_WIDTH;
    for (const auto& material : materials_) material->set_param("reverse_x", reverse_x_);
    // No real lamp value holds -1, so write_lamps() cannot take its early return and the newly
    // collected materials get the current state.
    lamps_ = glm::vec4(-1.0f);
    write_lamps();
}

void VehicleLights::update(double delta, bool driven, bool braking, bool reverse) {
    since_quality_check_ += delta;
    if (driven) {
        // Cover is refreshed before the automatic choice that reads it. On a car that is not
        // driven, that choice stays as it was, but brake and reverse are still shown.
        update_cover(delta);
        double rain = 0.0;
        if (is_inside_tree()) {
            if (const WorldClock* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP)) rain = clock->weather_rain();
        }
        set_auto(auto_wanted(DayNightCycle::street_lights_on(), rain, covered_));
    }
    brake_on_ = braking;
    reverse_on_ = reverse;
    refresh();
}

// The driver's choice lasts until the automatic wish flips. Lights forced off at night stay off
// through a tunnel, as the wish is on throughout; at dawn the wish goes off and the choice is
// dropped, so the next night lights them again.
void VehicleLights::set_auto(bool on) {
    if (on != auto_on_) {
        auto_on_ = on;
        manual_ = -1;  // a change of conditions cancels the driver's choice
    }
    headlights_ = manual_ == -1 ? auto_on_ : manual_ == 1;
}

// Flips what is shown now, so the result is a forced state, never a return to automatic.
void VehicleLights::toggle() {
    manual_ = headlights_ ? 0 : 1;
    headlights_ = manual_ == 1;
    refresh();
}

void VehicleLights::set_manual(int manual) {
    manual_ = std::clamp(manual, -1, 1);
    headlights_ = manual_ == -1 ? auto_on_ : manual_ == 1;
    refresh();
}

void VehicleLights::set_player(bool on) {
    player_ = on;
    // Giving the car up drops the driver's choice, the conditions and the lamp flags, so it goes
    // dark and the next driver starts from automatic. refresh() then removes the real lights.
    if (!on) {
        manual_ = -1;
        auto_on_ = false;
        headlights_ = false;
        brake_on_ = false;
        reverse_on_ = false;
        covered_ = false;
        cover_hold_ = 0.0;
    }
    refresh();
}

void VehicleLights::update_cover(double delta) {
    cover_clock_ += delta;
    if (cover_clock_ < COVER_PERIOD) return;
    // Subtracting the period instead of zeroing the clock keeps the remainder, so looks average
    // one per 0.25 s whatever the tick length.
    cover_clock_ -= COVER_PERIOD;
    if (!car_ || !car_->world() || !car_->vehicle()) return;
    // The ray starts 1.7 m above the car's origin and ends at 9.7 m. The car's own body is
    // excluded, or its roof could count as cover.
    const glm::vec3 from = car_->global_position() + glm::vec3(0.0f, 1.7f, 0.0f);
    const engine::physics::BodyHandle self = car_->body();
    engine::physics::RayQuery q;
    q.from = from;
    q.to = from + glm::vec3(0.0f, COVER_HEIGHT, 0.0f);
    q.filter.mask = VehicleBase::WORLD_LAYER;
    q.filter.exclude = {&self, 1};
    const bool over = car_->world()->cast_ray(q).has_value();
    if (over == covered_) {
        cover_hold_ = 0.0;
        return;
    }
    // A new state must hold over looks in a row: three to switch on (0.75 s), ten to switch off
    // (2.5 s). One look that agrees with the current state starts the count again, so a passing
    // bridge or a gap in a roof does not make the lamps flicker.
    cover_hold_ += COVER_PERIOD;
    if (cover_hold_ + 1e-9 >= (over ? COVER_ON_S : COVER_OFF_S)) {
        covered_ = over;
        cover_hold_ = 0.0;
    }
}

void VehicleLights::write_lamps() {
    const float head = headlights_ ? 1.0f : 0.0f;
    const glm::vec4 value(head, head, brake_on_ ? 1.0f : 0.0f, reverse_on_ ? 1.0f : 0.0f);
    // Exact comparison works here, since the parts are only ever 0, 1 or the initial -1.
    if (value == lamps_) return;
    lamps_ = value;
    for (const auto& material : materials_) material->set_param("lamps", value);
}

void VehicleLights::refresh() {
    write_lamps();
    const bool wanted = player_ && is_inside_tree();
    if (wanted) {
        // quality() never returns an empty text, so an empty built_for_ means that no lights are
        // built. Building at once, without waiting for the periodic check, gives the player lights
        // on the first refresh.
        if (built_for_.empty()) {
            build_lights(quality());
            since_quality_check_ = 0.0;
        } else if (since_quality_check_ >= QUALITY_CHECK_S) {
            since_quality_check_ = 0.0;
            if (const std::string q = quality(); q != built_for_) build_lights(q);
        }
    } else if (!built_for_.empty() || left_behind_) {
        free_lights();
    }
    // Packs the three flags into 0 to 7, for example headlights and brake = 1 + 2 = 3, so that the
    // lights are touched only when one of them changes.
    const int combination = (headlights_ ? 1 : 0) + 2 * (brake_on_ ? 1 : 0) + 4 * (reverse_on_ ? 1 : 0);
    if (combination == last_combination_ || beam_count_ == 0) return;
    last_combination_ = combination;
    for (size_t i = 0; i < beam_count_; ++i) beams_[i]->set_visible(headlights_);
    if (rear_) {
        // Braking lights the ground only with the headlights on, while reversing does so at any
        // time and takes over colour and energy when both apply.
        rear_->set_visible(reverse_on_ || (brake_on_ && headlights_));
        engine::render::LightSettings s = rear_->settings();
        s.color = reverse_on_ ? glm::vec3(1.0f, 0.97f, 0.92f) : glm::vec3(1.0f, 0.05f, 0.02f);
        s.energy = reverse_on_ ? REVERSE_ENERGY : BRAKE_ENERGY;
        rear_->set_settings(s);
    }
}

void VehicleLights::build_lights(const std::string& preset) {
    free_lights();
    if (!car_) return;
    const BeamRow& row = beam_row(preset);
    const glm::vec3 left = geometry_.found ? geometry_.head_left : glm::vec3(0.6f, 0.6f, 2.0f);
    const glm::vec3 right = geometry_.found ? geometry_.head_right : glm::vec3(-0.6f, 0.6f, 2.0f);
    std::array<glm::vec3, 2> at{};
    if (row.beams == 1) {
        // A single beam stands midway between the headlamps and lights the road for both.
        at[0] = (left + right) * 0.5f;
        beam_count_ = 1;
    } else {
        at = {left, right};
        beam_count_ = 2;
    }
    const glm::mat3 basis = forward_down(BEAM_PITCH);
    for (size_t i = 0; i < beam_count_; ++i) {
        engine::render::LightSettings s;
        s.color = BEAM_COLOR;
        s.energy = BEAM_ENERGY;
        s.range = row.range;
        s.spot_angle = row.angle;
        s.attenuation = 0.6f;
        s.spot_attenuation = 2.0f;
        s.specular = 0.6f;
        // One shadowed beam at most: the right-hand one.
        s.shadows = row.shadows && at[i].x < 0.0f;
        auto beam = std::make_unique<engine::Light3D>(BEAM_NAMES[i], engine::render::LightType::spot, s);
        beam->set_transform({basis, at[i] + glm::vec3(0.0f, 0.0f, 0.05f)});
        beams_[i] = car_->add(std::move(beam));
    }
    if (row.preset != "mobile" && row.preset != "bas") {
        const glm::vec3 m = geometry_.found ? (geometry_.tail_left + geometry_.tail_right) * 0.5f
                                            : (glm::vec3(0.6f, 0.7f, -2.0f) + glm::vec3(-0.6f, 0.7f, -2.0f)) * 0.5f;
        engine::render::LightSettings s;
        s.range = REAR_RANGE;
        s.attenuation = 1.5f;
        s.color = {1.0f, 0.05f, 0.02f};
        s.energy = BRAKE_ENERGY;
        s.visible = false;
        auto rear = std::make_unique<engine::Light3D>(REAR_NAME, engine::render::LightType::omni, s);
        // A tail lamp height of 0.7 and z of -2.0 put the light at (0, 0.35, -2.9): centred, low
        // and behind the car, so that it falls on the ground. The 0.3 minimum holds for very low
        // lamps.
        rear->set_position({0.0f, std::max(m.y - 0.35f, 0.3f), m.z - 0.9f});
        rear_ = car_->add(std::move(rear));
    }
    // The requested name is stored, not the row's. For a preset missing from BEAMS, storing
    // "moyen" would differ from quality() at each check and rebuild the lights every second.
    built_for_ = preset;
    // -1 matches no combination, so the refresh() that called this goes on to set visibility and
    // colour on the new lights.
    last_combination_ = -1;
}

void VehicleLights::free_lights() {
    const auto drop = [&](engine::Light3D*& light) {
        // Only a light still under this car is removed; the pointer is cleared either way.
        if (light && car_ && light->parent() == car_) (void)car_->remove_child(light);  // destroyed here
        light = nullptr;
    };
    for (size_t i = 0; i < beam_count_; ++i) drop(beams_[i]);
    beam_count_ = 0;
    drop(rear_);
    // Lights made before the car last left the scene came back with it, shown as they were
    // then, while these were forgotten (see _exit_tree): they go too, so that the car shines
    // only with the lights it shows now.
    if (car_ && left_behind_) {
        const auto drop_named = [&](const char* name) {
            while (auto* left = dynamic_cast<engine::Light3D*>(car_->find_child(name))) (void)car_->remove_child(left);
        };
        for (const char* name : BEAM_NAMES) drop_named(name);
        drop_named(REAR_NAME);
    }
    left_behind_ = false;
    built_for_.clear();
    last_combination_ = -1;
}

void VehicleLights::_exit_tree() {
    // The lights are the car's children and leave, then die, with it: freeing them here as well
    // would free them twice. Only forget them; a car put back in the scene finds them again
    // among its children and frees them before building its own (free_lights).
    left_behind_ = left_behind_ || beam_count_ > 0 || rear_ != nullptr;
    // player_ is left as it is, so with the built state forgotten, the first refresh() back in the
    // scene builds a fresh set if the player still has the car.
    beams_ = {};
    beam_count_ = 0;
    rear_ = nullptr;
    built_for_.clear();
    last_combination_ = -1;
    Node::_exit_tree();
}

}  // namespace game
