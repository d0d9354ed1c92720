#pragma once
// BusVehicle: one bus, a chain of one to three rigid sections by kind, moved along a bus route
// by its own motion. It sets its speed limit from bus lanes and curves, lays its sections so
// that the body cuts corners like a bus and the trailing sections follow like trailers, opens
// its doors at stops, shows its line on its sign, lights its screens when the player rides it,
// switches levels of detail, shadows and collisions by distance to the camera, and carries
// seated passengers near the camera. It offers the ridable and the guided-bus contracts by
// itself. The bus network makes, names, starts, parks and probes it. The bus node stays at the
// world origin; its sections are placed in route coordinates.

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/signal.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/bus/bus_kinds.h"
#include "src/bus/bus_route.h"
#include "src/bus/contracts/guided_bus.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/tram_motion.h"

namespace engine {
class Label3D;
class Material;
}  // namespace engine

namespace game {

class BusVehicle : public engine::Node3D, public RidableVehicle, public GuidedBus {
public:
    static constexpr const char* GROUP = "bus_vehicles";
    static constexpr const char* BODY_GROUP = "buses";  // sections and their end markers
    static constexpr float WIDTH = 2.55f;                // m
    static constexpr float HEIGHT = 3.2f;                // m
    static constexpr double CLEARANCE = 1.6;             // m, probe reach for the player and trams
    static constexpr double NPC_CLEARANCE = 1.4;         // m, for cars and pedestrians
    static constexpr double LOOKAHEAD = 45.0;            // m
    static constexpr double SPEED_RESERVED = 11.0;       // m/s on a bus lane
    static constexpr double SPEED_STREET = 8.5;          // m/s elsewhere
    static constexpr double LATERAL_ACCEL = 1.3;         // m/s²
    static constexpr double CURVE_MIN_SPEED = 2.5;       // m/s
    static constexpr double CURVE_LOOK = 40.0;           // m ahead the speed limit looks for curves
    static constexpr double CURVE_LOOK_STEP = 4.0;       // m between the looks
    static constexpr double BRAKE_SHARE = 0.8;           // of the deceleration, braking for a curve
    static constexpr std::array<float, 4> LOD_RANGES = {0.0f, 45.0f, 140.0f, 700.0f};  // m, scaled
    static constexpr float INTERIOR_RANGE = 22.0f;       // m, scaled
    static constexpr float FADE_MARGIN = 2.0f;           // m at the ranges' ends
    static constexpr double FAR_DISTANCE = 300.0;        // m
    static constexpr double FAR_STEP = 0.25;             // s
    static constexpr double MID_DISTANCE = 80.0;         // m
    static constexpr double MID_STEP = 0.03;             // s
    static constexpr double SHADOW_DISTANCE = 120.0;     // m
    static constexpr double COLLISION_DISTANCE = 150.0;  // m
    static constexpr double RIDDEN_VIEW = 30.0;          // m: the ridden view holds within it
    static constexpr double TERMINUS_REACH = 60.0;       // m from the end where a ridden bus waits
    static constexpr double DOOR_TIME = 0.9;             // s to open or close fully
    static constexpr float DOOR_SLIDE = 0.62f;           // m, a door leaf's travel along the body
    static constexpr float DOOR_OUT = 0.12f;             // m, outward
    static constexpr float FLOOR_HEIGHT = 0.34f;         // m above the road
    static constexpr float EYE_HEIGHT = 1.65f;           // m
    static constexpr float SEAT_BEHIND_FRONT = 4.0f;     // m
    static constexpr float STOP_REACH = 4.0f;            // m of boarding round a stop's pole
    static constexpr double STOP_NEAR_HEAD = 1.5;        // m: a stop this close to the head is the one stood at
    static constexpr double SCREEN_PERIOD = 0.5;         // s between screen and passenger checks
    static constexpr float BODY_LIFT = 0.3f;             // m from the road to the collision box
    static constexpr std::string_view GLYPHS = "0123456789CEN";
    static constexpr std::string_view NO_COLLISION_FLAG = "--bus-no-collision";
    static constexpr std::string_view PROFILE_FLAG = "--bus-prof";
    static constexpr double INF = std::numeric_limits<double>::infinity();

    // A kind KINDS does not list makes a standard bus.
    explicit BusVehicle(std::string_view kind = "standard", std::string name = "Bus");
    ~BusVehicle() override;

    // --- kind
    [[nodiscard]] std::string_view kind() const { return kind_->name; }
    [[nodiscard]] const BusKind& kind_record() const { return *kind_; }
    [[nodiscard]] static double length_of(std::string_view kind);  // m
    [[nodiscard]] double total_length() const { return total_length_; }
    [[nodiscard]] bool is_electric() const { return kind_->electric; }

