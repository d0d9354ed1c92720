#pragma once
// FerryVehicle: one river ferry boat, a node under the ferry network with a single rigid part,
// its hull body. Its cycle decides where it lies along its route, its float turns that place
// into a pose on the water, and its lookout (given by the network) keeps it clear of swimmers
// and other hulls. It is a ridable vehicle (group "trams"): the player boards it from a
// pontoon, walks its deck, sits, leaves it, and may dive off while it sails. The network
// advances it once per physics tick; the boat node stays at the world origin and only the hull
// moves, its transform being the boat's world pose.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/static_body3d.h"
#include "src/navibus/ferry_cycle.h"
#include "src/navibus/ferry_float.h"
#include "src/navibus/ferry_view.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

class FerryVehicle : public engine::Node3D, public RidableVehicle {
public:
    static constexpr const char* LAYOUT_PATH = "vehicles/interieurs_navibus.json";  // under the data folder
    static constexpr const char* SECTION = "Navibus";
    static constexpr const char* HULL_NAME = "Hull";
    static constexpr float EYE_HEIGHT = 1.65f;    // m
    static constexpr float BODY_TOP = 2.1f;       // m above the water line, top of the hull's box
    static constexpr float BODY_BOTTOM = -0.8f;   // m, its bottom
    static constexpr float WIDTH = 5.2f;          // m, without a section
    static constexpr float LENGTH = 20.0f;        // m
    static constexpr float DECK = 1.0f;           // m above the water line
    static constexpr float EXIT_OUT = 1.2f;       // m out from the hull side where a rider steps off

    // Water level (m) at a world point.
    using LevelAt = std::function<double(glm::dvec3)>;
    // m free ahead of the boat.
    using Lookout = std::function<double(const FerryVehicle&)>;

    explicit FerryVehicle(std::string name = "Bateau");

    // The "Navibus" section of the ferry interior file, an empty object while it cannot be read
    // (every call then tries again).
    [[nodiscard]] static const engine::io::Json& plan_data();
    // Forgets the section read (tests).
    static void clear_plan();

    // Docks at the start of the route for `wait` s (the cycle's own wait when negative), the
    // hull at once on the water.
    void start_on(FerryCycle::RoutePtr route, double wait = -1.0);
    // One tick: the cycle with the lookout's free distance, the boarding gate, the hull, arrivals.
    void advance(double delta);
    // Places the hull where the motion stands, floating.
    void place(double delta);
    // World point of the hull's origin (on the water line); the world origin without a hull.
    [[nodiscard]] glm::vec3 hull_position() const;
    // The route line's world direction at the motion's distance; -z without a route.
    [[nodiscard]] glm::dvec3 heading() const;
    // m on the water plane from the point to the hull's footprint, 0 anywhere over the deck.
    [[nodiscard]] float distance_to_body(glm::vec3 pos) const;
    // The hull's basis at deck height.
    [[nodiscard]] engine::Transform3D seat_transform() const;
    // 0, or +1 / -1 to force the side of exit_position.
    [[nodiscard]] int exit_side() const { return exit_side_; }
    [[nodiscard]] float length() const { return length_; }
    [[nodiscard]] engine::StaticBody3D* hull() const { return hull_; }
    // The boat's look, under the hull; null before the hull is built.
    [[nodiscard]] FerryView* view() const { return view_; }
    // Lights, saloon lamp and wake for the moment (the network's half-second refresh).
    void refresh_view(double night, double speed, double cruise, double camera_distance);

    FerryCycle cycle;
    FerryFloat floating;
    LevelAt level_at;   // none: the water zones' level
    Lookout lookout;    // none: always clear

    engine::Signal<std::string_view> arrived_at_stop;

    // --- RidableVehicle
    [[nodiscard]] bool parked() const override { return false; }
    [[nodiscard]] TramMotionState motion_state() const override { return cycle.motion.state; }
    [[nodiscard]] double dwell_left() const override { return cycle.motion.dwell_left; }
    [[nodiscard]] double door_open() const override { return door_open_; }
    [[nodiscard]] float width() const override { return width_; }
    [[nodiscard]] float floor_height() const override { return floor_height_; }
    [[nodiscard]] int part_count() const override { return hull_ ? 1 : 0; }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override;
    [[nodiscard]] float part_length(int i) const override { return i == 0 ? length_ : 0.0f; }
    [[nodiscard]] engine::Node3D* part_node(int i) const override;
    [[nodiscard]] engine::physics::BodyHandle part_body(int i) const override;
    [[nodiscard]] const VehicleInterior* interior(int i) const override;
    [[nodiscard]] int seat_part() const override { return 0; }
    [[nodiscard]] glm::vec3 seat_offset() const override { return glm::vec3(0.0f); }
    [[nodiscard]] float eye_height() const override { return EYE_HEIGHT; }
    [[nodiscard]] int platform_side(int i) const override;
    [[nodiscard]] glm::vec3 exit_position() const override;
    [[nodiscard]] bool offers_dive() const override { return true; }
    // True while the motion is not dwelling: sailing, or held at rest away from a stop.
    [[nodiscard]] bool can_dive_from() const override;
    void set_exit_side(int side) override { exit_side_ = side; }
    [[nodiscard]] std::string_view line_label() const override { return line_label_; }
    [[nodiscard]] std::string_view line_ref() const override;
    [[nodiscard]] std::string_view line_name() const override;
    [[nodiscard]] const TramLine* ride_line() const override;
    [[nodiscard]] double ride_head() const override { return cycle.motion.distance; }
    [[nodiscard]] bool hold_doors() const override { return hold_doors_; }
    void set_hold_doors(bool hold) override { hold_doors_ = hold; }
    [[nodiscard]] int rider_part() const override { return rider_part_; }
    void set_rider_part(int part) override { rider_part_ = part; }

protected:
    void _ready() override;

private:
    void build_hull();
    void on_route_changed(const FerryCycle::RoutePtr& route);
    [[nodiscard]] double water_level(glm::dvec3 at) const;

    engine::StaticBody3D* hull_ = nullptr;  // child
    FerryView* view_ = nullptr;             // child of the hull
    float width_ = WIDTH;
    float length_ = LENGTH;
    float floor_height_ = DECK;
    double door_open_ = 0.0;
    bool hold_doors_ = false;
    int rider_part_ = -1;
    int exit_side_ = 0;
    std::string line_label_;
    std::string last_stop_;
    mutable std::optional<VehicleInterior> room_;  // made on first use from the section
};

}  // namespace game
