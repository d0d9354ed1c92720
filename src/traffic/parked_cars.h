#pragma once
// ParkedCars: the cars parked along the kerbs, kept as plain records grouped by the owner that
// placed them (a map tile, or the layer itself for cars it parks again), drawn in bulk by
// thirteen instanced meshes (near and mid per model, one far mesh), with bare static boxes near
// the camera. A record turns into a real car when it must (theft, the player's car, a shove):
// the layer keeps a few such cars and later parks them again where they stand. Also the car
// models, their shares and the body colours the traffic uses. One node "ParkedCars" under the
// scene root; main thread only, except `pick`.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"
#include "src/scenes/contracts/quality_listener.h"
#include "src/decor/contact_shadows.h"
#include "src/npc/npc_avoidance.h"
#include "src/traffic/car_instances.h"
#include "src/traffic/contracts/parked_car_layer.h"

namespace engine {
class Camera3D;
class SceneTree;
}  // namespace engine

namespace game {

class VehicleBase;

// One parked car. The origin of `xform` is on the ground under the car's centre; its basis x
// runs across the car, y up, z along it towards its front (it may carry a scale).
struct ParkedCar {
    glm::mat4 xform{1.0F};
    int model = 0;           // index into ParkedCars::MODELS
    glm::vec4 color{1.0F};   // paint (rgb); alpha 1 with the windows closed, 0 with one open
    int id = -1;             // given by the layer, never reused
};

// The look of a car parked at a spot.
struct ParkedLook {
    int model = 0;
    glm::vec4 color{1.0F};
};

// A real car the layer keeps track of.
struct PromotedCar {
    engine::ObjectRef<VehicleBase> vehicle;
    int model = 0;
    glm::vec4 color{1.0F};
};

class ParkedCars : public engine::Node3D, public ParkedCarLayer, public QualityListener {
public:
    struct PaletteColour {
        glm::vec3 rgb{1.0F};
        float share = 0.0F;
    };
    struct Ranges {
        float near = 50.0F;     // m, detailed mesh below it
        float mid = 150.0F;     // m, simplified mesh below it
        float far = 320.0F;     // m, far mesh below it, nothing beyond
        float collide = 60.0F;  // m, a static box below it
    };
    struct PresetRanges {
        const char* preset;
        Ranges ranges;
    };

    static constexpr std::array<const char*, 6> MODELS = {"citadine", "compacte", "mini", "suv", "berline", "ludospace"};
    // Share of each model among the cars, summing to 1.
    static constexpr std::array<float, 6> MODEL_SHARE = {0.25F, 0.22F, 0.15F, 0.18F, 0.10F, 0.10F};
    // Body colours with their shares, summing to 1.
    static constexpr std::array<PaletteColour, 10> PALETTE = {{
        {{0.55F, 0.56F, 0.58F}, 0.20F},
        {{0.32F, 0.33F, 0.35F}, 0.14F},
        {{0.9F, 0.9F, 0.89F}, 0.24F},
        {{0.06F, 0.06F, 0.07F}, 0.17F},
        {{0.72F, 0.73F, 0.74F}, 0.08F},
        {{0.13F, 0.2F, 0.42F}, 0.07F},
        {{0.55F, 0.07F, 0.06F}, 0.05F},
        {{0.2F, 0.3F, 0.22F}, 0.02F},
        {{0.6F, 0.55F, 0.45F}, 0.02F},
        {{0.35F, 0.2F, 0.12F}, 0.01F},
    }};
    static constexpr std::array<PresetRanges, 6> RANGES = {{
        {"tres_bas", {25.0F, 70.0F, 140.0F, 35.0F}},
        {"mobile", {30.0F, 90.0F, 180.0F, 40.0F}},
        {"bas", {35.0F, 110.0F, 220.0F, 50.0F}},
        {"moyen", {50.0F, 150.0F, 320.0F, 60.0F}},
        {"eleve", {60.0F, 180.0F, 400.0F, 60.0F}},
        {"ultra", {70.0F, 200.0F, 450.0F, 70.0F}},
    }};
    static constexpr int LOOSE_OWNER = -1;
    static constexpr int MALL_OWNER = -2;
    // The pedestrians' obstacle of a car with a body is owned by AVOID_OWNER_FIRST less its id.
    static constexpr int AVOID_OWNER_FIRST = NpcAvoidance::FIXED_OWNER_PARKED_FIRST;
    static constexpr float OPEN_WINDOW_SHARE = 0.08F;
    static constexpr int MAX_PROMOTED = 4;
    static constexpr float RETIRE_DISTANCE = 250.0F;  // m
    static constexpr int MAX_LOOSE = 24;
    static constexpr double RETIRE_PERIOD = 1.0;      // s
    static constexpr float MOVE_STEP = 4.0F;          // m
    static constexpr double MAX_DELAY = 1.0;          // s
    static constexpr float CELL = 64.0F;              // m
    static constexpr float CAR_REACH = 3.0F;          // m
    static constexpr float HEIGHT_REACH = 2.5F;       // m, searches ignore cars farther up or down
    static constexpr float REPARK_TRAM_CLEARANCE = 2.8F;  // m
    static constexpr const char* MODEL_DIR = "assets/models/vehicles/parked/";
    static constexpr const char* FLAG_DEBUG = "--debug-voitures";

    ParkedCars();
    ~ParkedCars() override;

    // --- the one layer
    // The live layer, or a new one added to the scene root at the end of the frame.
    [[nodiscard]] static ParkedCars& get_instance(engine::SceneTree& tree);
    [[nodiscard]] static ParkedCars* current();

