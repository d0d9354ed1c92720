#pragma once
// CarTheft: the one arbiter of the interaction prompt and the car-theft action (the player's
// child "CarTheft"). Every 0.2 s it decides which single action the interact key stands for
// (`hint_text`, `action`): the rider's action aboard a ride, the flip key at the wheel of a
// car on its side, righting a flipped car, boarding a stopped ride, a quay ladder, or taking a
// traffic car or a parked car. The key's last resort, `try_steal`, takes such a car where the
// audience allows it. While a theft plays it moves the body itself and the body ignores keys
// and movement.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene3d/node3d.h"

namespace game {

class CarBodyState;
class Player;
class RidableVehicle;
class VehicleBase;
class VehicleRider;

// One prompt row: fills the text and the action id and answers true when it applies.
struct PromptRow {
    std::string_view name;
    bool (*decide)(const Player&, std::string& text, std::string& action);
};

class CarTheft : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "CarTheft";
    static constexpr std::string_view HINT_BREAK = "E : casser la vitre";
    static constexpr std::string_view HINT_OPEN = "E : ouvrir la porte";
    static constexpr std::string_view HINT_TAKE = "E : prendre la voiture";
    static constexpr std::string_view HINT_HELICO = "E : piloter l'hélicoptère";
    static constexpr std::string_view HINT_BOARD = "E : monter (%s)";
    static constexpr std::string_view HINT_LEAVE = "E : descendre";
    static constexpr std::string_view HINT_SIT = "E : s'asseoir";
    static constexpr std::string_view HINT_STAND = "E : se lever";
    static constexpr std::string_view HINT_RIGHT = "E : remettre la voiture sur ses roues";
    static constexpr std::string_view HINT_FLIP = "R : remettre la voiture sur ses roues";
    static constexpr int HINT_TOP = -142;     // px above the bottom edge
    static constexpr int HINT_BOTTOM = -110;  // px
    static constexpr float REACH = 3.0f;      // m, flipped and parked cars
    static constexpr double HINT_PERIOD = 0.2;  // s
    // The theft, in seconds of its own clock: the walk fills 0 to PLACE_TIME.
    static constexpr float STAND_OUT = 0.45f;        // m beyond the driver's window
    static constexpr double PLACE_TIME = 0.25;
    static constexpr double PLACE_SPEED = 5.0;       // m/s of the walk
    static constexpr double WINDUP_END = 0.42;
    static constexpr double IMPACT = 0.5;
    static constexpr double RETRACT_END = 0.72;
    static constexpr double OPEN_AFTER_BREAK = 0.8;
    static constexpr double OPEN_WINDOW_DOWN = 0.25;
    static constexpr double ENTER_DELAY = 0.35;

    CarTheft();

    // --- the prompt
    // The decision computed now, without waiting for the next tick.
    [[nodiscard]] std::string current_hint() const;
    [[nodiscard]] std::string current_action() const;
    [[nodiscard]] const std::string& hint_text() const { return hint_text_; }
    [[nodiscard]] const std::string& action() const { return action_; }
    // The rows in order: the first that applies decides.
    [[nodiscard]] static std::span<const PromptRow> rows();
    // The prompt's text with its key letter replaced by the bound key's name.
    [[nodiscard]] static std::string with_key(std::string_view text);

    // --- the theft
    // True while a theft plays.
    [[nodiscard]] bool active() const { return active_; }
    // The key's last resort: true when it acted.
    bool try_steal();
    // Ends the theft under way, if any: the door and the glass stay as they are.
    void cancel();
    // Walks the player to the driver's window of `car`, breaks it when closed, opens the door
    // and puts the player at the wheel. The traffic and the parked cars hand their cars here.
    void start(VehicleBase& car);
    // The theft's clock (s).
    [[nodiscard]] double clock() const { return t_; }
    // The car being stolen, nullptr when none.
    [[nodiscard]] VehicleBase* vehicle() const;

    // --- class level
    // The rider's action aboard: "descendre", "se_lever", "s_asseoir", or "" (none, or stepping
    // in or out).
    [[nodiscard]] static std::string_view aboard_action(const RidableVehicle* ride, const VehicleRider* rider);
    // The prompt of that action, "" for none.
    [[nodiscard]] static std::string_view aboard_hint(const RidableVehicle* ride, const VehicleRider* rider);
    // The first free, flipped, dry car of group "vehicles" at rest under REACH m from the player.
    [[nodiscard]] static VehicleBase* flipped_near(const Player& player);
    // Where the thief stands: beside the driver's window, facing the car's side.
    [[nodiscard]] static engine::Transform3D stand_transform(const VehicleBase& car);
    // From `from` round the car to `to` (world points), heights blended along the way.
    [[nodiscard]] static std::vector<glm::vec3> route_to(const VehicleBase& car, glm::vec3 from, glm::vec3 to);
    // The point at fraction `k` of the polyline's length.
    [[nodiscard]] static glm::vec3 along(std::span<const glm::vec3> points, double k);

    // Emitted when `hint_text` changes.
    engine::Signal<const std::string&> hint_changed;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void decide(std::string& text, std::string& action) const;
    [[nodiscard]] const Player* player() const;
    [[nodiscard]] Player* player();
    void theft_step(double delta);
    void strike_pose(Player& p, VehicleBase& car);
    void end_pose(Player& p);
    void set_exception(Player& p, VehicleBase& car, bool on);
    void clear_prompt();

    std::string hint_text_;
    std::string action_;
    double timer_ = 0.0;  // s to the next decision
    bool active_ = false;
    // The theft under way.
    engine::ObjectRef<VehicleBase> vehicle_;
    engine::ObjectRef<CarBodyState> body_state_;
    double t_ = 0.0;
    bool strike_ = false;
    bool broke_ = false;
    bool opened_ = false;
    bool posing_ = false;
    double open_at_ = 0.0;
    engine::Transform3D start_;
    engine::Transform3D stand_;
    std::vector<glm::vec3> route_;
    double place_time_ = PLACE_TIME;  // real s of the walk
    glm::vec3 hand_rest_{0.0f};       // skeleton space
};

}  // namespace game
