#include "src/player/car_theft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/core/scene_tree.h"
#include "src/player/player.h"
#include "src/profiles/content_policy.h"
#include "src/services/settings_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_cars.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

bool row_aboard(const Player& p, std::string& text, std::string& action) {
    // The rider's own actions come with the rides; aboard, nothing else is offered.
    if (!p.riding_tram()) return false;
    text.clear();
    action.clear();
    return true;
}

bool row_ride_walk(const Player& p, std::string& text, std::string& action) {
    if (!p.boarding()) return false;
    text.clear();
    action.clear();
    return true;
}

bool row_driving(const Player& p, std::string& text, std::string& action) {
    if (!p.is_driving()) return false;
    auto* car = dynamic_cast<const VehicleBase*>(p.current_vehicle());
    if (car && car->can_right()) {
        text = CarTheft::HINT_FLIP;
        action = "retourner";
    } else {
        text.clear();
        action.clear();
    }
    return true;
}

bool row_flipped(const Player& p, std::string& text, std::string& action) {
    if (!CarTheft::flipped_near(p)) return false;
    text = CarTheft::HINT_RIGHT;
    action = "redresser";
    return true;
}

bool row_take_traffic(const Player& p, std::string& text, std::string& action) {
    TrafficCars* traffic = TrafficCars::instance();
    if (!traffic || !traffic->takeable_near(p.global_position())) return false;
    text = CarTheft::HINT_TAKE;
    action = "prendre_voiture";
    return true;
}

bool row_parked(const Player& p, std::string& text, std::string& action) {
    const ParkedCars* parked = ParkedCars::current();
    if (!parked || !parked->is_inside_tree()) return false;
    const std::optional<ParkedCar> car = parked->nearest(p.global_position(), CarTheft::REACH);
    if (!car) return false;
    const bool open = ParkedCars::window_open(*car);
    text = open ? CarTheft::HINT_OPEN : CarTheft::HINT_BREAK;
    action = open ? "ouvrir_porte" : "casser_vitre";
    return true;
}

constexpr std::array<PromptRow, 6> ROWS{{
    {"à bord", row_aboard},
    {"vers une porte", row_ride_walk},
    {"au volant", row_driving},
    {"voiture renversée", row_flipped},
    {"voiture de la circulation", row_take_traffic},
    {"voiture garée", row_parked},
}};

float smoothstep01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

}  // namespace

CarTheft::CarTheft() : Node(NODE_NAME) {}

std::span<const PromptRow> CarTheft::rows() { return ROWS; }

const Player* CarTheft::player() const { return dynamic_cast<const Player*>(parent()); }

void CarTheft::_enter_tree() {
    Node::_enter_tree();
    timer_ = 0.0;
    set_process(true);
}

void CarTheft::_process(double delta) {
    if (active_) {
        step_theft(delta);
        return;
    }
    timer_ -= delta;
    if (timer_ > 0.0) return;
    timer_ = HINT_PERIOD;
    std::string text;
    std::string action;
    decide(text, action);
    action_ = std::move(action);
    if (text != hint_text_) {
        hint_text_ = std::move(text);
        hint_changed.emit(hint_text_);
    }
}

void CarTheft::decide(std::string& text, std::string& action) const {
    text.clear();
    action.clear();
    const Player* p = player();
    if (!p) return;
    for (const PromptRow& row : rows()) {
        if (row.decide(*p, text, action)) return;
    }
    text.clear();
    action.clear();
}

std::string CarTheft::current_hint() const {
    std::string text;
    std::string action;
    decide(text, action);
    return text;
}

std::string CarTheft::current_action() const {
    std::string text;
    std::string action;
    decide(text, action);
    return action;
}

std::string CarTheft::with_key(std::string_view text) {
    struct Letter {
        char letter;
        std::string_view action;
    };
    static constexpr std::array<Letter, 2> HINT_ACTIONS{{{'E', "interact"}, {'R', "flip_vehicle"}}};
    const SettingsManager* settings = SettingsManager::instance();
    for (const Letter& l : HINT_ACTIONS) {
        if (text.size() < 3 || text[0] != l.letter || text.substr(1, 2) != " :") continue;
        if (!settings) break;
        const std::string key = settings->get_action_key_name(l.action);
        if (key.empty() || key == "non attribuée") break;
        return key + std::string(text.substr(1));
    }
    return std::string(text);
}

