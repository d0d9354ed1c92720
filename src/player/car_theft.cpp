/*
 * Chooses the interaction prompt from an ordered table of row functions and starts a car theft on
 * request. On a timer, decide() asks the rows in turn and stops at the first that answers true;
 * the text and action are stored, and listeners hear of a changed text. While a theft is active
 * the same _process() drives its steps instead, and no prompt is decided. try_steal() looks for a
 * car itself, without reading the stored prompt, and hands the one it gets to start().
 */
#include "src/player/car_theft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/core/scene_tree.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/profiles/content_policy.h"
#include "src/services/settings_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_cars.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/ride_info.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Aboard, only the rider's own action is offered.
bool row_aboard(const Player& p, std::string& text, std::string& action) {
    // Answers true even when the rider has no action, so an empty prompt aboard still keeps the
    // rows below from offering a car or a ladder.
    if (!p.riding_tram()) return false;
    action = CarTheft::aboard_action(p.ride(), p.rider());
    text = CarTheft::aboard_hint(p.ride(), p.rider());
    return true;
}

bool row_ride_walk(const Player& p, std::string& text, std::string& action) {
    // Claims the prompt with empty strings: nothing is offered during the walk to a door.
    if (!p.boarding()) return false;
    text.clear();
    action.clear();
    return true;
}

bool row_driving(const Player& p, std::string& text, std::string& action) {
    if (!p.is_driving()) return false;
    auto* car = dynamic_cast<const VehicleBase*>(p.current_vehicle());
    auto* drivable = dynamic_cast<const DrivableCar*>(p.current_vehicle());
    text.clear();
    action.clear();
    // Righting the car comes before the vehicle's own hint. An empty hint leaves the action empty
    // too, and the row still answers true, so nothing else is offered at the wheel.
    if (car && car->can_right()) {
        text = CarTheft::HINT_FLIP;
        action = "retourner";
    } else if (drivable) {
        text = drivable->interact_hint();
        if (!text.empty()) action = "vehicule";
    }
    return true;
}

bool row_flipped(const Player& p, std::string& text, std::string& action) {
    if (!CarTheft::flipped_near(p)) return false;
    text = CarTheft::HINT_RIGHT;
    action = "redresser";
    return true;
}

bool row_board(const Player& p, std::string& text, std::string& action) {
    engine::SceneTree* tree = p.tree();
    const RidableVehicle* ride = tree ? RidableVehicle::find_boardable(*tree, p.global_position()) : nullptr;
    if (!ride) return false;
    text = CarTheft::HINT_BOARD;
    // Swaps the two characters of the marker for the ride's label: "E : monter (%s)" with the
    // label "X" reads "E : monter (X)". HINT_BOARD must keep its marker, as replace() throws when
    // find() comes back empty-handed.
    text.replace(text.find("%s"), 2, RideInfo::label(*ride));
    action = "monter";
    return true;
}

bool row_take_traffic(const Player& p, std::string& text, std::string& action) {
    TrafficCars* traffic = TrafficCars::instance();
    if (!traffic || !traffic->takeable_near(p.global_position())) return false;
    text = CarTheft::HINT_TAKE;
    action = "prendre_voiture";
    return true;
}

// A parked car within reach, shown without asking the audience rules (the key asks them).
bool row_parked(const Player& p, std::string& text, std::string& action) {
    const ParkedCars* layer = ParkedCars::current();
    if (!layer || !layer->is_inside_tree()) return false;
    const std::optional<ParkedCar> car = layer->nearest(p.global_position(), CarTheft::REACH);
    if (!car) return false;
    const bool open = ParkedCars::window_open(*car);
    text = open ? CarTheft::HINT_OPEN : CarTheft::HINT_BREAK;
    action = open ? "ouvrir_porte" : "casser_vitre";
    return true;
}

bool row_ladder(const Player& p, std::string& text, std::string& action) {
    const PlayerLadder* ladder = p.ladder();
    if (!ladder) return false;
    text = ladder->hint();
    // A ladder with nothing to say declines, and the car rows below get their turn.
    if (text.empty()) return false;
    action = PlayerLadder::PROMPT_KIND;
    return true;
}

// The order is the priority: a ladder beside a parked car wins the prompt. The size must equal the
// number of entries, since a larger one would leave rows with a null function pointer for decide()
// to call.
constexpr std::array<PromptRow, 8> ROWS{{
    {"à bord", row_aboard},
    {"vers une porte", row_ride_walk},
    {"au volant", row_driving},
    {"voiture renversée", row_flipped},
    {"monter à bord", row_board},
    {"échelle", row_ladder},
    {"voiture de la circulation", row_take_traffic},
    {"voiture garée", row_parked},
}};

}  // namespace

