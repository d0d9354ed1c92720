/*
 * Creates the whole set of rows once, then shows, hides and rewords them from the menu's state.
 * build registers each control by name in a map, which refresh and the lookups use. The buttons
 * hand their work to the menu, except the new-game one, which goes through ask_new_game. That
 * method arms a deadline on the menu's clock, and tick, called each frame, triggers the refresh
 * that restores the button's text.
 */
#include "src/ui/pause_game_page.h"

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/player_profiles.h"
#include "src/profiles/save_game.h"
#include "src/ui/pause_menu.h"

namespace game {

namespace ui = engine::ui;
using engine::io::Json;

void PauseGamePage::build(PauseMenu& menu, ui::BoxContainer& body) {
    menu_ = &menu;
    const auto add_button = [&](std::string_view name, std::string_view text, std::function<void()> action) {
        auto b = menu._button(std::string(text), std::move(action));
        b->set_name(std::string(name));
        b->set_align(ui::TextAlign::left);
        b->set_h_size_flags(ui::SIZE_SHRINK_BEGIN);
        // The body receives the control and the map keeps a plain pointer to it, so lookups are
        // valid only while the body's rows exist.
        controls_[std::string(name)] = body.add(std::move(b));
    };
    const auto add_label = [&](std::string_view name) {
        auto l = menu._label("", "MutedLabel");
        l->set_name(std::string(name));
        l->set_wrap(true);
        controls_[std::string(name)] = body.add(std::move(l));
    };
    // The order of these calls is the order in which the rows are added to the body. The actions
    // capture this page, so it must stay in place as long as its buttons can be pressed.
    add_button("continue_button", "Continuer la partie", [this] { menu_->load_save(); });
    add_label("continue_summary");
    add_button("resume", "Reprendre", [this] { menu_->close(); });
    add_button("save", "Sauvegarder la partie", [this] { menu_->save_now(); });
    add_button("load", "Charger la sauvegarde", [this] { menu_->load_save(); });
    add_label("load_summary");
    add_button("new", NEW_TEXT, [this] { ask_new_game(); });
    add_button("player", "Changer de joueur", [this] { menu_->change_player(); });
    add_label("player_summary");
    add_button("quit", "Quitter le jeu", [this] { menu_->quit_game(); });
    add_label("quit_hint");
    label("quit_hint")->set_text("La partie est sauvegardée en quittant.");
}

ui::Control* PauseGamePage::control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

// Null for an unknown name and also for a control of another kind, such as button("quit_hint").
ui::Button* PauseGamePage::button(std::string_view name) const { return dynamic_cast<ui::Button*>(control(name)); }

ui::Label* PauseGamePage::label(std::string_view name) const { return dynamic_cast<ui::Label*>(control(name)); }

// A zero deadline means that nothing is armed. Armed at 1000, the deadline is 6000: a press at
// 5999 confirms, one at 6000 asks again.
bool PauseGamePage::confirming() const { return menu_ && deadline_ms_ > 0 && menu_->now_ms() < deadline_ms_; }

void PauseGamePage::refresh() {
    if (!menu_ || controls_.empty()) return;
    PauseMenu& m = *menu_;
    const bool enabled = SaveGame::enabled();
    const bool welcome = m.welcome();
    // With saves disabled this is an empty object, so has_save is false and the load rows hide.
    const Json stored = enabled ? SaveGame::read(m.current_save_path()) : Json::object();
    const bool has_save = stored.is_object() && !stored.empty();
    const bool chooser = m._profile_screen() != nullptr;

    control("continue_button")->set_visible(welcome);
    label("continue_summary")->set_visible(welcome);
    label("continue_summary")->set_text(welcome ? SaveGame::summary(m.welcome_data()) : "");
    control("resume")->set_visible(!welcome);
    control("save")->set_visible(!welcome);
    button("save")->set_disabled(!enabled);
    control("load")->set_visible(!welcome && has_save);
    label("load_summary")->set_visible(!welcome && has_save);
    label("load_summary")->set_text(has_save ? engine::format("Dernière sauvegarde : %s", SaveGame::summary(stored).c_str()) : "");
    // The pending confirmation takes precedence over welcome mode, which takes precedence over the
    // usual text.
    button("new")->set_text(std::string(confirming() ? NEW_CONFIRM_TEXT : welcome ? NEW_WELCOME_TEXT : NEW_TEXT));
    const bool player = enabled && chooser;
    control("player")->set_visible(player);
    const ContentPolicy* policy = m.tree() ? ContentPolicy::find(*m.tree()) : nullptr;
    const Json profile = policy ? policy->profile() : Json::object();
    // The name must be a string, since it is read as one below.
    const bool current = profile.is_object() && profile.contains("prenom") && profile["prenom"].is_string();
    label("player_summary")->set_visible(player && current);
    label("player_summary")->set_text(
        current ? engine::format("Joueur : %s (%s)", profile["prenom"].get<std::string>().c_str(),
                                 std::string(PlayerProfiles::label(profile.value("type", std::string()))).c_str())
                : "");
    label("quit_hint")->set_visible(m.session_started() && enabled);
}

void PauseGamePage::ask_new_game() {
    if (!menu_) return;
    if (confirming()) {
        // Both times are cleared before the new game starts, so a later press has to ask again and
        // tick has no refresh pending.
        deadline_ms_ = 0;
        refresh_at_ms_ = 0;
        menu_->new_game();
        return;
    }
    const int64_t now = menu_->now_ms();
    deadline_ms_ = now + CONFIRM_MS;
    // Set 50 ms past the deadline, so that confirming() is already false when the text is
    // recomputed: armed at 1000, the refresh is due at 6050.
    refresh_at_ms_ = now + REFRESH_AFTER_MS;
    menu_->_set_status(std::string(NEW_WARNING));
    refresh();
}

void PauseGamePage::tick() {
    if (refresh_at_ms_ == 0 || !menu_ || menu_->now_ms() < refresh_at_ms_) return;
    // Cleared first so that the refresh runs once; otherwise each later frame would refresh again
    // and reread the save.
    refresh_at_ms_ = 0;
    refresh();
}

}  // namespace game