bool CarTheft::try_steal() {
    if (active_) return true;
    engine::SceneTree* t = tree();
    if (!t) return false;
    const ContentPolicy* policy = ContentPolicy::find(*t);
    if (policy && !policy->allows("car_theft")) return false;
    Player* p = dynamic_cast<Player*>(parent());
    if (!p) return false;
    if (TrafficCars* traffic = TrafficCars::instance()) {
        if (TrafficCar* car = traffic->takeable_near(p->global_position())) {
            if (VehicleBase* taken = traffic->take(*car)) {
                start(*taken);
                return true;
            }
        }
    }
    ParkedCars* parked = ParkedCars::current();
    if (!parked || !parked->is_inside_tree()) return false;
    const std::optional<ParkedCar> record = parked->nearest(p->global_position(), REACH);
    if (!record) return false;
    VehicleBase* car = parked->promote(*record);
    if (!car) return false;
    start(*car);
    return true;
}

void CarTheft::start(VehicleBase& car) {
    Player* p = dynamic_cast<Player*>(parent());
    if (!p) return;
    vehicle_ = engine::ObjectRef<VehicleBase>(&car);
    auto* state = dynamic_cast<CarBodyState*>(car.find_child(CarBodyState::NODE_NAME));
    active_ = true;
    clock_ = 0.0;
    strike_ = state && state->window() == Glass::CLOSED;
    broke_ = opened_ = false;
    open_at_ = strike_ ? STRIKE_OPEN_AT : OPEN_AT;
    // Beside the driver's window, facing the car's side.
    const engine::Transform3D& xf = car.global_transform();
    glm::vec3 window(0.0f, 0.0f, 0.25f);
    if (const auto* marker = dynamic_cast<const engine::Node3D*>(car.find_child("DriverWindow"))) window = marker->position();
    from_ = p->global_position();
    from_yaw_ = static_cast<float>(p->world_yaw());
    stand_ = xf.xform(glm::vec3(window.x + STAND_OUT, 0.0f, window.z));
    stand_.y = from_.y;
    const glm::vec3 in = -xf.basis[0];
    stand_yaw_ = std::atan2(in.x, in.z);
    place_time_ = std::max(WALK_PHASE, static_cast<double>(glm::distance(from_, stand_)) / WALK_SPEED);
    p->set_velocity(glm::vec3(0.0f));
    p->play_animation("idle");
    if (!hint_text_.empty()) {
        hint_text_.clear();
        action_.clear();
        hint_changed.emit(hint_text_);
    }
}

void CarTheft::step_theft(double delta) {
    VehicleBase* car = vehicle_.get();
    Player* p = dynamic_cast<Player*>(parent());
    if (!car || car->is_queued_for_deletion() || !p) {
        cancel();
        return;
    }
    clock_ += delta * (clock_ < WALK_PHASE ? WALK_PHASE / place_time_ : 1.0);
    const float k = smoothstep01(static_cast<float>(clock_ / WALK_PHASE));
    float turn = stand_yaw_ - from_yaw_;
    turn = std::atan2(std::sin(turn), std::cos(turn));
    p->place_at(glm::dvec3(from_ + (stand_ - from_) * k), from_yaw_ + turn * k);
    auto* state = dynamic_cast<CarBodyState*>(car->find_child(CarBodyState::NODE_NAME));
    if (strike_ && !broke_ && clock_ >= BREAK_AT) {
        broke_ = true;
        if (state) state->break_window();
    }
    if (!opened_ && clock_ >= open_at_) {
        opened_ = true;
        if (state) state->open_door();
    }
    if (clock_ >= open_at_ + SEAT_AFTER) {
        active_ = false;
        vehicle_ = {};
        p->enter_vehicle(*car);
        if (state) state->close_door();
    }
}

VehicleBase* CarTheft::vehicle() const { return vehicle_.get(); }

void CarTheft::cancel() {
    active_ = false;
    vehicle_ = {};
}

VehicleBase* CarTheft::flipped_near(const Player& player) {
    engine::SceneTree* t = player.tree();
    if (!t) return nullptr;
    const glm::vec3 at = player.global_position();
    for (engine::Node* n : t->nodes_in_group(DrivableCar::GROUP)) {
        auto* car = dynamic_cast<VehicleBase*>(n);
        if (!car || car->is_occupied() || !car->is_flipped() || car->is_drowning()) continue;
        if (glm::length(car->linear_velocity()) >= VehicleBase::FLIP_REST_SPEED) continue;
        if (glm::length(car->global_position() - at) < REACH) return car;
    }
    return nullptr;
}

}  // namespace game
