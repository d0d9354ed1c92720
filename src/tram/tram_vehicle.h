#pragma once
// TramVehicle: one tram set of nine sections (two cabs, three middle cars, four bellows) drawn
// from one model and laid along its guided line from its motion at every step, as rigid boxes
// on the chords between their ends. It opens its doors at stops, stops for what its network's
// probe finds ahead, offers what a rider needs to board, walk, sit and alight, and what junction
// traffic, the blockage guard and road traffic read of a guided vehicle; it lights its interior
// at night, casts shadows only near the camera and shows its line on two destination signs.
// The network creates it, starts it on a line and parks it; the train vehicle derives from it
// and overrides park, start_on, place, _update_shadows and _build_parts (and its construction).

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/tram_line.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/tram_headsign.h"
#include "src/tram/tram_motion.h"

namespace game {

class DestinationSign;

// One section of a layout, front to back: the model node it is drawn from, its length along
// the line and whether it is turned half a turn (the rear cab).
struct TramSection {
    std::string_view model;
    float length = 0.0f;  // m
    bool reversed = false;
};

// What a kind of guided vehicle is made of; a tram's values by default.
struct TramBody {
    std::vector<TramSection> layout;
    std::string model = "assets/models/tram/tram.glb";
    float width = 2.4f;            // m
    float body_height = 3.3f;      // m
    float floor_height = 0.35f;    // m above the section origin
    int seat_part = 2;             // the seat section (the first middle car)
    glm::vec3 seat_offset{0.0f};   // m, the seat point in the seat section's axes
    float eye_height = 1.65f;      // m, a rider's camera on a fixed seat
    float visible_range = 1200.0f; // m, the section meshes' drawing distance
    bool destination_signs = true;
    float horn_pitch = 1.5f;       // playback speed of its horn (the train horn, higher for a tram)
};

class TramVehicle : public engine::Node3D, public RidableVehicle, public GuidedVehicle {
public:
    static constexpr std::array<TramSection, 9> LAYOUT = {{{"Cab", 9.0f, false},
                                                           {"Bellows", 0.5f, false},
                                                           {"Middle", 7.5f, false},
                                                           {"Bellows", 0.5f, false},
                                                           {"Middle", 7.5f, false},
                                                           {"Bellows", 0.5f, false},
                                                           {"Middle", 7.5f, false},
                                                           {"Bellows", 0.5f, false},
                                                           {"Cab", 9.0f, true}}};
    static constexpr float WIDTH = 2.4f;              // m
    static constexpr float HEIGHT = 3.3f;             // m
    static constexpr double CLEARANCE = 1.8;          // m, lateral reach of the obstacle test
    static constexpr double LOOKAHEAD = 60.0;         // m, shortest obstacle look-ahead
    static constexpr double EMERGENCY_DECEL = 2.5;    // m/s², lengthens the look-ahead with speed
    static constexpr double LOOKAHEAD_MARGIN = 20.0;  // m beyond the emergency braking distance
    static constexpr double OBSTACLE_LEVEL = 4.0;     // m above or below the track beyond which nothing counts
    static constexpr float VISIBLE_RANGE = 1200.0f;   // m, times the world content's range scale
    static constexpr double FAR_DISTANCE = 350.0;     // m from the camera beyond which it steps coarsely
    static constexpr double FAR_STEP = 0.25;          // s, the coarse step
    static constexpr double SHADOW_DISTANCE = 150.0;  // m from the camera beyond which it casts no shadow
    static constexpr double DOOR_TIME = RidableVehicle::DOOR_TIME;  // s to open or close
    static constexpr float BOARD_DISTANCE = RidableVehicle::BOARD_DISTANCE;
    static constexpr int SEAT_PART = 2;
    static constexpr float FLOOR_HEIGHT = 0.35f;      // m
    static constexpr float EYE_HEIGHT = 1.65f;        // m
    static constexpr float BODY_LIFT = 0.3f;          // m from the section origin to the collision box's bottom
    static constexpr float DOOR_EXIT = 1.2f;          // m outside the body side where a rider steps off
    static constexpr float NIGHT_LIGHT_ENERGY = 5.0f; // "light" materials at full night
    static constexpr const char* MODEL = "assets/models/tram/tram.glb";
    static constexpr const char* GROUP = RidableVehicle::GROUP;
    static constexpr double INF = std::numeric_limits<double>::infinity();

    // The tram's own body, motion and signs.
    [[nodiscard]] static TramBody tram_body();
    explicit TramVehicle(std::string name = "Tram");
    // A vehicle of another kind (the train) built on the tram.
    TramVehicle(std::string name, TramBody body, const TramMotionSettings& motion);
    ~TramVehicle() override;

