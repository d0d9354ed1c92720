/*
 * Builds a crossing's two posts, lamps, arms and blockers, then drives them from a single closed
 * flag. Changing the flag switches the blockers and the bell, while the arms and lamps follow it
 * frame by frame in the process callback. Setup comes first, since it creates the children that
 * the later methods reach through stored pointers. Materials and box meshes come from caches
 * common to all crossings, so lamps change by swapping materials, not by editing them.
 */
#include "src/train/level_crossing.h"

#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/services/audio_buses.h"
#include "src/systems/ribbon_mesher.h"
#include "src/train/train_sound.h"
#include "src/train/train_tracks.h"

namespace game {

namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;
constexpr double ARM_CLEAR = 0.3;       // m the post stands past the arm's half length along the track
// Five stripes of 1.1 m make up the 5.5 m of ARM_LENGTH; change them together.
constexpr double STRIPE = 1.1;          // m, each of the arm's five stripes
constexpr double STRIPE_SIDE = 0.09;    // m
constexpr double POST_SIDE = 0.25;      // m
constexpr double LAMP_SIDE = 0.3;       // m
constexpr double BLOCKER_WIDTH = 0.3;   // m
constexpr double BLOCKER_HEIGHT = 1.2;  // m
constexpr double BLOCKER_DROP = 0.4;    // m of its centre below the pivot
constexpr double BELL_LIFT = 2.0;       // m
constexpr double ANGLE_EPSILON = 1e-4;  // rad

// Caches by name and by key. The transparent std::less<> lets a string_view be looked up without
// building a string.
struct Shared {
    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> materials;
    std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> boxes;
};

Shared& shared() {
    static Shared s;
    return s;
}

// A name not listed here yields the default material, without an error.
engine::render::StandardMaterial look(std::string_view name) {
    engine::render::StandardMaterial m;
    if (name == "white") m.albedo_color = {0.92f, 0.92f, 0.9f, 1.0f};
    if (name == "red") m.albedo_color = {0.8f, 0.06f, 0.05f, 1.0f};
    if (name == "post") m.albedo_color = {0.25f, 0.26f, 0.27f, 1.0f};
    if (name == "lamp_on") {
        m.albedo_color = {1.0f, 0.1f, 0.05f, 1.0f};
        m.emission = {1.0f, 0.1f, 0.05f};
        m.emission_energy = 3.0f;
    }
    if (name == "lamp_off") m.albedo_color = {0.25f, 0.04f, 0.03f, 1.0f};
    return m;
}

}  // namespace

// Starts at the open angle so that it agrees with closed_ being false even before setup.
LevelCrossing::LevelCrossing(std::string name) : engine::Node3D(std::move(name)), arm_angle_(OPEN_ANGLE * DEG) {}

LevelCrossing::~LevelCrossing() = default;

std::shared_ptr<engine::Material> LevelCrossing::material(std::string_view name) {
    auto& m = shared().materials;
    const auto it = m.find(name);
    if (it != m.end()) return it->second;
    auto made = std::make_shared<engine::Material>(look(name));
    m.emplace(std::string(name), made);
    return made;
}

std::shared_ptr<engine::Mesh> LevelCrossing::box(glm::dvec3 size, std::string_view material_name) {
    // The key holds the size to the centimetre and the material, such as "0.25x2.42x0.25_post".
    // Sizes that round alike share the mesh built first.
    const std::string key = engine::format("%.2fx%.2fx%.2f_%.*s", size.x, size.y, size.z, static_cast<int>(material_name.size()),
                                           material_name.data());
    auto& boxes = shared().boxes;
    if (const auto it = boxes.find(key); it != boxes.end()) return it->second;
    MeshArrays arrays;
    TrainTracks::add_box(arrays, -size * 0.5, size * 0.5);
    auto mesh = RibbonMesher::to_mesh(arrays, material(material_name)->id());
    boxes.emplace(key, mesh);
    return mesh;
}

