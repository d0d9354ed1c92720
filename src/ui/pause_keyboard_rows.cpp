/*
 * Builds the keyboard layout selector and a button for each remappable action, then keeps their
 * texts and visibility current. build stores plain pointers to the buttons and their rows under
 * the action's id, and refresh walks them. A click on a key starts the capture in the menu, whose
 * current remap action tells refresh which button shows the prompt.
 */
#include "src/ui/pause_keyboard_rows.h"

#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "src/profiles/content_policy.h"
#include "src/services/key_bindings.h"
#include "src/services/settings_manager.h"
#include "src/ui/mobile_layer.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

std::string_view PauseKeyboardRows::action_name(std::string_view action) {
    for (const ActionName& n : ACTION_NAMES) {
        if (n.action == action) return n.label;
    }
    // The view returned here is the caller's own text and lives no longer than it; build copies it
    // into a string at once.
    return action;
}

bool PauseKeyboardRows::is_adult(std::string_view action) {
    for (std::string_view a : ADULT_ACTIONS) {
        if (a == action) return true;
    }
    return false;
}

void PauseKeyboardRows::build(PauseMenu& menu, ui::BoxContainer& body) {
    build(menu, body, engine::os::Machine::is_mobile());
}

void PauseKeyboardRows::build(PauseMenu& menu, ui::BoxContainer& body, bool handheld) {
    menu_ = &menu;
    // Emptied before the handheld exit, so that key_button and key_row return null there even
    // after an earlier build.
    keys_.clear();
    rows_.clear();
    shown_ = MobileLayer::keyboard_options(handheld);
    if (!shown_) return;
    menu._section(&body, "Clavier");
    auto layout = menu._segmented(Json::array({Json::array({"AZERTY", "azerty"}), Json::array({"QWERTY", "qwerty"})}),
                                  [](const Json& value) {
                                      if (SettingsManager* s = SettingsManager::instance()) {
                                          s->apply_preset(value.get<std::string>());
                                      }
                                  });
    // The pointer is taken before the move gives the selector away to its row.
    layout_ = layout.get();
    menu._row(&body, "Disposition", std::move(layout));
    for (std::string_view action : KeyBindings::REMAPPABLE_ACTIONS) {
        const std::string id(action);
        PauseMenu* m = &menu;
        auto button = menu._button(PauseMenu::key_name(action), [m, id] { m->_start_remap(id); });
        keys_[id] = button.get();
        // The row is kept beside the button so that refresh can hide the label along with the key.
        rows_[id] = menu._row(&body, std::string(action_name(action)), std::move(button));
    }
}

void PauseKeyboardRows::refresh() {
    if (!menu_ || !shown_) return;
    const SettingsManager* s = SettingsManager::instance();
    PauseMenu::_select_segment(layout_, s ? Json(s->get_current_preset()) : Json());
    const engine::SceneTree* tree = menu_->tree();
    const ContentPolicy* policy = tree ? ContentPolicy::find(*tree) : nullptr;
    // Without a policy, the default audience decides.
    const bool violence =
        policy ? policy->allows("violence") : ContentPolicy::kind_allows(ContentPolicy::DEFAULT_KIND, "violence");
    for (auto& [action, button] : keys_) {
        button->set_text(action == menu_->_remap_action() ? std::string(CAPTURE_PROMPT) : PauseMenu::key_name(action));
        // keys_ and rows_ are filled together in build, so this lookup finds an existing row and
        // does not insert a null one. Rows of other actions keep their visibility.
        if (is_adult(action)) rows_[action]->set_visible(violence);
    }
}

ui::Button* PauseKeyboardRows::key_button(std::string_view action) const {
    const auto it = keys_.find(action);
    return it == keys_.end() ? nullptr : it->second;
}

ui::BoxContainer* PauseKeyboardRows::key_row(std::string_view action) const {
    const auto it = rows_.find(action);
    return it == rows_.end() ? nullptr : it->second;
}

}  // namespace game
