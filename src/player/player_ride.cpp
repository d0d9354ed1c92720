// The player's side of the rides: the boarding attempt and the walk to a door, stepping in,
// riding with the rider's own walk inside, the interact key aboard, stepping off at a stop and
// leaving at once, with the cabin camera.

#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/anim/animation_player.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/cabin_camera.h"
#include "src/player/exit_finder.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/ride_exit.h"
#include "src/player/vehicle_rider.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

constexpr float BOARD_APPROACH_SPEED = 2.2f;    // m/s
constexpr double BOARD_APPROACH_TIMEOUT = 6.0;  // s
constexpr float BOARD_REACHED = 0.25f;          // m from the door's outside point

// "mixamo/" and a ride clip's name, built once (looked up every frame aboard).
const std::string& full_clip_name(std::string_view clip) {
    // The table is built on the first call and kept, so later calls only compare and hand out
    // references that stay valid.
    static const std::array<std::string, 5> names = [] {
        std::array<std::string, 5> n;
        const std::array<std::string_view, 5> clips{"step_up", "step_down", "stand_to_sit", "sit_to_stand", "sitting_idle"};
        for (size_t i = 0; i < clips.size(); ++i) n[i] = std::string(PlayerClips::LIBRARY) + "/" + std::string(clips[i]);
        return n;
    }();
    // The character before the match must be the slash, so a clip that merely ends another's name
    // does not match: "idle" ends "sitting_idle" too, but an underscore stands before it there.
    for (const std::string& n : names) {
        if (n.size() > clip.size() && n.ends_with(clip) && n[n.size() - clip.size() - 1] == '/') return n;
    }
    // A name outside the table gets the step_up entry; ride_clip asks only for the five listed
    // ones.
    return names[0];
}

// Whether `current` is "mixamo/" and `clip`.
bool is_current(const std::string& current, std::string_view clip) {
    // Length and ending are compared so that no string is built. The prefix's text is not checked,
    // only its length: for "walk" the name must have 6 + 1 + 4 = 11 characters.
    return current.size() == PlayerClips::LIBRARY.size() + 1 + clip.size() && current.ends_with(clip);
}

}  // namespace

RidableVehicle* Player::ride() const { return riding_.get(); }

// A player still in the doorway does not count as aboard, though the rider already exists and the
// body already follows it.
bool Player::is_aboard() const { return riding_.alive() && rider_ && !rider_->on_threshold(); }

float Player::_tram_look_yaw() const { return rider_ ? rider_->look_yaw() : 0.0f; }

void Player::set_tram_look_yaw(float yaw) {
    if (rider_) rider_->set_look_yaw(yaw);
}

double Player::ground_probe(glm::vec3 point) const {
    const engine::physics::PhysicsWorld* world = physics_world();
    // NaN stands for "no ground found", here and at the end, so callers must test for it before
    // using the height in arithmetic.
    if (!world || !is_inside_tree()) return std::numeric_limits<double>::quiet_NaN();
    // The ride's own bodies are left out of the ray, otherwise its floor could be taken for the
    // ground. At most 16 are skipped.
    std::array<engine::physics::BodyHandle, 16> skip{};
    size_t n = 0;
    if (const RidableVehicle* r = ride()) {
        for (int i = 0; i < r->part_count() && n < skip.size(); ++i) {
            if (const engine::physics::BodyHandle b = r->part_body(i); !b.is_null()) skip[n++] = b;
        }
    }
    engine::physics::RayQuery q;
    // For a point at height 0.5 the ray runs from 1.5 down to -2.5, so ground slightly above the
    // point is found as well.
    q.from = point + glm::vec3(0.0f, 1.0f, 0.0f);
    q.to = point - glm::vec3(0.0f, 3.0f, 0.0f);
    q.filter.mask = FOOT_LAYER;
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(skip.data(), n);
    const std::optional<engine::physics::RayHit> hit = world->cast_ray(q);
    return hit ? static_cast<double>(hit->point.y) : std::numeric_limits<double>::quiet_NaN();
}

// --- boarding

