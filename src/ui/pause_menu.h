#pragma once
// PauseMenu: the node "PauseMenu" of the main scene. What the start road asks of it: who the
// main scene is, the offer to continue after "jouable", and opening it on a page. The menu's
// pages and their drawing come with the menus' own area.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "src/ui/contracts/teleport_menu.h"

namespace game {

class PauseMenu : public engine::Node, public TeleportMenu {
public:
    PauseMenu();

    void set_main(engine::Node* main) { main_ref_ = engine::ObjectRef<engine::Node>(main); }
    [[nodiscard]] engine::Node* main() const { return main_ref_.get(); }
    // Offers the profile choice or the continuation of the saved game: nothing to offer while
    // the menu has no pages.
    void offer_continue() {}
    // Opens the menu on `page` and pauses the game.
    void open(const std::string& page = "jeu");
    [[nodiscard]] bool is_open() const { return opened_; }
    [[nodiscard]] const std::string& page() const { return current_page_; }

    // --- teleports
    // Takes the player to a destination {"id", "name", "lon", "lat", "height" (m above the
    // walkable surface, default 2), optional "face_lon"/"face_lat" and "car_lon"/"car_lat"}:
    // out of a ride; a driven car is moved when the destination has "car_lon", otherwise the
    // player leaves it and lands on foot. Then holds the body at that height until the ground
    // under it is loaded and solid.
    void teleport_to(const engine::io::Json& destination) override;
    // True while a teleport holds the body above unbuilt ground.
    [[nodiscard]] bool landing() const override { return landing_; }

    static constexpr double DEFAULT_HEIGHT = 2.0;   // m
    static constexpr double LANDING_TIMEOUT = 30.0; // s, longest hold
    static constexpr int SOLID_TICKS = 3;           // ticks in a row with ground under the body

private:
    engine::Task<void> hold_landing(glm::dvec2 xz, double height);
    void close();

    engine::ObjectRef<engine::Node> main_ref_;
    std::string current_page_;
    bool opened_ = false;
    bool landing_ = false;
    int landing_serial_ = 0;   // a newer teleport ends the hold of an older one
};

}  // namespace game
