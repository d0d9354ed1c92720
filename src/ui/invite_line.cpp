/*
 * Holds back an invite text until it has stayed unchanged long enough, and collects the key-help
 * capsules that can make it redundant.
 */
#include "src/ui/invite_line.h"

#include "engine/core/scene_tree.h"
#include "src/ui/contracts/key_help_view.h"
#include "src/ui/key_help_table.h"

namespace game {

bool InviteLine::shown(std::string_view text, std::span<const std::string> capsules, int64_t now_ms) {
    // The wait also runs while a capsule hides the text, because the change is recorded before
    // that test.
    if (text != text_) {
        text_.assign(text);
        since_ms_ = now_ms;
    }
    return KeyHelpTable::line_wanted(text, capsules) && now_ms - since_ms_ >= HOLD_MS;
}

std::vector<std::string> InviteLine::capsules(const engine::SceneTree& tree) {
    const KeyHelpView* bar = tree.first_in_group<KeyHelpView>(KeyHelpView::GROUP);
    if (!bar || !bar->bar_visible()) return {};
    return bar->capsule_texts();
}

}  // namespace game