bool Player::try_board() {
    engine::SceneTree* t = tree();
    if (!t) return false;
    RidableVehicle* found = RidableVehicle::find_boardable(*t, global_position());
    if (!found) return false;
    const std::optional<BoardingPlan> plan = VehicleRider::plan_boarding(*found, global_position());
    // Without a plan there is no walk to a door: the player is placed inside at once. With one,
    // only the approach starts here, and boarding_tick carries it on.
    if (!plan) {
        board_tram(*found);
        return true;
    }
    boarding_plan_ = *plan;
    boarding_target_ = found;
    boarding_time_ = 0.0;
    boarding_ride_ = true;
    // The approach applies gravity itself, so a flying player is taken out of "Fly" first.
    if (get_current_state() == "Fly") change_state("Fall");
    return true;
}

void Player::_cancel_boarding() {
    if (!boarding_ride_) return;
    boarding_ride_ = false;
    boarding_target_.reset();
    current_anim.clear();
    change_state(is_on_floor() ? "Idle" : "Fall");
}

// One step of the approach. It ends in _cancel_boarding, or in step_into_ride once the player is
// at the door and the doors are fully open.
void Player::boarding_tick(double delta) {
    boarding_time_ += delta;
    RidableVehicle* r = boarding_target_.get();
    // The target is asked for afresh on each step, since the ride may have been freed or parked
    // during the walk.
    if (!r || r->parked()) return _cancel_boarding();
    const bool closing = r->motion_state() != TramMotionState::DWELLING ||
                         (!r->doors_open() && !r->doors_opening());  // each ride's own door time
    // A clear push on the movement input (over 0.3) gives control back to the player, and the
    // timeout ends a walk that is blocked on its way.
    if (closing || glm::length(move_input()) > 0.3f || boarding_time_ > BOARD_APPROACH_TIMEOUT) return _cancel_boarding();
    const VehicleInterior* room = r->interior(boarding_plan_.part);
    // The plan's door index is checked against the current room before it is used as an unsigned
    // index, where a negative value would become huge.
    if (!room || boarding_plan_.door < 0 || boarding_plan_.door >= static_cast<int>(room->doors.size())) {
        return _cancel_boarding();
    }
    // The door's outside point follows the section.
    const float door_z = room->doors[static_cast<size_t>(boarding_plan_.door)].z;
    const engine::Transform3D section = r->part_transform(boarding_plan_.part);
    boarding_plan_.outside =
        section.xform({boarding_plan_.side * (r->width() * 0.5f + VehicleRider::OUTSIDE), 0.0f, door_z});
    glm::vec3 to = boarding_plan_.outside - global_position();
    // Only the horizontal distance counts, so a height difference between the feet and the door
    // point cannot keep the player from arriving.
    to.y = 0.0f;
    const float dist = glm::length(to);
    if (dist < BOARD_REACHED) {
        velocity_.x = velocity_.z = 0.0f;
        // Doors that are still opening keep the player waiting here in idle; the step in starts on
        // the first tick that finds them open.
        if (r->doors_open()) return step_into_ride();
        play_animation("idle");
    } else {
        const glm::vec3 dir = to / dist;
        // The second term stops the body from overshooting on a long tick: 0.3 m away with a delta
        // of 0.2 s gives 1.5 m/s instead of 2.2. The floor under delta avoids a division by zero.
        const float speed = std::min(BOARD_APPROACH_SPEED, dist / static_cast<float>(std::max(delta, 1e-6)));
        velocity_.x = dir.x * speed;
        velocity_.z = dir.z * speed;
        engine::Transform3D t = transform();
        // Yaw 0 faces -Z, hence both minus signs: a door towards -Z gives atan2(0, 1) = 0, one
        // towards +X gives -90 degrees.
        t.basis = engine::Transform3D::yaw_basis(std::atan2(-dir.x, -dir.z));
        placing_ = true;
        set_transform(t);
        placing_ = false;
        play_animation("walk");
    }
    // The vertical speed builds up over the ticks while falling and is dropped on the floor; the
    // horizontal part was set above.
    velocity_.y = is_on_floor() ? 0.0f : velocity_.y - gravity * tuning.gravity_multiplier * static_cast<float>(delta);
    move_and_slide(delta);
}

// --- aboard

