#include "src/player/car_theft.h"

#include <array>

#include "engine/core/scene_tree.h"
#include "src/player/player.h"
#include "src/profiles/content_policy.h"
#include "src/services/settings_manager.h"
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

constexpr std::array<PromptRow, 4> ROWS{{
    {"à bord", row_aboard},
    {"vers une porte", row_ride_walk},
    {"au volant", row_driving},
    {"voiture renversée", row_flipped},
}};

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
    if (active_) return;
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
    // The road traffic and the parked cars hand their cars over here once they exist.
    return false;
}

void CarTheft::cancel() { active_ = false; }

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
