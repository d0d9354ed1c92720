// ParkedCars: records turned into real cars, the cap on how many stay real, and their return
// to the kerb as loose records.

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/scene3d/camera3d.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/parked_push.h"
#include "src/traffic/traffic_view.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

// The tilt of the matrix is kept, since y is only made square to z and not replaced by world up.
// All three axes come out with unit length, so any scale is dropped, and lift moves the origin
// along the car's own up axis.
engine::Transform3D upright_transform(const glm::mat4& m, float lift) {
    engine::Transform3D t;
    glm::mat3 b(m);
    // Gram-Schmidt on z (forward) then y (up): the car keeps its heading.
    const glm::vec3 z = glm::normalize(b[2]);
    glm::vec3 y = b[1] - glm::dot(b[1], z) * z;
    // If the up column is zero or parallel to z, nothing is left after the projection, and
    // normalising it would give NaN.
    y = glm::length(y) > 1e-6F ? glm::normalize(y) : glm::vec3(0.0F, 1.0F, 0.0F);
    const glm::vec3 x = glm::cross(y, z);
    t.basis = glm::mat3(x, y, z);
    t.origin = glm::vec3(m[3]) + y * lift;
    return t;
}

}  // namespace

// The record leaves the layer and its spot is marked taken before the vehicle is built, so both
// hold even when the result is null. Untracked cars stay out of promoted_, and the cap neither
// counts nor retires them.
VehicleBase* ParkedCars::promote(const ParkedCar& car, bool track) {
    const glm::vec3 origin(car.xform[3]);
    _remove_car(car);
    taken_.insert(spot_key(origin));
    const int model = std::clamp(car.model, 0, static_cast<int>(MODELS.size()) - 1);
    std::unique_ptr<VehicleBase> vehicle =
        VehicleFactory::create_parked(MODELS[model], glm::vec3(car.color), window_open(car) ? Glass::OPEN : Glass::CLOSED);
    if (!vehicle) return nullptr;
    vehicle->set_name(engine::format("VoitureVolee_%d", car.id));
    const engine::Transform3D place = upright_transform(car.xform, 0.03F);
    vehicle->set_transform(place);
    vehicle->set_spawn(place.origin, place.yaw());
    // The raw pointer is taken first because the move into add_child leaves the unique_ptr empty.
    VehicleBase* out = vehicle.get();
    add_child(std::move(vehicle));
    // The drawn copy goes in the same frame.
    refresh(refreshed_ ? last_pos_ : origin);
    if (track) {
        // The clamped model and the colour are kept so that retire can write a record again.
        promoted_.push_back({engine::ObjectRef<VehicleBase>(out), model, car.color});
        enforce_cap(engine::Camera3D::current());
    }
    return out;
}

void ParkedCars::sweep_before(VehicleBase& mover) { ParkedPush::attach(*this).sweep(mover); }

VehicleBase* ParkedCars::claim_nearest(glm::dvec3 point, double radius) {
    const std::optional<ParkedCar> record = nearest(glm::vec3(point), static_cast<float>(radius));
    if (!record) return nullptr;
    // Not tracked: the layer never parks this car again nor retires it.
    return promote(*record, false);
}

void ParkedCars::adopt(std::unique_ptr<VehicleBase> vehicle, int model, glm::vec4 color) {
    if (!vehicle) return;
    VehicleBase* v = vehicle.get();
    add_child(std::move(vehicle));
    promoted_.push_back({engine::ObjectRef<VehicleBase>(v), model, color});
    enforce_cap(engine::Camera3D::current());
}

// Walks from the oldest entry and retires a car that is beyond RETIRE_DISTANCE, or one that is out
// of view while the list is too long. Occupied cars are passed over, so the list can stay above
// MAX_PROMOTED for a while.
void ParkedCars::enforce_cap(const engine::Camera3D* cam) {
    // Dead entries go first, otherwise they would count towards the excess.
    std::erase_if(promoted_, [](const PromotedCar& e) { return !e.vehicle || e.vehicle->is_queued_for_deletion(); });
    int excess = static_cast<int>(promoted_.size()) - MAX_PROMOTED;
    const std::optional<CameraView> view = cam ? std::optional<CameraView>(CameraView::of(*cam)) : std::nullopt;
    // Copied: retiring changes the list.
    const std::vector<PromotedCar> entries = promoted_;
    // The bound spares the last entry, so a car just promoted or adopted is not retired by the
    // same call.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const PromotedCar& e = entries[i];
        VehicleBase* v = e.vehicle.get();
        if (!v || v->is_occupied()) continue;
        const glm::vec3 p = v->global_transform().origin;
        const bool gone = view && glm::distance(p, view->position()) > RETIRE_DISTANCE;
        if (!gone && excess <= 0) continue;
        // With no camera there is no view to test, and excess cars go wherever they stand.
        if (!gone && view && view->contains(p)) continue;
        retire(e);
        --excess;
    }
}

// ParkedPush also calls this with cars that are not in promoted_; the erase then finds no match.
void ParkedCars::retire(const PromotedCar& entry) {
    std::erase_if(promoted_, [&](const PromotedCar& e) { return e.vehicle.get() == entry.vehicle.get(); });
    VehicleBase* v = entry.vehicle.get();
    if (!v) return;
    const engine::Transform3D t = v->global_transform();
    const glm::vec3 up = glm::normalize(t.basis[1]);
    // An up.y of 0.85 is a tilt of about 32 degrees.
    const bool upright = up.y > 0.85F;
    if (upright && !v->is_drowning() && glm::length(v->linear_velocity()) < 1.0F && can_repark(t.origin)) {
        const auto* state = dynamic_cast<const CarBodyState*>(v->find_child(CarBodyState::NODE_NAME));
        const bool closed = !state || state->window() == Glass::CLOSED;
        engine::Transform3D flat = upright_transform(t.to_mat4(), 0.0F);
        ParkedCar car;
        car.xform = flat.to_mat4();
        car.model = entry.model;
        // The fourth component stores the window, 1 for closed and 0 for open; a car without a
        // state node counts as closed.
        car.color = glm::vec4(glm::vec3(entry.color), closed ? 1.0F : 0.0F);
        add_loose(car);
    }
    // A car that cannot be parked again is freed too, without leaving a record.
    v->queue_free();
}

}  // namespace game
