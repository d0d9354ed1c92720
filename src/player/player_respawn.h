#pragma once
// PlayerRespawn: the one transfer after the player's death or arrest, the node "PlayerRespawn"
// of the main scene (group "respawn"). It shows the death screen or a short soft pause by
// audience, fades to black, chooses where the player comes back (the nearest emergency
// entrance, home, or the nearest police station after an arrest), takes the player out of any
// vehicle, teleports it there through the pause menu, moves it clear of walls, watches that it
// does not fall through unbuilt ground, fades back in and shows a closing message.
//
// A 2D overlay on layer 20 that keeps working while the game is paused. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/scene2d/canvas_item.h"
#include "src/world/public_places.h"

namespace game {

class Player;
class TeleportMenu;

// Where a transfer brings the player: a public place, or home through its own destination.
struct RespawnPlace {
    std::optional<PublicPlace> place;    // the emergency entrance or the police station
    engine::io::Json teleport;           // home's teleport destination; null for a public place
    std::string nom;                     // display name, "" for none (the start point)

    [[nodiscard]] bool empty() const { return !place && teleport.is_null(); }
};

// The last transfer, read by the police scenario.
struct RespawnRecord {
    std::string cause;
    std::string place;       // the place's name, "" for the start point
    long long time_ms = -1;  // ms since the start of the run
};

class PlayerRespawn : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "PlayerRespawn";
    static constexpr const char* GROUP = "respawn";
    static constexpr int LAYER = 20;
    static constexpr double FADE_OUT = 0.6;           // s, to black
    static constexpr double FADE_IN = 0.8;            // s, back from black
    static constexpr double DEATH_SCREEN_TIME = 2.5;  // s
    static constexpr double SOFT_PAUSE = 0.8;         // s
    static constexpr double MESSAGE_TIME = 4.0;       // s at full opacity
    static constexpr double MESSAGE_FADE = 0.6;       // s
    static constexpr double GROUND_WATCH = 1.2;       // s
    static constexpr double UNDER_GROUND = 1.0;       // m under the walkable height that fails the watch
    static constexpr int LANDING_TRIES = 3;
    static constexpr const char* ARREST_TYPE = "police";
    static constexpr const char* SOFT_TEXT = "Les secours t'ont accompagné aux urgences. Tout va bien !";
    static constexpr const char* HOME_NAME = "Chez moi";
    static constexpr double TELEPORT_HEIGHT = 1.2;    // m
    static constexpr float CLEAR_RADIUS = 0.45f;      // m, the sphere of a clear point
    static constexpr double START_LIFT = 2.0;         // m above the walkable surface at the start point

    PlayerRespawn();

    // --- the transfers; a call during a transfer returns at once
    // A death toward the nearest emergency entrance (or home). `message` is the death screen's
    // text, `note` a line added to the closing message.
    [[nodiscard]] engine::Task<void> player_died(std::string cause, std::string message = {}, std::string note = {});
    // An arrest toward the nearest police station, without the death screen.
    [[nodiscard]] engine::Task<void> player_arrested(std::string note = {});

    // --- queries
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] const RespawnRecord& last() const { return last_; }
    [[nodiscard]] float overlay_alpha() const { return overlay_alpha_; }
    [[nodiscard]] bool message_shown() const { return message_alpha_ > 0.0f; }
    [[nodiscard]] const std::string& message_text() const { return message_; }

    // --- rules, class level
    // The teleport destination in front of a place: its entrance, a point 10 m out, 1.2 m up.
    [[nodiscard]] static engine::io::Json teleport_location(const PublicPlace& place);
    // The closing message of a transfer.
    [[nodiscard]] static std::string closing_message(bool arrest, bool soft, std::string_view place_name,
                                                     std::string_view note);
    // The first clear point on the rings around `here` (radii 1 to 8 m, 16 directions from +x
    // toward +z), nullopt when `here` is clear or none is.
    [[nodiscard]] static std::optional<glm::dvec2> free_spot(glm::dvec2 here, const std::function<bool(glm::dvec2)>& clear);

    // Emitted at the start of a transfer, with its cause.
    engine::Signal<const std::string&> died;
    // Emitted after the fade-in, with the place's name ("" for the start point).
    engine::Signal<const std::string&> respawned;

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;

private:
    engine::Task<void> transfer(std::string cause, std::string message, std::string type, std::string note);
    engine::Task<RespawnPlace> place_player(bool arrest);
    engine::Task<bool> land_at(const RespawnPlace& place, TeleportMenu& menu);
    engine::Task<bool> ground_watch();
    engine::Task<void> fade_to(float target, double duration);
    engine::Task<void> wait_real(double seconds);
    engine::Task<void> show_message(std::string text);
    [[nodiscard]] RespawnPlace choose_place(const Player& player, bool arrest) const;
    [[nodiscard]] TeleportMenu* pause_menu() const;
    [[nodiscard]] Player* player() const;
    [[nodiscard]] bool clear_at(const Player& player, glm::dvec2 xz) const;
    void out_of_walls(Player& player) const;
    void back_to_start(Player& player) const;

    bool busy_ = false;
    RespawnRecord last_;
    float overlay_alpha_ = 0.0f;
    float message_alpha_ = 0.0f;
    std::string message_;
    int message_serial_ = 0;   // a newer message ends the fade of an older one
};

}  // namespace game