    // --- service
    // Hidden, doors closed, screens and passengers off; processing and collisions off at the
    // end of the frame.
    void park();
    // Runs on the route from `head` m, from rest toward its first stop more than 0.5 m ahead.
    void start_on(std::shared_ptr<BusRoute> route, double head);
    // One movement step of `delta` s.
    void advance(double delta);
    // m/s, the cruise speed at the head: the bus-lane or street speed, lowered to reach each
    // curve of the next 40 m at its limit.
    [[nodiscard]] double speed_limit() const;
    [[nodiscard]] double curve_speed(double distance) const;
    // Lays the sections from the head back.
    void place();
    // Sets the doors' opening (0 shut, 1 fully open) at once (capture placements).
    void set_door_open(double open);
    [[nodiscard]] const std::shared_ptr<BusRoute>& route() const { return line_; }
    void set_line_index(int index) { line_index_ = index; }
    // The free distance ahead (m) for this bus; none: always clear.
    std::function<double(BusVehicle&)> obstacle_probe;
    void set_blocker(engine::ObjectRef<engine::Node> node) { blocker_ = node; }

    // --- geometry
    // A door leaf's displacement at an opening: out to the right, then along the body by `dir`.
    [[nodiscard]] static glm::vec3 door_leaf_offset(double open, float dir);
    // m along the path from the head to the point, infinity when it is behind, beyond the
    // look-ahead or off the path by `clearance` or more.
    [[nodiscard]] double free_distance_to(glm::dvec3 pos, double clearance = CLEARANCE) const;
    // Ground corners of each section, shrunk by `shrink` m.
    [[nodiscard]] std::vector<std::array<glm::vec2, 4>> body_rects(float shrink = 0.0f) const;
    // m on the ground from the point to the nearest section's footprint.
    [[nodiscard]] float distance_to_body(glm::vec3 pos) const;
    [[nodiscard]] engine::Transform3D seat_transform() const;
    [[nodiscard]] glm::vec3 front_door_position() const;
    // The destination sign code: three glyph indices (-1 unused) and the count taken.
    [[nodiscard]] static glm::ivec4 sign_code(std::string_view text);
    [[nodiscard]] glm::ivec4 shown_code() const { return code_; }

    // --- riding
    [[nodiscard]] bool is_ridden() const;
    [[nodiscard]] std::string screen_text() const;
    void set_screens(bool on);
    [[nodiscard]] int screen_count() const { return static_cast<int>(screens_.size()); }
    void set_passengers(bool on);
    [[nodiscard]] const std::vector<engine::ObjectRef<engine::Node3D>>& passengers() const { return passengers_; }

    // --- class-level
    // Interiors (detailed bodies, passengers) on or off for every bus of the tree.
    static void set_interiors(engine::SceneTree& tree, bool on);
    [[nodiscard]] static bool interiors_on();
    // The shared material "bus_body" or "bus_glass", made once.
    [[nodiscard]] static std::shared_ptr<engine::Material> shared_material(std::string_view key);
    // The body's night level, 0 to 1.
    static void set_night(double night);
    // Forgets the shared models and materials (tests; a new renderer).
    static void clear_shared();

    // --- signals
    engine::Signal<std::string_view> arrived_at_stop;
    engine::Signal<> finished;

