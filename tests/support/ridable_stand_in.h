#pragma once
// RidableStandIn: a ride vehicle reduced to its sections and its stop, set by hand: sections
// are child nodes placed end to end, each with a room or none. The tests' ride: it lets them
// board, walk and alight without a line or a model.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene3d/node3d.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

class RidableStandIn final : public engine::Node3D, public RidableVehicle {
public:
    // One section: its length (m) and its room (none: no walkable plan).
    struct Section {
        float length = 10.0f;
        std::shared_ptr<const VehicleInterior> room;
    };

    explicit RidableStandIn(std::vector<Section> sections, std::string name = "RideStandIn")
        : Node3D(std::move(name)), sections_(std::move(sections)) {
        add_to_group(GROUP);
        // Sections end to end from the front (-z) backward, the chain centred on the vehicle's origin.
        float total = 0.0f;
        for (const Section& s : sections_) total += s.length;
        float z = -total * 0.5f;
        for (size_t i = 0; i < sections_.size(); ++i) {
            auto* node = emplace_child<engine::Node3D>("Section" + std::to_string(i));
            node->set_position({0.0f, 0.0f, z + sections_[i].length * 0.5f});
            z += sections_[i].length;
            nodes_.push_back(node);
        }
    }

    // --- set by hand
    bool out_of_service = false;
    TramMotionState state = TramMotionState::DWELLING;
    double dwell = 20.0;       // s left at the stop
    double doors = 1.0;        // 0 closed to 1 open
    float body_width = 2.4f;   // m
    float body_floor = 0.35f;  // m
    int seat_section = 0;
    glm::vec3 seat_at{0.0f};   // section space
    float eye = 1.2f;          // m
    int platform = 1;          // side facing the platform
    bool train = false;
    bool dive_offered = false;
    int exit_side = 0;
    std::string label;         // the line's label as the vehicle gives it
    std::string ref;           // the line's reference
    std::string line;          // the line's name
    bool bus = false;          // a bus, of `kind`
    std::string kind;
    const TramLine* guided = nullptr;  // the guided line it runs, and its head along it (m)
    double head = 0.0;

    // --- RidableVehicle
    [[nodiscard]] bool parked() const override { return out_of_service; }
    [[nodiscard]] TramMotionState motion_state() const override { return state; }
    [[nodiscard]] double dwell_left() const override { return dwell; }
    [[nodiscard]] double door_open() const override { return doors; }
    [[nodiscard]] float width() const override { return body_width; }
    [[nodiscard]] float floor_height() const override { return body_floor; }
    [[nodiscard]] int part_count() const override { return static_cast<int>(sections_.size()); }
    [[nodiscard]] float part_length(int i) const override {
        return i >= 0 && i < part_count() ? sections_[static_cast<size_t>(i)].length : 0.0f;
    }
    [[nodiscard]] engine::Transform3D part_transform(int i) const override {
        const engine::Node3D* n = part_node(i);
        return n ? n->global_transform() : engine::Transform3D{};
    }
    [[nodiscard]] const VehicleInterior* interior(int i) const override {
        return i >= 0 && i < part_count() ? sections_[static_cast<size_t>(i)].room.get() : nullptr;
    }
    [[nodiscard]] int seat_part() const override { return seat_section; }
    [[nodiscard]] glm::vec3 seat_offset() const override { return seat_at; }
    [[nodiscard]] float eye_height() const override { return eye; }
    [[nodiscard]] int platform_side(int) const override { return platform; }
    [[nodiscard]] glm::vec3 exit_position() const override {
        const int side = exit_side != 0 ? exit_side : platform;
        return part_transform(seat_section).xform({side * (body_width * 0.5f + 0.8f), 0.0f, 0.0f});
    }
    [[nodiscard]] bool is_train() const override { return train; }
    [[nodiscard]] bool offers_dive() const override { return dive_offered; }
    [[nodiscard]] bool can_dive_from() const override {
        return dive_offered && state != TramMotionState::DWELLING;
    }
    void set_exit_side(int side) override { exit_side = side; }
    [[nodiscard]] std::string_view line_label() const override { return label; }
    [[nodiscard]] std::string_view line_ref() const override { return ref; }
    [[nodiscard]] std::string_view line_name() const override { return line; }
    [[nodiscard]] bool is_bus() const override { return bus; }
    [[nodiscard]] std::string_view ride_kind() const override { return kind; }
    [[nodiscard]] const TramLine* ride_line() const override { return guided; }
    [[nodiscard]] double ride_head() const override { return head; }
    [[nodiscard]] bool hold_doors() const override { return hold_; }
    void set_hold_doors(bool hold) override { hold_ = hold; }
    [[nodiscard]] int rider_part() const override { return rider_; }
    void set_rider_part(int part) override { rider_ = part; }

    // Section i's node (its transform follows the vehicle's).
    [[nodiscard]] engine::Node3D* part_node(int i) const override {
        return i >= 0 && i < part_count() ? nodes_[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<Section> sections_;
    std::vector<engine::Node3D*> nodes_;  // children, one per section
    bool hold_ = false;
    int rider_ = -1;
};

}  // namespace game