    // --- life and placement
    [[nodiscard]] static double total_length();  // m, of LAYOUT
    [[nodiscard]] double body_length() const override;
    [[nodiscard]] double head_distance() const override { return motion.distance; }
    [[nodiscard]] double tail_distance() const override { return motion.distance - body_length(); }
    // Hidden, out of the physics world and no longer stepped (from the end of the frame).
    virtual void park();
    // Runs on `line` from `head_distance` m: unparked, motion set up over its stops, signs
    // updated, sections built when needed and placed.
    virtual void start_on(std::shared_ptr<TramLine> line, double head_distance);
    // Lays every section on the line from the head distance.
    virtual void place();
    // The line run and its index among the road graph's guided lines (-1 unknown).
    [[nodiscard]] const std::shared_ptr<TramLine>& guided_line() const { return line_; }
    void set_line_index(int index) { line_index_ = index; }

    // --- obstacles
    // m ahead the probe looks: 60 m, or the emergency braking distance plus 20 m once the line
    // has a speed profile.
    [[nodiscard]] double lookahead() const;
    // m along the line from the head to the point of the line nearest `position` within `look`;
    // infinity when that point is 1.8 m or more aside or 4 m or more above or below.
    [[nodiscard]] double along_track(glm::dvec3 position, double look) const;
    // along_track within the look-ahead of a point ahead of the head; infinity otherwise.
    [[nodiscard]] double free_distance_to(glm::dvec3 position) const;
    // Set by the network: the free distance ahead (m) for this tram; none: always clear.
    std::function<double(TramVehicle&)> obstacle_probe;
    void set_blocker(engine::ObjectRef<engine::Node> node) { blocker_ = node; }
    void set_signal_ahead(double metres) { signal_ahead_ = metres; }

    // --- riding
    // m on the ground from the point to the nearest section's footprint; infinity without sections.
    [[nodiscard]] float distance_to_body(glm::vec3 position) const;
    // The seat section's transform, moved by the seat offset and raised by the floor height.
    [[nodiscard]] engine::Transform3D seat_transform() const;
    // True when `node` is a player aboard `vehicle` (not stepping in or out).
    [[nodiscard]] static bool is_rider_of(const engine::Node* node, const engine::Node* vehicle);

    // --- night lights (class-level: one tram updates them for every tram)
    // Gives the mesh's interior surfaces ("light", "ceiling", "floor", "seat", "pole", "door")
    // their shared lit copies.
    static void light_interior(engine::MeshInstance3D& mesh);
    // Whether the "door" surfaces of section i's meshes are drawn open (their leaves out of the
    // doorway), read from the materials the meshes are drawn with; false without such a surface.
    [[nodiscard]] bool doors_drawn_open(int part) const;
    // A shader material whose "night" parameter follows the night level.
    static void register_night_shader(const std::shared_ptr<engine::Material>& material);
    // Applies a night level from 0 (day) to 1 (full night) to the signs, shaders and lit materials.
    static void update_night_lights(double level);
    // The lit copy of an interior material key ("light", "ceiling" …), nullptr before any mesh had one.
    [[nodiscard]] static std::shared_ptr<engine::Material> lit_material(std::string_view key);
    // When false, trams no longer follow the street-light level.
    static inline bool night_lights_on = true;
    // Forgets the class-level night state and the model (tests).
    static void clear_shared();

    // --- signals
    engine::Signal<std::string_view> arrived_at_stop;  // the stop just reached; "" at the terminus
    engine::Signal<> finished;                         // end of the run: the network takes it back

