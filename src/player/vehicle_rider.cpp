/*
 * Carries a rider aboard a vehicle made of sections, keeping the position in the current section's
 * own space so that it moves along with the vehicle. The update advances a timed transition
 * (stepping in or out, sitting down, standing up), free walking, or a planned walk to a door.
 * Timed transitions share one set of from, to, yaw and clock fields, and their end picks the next
 * phase. Walking may move the rider into a neighbouring section, which converts position and view
 * into the new frame. The vehicle is told which section holds the rider, and its doors are held
 * while someone steps through.
 */
#include "src/player/vehicle_rider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"
#include "src/vehicles/car_math.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

float wrap(float a) { return static_cast<float>(car_math::wrap_angle(a)); }

float smooth(float k) { return k * k * (3.0f - 2.0f * k); }

glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

// Input (x right, y back) turned by `yaw` about the vertical, in the section's (x, z).
glm::vec2 turned(glm::vec2 v, float yaw) {
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // At yaw 0 the input is unchanged. At a quarter turn, forward input (0, -1) becomes (-1, 0),
    // which points inward from the +x side.
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

}  // namespace

VehicleRider::VehicleRider(RidableVehicle& vehicle, GroundProbe probe) : vehicle_(&vehicle), probe_(std::move(probe)) {
    path_.reserve(3);
}

RidableVehicle* VehicleRider::vehicle() const { return vehicle_.get(); }

// --- planning a boarding

std::optional<BoardingPlan> VehicleRider::plan_boarding(const RidableVehicle& ride, glm::vec3 point) {
    std::optional<BoardingPlan> best;
    float best_d = 0.0f;
    for (int i = 0; i < ride.part_count(); ++i) {
        const VehicleInterior* room = ride.interior(i);
        if (!room || room->doors.empty()) continue;
        const engine::Transform3D t = ride.part_transform(i);
        // A door side of 0 means that doors can be used from both flanks, so the one on which the
        // point lies is taken.
        const int side = room->door_side != 0 ? room->door_side : (t.inverse().xform(point).x >= 0.0f ? 1 : -1);
        for (size_t d = 0; d < room->doors.size(); ++d) {
            const glm::vec3 outside = t.xform({side * (ride.width() * 0.5f + OUTSIDE), 0.0f, room->doors[d].z});
            // Measured on the ground plane, so a height difference between road and platform does
            // not change which door is nearest. On a tie the first one found stays.
            const float dist = glm::length(flat(outside) - flat(point));
            if (!best || dist < best_d) {
                best = BoardingPlan{i, static_cast<int>(d), side, outside};
                best_d = dist;
            }
        }
    }
    return best;
}

// --- frames

engine::Transform3D VehicleRider::transform_of(int part) const {
    const RidableVehicle* v = vehicle();
    return v ? v->part_transform(part) : engine::Transform3D{};
}

engine::Transform3D VehicleRider::part_transform() const { return transform_of(part_); }

const VehicleInterior* VehicleRider::room() const {
    const RidableVehicle* v = vehicle();
    return v ? v->interior(part_) : nullptr;
}

float VehicleRider::floor_of(int part) const {
    const RidableVehicle* v = vehicle();
    if (!v) return 0.0f;
    const VehicleInterior* r = v->interior(part);
    // A section without an interior uses the vehicle's general floor height, so a fixed seat still
    // gets a world position.
    return r ? r->floor_height : v->floor_height();
}

glm::vec3 VehicleRider::world_position() const {
    // The second component of the flat position is the section's z, and the height is counted from
    // the floor, not from the section's origin.
    return part_transform().xform({pos_.x, floor_of(part_) + height_, pos_.y});
}

float VehicleRider::world_yaw() const {
    float yaw = part_transform().yaw() + look_yaw_;
    const VehicleInterior* r = room();
    // While seated, the look yaw is relative to the seat, so the seat's own turn is added. In
    // other phases it is relative to the section.
    if (phase_ == Phase::SEATED && r && seat_ >= 0 && seat_ < static_cast<int>(r->seats.size())) {
        yaw += r->seats[static_cast<size_t>(seat_)].yaw;
    }
    return yaw;
}

// --- placing