CarTheft::CarTheft() : Node(NODE_NAME) {}

VehicleBase* CarTheft::vehicle() const { return vehicle_.get(); }

std::span<const PromptRow> CarTheft::rows() { return ROWS; }

const Player* CarTheft::player() const { return dynamic_cast<const Player*>(parent()); }

Player* CarTheft::player() { return dynamic_cast<Player*>(parent()); }

void CarTheft::_enter_tree() {
    Node::_enter_tree();
    // A zero timer makes the first frame outside a theft decide at once instead of waiting a full
    // period.
    timer_ = 0.0;
    set_process(true);
}

void CarTheft::_process(double delta) {
    if (active_) {
        theft_step(delta);
        return;
    }
    timer_ -= delta;
    if (timer_ > 0.0) return;
    timer_ = HINT_PERIOD;
    std::string text;
    std::string action;
    decide(text, action);
    // The action is stored on each decision, but the signal follows the text alone; a new action
    // under an unchanged text goes out unannounced.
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

// "E : descendre" with "interact" bound to F becomes "F : descendre". The text comes back
// unchanged when it does not open with a known letter and " :", when there are no settings, or
// when the action has no key.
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
    // A press during a theft counts as handled, so it neither starts a second one nor passes for a
    // key that did nothing.
    if (active_) return true;
    engine::SceneTree* t = tree();
    if (!t) return false;
    const ContentPolicy* policy = ContentPolicy::find(*t);
    // Only a policy found in the tree can refuse; with none there, the search goes on.
    if (policy && !policy->allows("car_theft")) return false;
    Player* p = player();
    if (!p) return false;
    // The road traffic's slow cars come before the parked ones.
    if (TrafficCars* traffic = TrafficCars::instance()) {
        if (TrafficCar* taken_from = traffic->takeable_near(p->global_position())) {
            // When the traffic does not give up its car, the search falls through to the parked
            // ones instead of failing.
            if (VehicleBase* taken = traffic->take(*taken_from)) {
                start(*taken);
                return true;
            }
        }
    }
    ParkedCars* layer = ParkedCars::current();
    if (!layer || !layer->is_inside_tree()) return false;
    const std::optional<ParkedCar> record = layer->nearest(p->global_position(), REACH);
    if (!record) return false;
    // A parked car is only a record until promote() returns a vehicle for it; start() needs the
    // vehicle.
    VehicleBase* car = layer->promote(*record);
    if (!car) return false;
    start(*car);
    return true;
}


std::string_view CarTheft::aboard_action(const RidableVehicle* ride, const VehicleRider* rider) {
    if (!ride || !rider || rider->on_threshold()) return {};
    // Opening doors outrank the seat: a seated rider is then offered "descendre" rather than
    // "se_lever", and a fixed seat, which otherwise offers nothing, can be left too.
    if (ride->doors_opening()) return "descendre";
    if (rider->seat() == VehicleRider::FIXED_SEAT) return {};
    if (rider->phase() == VehicleRider::Phase::SEATED) return "se_lever";
    if (rider->can_sit()) return "s_asseoir";
    return {};
}

std::string_view CarTheft::aboard_hint(const RidableVehicle* ride, const VehicleRider* rider) {
    struct Hint {
        std::string_view action;
        std::string_view text;
    };
    static constexpr std::array<Hint, 3> ABOARD_HINTS{{
        {"descendre", HINT_LEAVE},
        {"se_lever", HINT_STAND},
        {"s_asseoir", HINT_SIT},
    }};
    // The text is looked up from the action, so prompt and key cannot disagree. An empty action
    // matches no entry and gives an empty text.
    const std::string_view action = aboard_action(ride, rider);
    for (const Hint& h : ABOARD_HINTS) {
        if (h.action == action) return h.text;
    }
    return {};
}

VehicleBase* CarTheft::flipped_near(const Player& player) {
    engine::SceneTree* t = player.tree();
    if (!t) return nullptr;
    const glm::vec3 at = player.global_position();
    VehicleBase* found = nullptr;
    t->for_each_in_group<VehicleBase>(DrivableCar::GROUP, [&](VehicleBase& car) {
        // The callback cannot end the visit, so once a car is found the later ones are turned away
        // here. The result is the first match in group order, not the nearest.
        if (found || car.is_occupied() || !car.is_flipped() || car.is_drowning()) return;
        if (glm::length(car.linear_velocity()) >= VehicleBase::FLIP_REST_SPEED) return;
        if (glm::length(car.global_position() - at) < REACH) found = &car;
    });
    return found;
}

}  // namespace game
