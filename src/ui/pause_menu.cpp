#include "src/ui/pause_menu.h"

#include "engine/core/scene_tree.h"

namespace game {

PauseMenu::PauseMenu() : Node(NODE_NAME) {
    register_as(NODE_NAME);
    set_process_mode(engine::ProcessMode::always);
    add_to_group("sauvegarde");
}

void PauseMenu::open(const std::string& page) {
    current_page_ = page;
    opened_ = true;
    if (tree()) tree()->set_pause(true);
}

}  // namespace game