// Both caches go together because a cached mesh was built with the id of a cached material.
void LevelCrossing::clear() {
    shared().materials.clear();
    shared().boxes.clear();
}

engine::MeshInstance3D* LevelCrossing::add_box(engine::Node3D& parent, std::string name, glm::dvec3 size, glm::dvec3 centre,
                                               std::string_view material_name) {
    auto* mesh = parent.emplace_child<engine::MeshInstance3D>(std::move(name), box(size, material_name));
    mesh->set_position(glm::vec3(centre));
    // This override is what light() later replaces on the lamps, leaving their shared mesh alone.
    mesh->set_material_override(material(material_name));
    engine::render::VisibilityRange range;
    range.end = VISIBLE_RANGE;
    mesh->set_visibility_range(range);
    return mesh;
}

// Call it once per node: it adds children without removing earlier ones. dir must have unit
// length, as it scales the offsets and forms the pivots' basis.
void LevelCrossing::setup(glm::dvec2 pos, double y, glm::dvec2 dir) {
    set_position(glm::vec3(static_cast<float>(pos.x), static_cast<float>(y), static_cast<float>(pos.y)));
    const glm::dvec3 d(dir.x, 0.0, dir.y);
    const glm::dvec3 n(-dir.y, 0.0, dir.x);  // dir turned a quarter clockwise seen from above
    for (int k = 0; k < 2; ++k) {
        const double s = k == 0 ? -1.0 : 1.0;
        // With dir (1, 0) the feet are at (-3.05, 0, -4.5) and (3.05, 0, 4.5). Each arm starts
        // 3.05 m to one side and reaches 2.45 m past the track direction's zero point.
        const glm::dvec3 foot = n * s * SETBACK + d * s * (ARM_LENGTH / 2.0 + ARM_CLEAR);
        add_box(*this, engine::format("Post_%d", k), {POST_SIDE, POST_TALL, POST_SIDE}, foot + glm::dvec3(0.0, POST_TALL / 2.0, 0.0),
                "post");
        lamps_[static_cast<size_t>(k)] = add_box(*this, engine::format("Lamp_%d", k), glm::dvec3(LAMP_SIDE),
                                                 foot + glm::dvec3(0.0, LAMP_HEIGHT, 0.0), "lamp_off");
        // The pivot's forward (-z) points across the road, along -dir × s; x is the arm's axis.
        auto* pivot = emplace_child<engine::Node3D>(engine::format("Pivot_%d", k));
        engine::Transform3D t;
        const glm::vec3 back(d * s);
        // Up and back are perpendicular unit vectors, so their cross product completes a pure
        // rotation without scale.
        t.basis = glm::mat3(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), back), glm::vec3(0.0f, 1.0f, 0.0f), back);
        t.origin = glm::vec3(foot + glm::dvec3(0.0, POST_HEIGHT, 0.0));
        pivot->set_transform(t);
        auto* arm = pivot->emplace_child<engine::Node3D>(engine::format("Arm_%d", k));
        for (int stripe = 0; stripe < 5; ++stripe) {
            // Centres lie at 0.55, 1.65 and so on to 4.95 m along -z, so the arm's end of the
            // pivot is its origin and both end stripes are red.
            add_box(*arm, engine::format("Stripe_%d", stripe), {STRIPE_SIDE, STRIPE_SIDE, STRIPE},
                    {0.0, 0.0, -STRIPE * (stripe + 0.5)}, stripe % 2 == 0 ? "red" : "white");
        }
        arms_[static_cast<size_t>(k)] = arm;
        engine::StaticBodySettings body;
        // The blocker hangs from the pivot, not from the arm, so it stays level while the arm
        // turns and is only switched on or off.
        auto* blocker = pivot->emplace_child<engine::StaticBody3D>(engine::format("Blocker_%d", k), body);
        auto* shape = blocker->emplace_child<engine::CollisionShape3D>(
            "Shape", engine::physics::Shape::box(glm::vec3(BLOCKER_WIDTH / 2.0, BLOCKER_HEIGHT / 2.0, ARM_LENGTH / 2.0)));
        shape->set_position(glm::vec3(0.0f, static_cast<float>(-BLOCKER_DROP), static_cast<float>(-ARM_LENGTH / 2.0)));
        // Matches the open state; set_closed(true) enables it.
        shape->set_disabled(true);
        blockers_[static_cast<size_t>(k)] = shape;
    }
    arm_angle_ = OPEN_ANGLE * DEG;
    place_arms();
    // Without a bell, bell_ stays null, yet ringing() and rings() still follow the state.
    if (!engine::os::Machine::is_headless()) {
        engine::audio::AudioPlayer3DSettings s;
        s.player.bus = std::string(AudioBuses::VEHICLES);
        s.player.loop = true;
        s.max_distance = BELL_RANGE;
        s.unit_size = BELL_UNIT;
        bell_ = std::make_unique<engine::audio::AudioPlayer3D>(s);
        bell_->set_clip(TrainSound::bell_stream());
        // Taken once from the global position, so it must come after set_position above.
        bell_->set_position(global_position() + glm::vec3(0.0f, static_cast<float>(BELL_LIFT), 0.0f));
    }
    set_process(true);
}