void VehicleRider::begin_step_in(const BoardingPlan& plan, glm::vec3 world_from) {
    RidableVehicle* v = vehicle();
    if (!v) return;
    const VehicleInterior* r = v->interior(plan.part);
    // A plan may be out of date or invalid; it is dropped here before any state changes.
    if (!r || plan.door < 0 || plan.door >= static_cast<int>(r->doors.size())) return;
    part_ = plan.part;
    v->set_rider_part(part_);
    door_ = plan.door;
    side_ = plan.side;
    const glm::vec3 local = transform_of(part_).inverse().xform(world_from);
    // The floor height is taken off so that the start uses the same measure as the end, where 0 is
    // standing on the floor. Ground 0.3 m below the floor gives -0.3.
    const glm::vec3 from(local.x, local.y - r->floor_height, local.z);
    const glm::vec3 to(side_ * (r->half_width - INSIDE), 0.0f, r->doors[static_cast<size_t>(door_)].z);
    // Facing inward.
    look_yaw_ = side_ * PI * 0.5f;
    seat_ = -1;
    begin_transition(Phase::STEP_IN, from, to, look_yaw_, STEP_TIME);
    v->set_hold_doors(true);
}

// Puts the rider aboard without a transition, in one of three ways. A section without an interior
// gives a fixed seat, which cannot be left by request_exit; a non-zero seat offset gives the
// nearest seat; otherwise the rider stands at the resolved spot and can walk.
void VehicleRider::place_aboard() {
    RidableVehicle* v = vehicle();
    if (!v) return;
    part_ = v->seat_part();
    v->set_rider_part(part_);
    height_ = 0.0f;
    look_yaw_ = 0.0f;
    const glm::vec3 offset = v->seat_offset();
    const glm::vec2 at(offset.x, offset.z);
    const VehicleInterior* r = v->interior(part_);
    if (!r) {
        pos_ = at;
        seat_ = FIXED_SEAT;
        phase_ = Phase::SEATED;
        return;
    }
    if (offset != glm::vec3(0.0f) && !r->seats.empty()) {
        // The unlimited reach accepts a seat at whatever distance. The list was just checked not
        // to be empty, and the index is used without a further test.
        seat_ = r->nearest_seat(at, std::numeric_limits<float>::infinity());
        const InteriorSeat& s = r->seats[static_cast<size_t>(seat_)];
        pos_ = {s.x, s.z};
        phase_ = Phase::SEATED;
        return;
    }
    seat_ = -1;
    pos_ = r->resolve(at);
    phase_ = Phase::WALK;
}

// --- transitions

void VehicleRider::begin_transition(Phase phase, glm::vec3 from, glm::vec3 to, float yaw_to, double duration) {
    // Set before the first apply_transition call, which uses the phase to choose how the height is
    // worked out.
    phase_ = phase;
    from_ = from;
    to_ = to;
    yaw_from_ = look_yaw_;
    yaw_to_ = yaw_to;
    clock_ = 0.0;
    duration_ = duration;
    // Applying k = 0 at once puts the rider on the start point, so no frame shows the old position
    // with the new phase.
    apply_transition(0.0);
}

void VehicleRider::apply_transition(double k) {
    const float e = smooth(static_cast<float>(k));
    pos_ = glm::mix(flat(from_), flat(to_), e);
    const RidableVehicle* v = vehicle();
    if (on_threshold() && v) {
        // The body stands on what lies under it: the ground outside, the floor once it is over the
        // sill. It steps up (or down) in the last STEP_REACH before the body's side, so that the
        // legs never sink into the floor, whatever the clip does with the feet.
        const bool in = phase_ == Phase::STEP_IN;
        const float outside = in ? from_.y : to_.y;
        const float floor = in ? to_.y : from_.y;
        const float side = v->width() * 0.5f;
        // Runs from 0 at STEP_REACH outside the body's side to 1 at the side itself and stays 1
        // further in; halfway through that reach it is 0.5. It depends on the position and not on
        // time, so it works in both directions.
        const float over = smooth(std::clamp((side + STEP_REACH - std::abs(pos_.x)) / STEP_REACH, 0.0f, 1.0f));
        height_ = outside + (floor - outside) * over;
    } else {
        height_ = from_.y + (to_.y - from_.y) * e;
    }
    // Wrapping the difference makes the view turn the short way.
    look_yaw_ = yaw_from_ + wrap(yaw_to_ - yaw_from_) * e;
}

