/*
 * Sorts the simulation's cars into one instance list per mesh and writes the lists out each frame.
 * build() appends the meshes in the order near, mid, far, and draw() depends on it, because a list
 * and its mesh share the same index. Drawing before build() writes nothing and leaves the counts
 * at zero.
 */
#include "src/traffic/traffic_drawing.h"

#include <algorithm>
#include <string>

#include "engine/core/format.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_sim.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/car_visual.h"

namespace game {

void TrafficDrawing::build() {
    // A second run would append more meshes than there are lists.
    if (built_) return;
    built_ = true;
    const std::string dir = ParkedCars::MODEL_DIR;
    for (int i = 0; i < MODEL_COUNT; ++i) {
        meshes_.push_back(std::make_unique<CarInstances>(engine::format("near%d", i), CarVisual::first_mesh(dir + ParkedCars::MODELS[i] + ".glb"),
                                                         CarLook::traffic(true), true, RoomGrowth::plus_16, START_ROOM));
    }
    for (int i = 0; i < MODEL_COUNT; ++i) {
        meshes_.push_back(std::make_unique<CarInstances>(engine::format("mid%d", i),
                                                         CarVisual::first_mesh(dir + ParkedCars::MODELS[i] + "_lod1.glb"),
                                                         CarLook::traffic(false), false, RoomGrowth::plus_16, START_ROOM));
    }
    meshes_.push_back(std::make_unique<CarInstances>("far", CarVisual::first_mesh(dir + "parked_far.glb"), CarLook::traffic(false), false,
                                                     RoomGrowth::plus_16, START_ROOM));
}

void TrafficDrawing::draw(const TrafficSim& sim, glm::vec3 c, const Ranges& r) {
    for (auto& list : lists_) list.clear();
    const float near2 = r.near * r.near;
    const float mid2 = r.mid * r.mid;
    const float far2 = r.far * r.far;
    for (const int slot : sim.cars()) {
        const TrafficSim::Car& car = sim.slot(slot);
        if (!car.pose_valid) continue;
        const float dx = car.pos.x - c.x;
        const float dz = car.pos.z - c.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 > far2) continue;
        const int model = std::clamp(car.model, 0, MODEL_COUNT - 1);
        // With six models, model 2 goes to list 2 when near and 8 at mid range, while every far
        // car shares list 12. A car exactly at the near limit counts as mid.
        const int list = d2 < near2 ? model : d2 < mid2 ? MODEL_COUNT + model : 2 * MODEL_COUNT;
        lists_[list].push_back({car.xform, glm::vec4(car.color, car.braking ? 1.0F : 0.0F)});
    }
    visible_counts_ = {0, 0, 0};
    for (int i = 0; i < static_cast<int>(meshes_.size()); ++i) {
        // Empty lists are written too, so a mesh whose cars have all left does not keep last
        // frame's instances.
        meshes_[i]->write(lists_[i]);
        visible_counts_[i < MODEL_COUNT ? 0 : i < 2 * MODEL_COUNT ? 1 : 2] += static_cast<int>(lists_[i].size());
    }
}

void TrafficDrawing::set_shown(bool shown) {
    for (auto& m : meshes_) m->set_shown(shown);
}

int TrafficDrawing::meshes_drawn() const {
    return static_cast<int>(std::count_if(meshes_.begin(), meshes_.end(), [](const auto& m) { return m->visible(); }));
}

}  // namespace game
