/*
 * Gives a scripted car its visible parts and animates the two glowing boxes of its light bar. The
 * body, door and wheels are drawn from one loaded model and gathered under a single child node,
 * whose presence marks the car as dressed. The bar is a node of its own that counts time each
 * frame and asks `bar_energy`, a pure function of time and side, how strongly each box should
 * glow.
 */
#include "src/vehicles/scripted_car_model.h"

#include <glm/geometric.hpp>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/format.h"
#include "engine/os/folders.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/scripted_car.h"

namespace game {

namespace {

// A box of the given size centred on the origin, one face of four corners per side.
engine::render::SurfaceArrays box_arrays(glm::vec3 size) {
    engine::render::SurfaceArrays a;
    const glm::vec3 h = size * 0.5f;
    const std::array<glm::vec3, 6> normals{glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                           glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
    for (const glm::vec3 n : normals) {
        // Two axes across the face, turned so that the face winds outward.
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        // As v is n cross u, u cross v gives n back, so the corner order below runs
        // counter-clockwise seen from outside. The choice of u keeps it from being parallel to n,
        // which would make v zero.
        const glm::vec3 v = glm::cross(n, u);
        const auto base = static_cast<uint32_t>(a.positions.size());
        for (const glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
            // Each component of the sum is 1 or -1, so scaling by the half size lands on a corner.
            // Corners are not shared between faces, since each face needs its own normal: 24
            // vertices and 36 indices in all.
            a.positions.push_back((n + u * c.x + v * c.y) * h);
            a.normals.push_back(n);
        }
        a.indices.insert(a.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return a;
}

engine::render::StandardMaterial bar_material(float energy) {
    engine::render::StandardMaterial m;
    m.albedo_color = {0.1f, 0.25f, 0.9f, 1.0f};
    m.emission = {0.15f, 0.35f, 1.0f};
    m.emission_energy = energy;
    return m;
}

// The bar node: two boxes whose glow follows the flash loop, one material each.
class LightBar : public engine::Node3D {
public:
    LightBar() : engine::Node3D(ScriptedCarModel::BAR_NAME) {
        set_position({0.0f, 1.5f, -0.1f});
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->add_surface(box_arrays({0.42f, 0.1f, 0.22f}));
        for (int i = 0; i < 2; ++i) {
            // Both boxes share one mesh but not a material, otherwise setting one glow would
            // change the other.
            materials_[i] = std::make_shared<engine::Material>(bar_material(ScriptedCarModel::ENERGY_START));
            auto* box = emplace_child<engine::MeshInstance3D>(i == 0 ? "Gauche" : "Droite", mesh);
            box->set_position({i == 0 ? -0.24f : 0.24f, 0.0f, 0.0f});
            box->set_material_override(materials_[i]);
            box->set_cast_shadows(engine::render::ShadowCasting::off);
            box->set_visibility_range({0.0f, ScriptedCarModel::BAR_RANGE, 0.0f, 0.0f});
        }
        set_process(true);
    }

protected:
    void _process(double delta) override {
        time_ += delta;
        for (int i = 0; i < 2; ++i) {
            const float e = ScriptedCarModel::bar_energy(time_, i == 0);
            // The exact comparison is enough, because the lit and dark stretches return the same
            // constants each frame; the material is rewritten only during ramps and jumps.
            // `shown_` starts at the energy the materials were made with.
            if (e == shown_[i]) continue;
            shown_[i] = e;
            materials_[i]->set(bar_material(e));
        }
    }

private:
    std::array<std::shared_ptr<engine::Material>, 2> materials_;
    std::array<float, 2> shown_{ScriptedCarModel::ENERGY_START, ScriptedCarModel::ENERGY_START};
    double time_ = 0.0;
};

}  // namespace

float ScriptedCarModel::bar_energy(double t, bool left) {
    const double before = left ? FLASH_LEAD : FLASH_LAG;
    // The left box is fully lit from 0.03 to 0.23 s of each loop and the right one from 0.24 to
    // 0.44 s, so their full glows never overlap.
    const double phase = std::fmod(std::max(t, 0.0), FLASH_PERIOD);
    // Until its first rise the box keeps the glow it was made with.
    const float rest = t < FLASH_PERIOD ? ENERGY_START : ENERGY_OFF;
    if (phase < before) return rest;
    double k = phase - before;
    // The first rise starts from 3.0 and later ones from 0.2: halfway up, the glow is 4.5 in the
    // first loop and 3.1 afterwards.
    if (k < FLASH_RAMP) return rest + static_cast<float>(k / FLASH_RAMP) * (ENERGY_ON - rest);
    k -= FLASH_RAMP;
    if (k < FLASH_HOLD) return ENERGY_ON;
    k -= FLASH_HOLD;
    if (k < FLASH_RAMP) return ENERGY_ON + static_cast<float>(k / FLASH_RAMP) * (ENERGY_OFF - ENERGY_ON);
    return ENERGY_OFF;
}

void ScriptedCarModel::build(ScriptedCar& car) {
    if (car.find_child("Model")) return;
    const std::string base = engine::format(MODEL_BASE, car.kind().c_str(), car.kind().c_str());
    if (!std::filesystem::exists(engine::os::Folders::data_dir() / (base + "_drive.glb"))) return;
    const std::unique_ptr<engine::Node3D> model = CarVisual::load_model(base);
    if (!model) return;
    const std::shared_ptr<CarPaint> paint = CarLook::driven(CarPresets::kind(car.kind()).color, true);
    // The holder is added only once the model has loaded, so a failed attempt leaves no "Model"
    // child and a later call can try again.
    auto* holder = car.emplace_child<engine::Node3D>("Model");
    CarVisual::add_body(*holder, model.get(), base, paint->paint);
    // The door gets the same paint as the body, and a model that yields no door or wheel simply
    // goes without it.
    if (auto door = CarVisual::door(*model, paint->paint)) holder->add(std::move(door));
    for (const char* marker : CarVisual::WHEELS) {
        if (auto wheel = CarVisual::wheel(*model, marker, false)) holder->add(std::move(wheel));
    }
}

void ScriptedCarModel::light_bar(ScriptedCar& car) {
    if (car.find_child(BAR_NAME)) return;
    car.add(std::make_unique<LightBar>());
}

}  // namespace game