void VehicleRider::finish_transition() {
    RidableVehicle* v = vehicle();
    switch (phase_) {
    case Phase::STEP_IN:
        if (v) v->set_hold_doors(false);
        height_ = 0.0f;
        phase_ = Phase::WALK;
        break;
    case Phase::STEP_OUT:
        if (v) v->set_hold_doors(false);
        // The landing point is taken while the section and the local position still hold, before
        // the vehicle is told that it has no rider.
        landing_ = world_position();
        landed_ = true;
        phase_ = Phase::NONE;
        if (v) v->set_rider_part(-1);
        break;
    case Phase::SIT_DOWN: {
        const VehicleInterior* r = room();
        // Sitting has two legs. Stage 0 ends at the access point beside the seat and starts the
        // slide onto it; the second time this case is reached, the rider is seated.
        if (seat_stage_ == 0 && r && seat_ >= 0) {
            const InteriorSeat& s = r->seats[static_cast<size_t>(seat_)];
            seat_stage_ = 1;
            begin_transition(Phase::SIT_DOWN, {pos_.x, height_, pos_.y}, {s.x, 0.0f, s.z}, look_yaw_, SIT_TIME);
        } else {
            // The view has already turned to the seat's yaw. In SEATED that yaw is added by
            // world_yaw, so the relative part must go to 0 or it would count twice.
            look_yaw_ = 0.0f;
            phase_ = Phase::SEATED;
        }
        break;
    }
    case Phase::STAND_UP:
        phase_ = Phase::WALK;
        // The doors may have begun to close while the rider stood up, so they are checked again.
        // If no path can be planned, the phase set above stays and the rider simply stands.
        if (exit_after_stand_ && v && v->doors_opening()) (void)plan_path_to_door();
        break;
    default:
        break;
    }
}

// --- per frame

void VehicleRider::update(double delta, glm::vec2 input, bool run) {
    moving_ = false;
    running_ = false;
    if (!vehicle()) return;
    switch (phase_) {
    case Phase::STEP_IN:
    case Phase::STEP_OUT:
    case Phase::SIT_DOWN:
    case Phase::STAND_UP: {
        clock_ += delta;
        moving_ = !seating();
        // A duration of zero counts as finished, which avoids a division by zero.
        const double k = duration_ > 0.0 ? std::min(clock_ / duration_, 1.0) : 1.0;
        apply_transition(k);
        if (k >= 1.0) finish_transition();
        break;
    }
    case Phase::WALK:
        walk(delta, input, run);
        break;
    case Phase::TO_DOOR:
        follow_path(delta);
        break;
    default:
        break;
    }
}

void VehicleRider::walk(double delta, glm::vec2 input, bool run) {
    if (glm::length(input) < 0.1f) {
        // Letting go of the input also drops the time spent pushing at a door, so separate short
        // pushes do not add up.
        push_time_ = 0.0;
        return;
    }
    glm::vec2 dir = turned(input, look_yaw_);
    // Only longer vectors are cut, so a diagonal of (1, 1) is no faster than straight ahead, while
    // a half-pressed stick still walks slowly.
    if (const float len = glm::length(dir); len > 1.0f) dir /= len;
    moving_ = true;
    running_ = run;
    const glm::vec2 target = pos_ + dir * (run ? RUN_SPEED : WALK_SPEED) * static_cast<float>(delta);
    (void)move_to(target, true, false, delta);
}

// Moves in short steps so that a long tick cannot jump over a seat or a section's end, and returns
// the distance covered, which the caller uses to notice that it is stuck.
float VehicleRider::move_to(glm::vec2 target, bool door_detection, bool ignore_obstacles, double delta) {
    const glm::vec2 start = pos_;
    const int start_part = part_;
    const glm::vec2 d = target - pos_;
    // Rounds up, so no step is longer than MAX_STEP; if that were 0.1 m, a move of 0.25 m would
    // take three steps of about 0.083 m. The minimum of 1 keeps a zero move from dividing by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(glm::length(d) / MAX_STEP)));
    const glm::vec2 step = d / static_cast<float>(n);
    bool pushed = false;
    for (int i = 0; i < n; ++i) {
        glm::vec2 p = pos_ + step;
        const bool changed = cross(p);
        if (door_detection && pushing_door(p)) pushed = true;
        const VehicleInterior* r = room();
        if (!r) break;
        if (ignore_obstacles) {
            pos_ = r->clamp_walls(p);
        } else {
            // After a change of section the old position belongs to another frame, so it is not
            // passed as the previous point.
            pos_ = r->resolve(p, VehicleInterior::RADIUS, changed ? std::nullopt : std::optional<glm::vec2>(pos_));
        }
    }
    if (door_detection) {
        // The push must last without a break: one call that does not press against an open door
        // starts the count again.
        push_time_ = pushed ? push_time_ + delta : 0.0;
        if (push_time_ >= DOOR_PUSH_TIME) {
            push_time_ = 0.0;
            side_ = pos_.x >= 0.0f ? 1 : -1;
            const VehicleInterior* r = room();
            door_ = r ? r->door_at(pos_.y) : -1;
            begin_step_out();
        }
    }
    // Start and end lie in different frames after a change of section, so their difference means
    // nothing; the wanted distance is returned, which counts as unhindered.
    return part_ == start_part ? glm::length(pos_ - start) : glm::length(target - start);
}