void Player::enter_cabin(RidableVehicle& r) {
    // Shared by both ways of boarding. From here ride() returns this vehicle, which ground_probe
    // and the frame update rely on.
    riding_ = &r;
    // A collision change still pending from an earlier exit is cancelled before the layers are
    // cleared, so that it cannot switch collisions back on inside the cabin.
    cancel_deferred_collision();
    if (animator_) animator_->release();
    set_collisions(0, 0);
    velocity_ = glm::vec3(0.0f);
    set_visible(true);
    if (spring_arm_) {
        // The exclusion list is rebuilt from nothing, so bodies of a previous ride do not linger;
        // the arm then ignores the player and each section.
        spring_arm_->clear_excluded_bodies();
        if (body_) spring_arm_->add_excluded_body(body_->handle());
        for (int i = 0; i < r.part_count(); ++i) {
            if (const engine::physics::BodyHandle b = r.part_body(i); !b.is_null()) spring_arm_->add_excluded_body(b);
        }
    }
}

void Player::step_into_ride() {
    RidableVehicle* r = boarding_target_.get();
    // The plan is copied and the approach closed first, so no approach is left pending if the ride
    // has vanished and the function returns early.
    const BoardingPlan plan = boarding_plan_;
    boarding_ride_ = false;
    boarding_target_.reset();
    if (!r) return;
    rider_ = std::make_unique<VehicleRider>(*r, [this](glm::vec3 p) { return ground_probe(p); });
    // The rider takes the body's present position as its start, so this must come before
    // _follow_tram moves the body to wherever the rider is.
    rider_->begin_step_in(plan, global_position());
    enter_cabin(*r);
    _follow_tram();
}

void Player::board_tram(RidableVehicle& r) {
    boarding_ride_ = false;
    boarding_target_.reset();
    rider_ = std::make_unique<VehicleRider>(r, [this](glm::vec3 p) { return ground_probe(p); });
    rider_->place_aboard();
    enter_cabin(r);
    zero_pivot_rotation();
    _follow_tram();
}

void Player::_follow_tram() {
    // Aboard, the rider holds the true position and yaw, and the body only copies them. Call this
    // after anything that moves the rider, or body and camera lag behind it.
    if (!rider_) return;
    placing_ = true;
    set_global_transform({engine::Transform3D::yaw_basis(rider_->world_yaw()), rider_->world_position()});
    placing_ = false;
    CabinCamera::follow(*this, *rider_);
}

bool Player::take_seat() {
    RidableVehicle* r = ride();
    if (!rider_ || !r || rider_->on_threshold()) return false;
    const VehicleInterior* room = r->interior(r->seat_part());
    if (!room || room->seats.empty()) return false;
    const glm::vec3 offset = r->seat_offset();
    // The infinite reach means the nearest seat is taken however far it is from the seat offset.
    const int seat = room->nearest_seat({offset.x, offset.z}, std::numeric_limits<float>::infinity());
    // The seat index belongs to the room of this section, so the rider has to be moved there
    // before it sits.
    rider_->move_to_part(r->seat_part());
    rider_->sit_at(seat, true);
    zero_pivot_rotation();
    _follow_tram();
    return true;
}

// True means the key press was used up by the ride, even in phases such as stepping in where
// nothing happens; false means the player is not riding.
bool Player::ride_interact() {
    RidableVehicle* r = ride();
    if (!rider_ || !r) return false;
    const bool opening = r->doors_opening();
    // A fixed seat has no walk to the door: the key does nothing until the doors are opening, then
    // leaves the ride outright.
    if (rider_->seat() == VehicleRider::FIXED_SEAT) {
        if (opening) leave_tram();
        return true;
    }
    if (rider_->phase() == VehicleRider::Phase::SEATED) {
        rider_->stand_up(opening);
    } else if (rider_->phase() == VehicleRider::Phase::WALK) {
        // When walking, the same key asks for the way out while the doors are opening and for a
        // seat at other times.
        if (opening) {
            (void)rider_->request_exit();
        } else {
            (void)rider_->try_sit();
        }
    }
    return true;
}

// The clip of the rider's phase when the library has it, else the plain gaits.
std::string_view Player::ride_clip() const {
    using Phase = VehicleRider::Phase;
    std::string_view own;
    switch (rider_->phase()) {
    case Phase::STEP_IN: own = "step_up"; break;
    case Phase::STEP_OUT: own = "step_down"; break;
    // Until the rider is really lowering itself the name stays empty, so the gait clips below
    // cover this phase.
    case Phase::SIT_DOWN: own = rider_->seating() ? "stand_to_sit" : ""; break;
    case Phase::STAND_UP: own = "sit_to_stand"; break;
    case Phase::SEATED: own = "sitting_idle"; break;
    default: break;
    }
    const engine::anim::AnimationPlayer* anim = anim_player();
    if (!own.empty() && anim && anim->has_animation(full_clip_name(own))) return own;
    // Without its own clip a seated rider gets idle whatever moving() reports, so no walk plays on
    // the seat.
    if (rider_->phase() == Phase::SEATED) return "idle";
    if (rider_->moving()) return rider_->running() ? "run" : "walk";
    return "idle";
}

