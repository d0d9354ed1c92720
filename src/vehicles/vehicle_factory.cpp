/*
 * Builds complete cars from a kind or a parked model's name. Both public makers settle the name,
 * preset, colour and sound into an Assembly, and assemble then loads the model and joins physics,
 * paint, meshes, markers and body state on one VehicleBase. An unusable name is replaced with a
 * warning, and a model that is not there still gives a drivable car with wheels placed from its
 * measurements. The physics body itself is only made later, when the car enters a scene.
 */
#include "src/vehicles/vehicle_factory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/data_fields.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_hull.h"

namespace game {

namespace {

constexpr std::string_view LOG = "VehicleFactory";

struct Assembly {
    std::string name;        // node name
    std::string base;        // model base inside the data folder
    CarPreset preset;
    glm::vec3 color{0.5f};   // sRGB
    Glass window = Glass::CLOSED;
    std::string handling;    // meta "handling"
    std::string sound_kind;  // meta "sound_kind"
};

std::string capitalised(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required, as toupper is undefined for negative values, which
    // accented bytes can be.
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

float srgb_of(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    // The standard sRGB curve: a straight piece near black, then a power. A linear 0.214 becomes
    // about 0.5.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// The engine sound a kind or model plays; one colour in eight of a small model is electric.
std::string sound_kind(std::string_view kind, long long seed) {
    const bool small = kind == "citadine" || kind == "compacte" || kind == "mini";
    if (seed >= 0 && small && seed % 8 == 0) return "electrique";
    // These kinds have a sound of their own; the others borrow the nearest, and unknown names end
    // up with "citadine".
    if (kind == "citadine" || kind == "berline" || kind == "utilitaire" || kind == "police") return std::string(kind);
    if (kind == "suv") return "berline";
    if (kind == "ludospace") return "utilitaire";
    return "citadine";
}

long long rgba_code(glm::vec3 c) {
    auto byte = [](float v) { return static_cast<long long>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Red takes the top byte and a full alpha the lowest: pure red gives 0xFF0000FF. The 64-bit
    // type keeps the result positive.
    return (byte(c.r) << 24) | (byte(c.g) << 16) | (byte(c.b) << 8) | 255LL;
}

// Where the wheels stand when the model gives no marker.
glm::vec3 default_wheel(const CarPreset& p, int i) {
    const float x = static_cast<float>(p.width * 0.5 - 0.2);
    const float z = static_cast<float>(p.length * 0.5 - 0.8);
    // Wheels 0 and 1 are in front, 2 and 3 behind, even ones on +x. A car 1.8 m wide and 4.2 m
    // long gets x = 0.7 and z = 1.3.
    return {i % 2 == 0 ? x : -x, static_cast<float>(p.wheel_radius), i < 2 ? z : -z};
}

// Friction, suspension stiffness and travel are not set here because VehicleBase::create_body
// writes them over every wheel.
engine::physics::VehicleSettings physics_of(const CarPreset& p, const engine::Node3D* model, std::string_view base) {
    engine::physics::VehicleSettings s;
    s.body.kind = engine::physics::BodyKind::rigid;
    s.body.mass = static_cast<float>(p.mass);
    s.body.custom_center_of_mass = true;
    // Kept just 0.25 m above the underside, as a low centre of mass makes the car harder to roll
    // over.
    s.body.center_of_mass = {0.0f, static_cast<float>(p.clearance + 0.25), 0.0f};
    s.body.shapes = VehicleHull::shapes(p);
    bool warned = false;
    for (int i = 0; i < 4; ++i) {
        engine::physics::WheelSettings w;
        w.name = CarVisual::WHEELS[static_cast<size_t>(i)];
        std::optional<glm::vec3> at = model ? CarVisual::wheel_position(*model, w.name) : std::nullopt;
        if (!at) {
            // One warning per car is enough, though each wheel falls back by itself: markers that
            // do exist are still used.
            if (model && !warned) {
                engine::log::warning(LOG, std::string(base) + "_drive.glb : repère " + w.name +
                                              " absent, roues placées d'après les mesures");
                warned = true;
            }
            at = default_wheel(p, i);
        }
        w.connection_point = *at + glm::vec3(0.0f, 0.1f, 0.0f);
        w.radius = static_cast<float>(p.wheel_radius);
        w.rest_length = 0.15f;
        // Grows with the mass: 1200 kg gives 6000 N per wheel and 1500 kg gives 7500 N. Four
        // wheels can thus carry about twice the car's weight.
        w.max_suspension_force = static_cast<float>(6000.0 * p.mass / 1200.0);
        w.damping_compression = 1.2f;
        w.damping_relaxation = 2.4f;
        // The front wheels, known by their name, steer and the rear ones drive, so renaming a
        // wheel changes its role.
        w.steers = w.name.rfind("Wheel_F", 0) == 0;
        w.drives = !w.steers;
        s.wheels.push_back(w);
    }
    return s;
}

void add_marker(engine::Node3D& car, const char* name, glm::vec3 at) {
    auto* m = car.emplace_child<engine::Node3D>(name);
    m->set_position(at);
}

std::unique_ptr<VehicleBase> assemble(const Assembly& a) {
    // The loaded model is freed when this function returns, so nothing kept on the car may point
    // into it.
    const std::unique_ptr<engine::Node3D> model = CarVisual::load_model(a.base);
    const std::shared_ptr<CarPaint> paint = CarLook::driven(a.color);
    auto car = std::make_unique<VehicleBase>(a.name, physics_of(a.preset, model.get(), a.base));
    car->set_brake_power(VehicleFactory::BRAKE_POWER);
    car->set_meta("handling", a.handling);
    car->set_meta("sound_kind", a.sound_kind);
    auto* holder = car->emplace_child<engine::Node3D>("Model");
    CarVisual::add_body(*holder, model.get(), a.base, paint->paint);
    for (int i = 0; i < 4; ++i) {
        if (!model) break;
        auto wheel = CarVisual::wheel(*model, CarVisual::WHEELS[static_cast<size_t>(i)], true);
        // Wheels hang directly on the car and not under "Model", because update_wheel_meshes sets
        // their transforms in the car's frame. Index i matches physics wheel i, as both follow
        // CarVisual::WHEELS.
        if (wheel) car->set_wheel_mesh(i, car->add(std::move(wheel)));
    }
    const CarPreset& p = a.preset;
    add_marker(*car, "DriverSeat", {0.38f, static_cast<float>(p.clearance + 0.65), 0.1f});
    // VehicleBase finds both markers by these exact names. The exit lies 1 m beyond the car's
    // side: 1.9 m from the centre for a width of 1.8 m.
    add_marker(*car, "ExitPoint", {static_cast<float>(p.width * 0.5 + 1.0), 0.5f, 0.1f});
    engine::Node3D* door = nullptr;
    if (model) {
        if (auto d = CarVisual::door(*model, paint->paint)) door = holder->add(std::move(d));
        if (const auto win = CarVisual::wheel_position(*model, "DriverWindow")) add_marker(*car, "DriverWindow", *win);
    }
    // Shares the paint object used for the shell and the door; door is null when the model has
    // none.
    auto* state = car->add(std::make_unique<CarBodyState>(paint, door));
    state->set_window(a.window);
    return car;
}

}  // namespace

const CarPreset& VehicleFactory::preset(std::string_view kind) { return CarPresets::kind(kind); }

double VehicleFactory::parked_mass(std::string_view model) {
    if (model == "citadine") return 1150;
    if (model == "compacte") return 1280;
    if (model == "mini") return 1000;
    if (model == "suv") return 1500;
    if (model == "berline") return 1400;
    if (model == "ludospace") return 1450;
    return 1200;
}

CarPreset VehicleFactory::parked_preset(std::string_view model) {
    CarPreset p = CarPresets::parked(model);
    // Replaces the preset's mass before the physics is built, so the suspension limit in
    // physics_of follows it too.
    p.mass = parked_mass(model);
    return p;
}

glm::vec3 VehicleFactory::preset_color(const CarPreset& preset) {
    // Presets hold linear colours while Assembly expects sRGB; create_parked takes its colour as
    // sRGB already and skips this step.
    return {srgb_of(preset.color.r), srgb_of(preset.color.g), srgb_of(preset.color.b)};
}

std::unique_ptr<VehicleBase> VehicleFactory::create(std::string_view kind) {
    std::string_view k = kind;
    if (std::find(KINDS.begin(), KINDS.end(), kind) == KINDS.end()) {
        engine::log::warning(LOG, "type de voiture inconnu « " + std::string(kind) + " » : berline utilisée");
        // Replaced before the name, path, preset and handling are derived from k, so that they all
        // agree on the same kind.
        k = "berline";
    }
    Assembly a;
    a.name = capitalised(k);
    a.base = "assets/models/vehicles/" + std::string(k) + "/" + std::string(k);
    a.preset = preset(k);
    a.color = preset_color(a.preset);
    a.handling = std::string(k);
    a.sound_kind = sound_kind(k, -1);
    return assemble(a);
}

std::unique_ptr<VehicleBase> VehicleFactory::create_parked(std::string_view model, glm::vec3 color, Glass window) {
    std::string_view m = model;
    // The name becomes part of a file path, so one that is refused must be replaced before a.base
    // is built. An accepted but unlisted name goes on, with a mass of 1200 kg.
    if (!is_safe_name(model)) {
        engine::log::warning(LOG, "modèle garé refusé « " + std::string(model) + " » : citadine utilisée");
        m = "citadine";
    }
    Assembly a;
    a.name = capitalised(m);
    a.base = "assets/models/vehicles/parked/" + std::string(m);
    a.preset = parked_preset(m);
    a.color = color;
    a.window = window;
    a.handling = std::string(m);
    a.sound_kind = sound_kind(m, rgba_code(color));
    return assemble(a);
}

}  // namespace game
