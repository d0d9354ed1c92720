#pragma once
// KeyHelpBar: the key help's node of the HUD (group "key_help"). It keeps what other areas
// hand the key help: the contexts they push while their situation lasts, the player's display
// mode, and the player's learning state, saved as "aide_touches" and read back from the
// current profile's save whenever the profile changes (the pause menu never restores it).
//
// It draws no strip of capsules yet: no capsule is ever placed, so `bar_visible()` is false and
// `capsule_texts()` empty. `allowed()` says whether a bar could show now: not while the game is
// paused, the loading screen or the profile chooser is up, or the death screen shows.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "src/profiles/contracts/save_section.h"
#include "src/ui/contracts/key_help_view.h"
#include "src/ui/key_help_learning.h"

namespace game {

class KeyHelpBar : public engine::Node, public KeyHelpView, public KeyHelpContexts, public SaveSection {
public:
    static constexpr const char* NODE_NAME = "KeyHelpBar";
    static constexpr std::string_view TOGGLE_ACTION = "toggle_key_help";

    KeyHelpBar();

    // The first node of group "key_help", or null.
    [[nodiscard]] static KeyHelpBar* find(const engine::SceneTree& tree);

    // The current player's mode for the current audience.
    [[nodiscard]] std::string_view mode() const;
    // "toujours", "auto" or "jamais"; anything else is ignored.
    void set_mode(std::string_view m);

    void push_context(std::string_view id) override;
    void pop_context(std::string_view id) override;
    // In push order, each once.
    [[nodiscard]] const std::vector<std::string>& pushed_contexts() const { return pushed_; }

    [[nodiscard]] bool allowed() const;
    [[nodiscard]] bool bar_visible() const override { return false; }
    [[nodiscard]] std::vector<std::string> capsule_texts() const override { return {}; }

    [[nodiscard]] engine::io::Json to_save() const override { return learning_.to_save(); }
    void from_save(const engine::io::Json& d) override { learning_.from_save(d); }
    // from_save of the "aide_touches" section of the save at `path`, or a fresh state without one.
    void restore_from(const std::filesystem::path& path);
    [[nodiscard]] const KeyHelpLearning& learning() const { return learning_; }

    void _enter_tree() override;

private:
    [[nodiscard]] std::string_view kind() const;
    void on_profile_changed();

    KeyHelpLearning learning_;
    std::vector<std::string> pushed_;
};

}  // namespace game