void Player::ride_frame(double delta) {
    RidableVehicle* r = ride();
    // A ride that was freed or parked puts the player out through leave_tram, which copes with a
    // missing vehicle.
    if (!r || r->parked() || !rider_) return leave_tram();
    const bool walking = rider_->phase() == VehicleRider::Phase::WALK;
    // Movement and sprint reach the rider only in the walk phase, so input cannot disturb a step,
    // a seat or standing up.
    const glm::vec2 input = walking ? move_input() : glm::vec2(0.0f);
    const bool run = walking && engine::input::Input::is_action_pressed("sprint");
    rider_->update(delta, input, run);
    // Landing is tested before _follow_tram because finish_alighting destroys the rider and places
    // the body itself.
    if (rider_->landed()) return finish_alighting();
    _follow_tram();
    // Asked only when it changes: a request builds the clip's name.
    if (const std::string_view clip = ride_clip(); !is_current(current_anim, clip)) {
        play_animation(clip, false, PlayerClips::DEFAULT_BLEND);
    }
    // The rider alone decides where the body is, so the clip's root motion is discarded every
    // frame.
    root_motion_reset();
}

// --- back on foot

void Player::zero_pivot_rotation() {
    pitch_ = 0.0f;
    if (camera_pivot_) camera_pivot_->set_transform({glm::mat3(1.0f), camera_pivot_->position()});
}

void Player::finish_alighting() {
    // The landing point is read first, as the rider that holds it is destroyed just below.
    const glm::vec3 landing = rider_->landing();
    rider_->release();
    rider_.reset();
    riding_.reset();
    if (engine::Node3D* model = model_.get()) model->set_visible(true);
    cancel_deferred_collision();
    // The normal exit lands on a point the rider chose, and collisions return at once; leave_tram
    // defers them instead.
    set_collisions(FOOT_LAYER, FOOT_MASK);
    set_global_position(landing + glm::vec3(0.0f, EXIT_LIFT, 0.0f));
    velocity_ = glm::vec3(0.0f);
    restore_foot_camera();
    current_anim.clear();
    change_state("Idle");
}

void Player::leave_tram() {
    // Repeated calls do nothing, but a rider left over from a freed vehicle still gets cleaned up.
    if (!riding_.alive() && !rider_) return;
    // This remains the exit when the vehicle no longer exists: the player is put down where they
    // are.
    glm::vec3 exit = global_position();
    if (const RidableVehicle* r = ride()) {
        // The door point nearest the player, then the free spot nearest it clear of the sections.
        const glm::vec3 preferred = RideExit::preferred(*r, exit);
        ExitOptions options;
        // The sections are handed over both as nodes and as physics bodies, and a section may lack
        // either one.
        for (int i = 0; i < r->part_count(); ++i) {
            if (engine::Node3D* node = r->part_node(i)) options.bodies.push_back(node);
            if (const engine::physics::BodyHandle b = r->part_body(i); !b.is_null()) options.exclude.push_back(b);
        }
        // The search needs the live vehicle, so it runs before the references are reset below.
        exit = ExitFinder::find(dynamic_cast<const engine::Node3D*>(r), preferred, options).position;
    }
    if (rider_) rider_->release();
    rider_.reset();
    riding_.reset();
    boarding_ride_ = false;
    boarding_target_.reset();
    if (engine::Node3D* model = model_.get()) model->set_visible(true);
    // Upright, keeping the yaw.
    set_global_transform({engine::Transform3D::yaw_basis(global_transform().yaw()), exit + glm::vec3(0.0f, EXIT_LIFT, 0.0f)});
    velocity_ = glm::vec3(0.0f);
    _defer_collision();
    restore_foot_camera();
    current_anim.clear();
    // The body is set down slightly above the spot, so it goes on in "Fall" and not in "Idle".
    change_state("Fall");
}

}  // namespace game
