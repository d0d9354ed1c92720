#pragma once
// PauseMenu: the node "PauseMenu" of the main scene. What the start road asks of it: who the
// main scene is, the offer to continue after "jouable", and opening it on a page. The menu's
// pages and their drawing come with the menus' own area.

#include <string>

#include "engine/core/node.h"

namespace game {

class PauseMenu : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PauseMenu";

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

private:
    engine::ObjectRef<engine::Node> main_ref_;
    std::string current_page_;
    bool opened_ = false;
};

}  // namespace game