void LevelCrossing::set_closed(bool on) {
    // A repeated call must neither restart the bell nor raise rings_.
    if (on == closed_) return;
    closed_ = on;
    // The blockers change after the frame's physics work.
    auto apply = [this, on] {
        for (engine::CollisionShape3D* b : blockers_) {
            if (b) b->set_disabled(!on);
        }
    };
    if (engine::SceneTree* t = tree()) {
        t->call_deferred(this, apply);
    } else {
        apply();
    }
    ringing_ = on;
    if (on) ++rings_;
    if (bell_) {
        if (on) {
            bell_->play();
        } else {
            bell_->stop();
        }
    }
}

// Skips the travel: with the angle already at its target, the next _process leaves the arms alone.
void LevelCrossing::settle() {
    arm_angle_ = closed_ ? 0.0 : OPEN_ANGLE * DEG;
    place_arms();
}

void LevelCrossing::place_arms() {
    for (engine::Node3D* arm : arms_) {
        if (!arm) continue;
        engine::Transform3D t;
        // A positive turn about x lifts the -z end: at 84 degrees the tip stands about 5.47 m
        // above the pivot.
        t.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), static_cast<float>(arm_angle_), glm::vec3(1.0f, 0.0f, 0.0f)));
        arm->set_transform(t);
    }
}

void LevelCrossing::light(int lit) {
    // Called each frame while closed, so materials are set only when the lit lamp changes.
    if (lit == lit_) return;
    lit_ = lit;
    for (int k = 0; k < 2; ++k) {
        if (auto* lamp = lamps_[static_cast<size_t>(k)]) lamp->set_material_override(material(k == lit ? "lamp_on" : "lamp_off"));
    }
}

void LevelCrossing::_process(double delta) {
    const double target = closed_ ? 0.0 : OPEN_ANGLE * DEG;
    if (std::abs(arm_angle_ - target) > ANGLE_EPSILON) {
        const double step = ARM_SPEED * delta;
        // Stops exactly on the target: from 0.05 rad, a closing step of 0.09 ends at 0, not at
        // -0.04. Starting from the current angle also lets an arm reverse midway.
        arm_angle_ = arm_angle_ < target ? std::min(arm_angle_ + step, target) : std::max(arm_angle_ - step, target);
        place_arms();
    }
    if (closed_) {
        blink_ += delta;
        // The lamps alternate every half second: 1.3 s lights lamp 0, 1.7 s lamp 1.
        light(std::fmod(blink_, 1.0) < 0.5 ? 0 : 1);
    } else if (blink_ > 0.0) {
        // Zero marks the lamps as already put out, and makes the next closing start with lamp 0.
        blink_ = 0.0;
        light(-1);
    }
}

}  // namespace game