// Moves the rider into the next section when p passes an open end. It rewrites p in the new
// section's space and returns true; with no neighbour close enough it holds p at the end and
// returns false.
bool VehicleRider::cross(glm::vec2& p) {
    const RidableVehicle* v = vehicle();
    const VehicleInterior* r = room();
    if (!v || !r) return false;
    const bool past_min = p.y < r->z_min && r->open_z_min;
    const bool past_max = p.y > r->z_max && r->open_z_max;
    if (!past_min && !past_max) return false;
    const engine::Transform3D here = part_transform();
    const glm::vec3 world = here.xform({p.x, r->floor_height, p.y});
    int best = -1;
    // The largest allowed gap to a neighbour's z range. For a range of -4 to 4, a local z of 4.2
    // is 0.2 outside and is accepted; a point inside the range gives a negative value and wins
    // over it.
    float best_out = 0.3f;
    glm::vec3 best_local{0.0f};
    for (const int cand : {part_ - 1, part_ + 1}) {
        const VehicleInterior* c = cand >= 0 && cand < v->part_count() ? v->interior(cand) : nullptr;
        if (!c) continue;
        const glm::vec3 local = transform_of(cand).inverse().xform(world);
        const float out = std::max(c->z_min - local.z, local.z - c->z_max);
        if (out < best_out) {
            best = cand;
            best_out = out;
            best_local = local;
        }
    }
    if (best < 0) {
        p.y = std::clamp(p.y, r->z_min, r->z_max);
        return false;
    }
    // The view keeps its direction in the world while the frame changes.
    look_yaw_ += wrap(here.yaw() - transform_of(best).yaw());
    // Changed only after the yaw difference has been taken from the old section's transform.
    part_ = best;
    vehicle_->set_rider_part(part_);
    const VehicleInterior* c = v->interior(best);
    p = {best_local.x, std::clamp(best_local.z, c->z_min, c->z_max)};
    return true;
}

bool VehicleRider::pushing_door(glm::vec2 p) const {
    const RidableVehicle* v = vehicle();
    const VehicleInterior* r = room();
    if (!v || !r || !v->doors_open()) return false;
    // The centre has to press past the line where the body's radius touches the wall; merely
    // standing next to the door is not a push.
    if (std::abs(p.x) <= r->half_width - VehicleInterior::RADIUS) return false;
    if ((p.x >= 0.0f ? 1 : -1) != v->platform_side(part_)) return false;
    return r->door_at(p.y) >= 0;
}

void VehicleRider::follow_path(double delta) {
    const RidableVehicle* v = vehicle();
    // Doors that are on their way open are enough to keep going; the step out itself waits below
    // until they are open.
    if (!v->doors_opening()) {
        // The doors are closing: the rider stays aboard where he is.
        phase_ = Phase::WALK;
        path_.clear();
        return;
    }
    if (path_.empty()) {
        if (v->doors_open()) begin_step_out();
        return;
    }
    const glm::vec2 target = path_.front();
    const glm::vec2 d = target - pos_;
    const float dist = glm::length(d);
    if (dist > 0.01f) {
        // Yaw 0 looks along -z, hence both signs are reversed.
        look_yaw_ = std::atan2(-d.x, -d.y);
        // Limited by the distance left, so the rider does not step past the waypoint and turn
        // back.
        const float advance = std::min(dist, WALK_SPEED * static_cast<float>(delta));
        // Once stuck, the rider goes through for the rest of the leg: counting the free steps as
        // progress would bring the obstacles back at once, one step every STUCK_TIME.
        const bool through = stuck_time_ > STUCK_TIME;
        const float moved = move_to(pos_ + d / dist * advance, false, through, delta);
        moving_ = true;
        // Under 30 % of the wanted advance counts as stuck. While passing through obstacles the
        // timer is left alone; reaching the waypoint clears it.
        if (!through) stuck_time_ = moved < 0.3f * advance ? stuck_time_ + delta : 0.0;
    }
    if (glm::length(path_.front() - pos_) <= 0.06f) {
        path_.erase(path_.begin());
        stuck_time_ = 0.0;
    }
}