    // --- RidableVehicle, GuidedBus
    [[nodiscard]] bool parked() const override { return parked_; }
    [[nodiscard]] TramMotionState motion_state() const override { return motion.state; }
    [[nodiscard]] double dwell_left() const override { return motion.dwell_left; }
    [[nodiscard]] double door_open() const override { return door_open_; }
    [[nodiscard]] bool doors_open() const override;
    [[nodiscard]] bool doors_opening() const override;
    [[nodiscard]] float width() const override { return WIDTH; }
    [[nodiscard]] float body_height() const override { return HEIGHT; }
    [[nodiscard]] float floor_height() const override { return FLOOR_HEIGHT; }
    [[nodiscard]] int part_count() const override { return static_cast<int>(parts_.size()); }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override;
    [[nodiscard]] float part_length(int i) const override;
    [[nodiscard]] engine::Node3D* part_node(int i) const override;
    [[nodiscard]] engine::physics::BodyHandle part_body(int i) const override;
    [[nodiscard]] const VehicleInterior* interior(int i) const override;
    [[nodiscard]] int seat_part() const override { return 0; }
    [[nodiscard]] glm::vec3 seat_offset() const override { return seat_offset_; }
    [[nodiscard]] float eye_height() const override { return EYE_HEIGHT; }
    [[nodiscard]] int platform_side(int /*i*/) const override { return 1; }
    [[nodiscard]] glm::vec3 exit_position() const override;
    [[nodiscard]] std::optional<float> board_distance(glm::vec3 point) const override;
    [[nodiscard]] std::string_view ride_kind() const override { return kind(); }
    [[nodiscard]] bool is_bus() const override { return true; }
    [[nodiscard]] std::string_view line_ref() const override;
    [[nodiscard]] std::string_view line_name() const override;
    [[nodiscard]] const TramLine* ride_line() const override { return line_.get(); }
    [[nodiscard]] double ride_head() const override { return motion.distance; }
    [[nodiscard]] bool hold_doors() const override { return hold_doors_; }
    void set_hold_doors(bool hold) override { hold_doors_ = hold; }
    [[nodiscard]] int rider_part() const override { return rider_part_; }
    void set_rider_part(int part) override { rider_part_ = part; }
    [[nodiscard]] int line() const override { return line_ ? line_index_ : -1; }
    [[nodiscard]] double head_distance() const override { return motion.distance; }
    [[nodiscard]] double tail_distance() const override { return motion.distance - total_length_; }
    [[nodiscard]] double body_length() const override { return total_length_; }
    [[nodiscard]] double speed() const override { return motion.speed; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return motion.is_stopped_at_platform(); }
    [[nodiscard]] double safety_gap() const override { return motion.settings.safety_gap; }
    [[nodiscard]] std::string_view vehicle_name() const override { return name(); }
    [[nodiscard]] std::string_view motion_state_name() const override { return state_name(motion.state); }
    [[nodiscard]] engine::ObjectRef<engine::Node> blocker() const override { return blocker_; }
    [[nodiscard]] bool owns(const engine::Node* node) const override {
        for (; node != nullptr; node = node->parent()) {
            if (node == this) return true;
        }
        return false;
    }
    [[nodiscard]] std::string_view line_direction() const override;
    [[nodiscard]] int section_count() const override { return part_count(); }
    [[nodiscard]] glm::vec3 section_position(int i) const override { return part_transform(i).origin; }
    [[nodiscard]] Footprint body_rect(int i, float shrink) const override;

    // --- reading (tests, the network)
    [[nodiscard]] bool collisions_on() const { return collisions_on_; }
    [[nodiscard]] bool shadows_on() const { return shadows_on_; }
    [[nodiscard]] bool ridden_view() const { return ridden_view_; }
    // The mesh node of a level ("lod0", "lod1", "lod2", "shadow") of section i; nullptr when missing.
    [[nodiscard]] engine::MeshInstance3D* level_node(int i, std::string_view level) const;
    // Reapplies the levels' distance ranges.
    void apply_ranges();

    // Its own motion; the network may write the state between steps.
    TramMotion motion;

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    struct Levels {
        std::array<engine::MeshInstance3D*, 3> lod{};
        engine::MeshInstance3D* shadow = nullptr;
    };

    void build_parts();
    void set_stepping(bool on);
    void set_collision(bool on);
    void set_shadows(bool on);
    void update_doors_param();
    void show_code();
    void periodic_check(double d2);
    [[nodiscard]] double camera_distance2() const;
    [[nodiscard]] engine::Transform3D section_frame(glm::dvec3 centre, glm::dvec3 forward) const;

    const BusKind* kind_;
    double total_length_ = 0.0;
    glm::vec3 seat_offset_{0.0f};
    std::shared_ptr<BusRoute> line_;
    int line_index_ = -1;
    std::vector<engine::StaticBody3D*> parts_;  // children, front to back
    std::vector<Levels> levels_;
    mutable std::vector<const VehicleInterior*> rooms_;  // cache: the room of each section
    mutable std::vector<uint8_t> rooms_known_;
    std::vector<engine::ObjectRef<engine::Label3D>> screens_;
    std::vector<engine::ObjectRef<engine::Node3D>> passengers_;
    engine::ObjectRef<engine::Node> blocker_;
    glm::ivec4 code_{-1, -1, -1, 0};
    double pending_ = 0.0;         // s not yet stepped
    double check_timer_ = 0.0;     // s to the next screen and passenger check
    double door_open_ = 0.0;
    double shown_door_ = -1.0;     // the opening last sent to the shader
    TramMotionState seen_state_ = TramMotionState::RUNNING;
    bool parked_ = false;
    bool hold_doors_ = false;
    int rider_part_ = -1;
    bool ridden_view_ = false;
    bool shadows_on_ = true;
    bool collisions_on_ = true;
};

}  // namespace game
