#pragma once
// CarTheft: the one arbiter of the interaction prompt and the car-theft action (the player's
// child "CarTheft"). Every 0.2 s it decides which single action the interact key stands for
// (`hint_text`, `action`); the key's last resort, `try_steal`, boards an arrived cab or, where
// the audience allows, takes a car within reach. While a theft plays it moves the body itself
// and the body ignores keys and movement.

#include <span>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace game {

class Player;
class VehicleBase;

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
    // Ends the theft under way, if any.
    void cancel();

    // --- class level
    // The first free, flipped, dry car of group "vehicles" at rest under REACH m from the player.
    [[nodiscard]] static VehicleBase* flipped_near(const Player& player);

    // Emitted when `hint_text` changes.
    engine::Signal<const std::string&> hint_changed;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void decide(std::string& text, std::string& action) const;
    [[nodiscard]] const Player* player() const;

    std::string hint_text_;
    std::string action_;
    double timer_ = 0.0;  // s to the next decision
    bool active_ = false;
};

}  // namespace game
