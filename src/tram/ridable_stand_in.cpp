/*
 * Models a vehicle to ride as a fixed chain of section nodes. The constructor lays the nodes out
 * once; afterwards the section queries read sections_ and nodes_ by the same index, so the two
 * lists must keep the same order and length.
 */
#include "src/tram/ridable_stand_in.h"

#include <string>

namespace game {

RidableStandIn::RidableStandIn(std::vector<Section> sections, std::string name)
    : Node3D(std::move(name)), sections_(std::move(sections)) {
    add_to_group(GROUP);
    // Sections end to end from the front (-z) backward, the chain centred on the vehicle's origin.
    float total = 0.0f;
    for (const Section& s : sections_) total += s.length;
    float z = -total * 0.5f;
    // Each node sits at its section's middle: lengths 10 and 6 start z at -8 and put the nodes at
    // -3 and 5.
    for (size_t i = 0; i < sections_.size(); ++i) {
        auto* node = emplace_child<engine::Node3D>("Section" + std::to_string(i));
        node->set_position({0.0f, 0.0f, z + sections_[i].length * 0.5f});
        z += sections_[i].length;
        nodes_.push_back(node);
    }
}

float RidableStandIn::part_length(int i) const {
    return i >= 0 && i < part_count() ? sections_[static_cast<size_t>(i)].length : 0.0f;
}

engine::Node3D* RidableStandIn::part_node(int i) const {
    return i >= 0 && i < part_count() ? nodes_[static_cast<size_t>(i)] : nullptr;
}

engine::Transform3D RidableStandIn::part_transform(int i) const {
    const engine::Node3D* n = part_node(i);
    return n ? n->global_transform() : engine::Transform3D{};
}

const VehicleInterior* RidableStandIn::interior(int i) const {
    return i >= 0 && i < part_count() ? sections_[static_cast<size_t>(i)].room.get() : nullptr;
}

glm::vec3 RidableStandIn::exit_position() const {
    // A set exit_side wins over platform; the point lies 0.8 m outside the body wall.
    const int side = exit_side != 0 ? exit_side : platform;
    return part_transform(seat_section).xform({side * (body_width * 0.5f + 0.8f), 0.0f, 0.0f});
}

}  // namespace game
