#pragma once
// The key-help bar as other areas see it (the first node of group "key_help"):
// - KeyHelpView: what the HUD reads of it, whether it shows and the texts of its capsules, so
//   that an invite the bar already carries is not shown twice;
// - KeyHelpContexts: the situations other areas push onto it while they last ("roulivo_client"
//   while a cab is on its way, "chez_moi" inside the home). Callers go through push() and pop(),
//   a call on the group, so that a scene without a bar is no fault.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.h"

namespace game {

class KeyHelpView {
public:
    static constexpr const char* GROUP = "key_help";

    virtual ~KeyHelpView() = default;

    [[nodiscard]] virtual bool bar_visible() const = 0;
    // Each capsule's keys, " : " and its label ("E : Parler"), in the bar's order.
    [[nodiscard]] virtual std::vector<std::string> capsule_texts() const = 0;
};

class KeyHelpContexts {
public:
    virtual ~KeyHelpContexts() = default;

    // Adds a context once (a second push changes nothing).
    virtual void push_context(std::string_view id) = 0;
    // Removes it; nothing when it was not pushed.
    virtual void pop_context(std::string_view id) = 0;

    static void push(engine::SceneTree& tree, std::string_view id) {
        tree.for_each_in_group<KeyHelpContexts>(KeyHelpView::GROUP, [id](KeyHelpContexts& c) { c.push_context(id); });
    }
    static void pop(engine::SceneTree& tree, std::string_view id) {
        tree.for_each_in_group<KeyHelpContexts>(KeyHelpView::GROUP, [id](KeyHelpContexts& c) { c.pop_context(id); });
    }
};

}  // namespace game