// --- leaving

void VehicleRider::begin_step_out() {
    RidableVehicle* v = vehicle();
    const VehicleInterior* r = room();
    if (!v || !r) return;
    const int doors = static_cast<int>(r->doors.size());
    // An exit can start without a known door, so an index outside the list falls back to the
    // nearest one. If there is still none, the rider's own z is used below.
    if (door_ < 0 || door_ >= doors) door_ = r->nearest_door(pos_.y);
    if (side_ == 0) side_ = v->platform_side(part_);
    const float z = door_ >= 0 ? r->doors[static_cast<size_t>(door_)].z : pos_.y;
    const engine::Transform3D t = part_transform();
    const float floor = r->floor_height;
    // The highest ground beside the door, going outward (a raised platform beats the road).
    double ground = std::numeric_limits<double>::quiet_NaN();
    int landing_k = 0;
    for (int k = 0; k < LANDING_STEPS; ++k) {
        const float across = side_ * (v->width() * 0.5f + OUTSIDE + 0.25f * k);
        const double h = probe_ ? probe_(t.xform({across, floor, z})) : std::numeric_limits<double>::quiet_NaN();
        // NaN means that the probe found no ground. A farther spot must be more than 0.1 m higher
        // to win: heights of 0.0, 0.05 and 0.3 pick the first, skip the second and take the third.
        // Small bumps thus do not move the landing away from the door.
        if (!std::isnan(h) && (std::isnan(ground) || h > ground + 0.1)) {
            ground = h;
            landing_k = k;
        }
    }
    const float across = side_ * (v->width() * 0.5f + OUTSIDE + 0.25f * landing_k);
    const glm::vec3 landing_world = t.xform({across, 0.0f, z});
    // With no ground found at any step, the height of the section's origin is used.
    const float ground_y = std::isnan(ground) ? t.origin.y : static_cast<float>(ground);
    // The ground height is a world value, so the point goes back into section space; on a tilted
    // section this also corrects x and z.
    const glm::vec3 local = t.inverse().xform({landing_world.x, ground_y, landing_world.z});
    path_.clear();
    begin_transition(Phase::STEP_OUT, {pos_.x, height_, pos_.y}, {local.x, local.y - floor, local.z},
                     -side_ * PI * 0.5f, STEP_TIME);
    v->set_hold_doors(true);
}

// True means that the exit is under way or was started, including when the rider is already
// walking to the door or stepping out. A seated rider stands up first, and the door path is
// planned when that ends.
bool VehicleRider::request_exit() {
    const RidableVehicle* v = vehicle();
    if (!v || !v->doors_opening() || seat_ == FIXED_SEAT) return false;
    switch (phase_) {
    case Phase::SEATED:
        stand_up(true);
        return true;
    case Phase::TO_DOOR:
    case Phase::STEP_OUT:
        return true;
    case Phase::WALK:
        return plan_path_to_door();
    default:
        return false;
    }
}

// Keeps the place and view direction in the world while changing the section. The world point and
// yaw difference need the old section, so they come before part_ is set. The target must have an
// interior, which both callers check, because it is used here without a test.
void VehicleRider::move_into(int part, glm::vec2 from) {
    const glm::vec3 world = part_transform().xform({from.x, floor_of(part_), from.y});
    const engine::Transform3D there = transform_of(part);
    const glm::vec3 local = there.inverse().xform(world);
    look_yaw_ += wrap(part_transform().yaw() - there.yaw());
    part_ = part;
    vehicle_->set_rider_part(part_);
    const VehicleInterior* r = room();
    // The z is limited to the new room first, so a rider coming from far down the old section ends
    // up at the near end.
    pos_ = r->clamp_walls({local.x, std::clamp(local.z, r->z_min, r->z_max)});
}