    // --- class-level rules
    // The look of a car parked at p: the same spot always gives the same car. Any thread.
    [[nodiscard]] static ParkedLook pick(glm::vec2 p);
    [[nodiscard]] static bool window_open(const ParkedCar& car) { return car.color.a < 0.5F; }
    // No tram track too near p for a car to be parked there again.
    [[nodiscard]] static bool can_repark(glm::vec3 p);
    [[nodiscard]] static Ranges ranges_of(const std::string& preset);

    // --- records
    void set_tile(int owner_id, std::vector<ParkedCar> cars);
    void remove_tile(int owner_id);
    [[nodiscard]] int car_count() const { return static_cast<int>(records_.size()); }
    [[nodiscard]] std::vector<ParkedCar> all_cars() const;
    [[nodiscard]] std::optional<ParkedCar> nearest(glm::vec3 pos, float radius) const;
    [[nodiscard]] std::vector<ParkedCar> cars_near(glm::vec3 pos, float radius) const;
    void _remove_car(const ParkedCar& car);

    // --- real cars
    VehicleBase* promote(const ParkedCar& car, bool track = true);
    void sweep_before(VehicleBase& mover) override;
    VehicleBase* claim_nearest(glm::dvec3 point, double radius) override;
    void adopt(std::unique_ptr<VehicleBase> vehicle, int model, glm::vec4 color);
    void enforce_cap(const engine::Camera3D* cam);
    void retire(const PromotedCar& entry);
    [[nodiscard]] std::vector<PromotedCar>& promoted() { return promoted_; }
    [[nodiscard]] bool is_taken(glm::vec3 origin) const;

    // --- drawing
    void refresh(glm::vec3 pos);
    void apply_quality(const std::string& preset) override;
    [[nodiscard]] const Ranges& ranges() const { return ranges_; }
    // Cars drawn at the last refresh: near, mid, far.
    [[nodiscard]] const std::array<int, 3>& visible_counts() const { return visible_counts_; }
    [[nodiscard]] int body_count() const { return static_cast<int>(bodies_.size()); }
    [[nodiscard]] bool has_body(int id) const { return bodies_.count(id) != 0; }
    // The thirteen instanced meshes: near 0..5, mid 0..5, far.
    [[nodiscard]] const std::vector<std::unique_ptr<CarInstances>>& meshes() const { return meshes_; }
    [[nodiscard]] glm::vec3 box_size(int model) const;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    struct Held {
        ParkedCar car;
        int owner = 0;
        int64_t cell = 0;
    };

    void set_up();
    void add_record(ParkedCar car, int owner);
    void drop_record(int id);
    void add_loose(ParkedCar car);
    void free_body(int id);
    void free_bodies();
    void make_body(const ParkedCar& car);
    void write_meshes(glm::vec3 pos);
    void sync_bodies(glm::vec3 pos);
    void log_counts(glm::vec3 pos);
    [[nodiscard]] static int avoid_owner(int id) { return AVOID_OWNER_FIRST - id; }
    [[nodiscard]] static int64_t cell_key(int cx, int cz);
    [[nodiscard]] static int64_t cell_of(glm::vec3 p);
    [[nodiscard]] static int64_t spot_key(glm::vec3 origin);
    template <class F>
    void each_in_square(glm::vec3 pos, float half, F&& fn) const;

    Ranges ranges_;
    std::unordered_map<int, Held> records_;                     // by id
    std::unordered_map<int, std::vector<int>> tiles_;           // owner -> ids
    std::unordered_map<int64_t, std::vector<int>> grid_;        // 64 m cell -> ids
    std::vector<int> loose_;                                    // ids of loose records, oldest first
    std::unordered_set<int64_t> taken_;                         // 0.1 m spot keys
    std::vector<std::unique_ptr<CarInstances>> meshes_;
    std::array<glm::vec3, 6> sizes_{};
    std::array<engine::physics::Shape, 6> shapes_{};
    std::unordered_map<int, engine::physics::BodyHandle> bodies_;
    std::vector<PromotedCar> promoted_;
    std::array<int, 3> visible_counts_{};
    // Reused by every refresh.
    std::array<std::vector<CarInstance>, 13> lists_;
    std::vector<int> within_;
    std::vector<int> drop_;
    std::vector<ContactCar> shaded_;                            // the near and mid cars, for the contact shadows
    engine::ObjectRef<ContactShadows> contact_;
    bool set_up_ = false;
    bool dirty_ = true;
    bool refreshed_ = false;
    glm::vec3 last_pos_{0.0F};
    double since_ = 0.0;
    double retire_timer_ = 0.0;
    int next_id_ = 0;
    bool debug_ = false;
};

template <class F>
inline void ParkedCars::each_in_square(glm::vec3 pos, float half, F&& fn) const {
    const int x0 = static_cast<int>(std::floor((pos.x - half) / CELL));
    const int x1 = static_cast<int>(std::floor((pos.x + half) / CELL));
    const int z0 = static_cast<int>(std::floor((pos.z - half) / CELL));
    const int z1 = static_cast<int>(std::floor((pos.z + half) / CELL));
    for (int cx = x0; cx <= x1; ++cx) {
        for (int cz = z0; cz <= z1; ++cz) {
            const auto it = grid_.find(cell_key(cx, cz));
            if (it == grid_.end()) continue;
            for (const int id : it->second) fn(records_.at(id).car);
        }
    }
}

}  // namespace game