    // --- RidableVehicle and GuidedVehicle
    [[nodiscard]] bool parked() const override { return parked_; }
    [[nodiscard]] TramMotionState motion_state() const override { return motion.state; }
    [[nodiscard]] double dwell_left() const override { return motion.dwell_left; }
    [[nodiscard]] double door_open() const override { return door_open_; }
    [[nodiscard]] bool doors_open() const override { return RidableVehicle::doors_open(); }
    [[nodiscard]] bool doors_opening() const override { return RidableVehicle::doors_opening(); }
    [[nodiscard]] float width() const override { return body_.width; }
    [[nodiscard]] float body_height() const override { return body_.body_height; }
    [[nodiscard]] float floor_height() const override { return body_.floor_height; }
    [[nodiscard]] int part_count() const override { return static_cast<int>(parts_.size()); }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override;
    [[nodiscard]] float part_length(int i) const override;
    [[nodiscard]] engine::Node3D* part_node(int i) const override;
    [[nodiscard]] engine::physics::BodyHandle part_body(int i) const override;
    [[nodiscard]] const VehicleInterior* interior(int i) const override;
    [[nodiscard]] int seat_part() const override { return body_.seat_part; }
    [[nodiscard]] glm::vec3 seat_offset() const override { return body_.seat_offset; }
    [[nodiscard]] float eye_height() const override { return body_.eye_height; }
    [[nodiscard]] int platform_side(int i) const override;
    [[nodiscard]] glm::vec3 exit_position() const override;
    [[nodiscard]] std::string_view line_ref() const override;
    [[nodiscard]] std::string_view line_name() const override;
    [[nodiscard]] const TramLine* ride_line() const override { return line_.get(); }
    [[nodiscard]] double ride_head() const override { return motion.distance; }
    [[nodiscard]] bool hold_doors() const override { return hold_doors_; }
    void set_hold_doors(bool hold) override { hold_doors_ = hold; }
    [[nodiscard]] int rider_part() const override { return rider_part_; }
    void set_rider_part(int part) override { rider_part_ = part; }
    [[nodiscard]] int line() const override { return line_ ? line_index_ : -1; }
    [[nodiscard]] double speed() const override { return motion.speed; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return motion.is_stopped_at_platform(); }
    [[nodiscard]] double safety_gap() const override { return motion.settings.safety_gap; }
    [[nodiscard]] std::string_view vehicle_name() const override { return name(); }
    [[nodiscard]] std::string_view motion_state_name() const override { return state_name(motion.state); }
    [[nodiscard]] engine::ObjectRef<engine::Node> blocker() const override { return blocker_; }
    [[nodiscard]] double signal_ahead() const override { return signal_ahead_; }
    [[nodiscard]] float horn_pitch() const override { return body_.horn_pitch; }

    // --- reading
    [[nodiscard]] const TramBody& body() const { return body_; }
    [[nodiscard]] const TramHeadsign& headsign() const { return headsign_; }
    [[nodiscard]] DestinationSign* front_sign() const { return signs_[0]; }
    [[nodiscard]] DestinationSign* rear_sign() const { return signs_[1]; }
    [[nodiscard]] bool shadows_on() const { return shadows_on_; }

    // Its own motion; the owner may write the settings, and the state between steps.
    TramMotion motion;

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    // Switches shadows off beyond SHADOW_DISTANCE from the camera, back on within it.
    virtual void _update_shadows();
    // Builds the sections (and the signs) once.
    virtual void _build_parts();
    // One step of `delta` s (several ticks' worth when far).
    void advance(double delta);
    // The processing switched on or off at the end of the frame.
    void set_stepping(bool on);
    // True when the camera is farther than `distance` m from the front section.
    [[nodiscard]] bool camera_farther_than(double distance) const;
    // The platform-side point DOOR_EXIT outside section i's side, and its side (+1 or -1).
    [[nodiscard]] std::pair<glm::vec3, int> platform_point(int i) const;
    // For kinds built on the tram: the state the stop events last saw (a state set here fires no
    // event), one section's collision boxes, and the seat point found in the model.
    void _set_last_state(TramMotionState state) { seen_state_ = state; }
    void set_part_collision(int i, bool on);
    void set_seat_offset(glm::vec3 offset) { body_.seat_offset = offset; }

private:
    void update_signs();
    void set_collision(bool on);
    static void apply_night_materials(double level);
    // The night level last applied by any tram; -1 forces the next update.
    static double& applied_night();

    TramBody body_;
    std::shared_ptr<TramLine> line_;
    int line_index_ = -1;
    std::vector<engine::StaticBody3D*> parts_;        // children, front to back
    std::vector<engine::MeshInstance3D*> shadow_meshes_;
    struct DoorSurface {
        engine::MeshInstance3D* mesh = nullptr;  // a child's
        int surface = -1;
        std::shared_ptr<engine::Material> closed;  // what it is drawn with while the doors are shut
    };
    std::vector<DoorSurface> door_surfaces_;
    bool doors_shown_open_ = false;
    // Draws the door leaves shut, or open out of the doorway (the open doors let the rider's
    // legs be seen through the doorway), when that changes.
    void show_doors(bool open);
    std::array<DestinationSign*, 2> signs_{};         // front, rear (children of the cabs)
    mutable std::vector<const VehicleInterior*> rooms_;  // cache: the room of each section
    mutable std::vector<bool> rooms_known_;
    TramHeadsign headsign_;
    engine::ObjectRef<engine::Node> blocker_;
    double signal_ahead_ = std::numeric_limits<double>::infinity();
    double pending_ = 0.0;                            // s not yet stepped
    double door_open_ = 0.0;
    TramMotionState seen_state_ = TramMotionState::RUNNING;
    bool parked_ = false;
    bool hold_doors_ = false;
    int rider_part_ = -1;
    bool shadows_on_ = true;
};

}  // namespace game
