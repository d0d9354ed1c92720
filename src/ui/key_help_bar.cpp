/*
 * Keeps one player's key-help state in step with the current profile. On entering the tree it
 * subscribes to the content policy's profile change, and each signal reloads the learning state
 * from that profile's save or starts it fresh. Mode queries pass through `kind()`, so the answer
 * depends on the audience as well as on the player's choice.
 */
#include "src/ui/key_help_bar.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"
#include "src/ui/death_screen.h"
#include "src/ui/loading_screen.h"
#include "src/ui/profile_screen.h"

namespace game {

using engine::io::Json;

KeyHelpBar::KeyHelpBar() : engine::Node(NODE_NAME) {
    add_to_group(GROUP);
    set_process_mode(engine::ProcessMode::always);
}

KeyHelpBar* KeyHelpBar::find(const engine::SceneTree& tree) { return tree.first_in_group<KeyHelpBar>(GROUP); }

std::string_view KeyHelpBar::kind() const {
    const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
    return policy ? std::string_view(policy->kind()) : std::string_view(ContentPolicy::DEFAULT_KIND);
}

std::string_view KeyHelpBar::mode() const { return learning_.mode(kind()); }

void KeyHelpBar::set_mode(std::string_view m) { learning_.set_mode(m, kind()); }

void KeyHelpBar::push_context(std::string_view id) {
    // Since a repeated push adds nothing, a single pop ends a context however many times it was
    // pushed.
    if (id.empty() || std::find(pushed_.begin(), pushed_.end(), id) != pushed_.end()) return;
    pushed_.emplace_back(id);
}

void KeyHelpBar::pop_context(std::string_view id) {
    const auto it = std::find(pushed_.begin(), pushed_.end(), id);
    if (it != pushed_.end()) pushed_.erase(it);
}

bool KeyHelpBar::allowed() const {
    if (!tree() || tree()->is_paused() || LoadingScreen::active() || ProfileScreen::active()) return false;
    // The death screen is looked up by name under this node's parent; without a parent or such a
    // child, it doesn't block the bar.
    const auto* death = parent() ? dynamic_cast<const DeathScreen*>(parent()->find_child("DeathScreen")) : nullptr;
    return !(death && death->is_visible());
}

void KeyHelpBar::restore_from(const std::filesystem::path& path) {
    if (!SaveGame::exists(path)) {
        learning_.from_save(Json());
        return;
    }
    const Json save = SaveGame::read(path);
    const auto section = save.is_object() ? save.find("aide_touches") : save.end();
    learning_.from_save(save.is_object() && section != save.end() ? *section : Json());
}

void KeyHelpBar::on_profile_changed() {
    const ContentPolicy* policy = tree() ? ContentPolicy::find(*tree()) : nullptr;
    if (policy && SaveGame::enabled()) {
        restore_from(policy->save_path());
    } else {
        // With no policy or with saving off, the null value resets everything, so the previous
        // player's counts and mode don't carry over.
        learning_.from_save(Json());
    }
}

void KeyHelpBar::_enter_tree() {
    if (ContentPolicy* policy = ContentPolicy::find(*tree())) {
        policy->profile_changed.connect(this, [this](const Json&) { on_profile_changed(); });
    }
}

}  // namespace game