void VehicleRider::move_to_part(int part) {
    const RidableVehicle* v = vehicle();
    if (!v || part == part_ || !v->interior(part)) return;
    move_into(part, pos_);
}

bool VehicleRider::plan_path_to_door() {
    const RidableVehicle* v = vehicle();
    const VehicleInterior* r = room();
    if (!v || !r) return false;
    if (r->doors.empty()) {
        // The previous section is tried before the next, and the first one with doors is taken.
        for (const int cand : {part_ - 1, part_ + 1}) {
            const VehicleInterior* c = cand >= 0 && cand < v->part_count() ? v->interior(cand) : nullptr;
            if (c && !c->doors.empty()) {
                move_into(cand, pos_);
                break;
            }
        }
        r = room();
        // No door here nor next door: the rider stays where he is.
        if (r->doors.empty()) return false;
    }
    side_ = v->platform_side(part_);
    door_ = r->nearest_door(pos_.y);
    const float door_z = r->doors[static_cast<size_t>(door_)].z;
    path_.clear();
    // Three legs: to the centre line, along it to the door's z, then sideways to the door. From
    // (0.8, 1) to a door at z 3 these are (0, 1), (0, 3) and the spot just inside that door, so
    // the long leg follows the aisle and not the seats.
    path_.push_back({0.0f, pos_.y});
    path_.push_back({0.0f, door_z});
    path_.push_back({side_ * (r->half_width - INSIDE), door_z});
    stuck_time_ = 0.0;
    phase_ = Phase::TO_DOOR;
    return true;
}

// --- seats

bool VehicleRider::can_sit() const {
    const VehicleInterior* r = room();
    return phase_ == Phase::WALK && r && r->nearest_seat(pos_, SEAT_REACH) >= 0;
}

bool VehicleRider::try_sit() {
    if (!can_sit()) return false;
    // The room and a seat within reach were confirmed by can_sit, so neither is tested again.
    sit_at(room()->nearest_seat(pos_, SEAT_REACH));
    return true;
}

void VehicleRider::sit_at(int i, bool instant) {
    const VehicleInterior* r = room();
    if (!r || i < 0 || i >= static_cast<int>(r->seats.size())) return;
    const InteriorSeat& s = r->seats[static_cast<size_t>(i)];
    seat_ = i;
    if (instant) {
        pos_ = {s.x, s.z};
        height_ = 0.0f;
        look_yaw_ = 0.0f;
        phase_ = Phase::SEATED;
        return;
    }
    const glm::vec2 access = r->seat_access(i);
    // The walk to the access point takes as long as its distance needs at walking speed, but at
    // least 0.05 s when the rider is already there.
    const double walk_time = std::max(0.05, static_cast<double>(glm::length(access - pos_)) / WALK_SPEED);
    seat_stage_ = 0;
    begin_transition(Phase::SIT_DOWN, {pos_.x, height_, pos_.y}, {access.x, 0.0f, access.y}, s.yaw, walk_time);
}

void VehicleRider::stand_up(bool then_exit) {
    const VehicleInterior* r = room();
    // A fixed seat has no interior, so this test refuses it, and the rider stays seated.
    if (phase_ != Phase::SEATED || !r || seat_ < 0 || seat_ >= static_cast<int>(r->seats.size())) return;
    const InteriorSeat& s = r->seats[static_cast<size_t>(seat_)];
    const glm::vec2 access = r->seat_access(seat_);
    // The view keeps its direction as the seat's turn is folded into it.
    look_yaw_ = s.yaw + look_yaw_;
    seat_ = -1;
    // Remembered for the end of the movement, when the walk to the door is planned if the doors
    // still allow it.
    exit_after_stand_ = then_exit;
    begin_transition(Phase::STAND_UP, {s.x, 0.0f, s.z}, {access.x, 0.0f, access.y}, look_yaw_, SIT_TIME);
}

void VehicleRider::release() {
    if (RidableVehicle* v = vehicle()) {
        // A release in the middle of a step would otherwise leave the doors held.
        v->set_hold_doors(false);
        v->set_rider_part(-1);
    }
    phase_ = Phase::NONE;
}

}  // namespace game
